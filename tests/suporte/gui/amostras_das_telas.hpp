// Sample data for the market screens' tests and pictures: a ranking of 18 assets (liquid and illiquid, with
// and without flip or put wall) and one asset's result with as many strikes as asked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analise/carteira_ia.hpp"
#include "b3/candidatos/operacao.hpp"
#include "candle.hpp"
#include "futuros/registros.hpp"
#include "mapa.hpp"
#include "openai/analise_ia.hpp"
#include "renko/serie.hpp"
#include "simulador_btc/carteira.hpp"
#include "telas/analise/estado.hpp"
#include "worker/calculo_do_ativo.hpp"
#include "worker/mensagens.hpp"
#include "worker/ranking.hpp"

namespace qor::teste {

std::vector<app::LinhaRanking> amostra_do_ranking();
// PETR4 at R$ 38,50, strikes evenly spread from 26 to 56, three expiries (the first, shown, holds 51,13 % of
// the open interest).
app::CalculoDoAtivo amostra_do_detalhe(std::size_t strikes = 60);
// The data note as the B3 session loader writes it for a fallback file: the longest the detail shows.
// Two sessions (10 and 11/12/2026) of 5-minute candles from 10:00, 84 a session, around PETR4's R$ 37,60 times
// `escala` (about 2 710 for Bitcoin's 104 000); with `dia_todo` the two whole days, 288 candles a day, as a
// market that never closes trades.
std::vector<data::Candle> amostra_de_velas_5_min(double escala = 1.0, bool dia_todo = false);
// A renko of `n` prices wandering around 60 000, one a minute from 5 March 2024; the last `de_candle` of them
// read from candles (approximate).
data::Renko amostra_do_renko(int n, int de_candle = 0);
// Two day lists (the newer partial, with levels a session late) of six candidates each, every rule, a leg
// without option, a thin series and a C4 pair; the older list's operations closed, with and without trade.
simulador::Carteira amostra_da_carteira();
// 15-minute bars of PETR4 (around R$ 38,50) for 08/12 to 11/12/2026, 32 bars a session from 10:00.
data::MapaCandles amostra_de_barras_15_min();
// Followed AI analyses: PETR4 three times (the newest at 11/12/2026 16:30 with levels on both sides, a fired
// high trigger with its entry, a low one still waiting, thin and untraded legs, scenarios and caveats; an
// older one of the next session; a retrospective one), VALE3 once with an invalidated trigger, ITUB4 once
// without triggers and never judged.
app::ia::Carteira amostra_de_analises();
// The asset list of 11/12/2026 with 24 assets, PETR4, VALE3 and ITUB4 among them, and the previous closes.
app::telas::analise::ListaDeAtivos amostra_da_lista_de_ativos();
// A morning of the gamma-map setup from 08:00 UTC on 14/12/2026: range trades at the walls, a breakout once
// the regime turned, a short still open at 11:39, and the last map behind it (the picture's now is 11:42:14).
app::futuros::Carteira amostra_do_setup_futuros();
// The moment the Bitcoin samples are taken at: 14/12/2026 13:00 UTC.
inline constexpr core::DataHora AGORA_BTC{std::chrono::local_days{std::chrono::year_month_day{
                                              std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{14}}} +
                                          std::chrono::hours{13}};
// A live snapshot of three expiries (18/12, 25/12, 29/01) around an index of 104 250,37, priced with the option
// math on a smile, open interest heavier near the money.
app::RetratoDeOpcoes amostra_do_retrato_btc();
// The same snapshot as Deribit names its series ("BTC-25DEC26-104000-C"), the longest codes of the chain.
app::RetratoDeOpcoes amostra_do_retrato_deribit();
// The Bitcoin map of the 25/12 expiry of that snapshot as the worker computes it, with the walls far apart
// (110.000,00 / 90.000,00), the widest the detail's cards show.
app::CalculoDoAtivo amostra_do_detalhe_btc();
// Three structures suggested on the 25/12 expiry of that snapshot: a call spread, a short strangle (unbounded
// loss) and an iron condor, with long texts of reason and risk.
std::vector<data::EstruturaSugerida> amostra_de_sugestoes();
// Followed structures of every kind: open on paper, sent (demo) and still open, sent (real) and zeroed, settled
// in the blue and in the red, one sent whose second leg failed and was undone.
app::simulador_btc::Carteira amostra_da_carteira_btc();
inline const std::string NOTA_LONGA =
    "11/12/2026 18:00 — fechamento (D-1) (B3, pregão de 11/12/2026 (arquivo de reserva: sem opções de índice))";

}  // namespace qor::teste
