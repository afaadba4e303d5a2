#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "erro_dados.hpp"
#include "estatisticas_candles.hpp"
#include "openai/analise_ia.hpp"
#include "openai/chat.hpp"

namespace qor::data {

// One traded Bitcoin expiry as the analysis describes it.
struct ResumoVencimentoIa {
    std::chrono::year_month_day vencimento{};
    double horas = 0.0;  // to 08:00 UTC of the expiry day; negative once past
    std::optional<double> iv;
    double oi = 0.0;
    std::optional<double> qor_total;
    std::optional<double> virada;
    std::optional<double> parede_call;
    std::optional<double> parede_put;
    std::optional<double> spread_medio;
    std::uint64_t series = 0;

    bool operator==(const ResumoVencimentoIa&) const = default;
};

// The Bitcoin option market handed to the analysis. The crypto side fills it from its
// live snapshot: `cadeia` grouped by expiry, `vencimentos` in the order to be written.
struct DadosAnaliseBtc {
    std::optional<EstatisticasCandles> estatisticas;
    std::string ativo = "BTC";
    std::string moeda = "US$";
    std::vector<ResumoVencimentoIa> vencimentos;
    std::vector<LinhaCadeiaIa> cadeia;
    double spot = 0.0;
    double taxa = 0.0;

    bool operator==(const DadosAnaliseBtc&) const = default;
};

// The user message of the Bitcoin analysis.
std::string montar_texto_mercado_btc(const DadosAnaliseBtc& dados);

// Up to four option structures on Bitcoin, every leg a series of `cadeia`. Blocks.
std::expected<std::vector<EstruturaSugerida>, ErroDados> sugerir_estruturas_btc(const PedidoIa& pedido,
                                                                                const DadosAnaliseBtc& dados,
                                                                                const ServicoChat& servico = {});

}  // namespace qor::data
