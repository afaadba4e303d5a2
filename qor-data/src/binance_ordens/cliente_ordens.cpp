#include "binance_ordens/cliente_ordens.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "fmt.hpp"

namespace qor::data {

namespace {

constexpr double kMaiorFinito = std::numeric_limits<double>::max();

ErroDados recusa(std::string mensagem) { return ErroDados::Recusado{0, std::move(mensagem)}; }

// A price or a quantity in a message, with the decimals it has: "100.005", "0,1".
std::string enxuto(double x) { return core::formatar_numero_enxuto(x, 0, 8); }

// A filter member as a number or a numeric text; `padrao` when it does not read.
double membro_ou(const json::Valor& filtro, std::string_view chave, double padrao) {
    const json::Valor* v = filtro.membro(chave);
    if (!v) return padrao;
    return numero_finito(*v).value_or(padrao);
}

// The reply of an order (placed or looked up) as the leg's fill.
Preenchimento ler_preenchimento(const json::Valor& r, const PernaParaEnviar& perna, std::string_view id_enviado) {
    Preenchimento p;
    const auto* simbolo = texto_do(r.membro("symbol"));
    p.simbolo = simbolo ? *simbolo : perna.simbolo;
    p.comprada = !perna.vende;
    p.id = inteiro_i64(r.membro("orderId")).value_or(0);
    const auto* id = texto_do(r.membro("clientOrderId"));
    p.id_cliente = id ? *id : std::string(id_enviado);
    const auto* situacao = texto_do(r.membro("status"));
    p.situacao = situacao ? *situacao : "DESCONHECIDA";
    p.quantidade = decimal_ou_zero(r.membro("executedQty"));
    const double medio = decimal_ou_zero(r.membro("avgPrice"));
    p.preco = medio > 0.0 ? medio : perna.preco;
    p.taxa = decimal_ou_zero(r.membro("fee"));
    return p;
}

// An order map with a status that ends it.
bool encerrada(const json::Valor& ordem) {
    const std::string* s = texto_do(ordem.membro("status"));
    return s && situacao_encerrada(*s);
}

std::string situacao_de(const json::Valor& ordem) {
    const std::string* s = texto_do(ordem.membro("status"));
    return s ? *s : std::string("sem situação");
}

// An order the exchange answered with a status that does not end it ("ACCEPTED", "NEW", or
// "PARTIALLY_FILLED" while it still rests) has no outcome yet: deciding on it would undo legs
// while this one can still fill. It is looked up again, backing off, within the look-up's time;
// one still live then is cancelled by its client id, and the cancel's reply is its outcome.
// Nothing else is sent meanwhile.
std::expected<json::Valor, ErroDados> ate_o_desfecho(const ClienteOrdens& cliente, const Parametros& consulta,
                                                     std::string_view id, json::Valor ordem) {
    using std::chrono::milliseconds;
    const ServicoAssinado& s = cliente.servico;
    const auto inicio = s.agora();
    const auto gasto = [&] { return std::chrono::duration_cast<milliseconds>(s.agora() - inicio); };
    milliseconds passo{500};
    while (!encerrada(ordem) && gasto() < s.prazo_da_consulta) {
        const milliseconds espera = std::min(passo, s.prazo_da_consulta - gasto());
        if (s.esperar) s.esperar(espera);
        passo = std::min(passo * 2, milliseconds{5000});
        const milliseconds resta = std::max(s.prazo_da_consulta - gasto(), milliseconds{0});
        // A look-up that fails keeps the last status seen; only the exchange's answer moves it.
        if (auto r = cliente.consultar_ordem("/order", consulta, resta)) ordem = std::move(*r);
    }
    if (encerrada(ordem)) return ordem;
    const std::string viva = situacao_de(ordem);
    auto cancelada = cliente.pedido_assinado(http::Metodo::Delete, "/order", consulta);
    if (cancelada && encerrada(*cancelada)) return cancelada;
    // The cancel went unanswered, or found no live order: only a look-up tells how the order
    // ended. A part filled is final once the exchange holds no live order of it any more.
    const bool sem_ordem_viva = !cancelada && ordem_inexistente(cancelada.error());
    auto depois = cliente.consultar_ordem("/order", consulta, s.prazo_da_consulta);
    if (depois && (encerrada(*depois) || (sem_ordem_viva && situacao_de(*depois) == "PARTIALLY_FILLED"))) {
        return depois;
    }
    const std::string por_que = !cancelada ? cancelada.error().texto() : std::string("resposta sem a situação da ordem");
    return std::unexpected(ErroDados::Mensagem{
        fmt::format("a ordem {} seguia aberta na Binance ({}) e o cancelamento não teve resposta clara ({}): {}", id,
                    viva, por_que, kEstadoDesconhecido)});
}

}  // namespace

bool situacao_encerrada(std::string_view situacao) {
    return situacao == "FILLED" || situacao == "CANCELLED" || situacao == "CANCELED" || situacao == "REJECTED" ||
           situacao == "EXPIRED";
}

ServicoAssinado servico_opcoes_binance(const ServicosCripto& hosts) {
    ServicoAssinado s;
    s.real = hosts.opcoes;
    s.demo = hosts.opcoes_teste;
    return s;
}

std::expected<ClienteOrdens, ErroDados> ClienteOrdens::novo(Ambiente ambiente, std::string_view chave,
                                                             std::string_view segredo, ServicoAssinado servico) {
    auto c = ClienteAssinado::novo(ambiente, chave, segredo, std::move(servico), "/eapi/v1",
                                   "o ambiente está em papel: nenhuma ordem sai do app");
    if (!c) return std::unexpected(std::move(c.error()));
    return ClienteOrdens{std::move(*c)};
}

std::expected<std::map<std::string, FiltroSerie>, ErroDados> buscar_filtros_opcoes(Ambiente ambiente,
                                                                                   const ServicoAssinado& servico) {
    if (ambiente == Ambiente::Papel) return std::unexpected(recusa("no papel não há ordem para ajustar"));
    auto info = obter_informacao_publica(servico, servico.host(ambiente), "/eapi/v1/exchangeInfo");
    if (!info) return std::unexpected(std::move(info.error()));
    // Without the list of series the rules were not read at all: an empty map would make every
    // leg look like a series the exchange does not have.
    const json::Valor* simbolos = info->membro("optionSymbols");
    if (!simbolos || !simbolos->como_lista()) {
        return std::unexpected(ErroDados::formato("Binance", "as regras das séries não puderam ser lidas"));
    }
    return ler_filtros_opcoes(*info);
}

std::map<std::string, FiltroSerie> ler_filtros_opcoes(const json::Valor& info) {
    std::map<std::string, FiltroSerie> filtros;
    const json::Valor* simbolos = info.membro("optionSymbols");
    if (!simbolos || !simbolos->como_lista()) return filtros;
    for (const json::Valor& s : *simbolos->como_lista()) {
        const std::string* simbolo = texto_do(s.membro("symbol"));
        if (!simbolo) continue;
        const json::Valor* preco = nullptr;
        const json::Valor* lote = nullptr;
        if (const json::Valor* lista = s.membro("filters"); lista && lista->como_lista()) {
            for (const json::Valor& f : *lista->como_lista()) {
                const std::string* tipo = texto_do(f.membro("filterType"));
                if (!tipo || !f.como_objeto()) continue;
                if (*tipo == "PRICE_FILTER") preco = &f;
                if (*tipo == "LOT_SIZE") lote = &f;
            }
        }
        if (!preco || !lote) continue;
        const std::string* tick = texto_do(preco->membro("tickSize"));
        const std::string* passo = texto_do(lote->membro("stepSize"));
        if (!tick || !passo || !ler_decimal(*tick) || !ler_decimal(*passo)) continue;
        FiltroSerie f;
        f.simbolo = *simbolo;
        f.tick = *ler_decimal(*tick);
        f.casas_preco = casas_decimais(*tick);
        f.preco_min = membro_ou(*preco, "minPrice", 0.0);
        f.preco_max = membro_ou(*preco, "maxPrice", kMaiorFinito);
        f.passo = *ler_decimal(*passo);
        f.casas_qtd = casas_decimais(*passo);
        f.qtd_min = membro_ou(*lote, "minQty", f.passo);
        f.qtd_max = membro_ou(*lote, "maxQty", kMaiorFinito);
        filtros.insert_or_assign(*simbolo, std::move(f));
    }
    return filtros;
}

std::expected<PrecoEQuantidade, ErroDados> ajustar_ao_filtro(const FiltroSerie& filtro, bool vende, double preco,
                                                             double quantidade) {
    const std::string& s = filtro.simbolo;
    if (filtro.preco_max <= 0.0) {
        return std::unexpected(recusa(fmt::format(
            "{}: a Binance publica teto de preço zero nesta série — ela não aceita ordem neste ambiente.", s)));
    }
    const double p = arredondar_ao_passo(preco, filtro.tick, !vende);
    if (p > filtro.preco_max || p < filtro.preco_min) {
        return std::unexpected(recusa(fmt::format("{}: preço {} fora da faixa aceita ({} a {})", s, enxuto(p),
                                                  enxuto(filtro.preco_min), enxuto(filtro.preco_max))));
    }
    const double q = arredondar_ao_passo(quantidade, filtro.passo, false);
    if (q < filtro.qtd_min) {
        return std::unexpected(recusa(fmt::format("{}: {} contratos é menos que o mínimo da série ({})", s,
                                                  enxuto(q), enxuto(filtro.qtd_min))));
    }
    if (q > filtro.qtd_max) {
        return std::unexpected(recusa(fmt::format("{}: {} contratos passa do máximo da série ({})", s,
                                                  enxuto(q), enxuto(filtro.qtd_max))));
    }
    // A quantity that is not a number passes no comparison above and must never be sent.
    if (!std::isfinite(q) || !std::isfinite(p)) {
        return std::unexpected(recusa(fmt::format("{}: preço ou quantidade ilegível", s)));
    }
    return PrecoEQuantidade{p, q};
}

std::string prefixo_alfanumerico(std::string_view texto, std::size_t n) {
    std::string r;
    for (char c : texto) {
        if (r.size() >= n) break;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) r += c;
    }
    return r;
}

std::expected<Preenchimento, ErroDados> reconferir_ordem_opcao(const ClienteOrdens& cliente,
                                                               const PernaParaEnviar& perna,
                                                               std::string_view id_cliente) {
    // "Never arrived" is written into the run for good, and the order's fate was unknown when it
    // was last looked for: the exchange's "no such order" counts only when it says so twice.
    auto r = cliente.consultar_ordem_incerta(
        "/order", {{"symbol", perna.simbolo}, {"clientOrderId", std::string(id_cliente)}}, cliente.servico.agora());
    if (r) return ler_preenchimento(*r, perna, id_cliente);
    if (!ordem_inexistente(r.error())) return std::unexpected(std::move(r.error()));
    return Preenchimento{perna.simbolo, !perna.vende, 0, std::string(id_cliente), kSituacaoInexistente,
                         0.0,           perna.preco,  0.0};
}

std::string id_da_ordem_opcao(const ClienteOrdens& cliente, std::string_view estrutura) {
    return fmt::format("qor{}{}", prefixo_alfanumerico(estrutura, 8), milissegundos_utc(cliente.servico.agora()));
}

std::expected<Preenchimento, ErroDados> enviar_ordem_opcao(const ClienteOrdens& cliente, const PernaParaEnviar& perna,
                                                           const FiltroSerie& filtro, std::string_view estrutura) {
    return enviar_ordem_opcao_com_id(cliente, perna, filtro, id_da_ordem_opcao(cliente, estrutura));
}

std::expected<Preenchimento, ErroDados> enviar_ordem_opcao_com_id(const ClienteOrdens& cliente,
                                                                  const PernaParaEnviar& perna,
                                                                  const FiltroSerie& filtro, std::string_view id_cliente) {
    auto ajuste = ajustar_ao_filtro(filtro, perna.vende, perna.preco, perna.quantidade);
    if (!ajuste) return std::unexpected(std::move(ajuste.error()));
    const std::string id(id_cliente);
    auto r = cliente.enviar_ordem("/order",
                                  {{"symbol", perna.simbolo},
                                   {"side", perna.vende ? "SELL" : "BUY"},
                                   {"type", "LIMIT"},
                                   {"timeInForce", "FOK"},
                                   {"quantity", texto_fixo(ajuste->quantidade, filtro.casas_qtd)},
                                   {"price", texto_fixo(ajuste->preco, filtro.casas_preco)},
                                   {"newOrderRespType", "RESULT"},
                                   {"clientOrderId", id}},
                                  {{"symbol", perna.simbolo}, {"clientOrderId", id}}, id);
    if (!r) return std::unexpected(std::move(r.error()));
    auto fim = ate_o_desfecho(cliente, {{"symbol", perna.simbolo}, {"clientOrderId", id}}, id, std::move(*r));
    if (!fim) return std::unexpected(std::move(fim.error()));
    return ler_preenchimento(*fim, perna, id);
}

std::expected<ContaOpcoes, ErroDados> consultar_conta_opcoes(const ClienteOrdens& cliente) {
    auto r = cliente.pedido_assinado(http::Metodo::Get, "/marginAccount", {});
    if (!r) return std::unexpected(std::move(r.error()));
    const json::Valor* linha = nullptr;
    if (const json::Valor* ativos = r->membro("asset"); ativos && ativos->como_lista()) {
        for (const json::Valor& a : *ativos->como_lista()) {
            const std::string* nome = texto_do(a.membro("asset"));
            if (a.como_objeto() && nome && *nome == "USDT") {
                linha = &a;
                break;
            }
        }
        if (!linha && !ativos->como_lista()->empty()) linha = &ativos->como_lista()->front();
    }
    if (!linha) return std::unexpected(ErroDados::formato("Binance", "conta sem saldo em USDT"));
    ContaOpcoes c;
    const std::string* moeda = texto_do(linha->membro("asset"));
    c.moeda = moeda ? *moeda : "USDT";
    c.saldo = decimal_ou_zero(linha->membro("marginBalance"));
    c.disponivel = decimal_ou_zero(linha->membro("available"));
    c.pnl_aberto = decimal_ou_zero(linha->membro("unrealizedPNL"));
    const json::Valor* pode = r->membro("canTrade");
    c.pode_operar = pode && pode->como_booleano() && *pode->como_booleano();
    return c;
}

std::optional<PosicaoOpcao> ler_posicao_opcao(const json::Valor& linha) {
    const std::string* simbolo = texto_do(linha.membro("symbol"));
    const json::Valor* quantidade = linha.membro("quantity");
    if (!linha.como_objeto() || !simbolo || !quantidade) return std::nullopt;
    auto q = numero_finito(*quantidade);
    if (!q) return std::nullopt;
    return PosicaoOpcao{*simbolo, *q, decimal_ou_zero(linha.membro("entryPrice")),
                        decimal_ou_zero(linha.membro("markPrice")), decimal_ou_zero(linha.membro("unrealizedPNL"))};
}

std::vector<PosicaoOpcao> coletar_posicoes_conta(const json::Valor& resposta) {
    std::vector<PosicaoOpcao> posicoes;
    if (const auto* lista = resposta.como_lista()) {
        for (const json::Valor& linha : *lista) {
            if (auto p = ler_posicao_opcao(linha)) posicoes.push_back(std::move(*p));
        }
    }
    return posicoes;
}

std::expected<std::vector<PosicaoOpcao>, ErroDados> consultar_posicoes_opcoes(const ClienteOrdens& cliente) {
    auto r = cliente.pedido_assinado(http::Metodo::Get, "/position", {});
    if (!r) return std::unexpected(std::move(r.error()));
    // A status 2xx whose body is no list (a captive portal's page, an empty body, an object) is
    // no reading: taken for "no positions", it would tell the user the account is flat.
    if (!r->como_lista()) {
        return std::unexpected(ErroDados::formato(
            "Binance", "a resposta de /position não é a lista esperada (página que não é da Binance, ou vazia)"));
    }
    return coletar_posicoes_conta(*r);
}

}  // namespace qor::data
