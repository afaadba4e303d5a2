/*
 * Builds JSON reply bodies in the shape of Deribit's public API and hands them to the scripted
 * server. The index and book setters only format their data and pass it to the raw-body setters,
 * which fix one reply per GET path, so a test wanting a broken body or an error status calls the
 * raw ones directly. Delivery prices are worked out per request instead, from a sorted list that
 * the handler keeps.
 */
#include "deribit_falsa.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "binance_falsa.hpp"

namespace qor::teste {

std::string resumo_deribit(const std::vector<ResumoDeribitFalso>& linhas) {
    std::string s = "[";
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const auto& l = linhas[i];
        if (i) s += ",";
        s += fmt::format(R"({{"instrument_name":"{}","base_currency":"BTC")", l.instrumento);
        // The comma goes before each number because two text fields are already written, so any
        // subset of numbers still gives valid JSON.
        auto numero = [&s](const char* chave, const std::optional<double>& v) {
            if (v) s += fmt::format(R"(,"{}":{})", chave, *v);
        };
        numero("underlying_price", l.subjacente);
        numero("mark_iv", l.iv);
        numero("bid_price", l.bid);
        numero("ask_price", l.ask);
        numero("mark_price", l.marca);
        numero("open_interest", l.oi);
        s += "}";
    }
    return s + "]";
}

void DeribitFalsa::indice(double preco) {
    resposta_indice(fmt::format(R"({{"jsonrpc":"2.0","result":{{"index_price":{},"estimated_delivery_price":{}}}}})",
                                preco, preco));
}

void DeribitFalsa::resposta_indice(std::string corpo, int status) {
    servidor_.responder("GET", "/api/v2/public/get_index_price", RespostaFalsa{status, {}, std::move(corpo)});
}

void DeribitFalsa::livro(const std::vector<ResumoDeribitFalso>& linhas) {
    resposta_livro(R"({"jsonrpc":"2.0","result":)" + resumo_deribit(linhas) + "}");
}

void DeribitFalsa::resposta_livro(std::string corpo, int status) {
    servidor_.responder("GET", "/api/v2/public/get_book_summary_by_currency",
                        RespostaFalsa{status, {}, std::move(corpo)});
}

void DeribitFalsa::entregas(std::vector<std::pair<std::string, double>> dias) {
    // Dates compare as text, which gives newest first only when written year first and
    // zero-padded, such as 2024-03-15.
    std::sort(dias.begin(), dias.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The only request this fake answers with a handler of its own: the others have fixed routes.
    servidor_.responder_com([dias](const PedidoGravado& p) -> RespostaFalsa {
        if (p.caminho != "/api/v2/public/get_delivery_prices") return {404, {}, "sem roteiro"};
        // These defaults hold when a parameter is absent or is not a number, since from_chars then
        // leaves its target untouched.
        std::size_t offset = 0;
        std::size_t count = 10;
        if (auto v = valor_da_consulta(p.consulta, "offset")) std::from_chars(v->data(), v->data() + v->size(), offset);
        if (auto v = valor_da_consulta(p.consulta, "count")) std::from_chars(v->data(), v->data() + v->size(), count);
        std::string corpo = R"({"jsonrpc":"2.0","result":{"data":[)";
        // With 12 days, offset 10 and count 10 send entries 10 and 11; an offset of 12 sends an
        // empty list while records_total still says 12.
        for (std::size_t i = offset; i < dias.size() && i < offset + count; ++i) {
            if (i > offset) corpo += ",";
            corpo += fmt::format(R"({{"date":"{}","delivery_price":{}}})", dias[i].first, dias[i].second);
        }
        return {200, {}, corpo + fmt::format(R"(],"records_total":{}}}}})", dias.size())};
    });
}

}  // namespace qor::teste
