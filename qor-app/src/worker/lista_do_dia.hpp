#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "b3/candidatos/criterios.hpp"
#include "b3/candidatos/operacao.hpp"
#include "b3/pregao.hpp"
#include "yahoo/intradiario.hpp"

namespace qor::app {

// The day's candidate list as the worker returns it.
struct ResultadoDaLista {
    std::vector<simulador::Operacao> operacoes;
    std::uint64_t analisados = 0;
    std::uint64_t sem_candles = 0;
    std::chrono::year_month_day dia_do_sinal{};
    std::chrono::year_month_day pregao_niveis{};
    std::chrono::local_time<std::chrono::nanoseconds> hora{};
    std::uint32_t hora_sinal = 0;  // minute of the day of the latest price bar used, 0 when none
    bool parcial = false;

    // The list's record as the simulator keeps it.
    simulador::InfoLista info() const;
};

// One liquid asset of the levels' session: what the rules read of its map, and its legs to choose from.
struct AtivoDaLista {
    std::string ticker;
    simulador::Niveis niveis;
    std::vector<simulador::Perna> candidatas;
};

// The minute of the day (16:25) whose bar's close is the signal's price.
inline constexpr std::uint32_t kMinutoDoPreco = 985;
// 16:30: a list asked for before it, on the signal day itself, is partial.
inline constexpr std::uint32_t kMinutoDaLista = 990;
// R$ 100 million traded in the session.
inline constexpr double kVolumeMinimoDaLista = 100'000'000.0;
// Open interest a series needs to be bought.
inline constexpr double kOiMinimoDaPerna = 2000.0;
// A map needs at least this many series for its levels to count.
inline constexpr std::uint64_t kSeriesMinimasDaLista = 30;

// A leg candidate from one series: none without a premium above zero.
std::optional<simulador::Perna> perna_candidata(const core::SerieOpcao& serie, std::uint32_t negocios);

// The leg candidates of an asset's series: open interest of 2000 or more and a premium, in
// the series' order.
std::vector<simulador::Perna> filtrar_series_b3(const std::vector<core::SerieOpcao>& series,
                                                const data::Pregao& pregao);

// The liquid assets of the session with their levels, in the session's order: a traded
// value of R$ 100 million or more and a finite map of 30 series or more, computed on the
// expiry of largest open interest with the classic convention, whole days to expiry and
// the session's close as the moment.
std::vector<AtivoDaLista> niveis_da_lista(const data::Pregao& pregao);

// Why `niveis_da_lista` gave nothing, naming the rule that no asset passed: the traded value, or the
// series of the map. "Nenhum ativo passou no filtro de liquidez: …".
std::string texto_sem_liquidez(const data::Pregao& pregao);

// By rule in declaration order, then by ticker bytes; equal keys keep their order.
void ordenar_operacoes(std::vector<simulador::Operacao>& operacoes);

// The day whose bars give the prices: the latest day with bars, over all assets, after
// the levels' day and not after the list's day.
std::optional<std::chrono::year_month_day> dia_do_sinal(const std::vector<std::optional<data::JanelaYahoo>>& janelas,
                                                        std::chrono::year_month_day pregao_niveis,
                                                        std::chrono::year_month_day dia_da_lista);

// Applies the rules to every asset whose bars were fetched (`janelas` in the order of
// `ativos`; an absent window is an asset counted without candles) on the signal day.
ResultadoDaLista classificar_lista(const std::vector<AtivoDaLista>& ativos,
                                   const std::vector<std::optional<data::JanelaYahoo>>& janelas,
                                   std::chrono::year_month_day dia_sinal, std::chrono::year_month_day pregao_niveis,
                                   std::chrono::local_time<std::chrono::nanoseconds> hora);

}  // namespace qor::app
