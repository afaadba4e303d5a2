// The words, numbers and colours of the Futuros tab, apart from the drawing: the map grid, the scoreboard,
// the operations table and the position panel, each a plain function of the setup's state and the clock.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "futuros/regras.hpp"

namespace qor::app::futuros {

// How a value is drawn: plain, bold, dimmed, or in one of the three colours. In the map grid `Azul` is the
// grid's first colour (dampening, call wall) and `Vermelho` its second (amplifying, put wall).
enum class Tom { Normal, Forte, Fraco, Azul, Vermelho, Ambar };

struct ParDaGrade {
    std::string rotulo;
    std::string valor;
    Tom tom = Tom::Normal;
    std::string dica;  // hover text of the value; empty for none
    friend bool operator==(const ParDaGrade&, const ParDaGrade&) = default;
};

// The map grid, two pairs a row: spot and regime, the walls, flip and total, band and where the spot stands.
std::array<ParDaGrade, 8> pares_do_mapa(const Mapa& mapa);

// The scoreboard grid, three pairs a row (the last row has two).
std::vector<ParDaGrade> pares_do_placar(const EstatisticasFuturos& e, const Carteira& carteira);

struct CelulaDaOperacao {
    std::string texto;
    Tom tom = Tom::Normal;
    std::string dica;
    friend bool operator==(const CelulaDaOperacao&, const CelulaDaOperacao&) = default;
};
inline constexpr std::array<const char*, 8> kColunasDasOperacoes = {"Abertura", "Lado", "Tese",  "Entrada",
                                                                    "Saída",    "Fim",  "Min",   "Resultado (USDT)"};
inline constexpr std::array<float, 8> kMinimasDasOperacoes = {110, 70, 80, 80, 80, 95, 55, 0};
// One row of the operations table, cell by cell in the columns' order.
std::array<CelulaDaOperacao, 8> celulas_da_operacao(const Operacao& o, DataHora agora);

// "visto há {} s": whole seconds from the map's arrival to now, 0 when the map is from the future.
std::string texto_visto_ha(const Mapa& mapa, DataHora agora);
// "medindo desde %d/%m/%Y %H:%M".
std::string texto_medindo_desde(DataHora desde);

// The open position marked to market: the result of closing it now at the stored map's spot moved against it
// by the slippage. None without an open trade or a stored map.
std::optional<double> marcacao_a_mercado(const Carteira& carteira, DataHora agora);

}  // namespace qor::app::futuros
