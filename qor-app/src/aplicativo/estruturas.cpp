// The send and zero actions of the structure screens, and the run that comes back from a job.
#include "aplicativo/estruturas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ajustes/pastas.hpp"
#include "aplicativo/aplicativo.hpp"
#include "binance/simbolo.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "telas/estruturas/textos.hpp"

namespace qor::app {

using simulador_btc::Acompanhada;
using simulador_btc::Carteira;
using simulador_btc::DataHora;
using simulador_btc::Envio;
using simulador_btc::Proposito;

namespace {

constexpr const char* kSemEstrutura =
    "As ordens foram enviadas, mas não achei a estrutura no simulador para anexar a execução. Confira a posição na "
    "Binance.";
constexpr const char* kExecucaoDobrada =
    "Esta estrutura já tinha uma execução gravada; guardei a primeira. Pode haver posição dobrada na Binance — "
    "confira a aba Posições.";
constexpr const char* kZeragemDobrada =
    "Esta estrutura já tinha uma zeragem gravada; guardei a primeira. Confira a posição na aba Posições.";
constexpr const char* kGuardadaAParte = " As ordens desta vez ficaram guardadas numa estrutura à parte no simulador.";

// A moment no structure of the list was registered at, from `inicio` on, in 100 ns steps.
DataHora registro_livre(const Carteira& carteira, DataHora inicio) {
    while (carteira.achar(inicio)) inicio += std::chrono::nanoseconds{100};
    return inicio;
}

// The run as a structure of its own, its legs the forward orders that traded, so that the
// positions tab shows it and it can be zeroed like any other.
Acompanhada estrutura_do_envio(const Carteira& carteira, const Envio& envio, std::string_view nome) {
    Acompanhada a;
    a.registrada = registro_livre(carteira, envio.quando);
    a.vencimento = envio.vencimento;
    a.nome = nome.empty() ? std::string{"Ordens sem estrutura"} : std::string{nome};
    a.motivo = "Ordens enviadas à Binance que não acharam lugar na estrutura do simulador.";
    for (const auto& p : envio.pernas) {
        if (!(p.quantidade > 0.0)) continue;
        simulador_btc::PernaGravada perna;
        perna.simbolo = p.simbolo;
        if (const auto s = data::ler_simbolo_binance(p.simbolo)) {
            perna.strike = s->strike;
            perna.call = !s->put;
        }
        perna.comprada = p.comprada;
        perna.quantidade = p.quantidade;
        perna.preco = p.preco;
        a.pernas.push_back(std::move(perna));
    }
    if (envio.proposito == Proposito::Montar) {
        a.execucao = envio;
    } else {
        a.zeragem = envio;
    }
    return a;
}

// A later zeroing joins the stored one: every order stays in the record, what is open nets over
// all of them, and the failure text tells the runs apart.
void juntar_zeragem(Envio& gravada, const Envio& nova) {
    gravada.pernas.insert(gravada.pernas.end(), nova.pernas.begin(), nova.pernas.end());
    gravada.desmontadas.insert(gravada.desmontadas.end(), nova.desmontadas.begin(), nova.desmontadas.end());
    const std::string nota = fmt::format("Zerada de novo em {}: {}", telas::estruturas::hora_em_brasilia(nova.quando),
                                         nova.falha.value_or("todas as pernas casaram."));
    gravada.falha = gravada.falha ? *gravada.falha + " " + nota : nota;
}

// The structure's zeroing left something open (or in doubt) in its own environment: a further
// zeroing run is that remainder's, not a duplicate.
bool zeragem_de_novo(const Acompanhada& a, const Envio& nova) {
    return nova.proposito == Proposito::Zerar && a.execucao && a.zeragem && a.zeragem->ambiente == nova.ambiente &&
           (!simulador_btc::posicao_aberta(a).empty() || !simulador_btc::ordens_de_estado_desconhecido(a).empty());
}

}  // namespace

double contratos_do_envio(double contratos_por_perna) {
    return std::isfinite(contratos_por_perna) && contratos_por_perna >= 0.01 ? contratos_por_perna : 0.01;
}

bool execucao_confere(const Envio& envio, const Acompanhada& estrutura) {
    if (envio.vencimento != estrutura.vencimento || envio.pernas.size() != estrutura.pernas.size()) return false;
    for (const auto& perna : estrutura.pernas) {
        bool achou = false;
        for (const auto& p : envio.pernas) {
            if (p.simbolo == perna.simbolo && p.comprada == perna.comprada) {
                achou = true;
                break;
            }
        }
        if (!achou) return false;
    }
    return true;
}

bool envio_negociou(const Envio& envio) {
    // An order of unknown outcome may be at the account: the run is kept as if it had traded.
    const auto talvez = [](const data::Preenchimento& p) {
        return simulador_btc::executada(p) || simulador_btc::de_estado_desconhecido(p);
    };
    return std::ranges::any_of(envio.pernas, talvez) || std::ranges::any_of(envio.desmontadas, talvez);
}

Anexacao anexar_envio(Carteira& carteira, const Envio& envio, std::string_view nome) {
    if (!envio_negociou(envio)) return {};
    Acompanhada* alvo = nullptr;
    for (auto it = carteira.estruturas.rbegin(); it != carteira.estruturas.rend(); ++it) {
        if (envio.alvo ? it->registrada == *envio.alvo
                       : envio.proposito == Proposito::Montar && !it->liquidacao && !it->execucao &&
                             execucao_confere(envio, *it)) {
            alvo = &*it;
            break;
        }
    }
    const char* motivo = nullptr;
    if (!alvo) {
        motivo = kSemEstrutura;
    } else {
        auto& vaga = envio.proposito == Proposito::Montar ? alvo->execucao : alvo->zeragem;
        if (zeragem_de_novo(*alvo, envio)) {
            juntar_zeragem(*alvo->zeragem, envio);
            return {true, std::nullopt};
        }
        if (!vaga) {
            vaga = envio;
            return {true, std::nullopt};
        }
        motivo = envio.proposito == Proposito::Montar ? kExecucaoDobrada : kZeragemDobrada;
    }
    // The run is the only record of orders that really traded: it is never thrown away.
    carteira.estruturas.push_back(estrutura_do_envio(carteira, envio, nome));
    return {true, std::string{motivo} + kGuardadaAParte};
}

// ---- the application's side ----

void Aplicativo::enviar_sugerida(std::size_t indice, const data::EstruturaSugerida& confirmada) {
    if (mercado == Mercado::Deribit) {
        aviso = fmt::format("O envio de ordens só existe na Binance. Na {} o QOR ainda só lê o mercado.", "Deribit");
        return;
    }
    // Orders go only from the Binance list, whatever list the B3 market left in memory.
    if (mercado != Mercado::Binance || estruturas_btc.carteira.deribit) {
        aviso = "O envio de ordens só existe na Binance: escolha o mercado Binance e confirme de novo; não enviei nada.";
        return;
    }
    // The suggestions of the last finished analysis, as the options tab offers them.
    const auto& sugeridas = estruturas_btc.sugeridas;
    // The confirmation names a structure, not a place in a list that a new analysis may have refilled.
    if (indice >= sugeridas.size() || !(sugeridas[indice] == confirmada)) {
        aviso = "A análise mudou depois da confirmação; não enviei nada. Confira a estrutura e confirme de novo.";
        return;
    }
    if (!cripto.retrato) {
        aviso = "Sem a cadeia da Binance não há preço para enviar.";
        return;
    }
    auto pernas = simulador_btc::pernas_para_montar(confirmada, cripto.retrato->series,
                                                    contratos_do_envio(ajustes.contratos_por_perna));
    if (!pernas) {
        aviso = pernas.error();
        return;
    }
    const Acompanhada* seguida = simulador_btc::achar_acompanhada(estruturas_btc.carteira, confirmada);
    if (seguida && seguida->execucao) {
        aviso = "Esta estrutura já foi enviada à Binance. Para mexer na posição, use a aba Posições.";
        return;
    }
    simulador_btc::CabecalhoEnvio cabecalho{confirmada.estrutura, confirmada.vencimento, std::nullopt,
                                            Proposito::Montar};
    if (seguida) cabecalho.alvo = seguida->registrada;
    iniciar_trabalho_de_estrutura(std::move(*pernas), std::move(cabecalho));
}

void Aplicativo::zerar_acompanhada(DataHora registrada) {
    if (mercado != Mercado::Binance || estruturas_btc.carteira.deribit) {
        aviso = "Zerar só existe na Binance: escolha o mercado Binance e confirme de novo; não enviei nada.";
        return;
    }
    const Acompanhada* estrutura = estruturas_btc.carteira.achar(registrada);
    if (!estrutura) {
        aviso = "Essa estrutura não está mais na lista; não enviei nada.";
        return;
    }
    if (!estrutura->execucao) {
        aviso = "Essa estrutura nunca foi enviada à Binance: não há posição para zerar.";
        return;
    }
    // A zeroing that left legs open (a leg killed and the closed ones reopened) is zeroed again
    // for what the record still holds; one that closed everything has nothing left to send.
    if (estrutura->zeragem && simulador_btc::posicao_aberta(*estrutura).empty() &&
        simulador_btc::ordens_de_estado_desconhecido(*estrutura).empty()) {
        aviso = "Esta estrutura já tem uma zeragem gravada; o que ainda estiver aberto, resolva na Binance.";
        return;
    }
    // Closing goes to the account that holds the position, never to the other environment's.
    if (estrutura->execucao->ambiente != ajustes.binance_ambiente) {
        aviso = fmt::format("Esta estrutura foi enviada no ambiente {}; para zerá-la, volte a esse ambiente nos Ajustes.",
                            texto_ambiente(estrutura->execucao->ambiente));
        return;
    }
    if (!cripto.retrato) {
        aviso = "Sem a cadeia da Binance não há preço para zerar.";
        return;
    }
    auto pernas = simulador_btc::pernas_para_zerar(*estrutura, cripto.retrato->series);
    if (!pernas) {
        aviso = pernas.error();
        return;
    }
    iniciar_trabalho_de_estrutura(std::move(*pernas), {estrutura->nome, estrutura->vencimento, estrutura->registrada,
                                                       Proposito::Zerar});
}

void Aplicativo::iniciar_trabalho_de_estrutura(std::vector<simulador_btc::PernaOrdem> pernas,
                                               simulador_btc::CabecalhoEnvio cabecalho) {
    const Proposito proposito = cabecalho.proposito;
    std::string nome = cabecalho.nome;
    simulador_btc::EntradaDoTrabalho entrada{ajustes.binance_ambiente,
                                             variavel_de_ambiente(ajustes.binance_chave, "BINANCE_API_KEY"),
                                             variavel_de_ambiente(ajustes.binance_segredo, "BINANCE_API_SECRET"),
                                             std::move(pernas),
                                             std::move(cabecalho),
                                             envios.andamento,
                                             [r = ambiente_.repintura] {
                                                 if (r) r->repintar_agora();
                                             },
                                             ambiente_.envios.servico};
    const bool iniciou = proposito == Proposito::Montar
                             ? simulador_btc::iniciar_envio(std::move(entrada), ambiente_.envios.lancar)
                             : simulador_btc::iniciar_zeragem(std::move(entrada), ambiente_.envios.lancar);
    if (iniciou) envios.nome_em_curso = std::move(nome);
}

void Aplicativo::fechar_painel_do_envio() {
    // While a job runs the panel stays: clearing it would let a second job start beside the first.
    if (simulador_btc::enviando(envios.andamento->retrato())) return;
    envios.andamento->publicar(simulador_btc::andamento::Parado{});
}

bool Aplicativo::envio_em_curso_para(DataHora registrada) const {
    const auto estado = envios.andamento->retrato();
    const auto* e = std::get_if<simulador_btc::andamento::Enviando>(&estado);
    return e && e->alvo == registrada;
}

bool Aplicativo::segurar_fechamento() {
    if (!simulador_btc::enviando(envios.andamento->retrato())) return false;
    aviso = "Há ordens a caminho da Binance; espere o envio terminar para fechar o QOR.";
    return true;
}

void Aplicativo::conferir_envio_concluido() {
    const std::uint64_t versao = envios.andamento->versao.load();
    if (versao == envios.ultima_versao_vista) return;
    envios.ultima_versao_vista = versao;
    const auto estado = envios.andamento->retrato();
    const auto* concluido = std::get_if<simulador_btc::andamento::Concluido>(&estado);
    if (!concluido || !envio_negociou(concluido->envio)) return;
    const auto& envio = concluido->envio;
    const std::string nome = envios.nome_em_curso;
    if (auto texto = mudar_lista_da_binance([&](Carteira& c) { return anexar_envio(c, envio, nome); })) {
        aviso = std::move(texto);
    }
}

std::optional<std::string> Aplicativo::mudar_lista_da_binance(const std::function<Anexacao(Carteira&)>& mudar) {
    Carteira* lista = &estruturas_btc.carteira;
    // Orders belong to the Binance list even while the Deribit one is shown: then its file is changed,
    // or the list held back by a save that failed, which is newer than the file.
    std::optional<Carteira> lida;
    const bool pendente = estruturas_btc.binance_por_gravar.has_value();
    if (estruturas_btc.carteira.deribit) {
        if (pendente) {
            lida = std::move(*estruturas_btc.binance_por_gravar);
            estruturas_btc.binance_por_gravar.reset();
        } else {
            auto l = simulador_btc::carregar(false, pasta_de_estado());
            avisar_arquivo(std::move(l.aviso));
            lida = std::move(l.registro);
        }
        lista = &*lida;
    }
    const Anexacao r = mudar(*lista);
    if (r.mudou || (lida && pendente)) {
        auto g = simulador_btc::gravar(*lista, pasta_de_estado());
        anotar_gravacao("Não consegui gravar o simulador do BTC: ", g);
        if (!g && lida) {
            estruturas_btc.binance_por_gravar = std::move(*lida);
            estruturas_btc.gravacao_tentada = ambiente_.relogio();
        }
    }
    return r.aviso;
}

void Aplicativo::manter_conta_de_opcoes() {
    // The options account is Binance's: no other market's screen reads it.
    if (mercado == Mercado::Binance && aba == Aba::Posicoes) pedir_conta_de_opcoes(false);
}

}  // namespace qor::app
