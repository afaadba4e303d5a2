#pragma once

#include <memory>

#include "binance/cadeia.hpp"
#include "binance/registros.hpp"
#include "fonte_de_mercado.hpp"

namespace qor::data {

// A crypto chain as a market source. The two exchanges differ only in which tickers they
// answer: Binance takes "BTC" in any letter case (another ticker has no data for the
// snapshot's date), Deribit only "BTC" written so (another ticker is not found). Options
// expire at 08:00 UTC and the clock of the chain is UTC.
class FonteCripto : public FonteDeMercado {
public:
    FonteCripto(CadeiaCripto cadeia, bool deribit) : cadeia_(std::move(cadeia)), deribit_(deribit) {}

    std::string nome() const override { return deribit_ ? "Deribit" : "Binance"; }
    std::vector<std::string> listar_ativos() const override { return {"BTC"}; }
    std::expected<std::vector<core::SerieOpcao>, ErroDados> series_do_ativo(const std::string& ticker) const override;
    std::expected<double, ErroDados> cotacao_do_ativo(const std::string& ticker) const override;
    std::expected<double, ErroDados> taxa_livre_de_risco() const override { return cadeia_.taxa; }
    CarimboFonte rotulo_pregao() const override { return {"UTC", cadeia_.quando, ModoFonte::Intradiario}; }
    std::expected<double, ErroDados> dividendo_do_ativo(const std::string&) const override { return 0.0; }
    std::expected<core::DataHora, ErroDados> instante() const override { return cadeia_.quando; }
    std::optional<std::string> unidade(const std::string&) const override { return std::nullopt; }
    std::chrono::nanoseconds hora_do_vencimento() const override { return std::chrono::hours{8}; }
    std::expected<core::MercadoMapa, ErroDados> mercado_do_ativo(const std::string& ticker) const override;

    const CadeiaCripto& cadeia() const { return cadeia_; }

private:
    std::optional<ErroDados> recusar(const std::string& ticker) const;

    CadeiaCripto cadeia_;
    bool deribit_;
};

// A live row as a series for the computation: the mark as premium (always informed), the mark
// volatility when above 0, underlying "BTC", multiplier 1.
core::SerieOpcao serie_opcao_de(const SerieCripto& linha);

// A series of a chain read over REST as a row of the option table: its symbol, strike, mark, mark
// volatility and open interest. The book (bid, ask) and the greeks are the live feed's, so they stay 0.
SerieCripto serie_cripto_de(const core::SerieOpcao& serie);

}  // namespace qor::data
