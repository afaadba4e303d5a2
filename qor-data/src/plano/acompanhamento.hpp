#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "candle.hpp"

namespace qor::data {

using DataHoraPlano = std::chrono::local_time<std::chrono::nanoseconds>;

// The outcome of one level of a plan against the bars of its session.
struct Tocado {
    bool tocado = false;
    std::optional<DataHoraPlano> hora;  // start of the first bar that reached the level
    std::optional<double> reacao_30;    // close 30 min after the touch ÷ level − 1
    std::optional<double> reacao_60;
    bool rompeu = false;      // a close from the touch on lay beyond the level, away from where the price came
    bool abriu_alem = false;  // the level lies strictly between the analysis's spot and the first open

    bool operator==(const Tocado&) const = default;
};

// The entry of a fired trigger, priced with the closing premiums of the day it fired.
struct Entrada {
    std::chrono::year_month_day data{};
    std::vector<double> precos;  // one per leg, in leg order
    double caixa = 0.0;          // sold legs add, bought legs subtract

    bool operator==(const Entrada&) const = default;
};

// The settlement of an entered trigger at expiry.
struct Liquidacao {
    std::chrono::year_month_day data{};
    double preco_do_ativo = 0.0;
    double resultado = 0.0;

    bool operator==(const Liquidacao&) const = default;
};

// The outcome of one trigger. At most one of `disparou`, `invalidado`, `ja_estava` holds.
struct Disparado {
    bool disparou = false;
    std::optional<DataHoraPlano> hora;
    std::optional<double> preco;
    bool invalidado = false;
    bool ja_estava = false;
    std::optional<Entrada> entrada;
    std::optional<Liquidacao> liquidacao;

    bool operator==(const Disparado&) const = default;
};

struct ItemPonto {
    double preco = 0.0;
    std::chrono::year_month_day sessao{};
};

struct ItemGatilho {
    double nivel = 0.0;
    bool acima = false;
    std::optional<double> invalida_em;
    std::chrono::year_month_day sessao{};
};

// The bars of a session that count for a plan made at `registrada`: on the plan's own day
// only those starting at or after it, on a later day all of them. Bars are in time order.
std::span<const Candle> candles_desde(std::span<const Candle> barras, DataHoraPlano registrada,
                                      std::chrono::year_month_day sessao);

// The counted bars of `sessao` in the map (none when the map lacks the day).
std::span<const Candle> barras_da_sessao(const MapaCandles& barras, std::chrono::year_month_day sessao,
                                         DataHoraPlano registrada);

// Whether the bars show the whole of `sessao`, so that its follow-up may be closed for good:
// the series goes on into a later day, or its last bar is the one before the latest close
// the exchange keeps (18:00). A morning left in a cache by a failed fetch is not the session.
bool sessao_completa_nas_barras(const MapaCandles& barras, std::chrono::year_month_day sessao);

// Touch, reactions and break of one level. Comparisons are strict, the touch inclusive.
Tocado avaliar_toque(double nivel, double referencia, std::span<const Candle> barras);

// The close of the last bar starting within `minutos` of the touch bar ÷ level − 1; absent
// when no later bar starts within the limit or the level is not above 0.
std::optional<double> reacao_apos(std::span<const Candle> barras, std::size_t toque, double nivel,
                                  std::chrono::minutes minutos);

std::vector<Tocado> conferir_pontos(std::span<const ItemPonto> pontos, const MapaCandles& barras,
                                    DataHoraPlano registrada, double spot);

// Only closes count: the first close beyond the level fires, the first close beyond the
// cancel level against the direction invalidates; an open already beyond sets `ja_estava`.
std::vector<Disparado> conferir_gatilhos(std::span<const ItemGatilho> gatilhos, const MapaCandles& barras,
                                         DataHoraPlano registrada);

}  // namespace qor::data
