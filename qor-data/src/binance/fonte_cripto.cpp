/*
 * Presents a crypto chain snapshot held in memory as a market source, and converts between option
 * rows and the series used for computation. Queries pass the exchange's ticker rule where it
 * applies, then answer from the stored chain without any request.
 */
#include "binance/fonte_cripto.hpp"

#include <algorithm>
#include <cctype>

namespace qor::data {

std::optional<ErroDados> FonteCripto::recusar(const std::string& ticker) const {
    if (deribit_) {
        if (ticker != "BTC") return ErroDados{ErroDados::AtivoNaoEncontrado{ticker}};
        return std::nullopt;
    }
    // The length test comes first: `std::equal` walks the whole ticker and would read past "BTC"
    // for a longer one. So "btc" passes and "BTCUSDT" is refused.
    const bool btc = ticker.size() == 3 && std::equal(ticker.begin(), ticker.end(), "BTC", [](char a, char b) {
                         return std::toupper(static_cast<unsigned char>(a)) == b;
                     });
    if (!btc) return ErroDados::sem_dados(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(cadeia_.quando)});
    return std::nullopt;
}

std::expected<std::vector<core::SerieOpcao>, ErroDados> FonteCripto::series_do_ativo(const std::string& ticker) const {
    if (auto e = recusar(ticker)) return std::unexpected(*e);
    return cadeia_.series;
}

std::expected<double, ErroDados> FonteCripto::cotacao_do_ativo(const std::string& ticker) const {
    // Binance gives its index for any ticker; Deribit only for "BTC".
    if (deribit_) {
        if (auto e = recusar(ticker)) return std::unexpected(*e);
    }
    return cadeia_.indice;
}

std::expected<core::MercadoMapa, ErroDados> FonteCripto::mercado_do_ativo(const std::string& ticker) const {
    if (deribit_) {
        if (auto e = recusar(ticker)) return std::unexpected(*e);
    }
    return core::MercadoMapa{cadeia_.indice, cadeia_.taxa, 0.0, cadeia_.quando};
}

core::SerieOpcao serie_opcao_de(const SerieCripto& l) {
    core::SerieOpcao s;
    s.preco = l.marca;
    // Left empty when the row has no volatility above 0, so that 0 is not taken for a real one;
    // `serie_cripto_de` turns the empty value back into 0.
    if (l.iv_marca > 0.0) s.iv = l.iv_marca;
    s.simbolo = l.simbolo;
    s.ativo = "BTC";
    s.strike = l.strike;
    s.oi = l.open_interest;
    s.multiplicador = 1.0;
    s.vencimento = l.vencimento;
    s.put = l.put;
    return s;
}

SerieCripto serie_cripto_de(const core::SerieOpcao& s) {
    SerieCripto l;
    l.simbolo = s.simbolo;
    l.strike = s.strike;
    l.marca = s.preco.value_or(0.0);
    l.iv_marca = s.iv.value_or(0.0);
    l.open_interest = s.oi;
    l.vencimento = s.vencimento;
    l.put = s.put;
    return l;
}

}  // namespace qor::data
