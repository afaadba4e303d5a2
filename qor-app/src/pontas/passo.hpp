#pragma once

// The rules of the tips setup that the simulation step and the real mode share: parameter
// validation, arming a pair of tips, the fill and exit tests of one reading, the sizing.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "candle.hpp"
#include "pontas/carteira.hpp"

namespace qor::app::pontas {

// What one reading tells of the forming candle. `subiu`/`desceu`: its high rose / its low
// fell since the previous reading (both true on a new candle).
struct Leitura {
    bool subiu = false;
    double maxima = 0.0;
    bool desceu = false;
    double minima = 0.0;
    double preco = 0.0;  // the close: the last price
};

struct Nada {};
struct Executou {
    std::string porque;
    double preco = 0.0;
    double quantidade = 0.0;
    double stop = 0.0;
    double alvo = 0.0;
    Lado lado = Lado::Comprado;
};
struct Ambigua {
    std::string texto;
};
using Execucao = std::variant<Nada, Executou, Ambigua>;

struct Saida {
    Motivo motivo = Motivo::Stop;
    double preco = 0.0;
};

// The pair armed from the closed candle `candle` against the reference price `preco` (the
// forming candle's open in the simulation).
Armadas armar(const Setup& setup, const data::Candle& candle, double preco);

// "Compra em … e venda em …, as pontas do candle de HH:MM.", "Só venda, em ….", ...
std::string texto_das_armadas(const Armadas& a);

// The fill test of one reading: a tip fills at its own price once the price traded through
// it by `furo_pct`; both tips in one reading cannot be told apart and lose the candle.
Execucao verificar_execucao(const Setup& setup, const Armadas& par, const Leitura& leitura);

// The fill of a tip of side `lado` at `p`: stop, target, size and the reason text.
Executou abrir(const Setup& setup, Lado lado, double p, const Armadas& par);

// The size whose stop at `stop` loses `risco_pct` of the capital, capped by the leverage,
// cut down to whole lots of 0.001 BTC; 0 when nothing fits.
double quantidade_da_ponta(const Setup& setup, double p, double stop);

// The tips' size as quantity × price (USDT), before the lot step: the smaller of the risk's cap (capital ×
// risk over the stop's distance) and the leverage's (capital × leverage), whatever the price. An edit that
// raises it makes every tip of the instance larger.
double nocional_da_ponta(const Setup& setup);

// The exit test of one reading for an open entry: stop before target, then the time limit.
// A stop the last price has already passed closes the trade at that price even when the
// candle's extreme did not move in this reading (the trade may have opened, or the app
// restarted, with the price already beyond it).
std::optional<Saida> verificar_saida(const Setup& setup, const Aberta& aberta, const Leitura& leitura,
                                     DataHora agora);

// The stop of one reading: its extreme moved through the stop (closed at the stop, slipped), or the
// last price lies beyond it. Also applied on the reading that fills a tip.
std::optional<Saida> stop_tocado(const Setup& setup, const Aberta& aberta, const Leitura& leitura);

// The stop check alone, from the last price: what is still done while the candle reading
// starts over (after a restart or a settings edit) or the parameters fail validation.
std::optional<Saida> stop_ja_passado(const Aberta& aberta, double preco, double escorregada_pct);

// The size both tips would get if armed now from `candle` against `preco`, or why none.
std::pair<double, std::string> tamanho_da_ponta(const Carteira& carteira, const data::Candle& candle, double preco);

// A price in a message, as every screen writes it: "99.500,00".
std::string texto_do_preco(double x);
// A quantity in a message, at the lot step: "0,010".
std::string texto_da_quantidade(double q);

// The side's text, "comprado" or "vendido".
const char* texto_do_lado(Lado lado);

}  // namespace qor::app::pontas
