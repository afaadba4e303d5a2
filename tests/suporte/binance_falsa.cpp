/*
 * Serves Binance market data over loopback HTTP from a script that tests fill in. The constructor
 * installs one handler that picks the reply by path; the setters change the shared Roteiro under
 * its mutex, so a reply may change between two requests. Some paths return a body exactly as it
 * was set, while klines and the row form of the exercise history are cut from stored rows for each
 * request. A path or key without a script gets a 404.
 */
#include "binance_falsa.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace qor::teste {

std::string lista_de_marcas(const std::vector<MarcaFalsa>& marcas) {
    std::string s = "[";
    for (std::size_t i = 0; i < marcas.size(); ++i) {
        const auto& m = marcas[i];
        if (i) s += ",";
        // Texts go in unescaped, so a test can put a malformed number here but a quote would break
        // the JSON. With the defaults an element has a mark price and an IV and no interest rate.
        s += fmt::format(R"({{"symbol":"{}")", m.simbolo);
        if (m.preco) s += fmt::format(R"(,"markPrice":"{}")", *m.preco);
        if (m.iv) s += fmt::format(R"(,"markIV":"{}")", *m.iv);
        if (m.taxa) s += fmt::format(R"(,"riskFreeInterest":"{}")", *m.taxa);
        s += "}";
    }
    return s + "]";
}

std::string lista_open_interest(const std::vector<std::pair<std::string, std::string>>& oi) {
    std::string s = "[";
    for (std::size_t i = 0; i < oi.size(); ++i) {
        if (i) s += ",";
        s += fmt::format(R"({{"symbol":"{}","sumOpenInterest":"{}","sumOpenInterestUsd":"1"}})", oi[i].first,
                         oi[i].second);
    }
    return s + "]";
}

// The close time is the last millisecond of a one-minute candle: an open time of 0 closes at
// 59999. The three trailing "0" fields are fixed.
std::string linha_kline(const KlineFalsa& k) {
    return fmt::format(R"([{},"{}","{}","{}","{}","{}",{},"{}",{},"0","0","0"])", k.t, k.o, k.h, k.l, k.c, k.v,
                       k.t + 59'999, k.q, k.n);
}

// Values come back as they stand in the query, without percent-decoding, and the first match wins.
// In "a=1&b=2" the key b is found on the second pass, from i = 4 to fim = 7.
std::optional<std::string> valor_da_consulta(const std::string& consulta, const std::string& chave) {
    std::size_t i = 0;
    // Reaching i == size is legal for substr and covers an empty query or one ending in "&". When
    // no "&" is left, find gives npos and min turns it into the size.
    while (i <= consulta.size()) {
        const auto fim = std::min(consulta.find('&', i), consulta.size());
        const auto par = consulta.substr(i, fim - i);
        const auto igual = par.find('=');
        if (igual != std::string::npos && par.substr(0, igual) == chave) return par.substr(igual + 1);
        i = fim + 1;
    }
    return std::nullopt;
}

// The handler keeps its own shared_ptr to the script, not a pointer to this object. It holds the
// mutex for the whole reply, so no setter can change the rows halfway through one.
BinanceFalsa::BinanceFalsa() : roteiro_(std::make_shared<Roteiro>()) {
    servidor_.responder_com([r = roteiro_](const PedidoGravado& p) -> RespostaFalsa {
        std::lock_guard trava(r->mutex);
        const auto nao_achei = RespostaFalsa{404, {}, "sem roteiro"};
        if (p.caminho == "/eapi/v1/mark") return r->marcas.value_or(nao_achei);
        if (p.caminho == "/eapi/v1/index") return r->indice.value_or(nao_achei);
        // Rows given by `exercicios` take precedence over a fixed body from `historico_exercicio`,
        // which is answered only while no rows were set.
        if (p.caminho == "/eapi/v1/exerciseHistory" && r->exercicios) {
            // Without the parameters the range is unbounded and the limit is 100. from_chars
            // leaves these values alone when the text is not a number.
            std::int64_t inicio = std::numeric_limits<std::int64_t>::min();
            std::int64_t fim = std::numeric_limits<std::int64_t>::max();
            std::size_t limite = 100;
            if (auto v = valor_da_consulta(p.consulta, "startTime")) std::from_chars(v->data(), v->data() + v->size(), inicio);
            if (auto v = valor_da_consulta(p.consulta, "endTime")) std::from_chars(v->data(), v->data() + v->size(), fim);
            if (auto v = valor_da_consulta(p.consulta, "limit")) std::from_chars(v->data(), v->data() + v->size(), limite);
            auto linhas = *r->exercicios;
            // Sorting a copy newest first makes the limit keep the newest rows: expiries 10, 20
            // and 30 with a limit of 2 answer 30, then 20. Both time bounds are inclusive.
            std::sort(linhas.begin(), linhas.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            std::string corpo = "[";
            std::size_t n = 0;
            for (const auto& [ms, preco] : linhas) {
                if (ms < inicio || ms > fim || n == limite) continue;
                if (n++) corpo += ",";
                corpo += fmt::format(R"({{"symbol":"BTC-X-{}-C","strikePrice":"1","realStrikePrice":"{}","expiryDate":{},"strikeResult":"REALISTIC_VALUE_STRICKEN"}})",
                                     n, preco, ms);
            }
            return {200, {}, corpo + "]"};
        }
        if (p.caminho == "/eapi/v1/exerciseHistory") return r->historico.value_or(nao_achei);
        if (p.caminho == "/eapi/v1/openInterest") {
            const auto chave = valor_da_consulta(p.consulta, "expiration").value_or("");
            const auto it = r->oi.find(chave);
            return it == r->oi.end() ? nao_achei : it->second;
        }
        if (p.caminho == "/api/v3/klines" || p.caminho == "/fapi/v1/klines") {
            // Spot and perpetual requests share this counter, and failed ones count too. With a
            // threshold of 3 the first two are served and the third and later ones fail.
            ++r->klines_pedidos;
            if (r->falha_desde && r->klines_pedidos >= *r->falha_desde) return {r->falha_status, {}, "falhou"};
            const auto& linhas = p.caminho == "/fapi/v1/klines" ? r->perp : r->spot;
            std::int64_t inicio = 0;
            std::size_t limite = 500;
            if (auto v = valor_da_consulta(p.consulta, "startTime")) std::from_chars(v->data(), v->data() + v->size(), inicio);
            if (auto v = valor_da_consulta(p.consulta, "limit")) std::from_chars(v->data(), v->data() + v->size(), limite);
            std::string corpo = "[";
            std::size_t n = 0;
            for (const auto& k : linhas) {
                // Rows are stored in ascending order, so a page holds the oldest candles from
                // `startTime` on: 1200 candles at a limit of 500 come as 500, 500 and 200.
                if (k.t < inicio || n == limite) continue;
                if (n++) corpo += ",";
                corpo += linha_kline(k);
            }
            return {200, {}, corpo + "]"};
        }
        return nao_achei;
    });
}

data::ServicosCripto BinanceFalsa::servicos(const std::string& fluxo) const {
    auto s = data::ServicosCripto::todos_em(servidor_.endereco());
    s.pausas = pausas_;
    if (!fluxo.empty()) {
        s.fluxo_spot = fluxo;
        s.fluxo_futuros = fluxo;
    }
    return s;
}

void BinanceFalsa::marcas(std::string corpo, int status) {
    std::lock_guard trava(roteiro_->mutex);
    roteiro_->marcas = RespostaFalsa{status, {}, std::move(corpo)};
}

void BinanceFalsa::indice(std::string corpo, int status) {
    std::lock_guard trava(roteiro_->mutex);
    roteiro_->indice = RespostaFalsa{status, {}, std::move(corpo)};
}

void BinanceFalsa::open_interest(const std::string& expiracao, std::string corpo, int status) {
    std::lock_guard trava(roteiro_->mutex);
    roteiro_->oi[expiracao] = RespostaFalsa{status, {}, std::move(corpo)};
}

void BinanceFalsa::historico_exercicio(std::string corpo, int status) {
    std::lock_guard trava(roteiro_->mutex);
    roteiro_->historico = RespostaFalsa{status, {}, std::move(corpo)};
}

void BinanceFalsa::exercicios(std::vector<std::pair<std::int64_t, double>> linhas) {
    std::lock_guard trava(roteiro_->mutex);
    roteiro_->exercicios = std::move(linhas);
}

void BinanceFalsa::klines(bool perp, std::vector<KlineFalsa> linhas) {
    std::lock_guard trava(roteiro_->mutex);
    // Paging stops at the limit in stored order, so the rows are sorted here whatever order the
    // test gives them in.
    std::sort(linhas.begin(), linhas.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
    (perp ? roteiro_->perp : roteiro_->spot) = std::move(linhas);
}

void BinanceFalsa::falhar_klines_a_partir_de(std::size_t n, int status) {
    std::lock_guard trava(roteiro_->mutex);
    // The threshold counts from the first klines request this object ever got, not from this call.
    roteiro_->falha_desde = n;
    roteiro_->falha_status = status;
}

}  // namespace qor::teste
