#include "binance/cadeia.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "binance/simbolo.hpp"
#include "binance/tempo.hpp"
#include "json/leitor.hpp"

namespace qor::data {

using namespace std::chrono;

std::string base_opcoes_binance(const ServicosCripto& servicos) { return servicos.opcoes + "/eapi/v1"; }

std::expected<http::Cliente, std::string> cliente_publico_binance() {
    return http::Cliente::criar({kAgenteCripto, seconds{10}, seconds{30}, {}});
}

ErroDados erro_de_busca(std::string rotulo, std::string erro) { return ErroDados::busca(std::move(rotulo), std::move(erro)); }

std::expected<std::string, ErroDados> obter_texto_binance(const http::Cliente& cliente, const std::string& base,
                                                          std::string_view caminho, const Pares& pares) {
    const std::string url = base + std::string(caminho);
    http::Pedido pedido;
    pedido.url = url;
    pedido.consulta = pares;
    auto resposta = cliente.enviar(pedido);
    if (!resposta) return std::unexpected(erro_de_busca(url, resposta.error().descricao));
    if (resposta->status >= 400 && resposta->status <= 599) {
        return std::unexpected(erro_de_busca(url, http::texto_status(resposta->status)));
    }
    return std::move(resposta->corpo);
}

std::expected<json::Valor, ErroDados> obter_json_binance(const http::Cliente& cliente, const std::string& base,
                                                         std::string_view caminho, const Pares& pares) {
    auto corpo = obter_texto_binance(cliente, base, caminho, pares);
    if (!corpo) return std::unexpected(corpo.error());
    auto valor = json::Valor::ler(*corpo);
    if (!valor) return std::unexpected(erro_de_busca(base + std::string(caminho), valor.error().texto()));
    return std::move(*valor);
}

namespace {

// The value of a member as the text it holds; other kinds are skipped and give nothing.
json::Resultado<std::optional<std::string>> texto_ou_nada(json::Leitor& l) {
    auto tipo = l.espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != json::Leitor::Tipo::Texto) {
        if (auto r = l.pular_valor(); !r) return std::unexpected(r.error());
        return std::optional<std::string>{};
    }
    auto t = l.ler_texto();
    if (!t) return std::unexpected(t.error());
    return std::optional<std::string>(std::move(*t));
}

// One element of the mark list, read member by member so that a 1 500-series reply costs
// no tree of values.
struct ElementoMarca {
    bool objeto = false;
    std::optional<std::string> simbolo, preco, iv, taxa;
};

json::Resultado<ElementoMarca> ler_elemento(json::Leitor& l) {
    ElementoMarca e;
    auto tipo = l.espiar();
    if (!tipo) return std::unexpected(tipo.error());
    if (*tipo != json::Leitor::Tipo::Objeto) {
        if (auto r = l.pular_valor(); !r) return std::unexpected(r.error());
        return e;
    }
    e.objeto = true;
    if (auto r = l.abrir_objeto(); !r) return std::unexpected(r.error());
    while (true) {
        auto chave = l.proxima_chave();
        if (!chave) return std::unexpected(chave.error());
        if (!*chave) break;
        std::optional<std::string>* destino = nullptr;
        if (**chave == "symbol") destino = &e.simbolo;
        else if (**chave == "markPrice") destino = &e.preco;
        else if (**chave == "markIV") destino = &e.iv;
        else if (**chave == "riskFreeInterest") destino = &e.taxa;
        if (!destino) {
            if (auto r = l.pular_valor(); !r) return std::unexpected(r.error());
            continue;
        }
        auto v = texto_ou_nada(l);
        if (!v) return std::unexpected(v.error());
        *destino = std::move(*v);  // a repeated key keeps its last value, as the tree reader does
    }
    return e;
}

}  // namespace

std::expected<MarcasLidas, ErroDados> ler_marcas_binance(std::string_view corpo, const std::string& url) {
    MarcasLidas r;
    json::Leitor l(corpo);
    auto tipo = l.espiar();
    if (!tipo) return std::unexpected(erro_de_busca(url, tipo.error().texto()));
    bool lista = *tipo == json::Leitor::Tipo::Lista;
    std::set<std::string, std::less<>> chaves;
    if (!lista) {
        if (auto p = l.pular_valor(); !p) return std::unexpected(erro_de_busca(url, p.error().texto()));
    } else {
        if (auto a = l.abrir_lista(); !a) return std::unexpected(erro_de_busca(url, a.error().texto()));
        while (true) {
            auto mais = l.proximo_elemento();
            if (!mais) return std::unexpected(erro_de_busca(url, mais.error().texto()));
            if (!*mais) break;
            auto e = ler_elemento(l);
            if (!e) return std::unexpected(erro_de_busca(url, e.error().texto()));
            if (!e->objeto || !e->simbolo) continue;
            const auto s = ler_simbolo_binance(*e->simbolo);
            if (!s || s->ativo != "BTC") continue;
            if (!r.taxa && e->taxa) r.taxa = numero_de_texto(*e->taxa);
            core::SerieOpcao serie;
            if (e->preco) serie.preco = numero_de_texto(*e->preco);
            if (e->iv) {
                if (auto iv = numero_de_texto(*e->iv); iv && *iv > 0.0) serie.iv = iv;
            }
            serie.ativo = "BTC";
            serie.strike = s->strike;
            serie.oi = 0.0;
            serie.multiplicador = 1.0;
            serie.vencimento = s->vencimento;
            serie.put = s->put;
            chaves.emplace(s->chave_vencimento);
            serie.simbolo = std::move(*e->simbolo);
            r.series.push_back(std::move(serie));
        }
    }
    if (auto f = l.fim(); !f) return std::unexpected(erro_de_busca(url, f.error().texto()));
    if (!lista) return std::unexpected(ErroDados::formato("Binance", "/mark não devolveu uma lista"));
    r.chaves.assign(chaves.begin(), chaves.end());
    return r;
}

void juntar_open_interest(std::vector<core::SerieOpcao>& series, const json::Valor& resposta) {
    const auto* lista = resposta.como_lista();
    if (!lista) return;
    // The first series of each symbol, found once.
    std::unordered_map<std::string_view, std::size_t> indice;
    indice.reserve(series.size());
    for (std::size_t i = 0; i < series.size(); ++i) indice.emplace(series[i].simbolo, i);
    for (const auto& e : *lista) {
        const auto* simbolo = e.membro("symbol");
        const auto* texto = simbolo ? simbolo->como_texto() : nullptr;
        const auto oi = numero_em_texto(e.membro("sumOpenInterest"));
        if (!texto || !oi) continue;
        if (auto it = indice.find(*texto); it != indice.end()) series[it->second].oi = *oi;
    }
}

std::expected<CadeiaCripto, ErroDados> buscar_cadeia_binance(const ServicosCripto& servicos, const AgoraUtc& agora) {
    auto cliente = cliente_publico_binance();
    if (!cliente) return std::unexpected(erro_de_busca("(cliente http)", cliente.error()));
    const std::string base = base_opcoes_binance(servicos);

    auto marcas = obter_texto_binance(*cliente, base, "/mark", {});
    if (!marcas) return std::unexpected(marcas.error());
    // A body that is not JSON fails at once; one that is not a list only after the index.
    auto lidas = ler_marcas_binance(*marcas, base + "/mark");
    if (!lidas && lidas.error().e<ErroDados::Busca>()) return std::unexpected(lidas.error());
    auto indice = obter_json_binance(*cliente, base, "/index", {{"underlying", "BTCUSDT"}});
    if (!indice) return std::unexpected(indice.error());
    const auto valor_indice = numero_em_texto(indice->membro("indexPrice"));
    if (!valor_indice) return std::unexpected(ErroDados::formato("Binance", "índice sem indexPrice"));
    if (!lidas) return std::unexpected(lidas.error());

    for (const auto& chave : lidas->chaves) {
        auto oi = obter_json_binance(*cliente, base, "/openInterest", {{"underlyingAsset", "BTC"}, {"expiration", chave}});
        if (!oi) return std::unexpected(oi.error());
        juntar_open_interest(lidas->series, *oi);
    }

    CadeiaCripto c;
    c.series = std::move(lidas->series);
    c.indice = *valor_indice;
    c.taxa = lidas->taxa.value_or(0.05);
    c.quando = core::DataHora{duration_cast<nanoseconds>(agora().time_since_epoch())};
    return c;
}

}  // namespace qor::data
