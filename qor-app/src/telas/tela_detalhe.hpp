// The "Detalhe" tab: the asset and expiry choosers with the data note, then the asset's result (header cards,
// exposure by strike, profile, per-strike table) or the empty state. Returns the user's choices; the central
// panel stores them and asks the worker for the new calculation.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "worker/calculo_do_ativo.hpp"

namespace qor::app::telas {

struct RespostaDoDetalhe {
    std::optional<std::string> ativo;                // a ticker picked in the chooser (also the current one)
    std::optional<EscolhaVencimento> vencimento;     // `Todos` or `Data`
};

// "R$ 38,50", or "1.234,50 pts" for a price in points.
std::string texto_do_preco(std::string_view unidade, double spot);
// "21/03/2025   38,20% do OI" (a date missing from the list has a share of 0,00%).
std::string texto_do_vencimento(std::chrono::year_month_day data,
                                std::span<const std::pair<std::chrono::year_month_day, double>> vencimentos);
// The expiry chooser's selected text: "todos os vencimentos" without an expiry, else the date's text.
std::string texto_do_vencimento_escolhido(const CalculoDoAtivo& c);

// Why the chosen asset has no map yet when the exchange asked for a pause (a 429 or 418 on Binance, which
// stops the chain the map is computed from), with how long it lasts: "Sem o mapa de BTC: A Binance pediu pausa
// (HTTP 429) e o app não manda nada a ela por mais 120 s."; empty otherwise.
std::string espera_do_mapa(bool binance, std::string_view ativo, std::chrono::system_clock::time_point agora);

// The line in place of the map while the chosen asset has none: with no asset, the invitation to choose one;
// while nothing stopped the request that brings it, "Calculando o mapa de PETR4..."; once the load it waits for
// failed (`falha`), that failure and when the app tries again by itself (`nova_tentativa`, "às 14:03:12"), or,
// without one, where the user tries again.
std::string texto_sem_mapa(std::string_view ativo, std::optional<std::string_view> falha = std::nullopt,
                           std::optional<std::string_view> nova_tentativa = std::nullopt);

// One frame of the tab at the cursor. `resultado` is shown when present (the caller passes the result of the
// current ticker); without one, `falha` (why the current ticker has no map) when not empty, else the
// invitation to choose an asset.
RespostaDoDetalhe tela_detalhe(std::span<const std::string> ativos, std::string_view atual,
                               const CalculoDoAtivo* resultado, std::string_view nota, std::string_view falha = {});

}  // namespace qor::app::telas
