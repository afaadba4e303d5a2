/*
 * Builds the BTC option chain from three public Binance replies: the marks give the series, the
 * index gives the spot, and the open interest fills in contracts. `buscar_cadeia_binance` drives
 * the order, and the marks must come first because the expiry keys found in their symbols name the
 * open-interest requests. Requests go through `obter_texto_binance`, which consults and updates
 * the pauses shared between calls. The mark and open-interest bodies are scanned in place by small
 * visitors (`inicio`, `membro`, `fim` for each element) holding views, so a body must outlive its
 * scan.
 */
#include "binance/cadeia.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "binance/simbolo.hpp"
#include "http/endereco.hpp"
#include "binance/tempo.hpp"
#include "json/varredura.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {
// A scan that only checks the text is JSON.
struct NadaAFazer {
    void inicio() {}
    void membro(const json::Bruto&, const json::Bruto&) {}
    void fim() {}
} nada_a_fazer;
}  // namespace

std::string base_opcoes_binance(const ServicosCripto& servicos) { return servicos.opcoes + "/eapi/v1"; }

std::expected<http::Cliente, std::string> cliente_publico_binance() {
    return http::Cliente::criar({kAgenteCripto, seconds{10}, seconds{30}, {}});
}

ErroDados erro_de_busca(std::string rotulo, std::string erro) { return ErroDados::busca(std::move(rotulo), std::move(erro)); }


std::expected<std::string, ErroDados> obter_texto_binance(const http::Cliente& cliente, const std::string& base,
                                                          std::string_view caminho, const Pares& pares,
                                                          PausasDaBinance* pausas, std::string_view servico,
                                                          const AgoraUtc& agora) {
    const std::string url = base + std::string(caminho);
    // Pauses are looked up by this origin and not by the path, so a pause started by /mark also
    // holds back /openInterest.
    const std::string host = http::origem(base);
    if (pausas) {
        if (auto recusa = pausas->recusa(host, agora(), servico)) {
            return std::unexpected(erro_de_busca(url, std::move(*recusa)));
        }
    }
    http::Pedido pedido;
    pedido.url = url;
    pedido.consulta = pares;
    auto resposta = cliente.enviar(pedido);
    if (!resposta) return std::unexpected(erro_de_busca(url, resposta.error().descricao));
    // Noted before the status test below, since a refused request returns there and its pause
    // would be lost. The clock is read again because the request itself may have taken many
    // seconds.
    if (pausas) pausas->anotar(host, resposta->status, resposta->cabecalho("Retry-After"), agora());
    // Any status outside 400–599 hands its body on, so telling whether it is usable is left to the
    // callers' JSON checks.
    if (resposta->status >= 400 && resposta->status <= 599) {
        return std::unexpected(erro_de_busca(url, http::texto_status(resposta->status)));
    }
    return std::move(resposta->corpo);
}

namespace {

// A body that is not JSON, for the user; the reader's own words (only asked when the scan refused
// it) go to the diagnostic output.
std::string por_que_nao_e_json(std::string_view corpo) {
    // Parses the whole body again just to obtain the reader's message, a cost paid only on
    // failure. The tree reader may accept what the scan refused, hence the fixed text.
    auto v = json::Valor::ler(corpo);
    registrar_detalhe("JSON", v ? std::string("JSON inválido") : v.error().texto());
    return "a resposta não é um JSON legível";
}

}  // namespace

std::expected<json::Valor, ErroDados> obter_json_binance(const http::Cliente& cliente, const std::string& base,
                                                         std::string_view caminho, const Pares& pares,
                                                         PausasDaBinance* pausas, std::string_view servico,
                                                         const AgoraUtc& agora) {
    auto corpo = obter_texto_binance(cliente, base, caminho, pares, pausas, servico, agora);
    if (!corpo) return std::unexpected(corpo.error());
    auto valor = json::Valor::ler(*corpo);
    if (!valor) return std::unexpected(erro_de_busca(base + std::string(caminho), por_que_nao_e_json(*corpo)));
    return std::move(*valor);
}

namespace {

// A member's value when it is a plain text; escaped texts never hold a symbol or a number.
std::optional<std::string_view> texto_cru(const json::Bruto& v) {
    // A bare JSON number also gives nothing: "12.5" in quotes is taken, 12.5 without them counts
    // as absent.
    if (v.tipo != json::Bruto::Tipo::Texto || v.escapado) return std::nullopt;
    return v.texto;
}

// The elements of the mark list, read as views into the reply so that a 1 500-series chain costs no tree
// of values.
struct VisitaDasMarcas {
    MarcasLidas& r;
    std::set<std::string_view>& chaves;
    std::optional<std::string_view> simbolo, preco, iv, taxa;

    // Without this reset an element lacking `markIV` would inherit the one of the element before
    // it.
    void inicio() { simbolo = preco = iv = taxa = std::nullopt; }
    void membro(const json::Bruto& chave, const json::Bruto& v) {
        if (chave.escapado) return;
        // A repeated key keeps its last value, as the tree reader does.
        if (chave.texto == "symbol") simbolo = texto_cru(v);
        else if (chave.texto == "markPrice") preco = texto_cru(v);
        else if (chave.texto == "markIV") iv = texto_cru(v);
        else if (chave.texto == "riskFreeInterest") taxa = texto_cru(v);
    }
    void fim() {
        if (!simbolo) return;
        const auto s = ler_simbolo_binance(*simbolo);
        // Tested before the rate is read, so an element of another underlying can't supply the
        // chain's rate.
        if (!s || s->ativo != "BTC") return;
        // A rate text that doesn't parse leaves `r.taxa` empty, and the next BTC element gets its
        // turn.
        if (!r.taxa && taxa) r.taxa = numero_de_texto(*taxa);
        core::SerieOpcao serie;
        if (preco) serie.preco = numero_de_texto(*preco);
        if (iv) {
            // A zero or negative volatility is dropped and the series stays in the list with `iv`
            // at its default.
            if (auto x = numero_de_texto(*iv); x && *x > 0.0) serie.iv = x;
        }
        serie.simbolo = std::string(*simbolo);
        serie.ativo = "BTC";
        serie.strike = s->strike;
        // Placeholder until `juntar_open_interest` runs; a symbol missing from that reply keeps
        // zero.
        serie.oi = 0.0;
        serie.multiplicador = 1.0;
        serie.vencimento = s->vencimento;
        serie.put = s->put;
        chaves.insert(s->chave_vencimento);
        r.series.push_back(std::move(serie));
    }
};

bool comeca_com_lista(std::string_view corpo) {
    // Looks at the first character past JSON's four blanks, so "[oops" passes here and an empty
    // body doesn't; validity is the scan's job.
    const auto i = corpo.find_first_not_of(" \t\n\r");
    return i != std::string_view::npos && corpo[i] == '[';
}

}  // namespace

std::expected<MarcasLidas, ErroDados> ler_marcas_binance(std::string_view corpo, const std::string& url) {
    MarcasLidas r;
    std::set<std::string_view> chaves;
    VisitaDasMarcas visita{r, chaves, {}, {}, {}, {}};
    const bool lista = comeca_com_lista(corpo);
    MarcasLidas vazio;
    std::set<std::string_view> nenhuma;
    VisitaDasMarcas ignorar{vazio, nenhuma, {}, {}, {}, {}};
    json::Varredura varredura(corpo);
    // A body that isn't a list is still scanned, into throwaway results, to tell the two errors
    // apart: `<html>` gives `Busca`, while `{"code":1}` is valid JSON and gives `Formato` below.
    if (!(lista ? varredura.percorrer(visita) : varredura.percorrer(ignorar))) {
        return std::unexpected(erro_de_busca(url, por_que_nao_e_json(corpo)));
    }
    if (!lista) return std::unexpected(ErroDados::formato("Binance", "/mark não devolveu uma lista"));
    // The set made the keys distinct and ascending; they are copied into owned strings because its
    // views can't outlive the reply.
    for (const auto c : chaves) r.chaves.emplace_back(c);
    return r;
}

namespace {

// The open interest of each element of a reply, as views into it.
struct VisitaDoOpenInterest {
    // Held by reference, so the function must outlive the visitor; this is why the empty one below
    // is a named variable.
    const std::function<void(std::string_view, double)>& aplicar;
    std::optional<std::string_view> simbolo, oi;
    void inicio() { simbolo = oi = std::nullopt; }
    void membro(const json::Bruto& chave, const json::Bruto& v) {
        if (chave.escapado) return;
        if (chave.texto == "symbol") simbolo = texto_cru(v);
        else if (chave.texto == "sumOpenInterest") oi = texto_cru(v);
    }
    void fim() {
        if (!simbolo || !oi) return;
        if (auto x = numero_de_texto(*oi)) aplicar(*simbolo, *x);
    }
};

}  // namespace

bool percorrer_open_interest(std::string_view corpo, const std::function<void(std::string_view, double)>& aplicar) {
    VisitaDoOpenInterest visita{aplicar, {}, {}};
    json::Varredura varredura(corpo);
    if (!comeca_com_lista(corpo)) {
        std::function<void(std::string_view, double)> nada = [](std::string_view, double) {};
        VisitaDoOpenInterest ignorar{nada, {}, {}};
        return varredura.percorrer(ignorar);
    }
    return varredura.percorrer(visita);
}

void juntar_open_interest(std::vector<core::SerieOpcao>& series, std::string_view resposta) {
    // The first series of each symbol, found once.
    std::unordered_map<std::string_view, std::size_t> indice;
    indice.reserve(series.size());
    // `emplace` keeps the first index when a symbol repeats. The keys are views into `series`,
    // which must not grow or be reordered while the index is in use.
    for (std::size_t i = 0; i < series.size(); ++i) indice.emplace(series[i].simbolo, i);
    const std::function<void(std::string_view, double)> aplicar = [&](std::string_view simbolo, double oi) {
        // Symbols outside the chain are ignored, and one repeated in the reply ends with its last
        // value.
        if (auto it = indice.find(simbolo); it != indice.end()) series[it->second].oi = oi;
    };
    (void)percorrer_open_interest(resposta, aplicar);
}

std::expected<CadeiaCripto, ErroDados> buscar_cadeia_binance(const ServicosCripto& servicos, const AgoraUtc& agora) {
    auto cliente = cliente_publico_binance();
    if (!cliente) return std::unexpected(erro_de_busca("(cliente http)", cliente.error()));
    const std::string base = base_opcoes_binance(servicos);

    auto marcas = obter_texto_binance(*cliente, base, "/mark", {}, servicos.pausas.get());
    if (!marcas) return std::unexpected(marcas.error());
    // A body that is not JSON fails at once; one that is not a list only after the index.
    auto lidas = ler_marcas_binance(*marcas, base + "/mark");
    if (!lidas && lidas.error().e<ErroDados::Busca>()) return std::unexpected(lidas.error());
    auto indice = obter_json_binance(*cliente, base, "/index", {{"underlying", "BTCUSDT"}}, servicos.pausas.get());
    if (!indice) return std::unexpected(indice.error());
    const auto valor_indice = numero_em_texto(indice->membro("indexPrice"));
    if (!valor_indice) return std::unexpected(ErroDados::formato("Binance", "índice sem indexPrice"));
    // The marks' postponed error has to return here, before `lidas` is dereferenced below.
    if (!lidas) return std::unexpected(lidas.error());

    // One request per expiry; a single failure discards the whole chain, so no partly filled one
    // is returned.
    for (const auto& chave : lidas->chaves) {
        auto oi = obter_texto_binance(*cliente, base, "/openInterest", {{"underlyingAsset", "BTC"}, {"expiration", chave}},
                                      servicos.pausas.get());
        if (!oi) return std::unexpected(oi.error());
        // Checked here because `juntar_open_interest` drops the scan's result and would pass over
        // a broken body silently.
        if (!json::Varredura(*oi).percorrer(nada_a_fazer)) {
            return std::unexpected(erro_de_busca(base + "/openInterest", por_que_nao_e_json(*oi)));
        }
        // Not a list, the reply would leave every series of the expiry at zero contracts, and the
        // gamma map would be drawn from them.
        if (!comeca_com_lista(*oi)) {
            return std::unexpected(ErroDados::formato("Binance", "/openInterest não devolveu uma lista"));
        }
        juntar_open_interest(lidas->series, *oi);
    }

    CadeiaCripto c;
    c.series = std::move(lidas->series);
    c.indice = *valor_indice;
    // Falls back to 5% a year when no BTC element carried a readable rate.
    c.taxa = lidas->taxa.value_or(0.05);
    // Read after the last reply, so the moment marks the end of the collection and not its start.
    c.quando = em_utc(agora());
    return c;
}

}  // namespace qor::data
