#pragma once

#include <optional>
#include <span>
#include <vector>

#include "b3/candidatos/operacao.hpp"

namespace qor::simulador {

// The candidate rules of the 16:30 list: pure computations over one asset's gamma levels,
// its price near the close and its typical daily move.

// What the rules read of an asset's gamma map.
struct Niveis {
    std::optional<double> virada;
    std::optional<double> parede_call;
    std::optional<double> parede_put;
    double qor_total = 0.0;  // its sign is the regime
};

// The result of one classification.
struct Classificacao {
    std::vector<Perna> pernas;  // in the rule's leg order; empty when some leg found no series
    double nivel = 0.0;
    Criterio criterio = Criterio::C1;

    bool operator==(const Classificacao&) const = default;
};

// Half of the mean daily move is "close to" a level.
inline constexpr double kFatorColado = 0.5;
// Series that expire sooner than this many days after the signal are not bought.
inline constexpr int kDiasMinimosAteVencimento = 7;
// A series with at least this many trades counts as liquid.
inline constexpr unsigned kNegociosLiquidos = 20;

// |b ÷ a − 1| of each consecutive pair, kept only when below 0.5 (a NaN or infinite change is dropped).
std::vector<double> variacoes_relativas(std::span<const double> valores);

// The mean of the kept daily changes of the closes (oldest first); nothing with fewer than 9.
std::optional<double> variacao_media_absoluta(std::span<const double> fechamentos);

// The series with at least 20 trades, order kept.
std::vector<Perna> ativos_com_historico(std::span<const Perna> series);

// The series of one kind to buy: of the first expiry at least 7 days after `data` holding
// three or more series of that kind, the liquid one (or, with none liquid, any one) whose
// strike is nearest to `preco`; the first listed wins a tie.
std::optional<Perna> series_do_vencimento(std::span<const Perna> series, bool call, double preco, Data data);

// The rule an asset's position fires, if any. `preco` is the 16:25 bar's close,
// `preco_anterior` the day's opening price, `variacao_media` the mean daily move.
std::optional<Classificacao> classificar_criterio(const Niveis& niveis, std::span<const Perna> series, double preco,
                                                  double preco_anterior, double variacao_media, Data data);

}  // namespace qor::simulador
