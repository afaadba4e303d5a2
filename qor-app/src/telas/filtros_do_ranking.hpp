// The ranking's plain logic: which rows show, in what order, the scale of the QOR/volume bars, the column
// widths and the small texts of the filter row. No drawing here, so every rule is testable without a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/ajustes.hpp"
#include "worker/ranking.hpp"

namespace qor::app::telas {

// Below either of these an asset counts as illiquid.
inline constexpr double VOLUME_MINIMO_LIQUIDO = 5'000'000.0;
inline constexpr std::uint64_t SERIES_MINIMAS_LIQUIDO = 10;
// The near-flip distance a broken stored value (NaN, infinite, negative) falls back to.
inline constexpr double PERTO_PCT_PADRAO = 0.05;
// The choices of the near-flip menu, in menu order.
inline constexpr std::array<double, 5> OPCOES_PERTO_PCT{0.005, 0.01, 0.02, 0.05, 0.10};

// `volume` below 5,000,000 (a NaN volume is not) or fewer than 10 series.
bool sem_liquidez(const LinhaRanking& linha);

// Leading and trailing white space (Unicode's) removed, then upper-cased.
std::string normalizar_busca(std::string_view busca);

struct CriteriosDoRanking {
    std::string busca;  // already normalised
    bool so_negativo = false;  // the effective flag: only when some row is negative
    bool so_perto_do_flip = false;
    double perto_pct = PERTO_PCT_PADRAO;
    bool esconder_iliquidos = true;
};

// Whether some row (of all of them) is in a negative regime.
bool algum_negativo(std::span<const LinhaRanking> linhas);
// The criteria of one frame from the working filters and the rows.
CriteriosDoRanking criterios_do_ranking(const FiltrosRanking& filtros, std::span<const LinhaRanking> linhas);

bool filtro_do_ranking(const LinhaRanking& linha, const CriteriosDoRanking& c);
std::vector<const LinhaRanking*> linhas_filtradas_do_ranking(std::span<const LinhaRanking> linhas,
                                                             const CriteriosDoRanking& c);

// Stable sort by the column's key. A key that is NaN goes after every number in either direction, the NaN
// rows keeping their delivery order among themselves, so the order is total and never depends on the size.
void ordenar_ranking(std::vector<const LinhaRanking*>& linhas, ColunaRanking coluna, bool crescente);

// |normalizado| of the rows where it is present, not zero and not NaN, in row order.
std::vector<double> normalizados_absolutos(std::span<const LinhaRanking* const> linhas);
// The 90th percentile of the values (index round((n − 1) × 0.9), halves away from zero); 0 without values.
double escala_p90(std::vector<double> valores);

// A click on the header of `clicada`: the same column flips the direction, another starts descending.
void aplicar_coluna_clicada(FiltrosRanking& filtros, ColunaRanking clicada);

// "Limpar filtros": the three switches off and the search emptied; the sort and the distance stay.
void limpar_filtros(FiltrosRanking& filtros);

// A `perto_pct` that would hide every row (NaN, infinite or negative) replaced by the default. Returns
// whether it changed anything.
bool sanear_perto_pct(FiltrosRanking& filtros);

// What the central panel saves after the screen: the working filters with the search emptied, when they
// differ from the stored ones (the distance compared bit for bit, so a stored NaN is not saved every frame).
std::optional<FiltrosRanking> filtros_a_gravar(const FiltrosRanking& trabalho, const FiltrosRanking& gravados);

// Column widths of the ranking table for the available width W: share × W, each at least its minimum, and
// together no wider than W while W holds every minimum (a narrower W gets the minimums and scrolls); the
// minimums when W is NaN.
std::array<float, 8> larguras_do_ranking(float largura_disponivel);

// The row `passo` rows away from the selected one in the shown list, kept inside it; with no selected row
// shown, the first row going down and the last going up; nothing for an empty list.
std::optional<std::size_t> linha_vizinha(std::span<const LinhaRanking* const> mostradas,
                                         const std::optional<std::string>& selecionado, int passo);

// An arrow key held over frames, kept in the ranking's view.
struct SetaSegurada {
    int direcao = 0;            // +1 down, -1 up, 0 none held
    float segurada = 0.0f;      // seconds held, a frame counting at most `kQuadroMaisLongo`
    float ultimo_passo = 0.0f;  // `segurada` at the last repeated row
    static constexpr float kQuadroMaisLongo = 0.05f;
};

// Rows to move this frame for the arrow held now (`direcao`, 0 for none) after a frame of `dt` seconds: one
// on the press, then, once held past `atraso`, one every `taxa`, never more than one a frame. A frame that
// took long (the program was busy, or the window slept until the key arrived) counts as a short one, so a
// short press never runs on by several rows.
int passo_das_setas(SetaSegurada& seta, int direcao, float dt, float atraso, float taxa);

// The near-flip chip: "Próximo ao flip" when off; with the distance and "  ⏷" when on.
std::string texto_do_chip_perto(bool so_perto_do_flip, double perto_pct);
// "até 0,5%", "até 1%", …
std::string texto_da_opcao_perto(double valor);

// Signed distance text of a fraction: "+1,2%", "-0,5%", "0,0%".
std::string texto_de_distancia(double x);

// The ticker's hover text: "Vencimento 21/03/2025 · 12 séries", or "12 séries" without an expiry.
std::string dica_do_ativo(const LinhaRanking& linha);

// The hover text of the QOR/volume bar for the scale `escala`.
std::string dica_da_barra(double escala);

// The empty table's message.
std::string texto_do_ranking_vazio(bool ha_linhas, bool ocupado);

// Geometry of the QOR/volume bar (points from the bar's centre): half length of the fill, and whether it
// carries the arrow head.
struct BarraQorVolume {
    float meio_comprimento = 0.0f;
    bool seta = false;
    bool negativa = false;
};
BarraQorVolume barra_qor_volume(double valor, double escala);

}  // namespace qor::app::telas
