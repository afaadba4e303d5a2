#include "simulador_btc/envio_de_pernas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "binance/tempo.hpp"
#include "fmt.hpp"
#include "simulador_btc/acompanhamento.hpp"

namespace qor::app::simulador_btc {

namespace {

const data::SerieCripto* linha_de(const std::vector<data::SerieCripto>& linhas, const std::string& simbolo) {
    for (const auto& l : linhas) {
        if (l.simbolo == simbolo) return &l;
    }
    return nullptr;
}

bool lado_valido(double preco) { return std::isfinite(preco) && preco > 0.0; }

// Contracts in a message, as the structure screens show them: "0,10".
std::string contratos(double q) { return core::formatar_numero(q, 2); }

// A leg crossing the book: a buy takes the ask and is undone at the bid, a sell the reverse.
std::expected<PernaOrdem, std::string> perna_no_livro(const std::vector<data::SerieCripto>& linhas,
                                                      const std::string& simbolo, bool vende, double quantidade) {
    const data::SerieCripto* linha = linha_de(linhas, simbolo);
    if (!linha) return std::unexpected(fmt::format("{} saiu da cadeia; não enviei nada.", simbolo));
    const double preco = vende ? linha->bid : linha->ask;
    const double volta = vende ? linha->ask : linha->bid;
    if (!lado_valido(preco) || !lado_valido(volta)) {
        return std::unexpected(fmt::format("{} está sem os dois lados do livro; não enviei nada.", simbolo));
    }
    return PernaOrdem{simbolo, quantidade, preco, vende, volta};
}

void compras_primeiro(std::vector<PernaOrdem>& pernas) {
    std::stable_sort(pernas.begin(), pernas.end(),
                     [](const PernaOrdem& a, const PernaOrdem& b) { return !a.vende && b.vende; });
}

// The whole order traded: the run goes on to the next leg.
bool completa(const data::Preenchimento& p) { return p.situacao == "FILLED" && p.quantidade > 0.0; }

// Part of the order traded even though it did not fill whole. An order whose outcome the
// exchange could not tell is never undone blindly.
bool negociou_em_parte(const data::Preenchimento& p) { return executada(p) && !completa(p); }

}  // namespace

std::expected<std::vector<PernaOrdem>, std::string> pernas_para_montar(const data::EstruturaSugerida& sugerida,
                                                                       const std::vector<data::SerieCripto>& linhas,
                                                                       double contratos) {
    std::vector<PernaOrdem> pernas;
    pernas.reserve(sugerida.pernas.size());
    for (const auto& p : sugerida.pernas) {
        auto perna = perna_no_livro(linhas, p.simbolo, p.vendida, p.quantidade * contratos);
        if (!perna) return std::unexpected(std::move(perna.error()));
        pernas.push_back(std::move(*perna));
    }
    compras_primeiro(pernas);
    return pernas;
}

std::expected<std::vector<PernaOrdem>, std::string> pernas_para_zerar(const Acompanhada& estrutura,
                                                                      const std::vector<data::SerieCripto>& linhas) {
    // What is still open, not what the sending run placed: legs it undid at once, and what an
    // earlier zeroing closed, must not be traded again.
    // An order of unknown outcome may hold part of the position: closing the rest alone would
    // leave the structure half open with nobody seeing it. It is looked up first.
    if (const auto duvidas = ordens_de_estado_desconhecido(estrutura); !duvidas.empty()) {
        std::string lista;
        for (const auto& s : duvidas) lista += (lista.empty() ? "" : ", ") + s;
        return std::unexpected(fmt::format(
            "Antes de zerar, confira na Binance a ordem de estado desconhecido de {} (botão \"Conferir na "
            "Binance\"): sem saber se ela casou, a zeragem fecharia só parte da posição. Não enviei nada.",
            lista));
    }
    const auto aberta = posicao_aberta(estrutura);
    if (aberta.empty()) return std::unexpected(std::string{"Esta estrutura não tem perna executada para zerar."});
    std::vector<PernaOrdem> pernas;
    for (const auto& [simbolo, quantidade] : aberta) {
        auto perna = perna_no_livro(linhas, simbolo, quantidade > 0.0, std::abs(quantidade));
        if (!perna) return std::unexpected(std::move(perna.error()));
        pernas.push_back(std::move(*perna));
    }
    compras_primeiro(pernas);
    return pernas;
}

Envio enviar_pernas(const data::ClienteOrdens& cliente, const std::map<std::string, data::FiltroSerie>& filtros,
                    const std::vector<PernaOrdem>& pernas, const CabecalhoEnvio& cabecalho, DataHora quando) {
    Envio envio;
    envio.ambiente = cliente.ambiente;
    envio.quando = quando;
    envio.vencimento = cabecalho.vencimento;
    envio.proposito = cabecalho.proposito;
    envio.alvo = cabecalho.alvo;

    struct Negociada {
        const PernaOrdem* perna;
        double quantidade;
    };
    std::vector<Negociada> negociadas;
    // What may be at the account when the run stops on an order the exchange could not tell about.
    const auto o_que_ficou = [&](const PernaOrdem& duvida, std::size_t ate) {
        std::vector<std::string> itens;
        for (std::size_t i = 0; i < ate; ++i) {
            itens.push_back(fmt::format("{} {}", negociadas[i].perna->simbolo, contratos(negociadas[i].quantidade)));
        }
        itens.push_back(fmt::format("talvez {} {}", duvida.simbolo, contratos(duvida.quantidade)));
        std::string lista;
        for (std::size_t i = 0; i < itens.size(); ++i) lista += (i == 0 ? "" : ", ") + itens[i];
        return lista;
    };
    for (const PernaOrdem& perna : pernas) {
        const auto filtro = filtros.find(perna.simbolo);
        if (filtro == filtros.end()) {
            envio.falha = fmt::format("{} não existe neste ambiente da Binance.", perna.simbolo);
            break;
        }
        const data::PernaParaEnviar ordem{perna.simbolo, perna.quantidade, perna.preco, perna.vende};
        const std::string id = data::id_da_ordem_opcao(cliente, cabecalho.nome);
        auto r = data::enviar_ordem_opcao_com_id(cliente, ordem, filtro->second, id);
        if (!r && data::desfecho_desconhecido(r.error())) {
            // The leg may have traded. Undoing the others could leave it bare (a sold option
            // without its hedge), and sending the next could double it: the run stops here, and
            // every leg stays in the record for the user to check at the exchange.
            envio.pernas.push_back({perna.simbolo, !perna.vende, 0, id, kSituacaoDesconhecida, 0.0, perna.preco, 0.0});
            envio.falha = fmt::format(
                "{}: {}. Parei o envio sem desfazer nada, para nenhuma perna ficar descoberta. Pode ter ficado na "
                "conta: {}.",
                perna.simbolo, r.error().texto(), o_que_ficou(perna, negociadas.size()));
            return envio;
        }
        if (!r) {
            envio.falha = fmt::format("{}: {}", perna.simbolo, r.error().texto());
            break;
        }
        envio.pernas.push_back(*r);
        if (completa(*r)) {
            negociadas.push_back({&perna, r->quantidade});
            continue;
        }
        envio.falha = fmt::format("{} não casou ({}): a estrutura não entrou inteira.", r->simbolo, r->situacao);
        if (negociou_em_parte(*r)) negociadas.push_back({&perna, r->quantidade});
        break;
    }
    if (!envio.falha) return envio;

    std::vector<std::string> notas;
    for (auto it = negociadas.rbegin(); it != negociadas.rend(); ++it) {
        const PernaOrdem& perna = *it->perna;
        const data::PernaParaEnviar volta{perna.simbolo, it->quantidade, perna.preco_volta, !perna.vende};
        const auto filtro = filtros.find(perna.simbolo);
        if (filtro == filtros.end()) {
            notas.push_back(fmt::format("{} {}", perna.simbolo, contratos(it->quantidade)));
            continue;
        }
        const std::string id = data::id_da_ordem_opcao(cliente, cabecalho.nome);
        auto r = data::enviar_ordem_opcao_com_id(cliente, volta, filtro->second, id);
        if (!r && data::desfecho_desconhecido(r.error())) {
            // Whether this undoing traded is unknown: undoing the legs before it could leave
            // this one bare, so nothing more is sent.
            envio.desmontadas.push_back(
                {perna.simbolo, !volta.vende, 0, id, kSituacaoDesconhecida, 0.0, volta.preco, 0.0});
            notas.push_back(fmt::format("{} {} ({})", perna.simbolo, contratos(it->quantidade),
                                        data::kEstadoDesconhecido));
            for (auto resto = std::next(it); resto != negociadas.rend(); ++resto) {
                notas.push_back(fmt::format("{} {}", resto->perna->simbolo, contratos(resto->quantidade)));
            }
            break;
        }
        if (!r) {
            notas.push_back(fmt::format("{} {}", perna.simbolo, contratos(it->quantidade)));
            continue;
        }
        envio.desmontadas.push_back(*r);
        if (completa(*r)) continue;
        // What the undoing left behind, when it traded only part of it.
        const double resto = negociou_em_parte(*r) ? it->quantidade - r->quantidade : it->quantidade;
        notas.push_back(fmt::format("{} {}", perna.simbolo, contratos(resto)));
    }
    if (!notas.empty()) {
        std::string lista;
        for (std::size_t i = 0; i < notas.size(); ++i) {
            if (i > 0) lista += ", ";
            lista += notas[i];
        }
        *envio.falha += fmt::format(" Ficou na conta, para resolver na Binance: {}.", lista);
    }
    return envio;
}

namespace {

void executar_trabalho(const EntradaDoTrabalho& entrada) {
    EstadoAndamento fim = andamento::Falhou{"o envio parou sem resposta"};
    try {
        // Alone on its thread, a run waits out a pause of the exchange rather than stop between two legs.
        data::ServicoAssinado servico = entrada.servico;
        servico.espera_maxima = std::max(servico.espera_maxima, servico.prazo_da_consulta);
        auto cliente = data::ClienteOrdens::novo(entrada.ambiente, entrada.chave, entrada.segredo, servico);
        if (!cliente) {
            fim = andamento::Falhou{cliente.error().texto()};
        } else if (auto filtros = data::buscar_filtros_opcoes(entrada.ambiente, entrada.servico); !filtros) {
            fim = andamento::Falhou{"Não consegui os limites das séries: " + filtros.error().texto()};
        } else {
            const DataHora quando = data::em_utc(entrada.servico.agora());
            fim = andamento::Concluido{enviar_pernas(*cliente, *filtros, entrada.pernas, entrada.cabecalho, quando)};
        }
    } catch (const std::exception& e) {
        fim = andamento::Falhou{e.what()};
    }
    entrada.andamento->publicar(std::move(fim));
    entrada.andamento->versao.fetch_add(1);
    if (entrada.repintar) entrada.repintar();
}

bool iniciar(EntradaDoTrabalho entrada, void (*corpo)(const EntradaDoTrabalho&), const data::LancarThread& lancar) {
    const std::shared_ptr<Andamento> andamento = entrada.andamento;
    // Checked and set on the UI thread only, so two confirmations can never start two jobs.
    if (enviando(andamento->retrato())) return false;
    andamento->publicar(andamento::Enviando{entrada.cabecalho.alvo});
    auto tarefa = [entrada = std::move(entrada), corpo] { corpo(entrada); };
    const bool ok = lancar ? lancar("", tarefa) : data::lancar_thread_nomeada("", tarefa);
    if (!ok) andamento->publicar(andamento::Falhou{"não consegui subir a thread do envio; nenhuma ordem saiu"});
    return ok;
}

}  // namespace

void trabalho_enviar_estrutura(const EntradaDoTrabalho& entrada) { executar_trabalho(entrada); }
void trabalho_zerar_estrutura(const EntradaDoTrabalho& entrada) { executar_trabalho(entrada); }

bool iniciar_envio(EntradaDoTrabalho entrada, const data::LancarThread& lancar) {
    return iniciar(std::move(entrada), trabalho_enviar_estrutura, lancar);
}

bool iniciar_zeragem(EntradaDoTrabalho entrada, const data::LancarThread& lancar) {
    return iniciar(std::move(entrada), trabalho_zerar_estrutura, lancar);
}

}  // namespace qor::app::simulador_btc
