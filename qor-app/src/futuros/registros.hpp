// The gamma-map setup's records: its parameters, the whole state kept in "futuros-qor.json", one
// recorded trade with its entry, and the snapshot of the Bitcoin gamma map behind each decision.
// Prices in USDT per BTC, quantities in BTC, results in USDT; every moment is UTC read from the
// system clock, kept without zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binance_futuros/ordens.hpp"
#include "futuros/motivo.hpp"
#include "json/data_hora.hpp"

namespace qor::app::futuros {

using data::Lado;
using DataHora = data::json::DataHora;

// The range thesis (regime dampens) or the breakout thesis (regime amplifies).
enum class Tese { Faixa, Rompimento };
// The target of a range trade: the flip, the middle between the walls, the opposite wall.
enum class Alvo { Virada, MeioDaFaixa, ParedeOposta };

// The parameters; `_pct` fields hold percent numbers (0.35 means 0.35 %).
struct Setup {
    bool faixa = true;
    bool rompimento = true;
    double gatilho_pct = 0.35;
    double furo_pct = 0.25;
    double stop_pct = 0.6;
    Alvo alvo = Alvo::Virada;
    double alvo_r = 2.0;
    double faixa_minima_pct = 1.5;
    double tolerancia_parede_pct = 1.0;
    bool fechar_se_regime_virar = true;
    std::uint64_t minutos_maximos = 240;  // 0: no time limit
    std::uint64_t espera_minutos = 30;
    double risco_pct = 1.0;
    double capital = 10000.0;
    double alavancagem_maxima = 3.0;
    double taxa_pct = 0.05;
    double escorregada_pct = 0.02;
    double funding_pct = 0.01;

    friend bool operator==(const Setup&, const Setup&) = default;
};

// The Bitcoin gamma map as the setup saw it.
struct Mapa {
    DataHora quando{};
    double spot = 0.0;
    double parede_call = 0.0;
    double parede_put = 0.0;
    std::optional<double> virada;
    double qor_total = 0.0;  // above zero the regime dampens, zero or below it amplifies

    friend bool operator==(const Mapa&, const Mapa&) = default;
};

// The entry of a trade.
struct Aberta {
    DataHora quando{};
    Lado lado = Lado::Comprado;
    Tese tese = Tese::Faixa;
    double preco = 0.0;  // slippage included
    double quantidade = 0.0;
    double stop = 0.0;
    double alvo = 0.0;
    double parede = 0.0;      // the wall the entry leaned on
    bool amortecia = false;   // the regime at entry dampened

    friend bool operator==(const Aberta&, const Aberta&) = default;
};

// One trade; open while `fim` is absent, and then it is the last of the list.
struct Operacao {
    Aberta aberta;
    Mapa mapa;
    std::string porque;
    std::optional<DataHora> fim;
    std::optional<double> preco_saida;
    std::optional<Motivo> motivo;
    std::optional<double> resultado;

    friend bool operator==(const Operacao&, const Operacao&) = default;
};

// The whole state of the setup, one per application.
struct Carteira {
    Setup setup;
    bool ligado = false;
    std::optional<DataHora> desde;  // when measuring began
    std::vector<Operacao> operacoes;  // oldest first
    std::optional<Mapa> ultimo_mapa;
    std::string ultimo_recado;

    friend bool operator==(const Carteira&, const Carteira&) = default;

    // Applies one map: stores it, decides, and records an entry or an exit. True when a trade was
    // opened or closed (the caller then saves).
    bool avaliar_mapa(const Mapa& mapa);
    // Closes the open trade at `preco` and `quando`; false when no trade is open.
    bool fechar_operacao(Motivo motivo, double preco, DataHora quando);
    // A map that came without both walls still carries the spot: an open trade whose stop that spot has
    // passed is closed at its stop. True when it closed one.
    bool conferir_stop(double spot, DataHora quando);

    // The open trade, if any (only the last one can be).
    const Operacao* aberta() const;
};

// "faixa" / "rompimento".
const char* texto_da_tese(Tese t);
// "a virada", "o meio da faixa", "a parede oposta".
const char* texto_do_alvo(Alvo a);

}  // namespace qor::app::futuros
