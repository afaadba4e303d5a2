/*
 * Holds the ranking table's logic without drawing: which rows show, in what order, how wide the
 * columns are, and the texts and bars of the cells. The user's FiltrosRanking is first resolved
 * against the rows into CriteriosDoRanking, which then tests each row; the result is a vector of
 * pointers that is sorted in place. Those pointers also feed the bar scale, through
 * normalizados_absolutos and escala_p90, and the keyboard selection. Rows are never copied, so the
 * span they come from must outlive the pointers. Distances to the flip and their limit are
 * fractions, turned into percentages only in the texts.
 */
#include "telas/filtros_do_ranking.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "fmt.hpp"
#include "ui/textos.hpp"

namespace qor::app::telas {
namespace {

// Length in bytes of the Unicode white space starting at `s[i]` (0 when none). Covers ASCII white space and
// the multi-byte spaces a paste can bring (no-break, en/em and the like, ideographic).
std::size_t espaco_em(std::string_view s, std::size_t i) {
    // The cast matters where char is signed: bytes such as 0xC2 would be negative and match none
    // of the constants below. The index `i` must be inside the string, as it is read without a
    // check.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        return 1;
    }
    if (c == 0xC2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) {
        return 2;
    }
    // The longer spaces take three bytes, so a sequence cut off at the end of the string is not
    // read past it.
    if (i + 2 < s.size()) {
        const unsigned c1 = b(i + 1);
        const unsigned c2 = b(i + 2);
        if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) {
            return 3;  // U+1680
        }
        if (c == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) {
            return 3;  // U+2000 … U+200A, U+2028, U+2029, U+202F
        }
        if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) {
            return 3;  // U+205F
        }
        if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) {
            return 3;  // U+3000
        }
    }
    return 0;
}

// Length of the white space that ends right at `fim` (exclusive), 0 when none.
std::size_t espaco_antes(std::string_view s, std::size_t fim) {
    // UTF-8 is scanned backwards by trying lengths 1 to 3 and accepting one only if a space
    // starting there has exactly that length. For the bytes E2 80 83, lengths 1 and 2 find nothing
    // and length 3 matches.
    for (std::size_t n = 1; n <= 3 && n <= fim; ++n) {
        if (espaco_em(s, fim - n) == n) {
            return n;
        }
    }
    return 0;
}

// Upper case of ASCII and of the Latin-1 letters (à … þ, two bytes in UTF-8).
std::string maiusculas(std::string_view s) {
    std::string r(s);
    for (std::size_t i = 0; i < r.size(); ++i) {
        const auto c = static_cast<unsigned char>(r[i]);
        if (c >= 'a' && c <= 'z') {
            r[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < r.size()) {
            const auto d = static_cast<unsigned char>(r[i + 1]);
            // Lower and upper case lie 0x20 apart in the second byte: ç is C3 A7 and Ç is C3 87.
            // B7 is the division sign and has no upper case; BF (ÿ) is left out because its
            // capital lies outside this block. The byte length does not change.
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) {
                r[i + 1] = static_cast<char>(d - 0x20);
            }
            ++i;
        }
    }
    return r;
}

// The number a row is sorted by; larger means first when descending. Ticker has no number, as
// ordenar_ranking compares its text before reaching here.
double chave(const LinhaRanking& l, ColunaRanking coluna) {
    switch (coluna) {
        case ColunaRanking::Qor:
            return l.qor_total;
        case ColunaRanking::Normalizado:
            return l.normalizado.value_or(0.0);
        case ColunaRanking::Flip:
            // The sign is dropped so that rows sort by closeness to the flip on either side. A row
            // without a distance takes the largest double, which puts it after the finite
            // distances when ascending and before them when descending.
            return l.distancia_virada ? std::fabs(*l.distancia_virada) : std::numeric_limits<double>::max();
        case ColunaRanking::Volume:
            return l.volume;
        case ColunaRanking::Ticker:
            break;
    }
    return 0.0;
}

}  // namespace

// Falling short on either measure is enough; a row exactly at both minimums counts as liquid.
bool sem_liquidez(const LinhaRanking& linha) {
    return linha.volume < VOLUME_MINIMO_LIQUIDO || linha.series < SERIES_MINIMAS_LIQUIDO;
}

// Trims white space from both ends and raises the case, so "  petr4 " becomes "PETR4"; spaces
// inside are kept. Text made only of white space becomes empty, which filtro_do_ranking takes as
// no search.
std::string normalizar_busca(std::string_view busca) {
    std::size_t inicio = 0;
    while (inicio < busca.size()) {
        const std::size_t n = espaco_em(busca, inicio);
        if (n == 0) {
            break;
        }
        inicio += n;
    }
    std::size_t fim = busca.size();
    while (fim > inicio) {
        const std::size_t n = espaco_antes(busca, fim);
        // The second test keeps the end from moving before the start, which would make the length
        // in the substr below wrap around.
        if (n == 0 || fim - n < inicio) {
            break;
        }
        fim -= n;
    }
    return maiusculas(busca.substr(inicio, fim - inicio));
}

bool algum_negativo(std::span<const LinhaRanking> linhas) {
    return std::any_of(linhas.begin(), linhas.end(), [](const LinhaRanking& l) { return l.regime_negativo; });
}

// Resolves the filters once per list, so the search text is not normalized again for each row.
CriteriosDoRanking criterios_do_ranking(const FiltrosRanking& filtros, std::span<const LinhaRanking> linhas) {
    CriteriosDoRanking c;
    c.busca = normalizar_busca(filtros.busca);
    // The negative-only filter takes effect only if some row is negative; otherwise it is ignored
    // instead of emptying the table. The user's own setting is left as it was.
    c.so_negativo = filtros.so_negativo && algum_negativo(linhas);
    c.so_perto_do_flip = filtros.so_perto_do_flip;
    c.perto_pct = filtros.perto_pct;
    c.esconder_iliquidos = filtros.esconder_iliquidos;
    return c;
}

bool filtro_do_ranking(const LinhaRanking& linha, const CriteriosDoRanking& c) {
    // A match anywhere in the ticker is enough, so "TR4" finds "PETR4". The ticker gets the same
    // upper-casing as the search text; without it a lower-case ticker would not match.
    if (!c.busca.empty() && maiusculas(linha.ticker).find(c.busca) == std::string::npos) {
        return false;
    }
    if (c.so_negativo && !linha.regime_negativo) {
        return false;
    }
    // The comparison is written positively and then negated so that a NaN on either side drops the
    // row, as a missing distance does. With a limit of 0.02, a distance of -0.015 passes and 0.03
    // does not.
    if (c.so_perto_do_flip && !(linha.distancia_virada && c.perto_pct >= std::fabs(*linha.distancia_virada))) {
        return false;
    }
    if (c.esconder_iliquidos && sem_liquidez(linha)) {
        return false;
    }
    return true;
}

std::vector<const LinhaRanking*> linhas_filtradas_do_ranking(std::span<const LinhaRanking> linhas,
                                                             const CriteriosDoRanking& c) {
    std::vector<const LinhaRanking*> r;
    r.reserve(linhas.size());
    for (const LinhaRanking& l : linhas) {
        if (filtro_do_ranking(l, c)) {
            r.push_back(&l);
        }
    }
    return r;
}

// Sorts the pointers, not the rows. Being stable, it keeps equal rows in their incoming order in
// both directions, so reversing the direction does not reverse ties.
void ordenar_ranking(std::vector<const LinhaRanking*>& linhas, ColunaRanking coluna, bool crescente) {
    if (linhas.size() < 2) {
        return;
    }
    if (coluna == ColunaRanking::Ticker) {
        // Byte order (char_traits<char> compares as unsigned char); a prefix comes first.
        std::stable_sort(linhas.begin(), linhas.end(), [crescente](const LinhaRanking* a, const LinhaRanking* b) {
            const std::string_view ta = a->ticker;
            const std::string_view tb = b->ticker;
            return crescente ? ta < tb : tb < ta;
        });
        return;
    }
    // Strict weak order: every number before every NaN; numbers by value in the chosen direction.
    std::stable_sort(linhas.begin(), linhas.end(), [coluna, crescente](const LinhaRanking* a, const LinhaRanking* b) {
        const double ka = chave(*a, coluna);
        const double kb = chave(*b, coluna);
        const bool na = std::isnan(ka);
        const bool nb = std::isnan(kb);
        // NaN needs its own rule: with plain `<` it would look equal to every number, which breaks
        // the order std::stable_sort requires. This way NaN rows go last in either direction.
        if (na || nb) {
            return !na && nb;
        }
        return crescente ? ka < kb : kb < ka;
    });
}

std::vector<double> normalizados_absolutos(std::span<const LinhaRanking* const> linhas) {
    std::vector<double> r;
    r.reserve(linhas.size());
    for (const LinhaRanking* l : linhas) {
        // Missing, zero and NaN values stay out, so they neither pull the percentile down nor
        // upset the sort in escala_p90.
        if (l->normalizado && *l->normalizado != 0.0 && !std::isnan(*l->normalizado)) {
            r.push_back(std::fabs(*l->normalizado));
        }
    }
    return r;
}

// Takes the vector by value because it sorts it. Returns 0 for an empty list, which
// barra_qor_volume and dica_da_barra read as having no scale.
double escala_p90(std::vector<double> valores) {
    if (valores.empty()) {
        return 0.0;
    }
    std::sort(valores.begin(), valores.end());  // no NaN here: `normalizados_absolutos` leaves them out
    const std::size_t n = valores.size();
    // Nearest rank, without interpolation: 11 values give 10 × 0.9 = 9, the second largest; 5
    // values give 3.6, rounded to 4, the largest.
    const auto indice = static_cast<std::size_t>(std::round(static_cast<double>(n - 1) * 0.9));
    return valores[std::min(indice, n - 1)];
}

// Clicking the current column reverses it; a newly chosen one starts descending, the ticker
// included.
void aplicar_coluna_clicada(FiltrosRanking& filtros, ColunaRanking clicada) {
    if (clicada == filtros.coluna) {
        filtros.crescente = !filtros.crescente;
    } else {
        filtros.coluna = clicada;
        filtros.crescente = false;
    }
}

// The distance limit, the column and the direction survive, as they hide no row once the switches
// are off.
void limpar_filtros(FiltrosRanking& filtros) {
    filtros.so_negativo = false;
    filtros.so_perto_do_flip = false;
    filtros.esconder_iliquidos = false;
    filtros.busca.clear();
}

// Replaces a NaN, infinite or negative limit by the default and returns true if it did so; zero is
// accepted.
bool sanear_perto_pct(FiltrosRanking& filtros) {
    if (std::isfinite(filtros.perto_pct) && filtros.perto_pct >= 0.0) {
        return false;
    }
    filtros.perto_pct = PERTO_PCT_PADRAO;
    return true;
}

// Returns what should be stored, or nothing when the stored copy already matches. The search text
// is never stored, and one found in `gravados` counts as a difference, so the returned copy clears
// it.
std::optional<FiltrosRanking> filtros_a_gravar(const FiltrosRanking& trabalho, const FiltrosRanking& gravados) {
    FiltrosRanking copia = trabalho;
    copia.busca.clear();
    // Comparing the bits lets a NaN limit equal itself; with `==` it would differ on each call and
    // ask for a write each time. A new field in FiltrosRanking must be added to this comparison,
    // or changing it alone would not be saved.
    const bool iguais = copia.so_negativo == gravados.so_negativo && copia.so_perto_do_flip == gravados.so_perto_do_flip &&
                        std::bit_cast<std::uint64_t>(copia.perto_pct) == std::bit_cast<std::uint64_t>(gravados.perto_pct) &&
                        copia.esconder_iliquidos == gravados.esconder_iliquidos && copia.crescente == gravados.crescente &&
                        copia.coluna == gravados.coluna && gravados.busca.empty();
    if (iguais) {
        return std::nullopt;
    }
    return copia;
}

std::array<float, 8> larguras_do_ranking(float largura_disponivel) {
    // The shares add up to 1 and the minimums to 880. Below 880 every column ends at its minimum
    // and the table is wider than the space given.
    constexpr std::array<float, 8> FRACOES{0.10f, 0.09f, 0.11f, 0.15f, 0.15f, 0.15f, 0.15f, 0.10f};
    constexpr std::array<float, 8> MINIMOS{84.0f, 76.0f, 88.0f, 160.0f, 128.0f, 128.0f, 128.0f, 88.0f};
    std::array<float, 8> r = MINIMOS;
    if (std::isnan(largura_disponivel)) {
        return r;
    }
    // max(share × W, minimum) alone adds up past W whenever a minimum binds (W between 880 and about 1,070
    // points, a 1280-pixel window), and the last column falls off the edge. Columns held at their minimum
    // keep it; the others share what is left in the ratio of their shares, until no share falls below its
    // minimum. Where no minimum binds this is share × W exactly.
    std::array<bool, 8> no_minimo{};
    // Each pass pins the columns whose share is too small, then shares out the rest again. At W =
    // 1000 the fourth column would get 150, below its 160, so it is pinned; the others split 840
    // over shares of 0.85, the first getting 0.10 / 0.85 × 840 ≈ 98.824. At least one column is
    // pinned per repeated pass, so the loop ends.
    for (bool mudou = true; mudou;) {
        mudou = false;
        double resto = largura_disponivel;
        double fracoes = 0.0;
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (no_minimo[i]) {
                resto -= MINIMOS[i];
            } else {
                fracoes += FRACOES[i];
            }
        }
        // Every column is pinned, so `r` already holds the result and the division below would be
        // by zero.
        if (fracoes <= 0.0) {
            break;
        }
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (no_minimo[i]) {
                continue;
            }
            const double w = static_cast<double>(FRACOES[i]) / fracoes * resto;
            if (w < MINIMOS[i]) {
                no_minimo[i] = true;
                mudou = true;
            }
        }
        if (!mudou) {
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (!no_minimo[i]) {
                    const double w = static_cast<double>(FRACOES[i]) / fracoes * resto;
                    r[i] = static_cast<float>(std::round(w * 1000.0) / 1000.0);
                }
            }
        }
    }
    return r;
}

// Turns a held arrow key into steps: one at once on the press, then repeats every `taxa` after
// `atraso`. It must be called each frame, also with direction 0, because the release is what
// resets the state for the next press.
int passo_das_setas(SetaSegurada& seta, int direcao, float dt, float atraso, float taxa) {
    if (direcao != seta.direcao) {
        seta = SetaSegurada{};
        seta.direcao = direcao;
        return direcao;
    }
    if (direcao == 0) return 0;
    // Capping the frame time keeps one long stall from counting as a long hold.
    seta.segurada += std::clamp(dt, 0.0f, SetaSegurada::kQuadroMaisLongo);
    if (seta.segurada < atraso) return 0;
    // Until `ultimo_passo` reaches `atraso`, the first repeat is still due and the interval is not
    // checked. With a delay of 0.40 and a rate of 0.10, a step at 0.41 blocks 0.50 and lets 0.52
    // through. A call gives at most one step, however late it comes.
    if (seta.ultimo_passo >= atraso && seta.segurada - seta.ultimo_passo < taxa) return 0;
    seta.ultimo_passo = seta.segurada;
    return direcao;
}

// Index of the row to select after moving by `passo` among the rows shown, stopping at the ends
// without wrapping: from the last of 3 rows, +1 stays at index 2.
std::optional<std::size_t> linha_vizinha(std::span<const LinhaRanking* const> mostradas,
                                         const std::optional<std::string>& selecionado, int passo) {
    if (mostradas.empty()) {
        return std::nullopt;
    }
    const auto n = static_cast<long>(mostradas.size());
    long atual = -1;
    if (selecionado) {
        for (long i = 0; i < n; ++i) {
            if (mostradas[static_cast<std::size_t>(i)]->ticker == *selecionado) {
                atual = i;
                break;
            }
        }
    }
    // Nothing is selected, or the filters hid the selected row: moving down enters at the first
    // row, moving up at the last.
    if (atual < 0) {
        return passo >= 0 ? 0 : static_cast<std::size_t>(n - 1);
    }
    return static_cast<std::size_t>(std::clamp(atual + passo, 0L, n - 1));
}

namespace {
std::string distancia_em_pct(double fracao) {
    const double pct = fracao * 100.0;
    // The tolerance absorbs binary rounding: 0.07 × 100 gives slightly more than 7 and should
    // still print without a decimal.
    const bool inteiro = std::fabs(pct - std::round(pct)) <= 1e-9;
    return core::formatar_numero(pct, inteiro ? 0 : 1);
}
}  // namespace

std::string texto_do_chip_perto(bool so_perto_do_flip, double perto_pct) {
    if (!so_perto_do_flip) {
        return "Próximo ao flip";
    }
    return "Próximo ao flip · " + distancia_em_pct(perto_pct) + "%  ⏷";
}

std::string texto_da_opcao_perto(double valor) {
    return "até " + distancia_em_pct(valor) + "%";
}

// The sign comes from the value before rounding, so a tiny positive distance still shows "+"; zero
// and NaN get none.
std::string texto_de_distancia(double x) {
    std::string r;
    if (x > 0.0) {
        r = "+";
    } else if (x < 0.0) {
        r = "-";
    }
    return r + core::formatar_numero(std::fabs(x) * 100.0, 1) + "%";
}

std::string dica_do_ativo(const LinhaRanking& linha) {
    const std::string series = core::formatar_numero(double(linha.series), 0) + " séries";
    if (!linha.vencimento) {
        return series;
    }
    const auto& v = *linha.vencimento;
    return fmt::format("Vencimento {:02}/{:02}/{:04} · {}", static_cast<unsigned>(v.day()),
                       static_cast<unsigned>(v.month()), static_cast<int>(v.year()), series);
}

std::string dica_da_barra(double escala) {
    std::string r =
        "QOR/volume: o QOR do ativo dividido pelo volume financeiro do pregão, para comparar papéis de tamanhos "
        "diferentes.\n\nO traço vertical é o zero. Azul, para a direita, é gamma positivo: os dealers tendem a "
        "vender na alta e comprar na queda, o que costuma amortecer o preço. Vermelho, para a esquerda, é gamma "
        "negativo: eles tendem a seguir o movimento, o que costuma ampliar a volatilidade.\n\nO comprimento "
        "compara o ativo com os outros da lista na tela.";
    // Without a scale no bar can pass it, so the text on the full bar and the arrow tip is left
    // out.
    if (escala > 0.0) {
        r += " A barra cheia vale " + ui::percentual_com_sinal(escala) +
             ", o percentil 90 da lista, para que um caso extremo não achate as outras; quem passa disso enche a "
             "barra e ganha a ponta de seta. Mudar o filtro muda a escala.";
    }
    return r;
}

// Existing rows take precedence over loading: if there are any, the filters are what emptied the
// table.
std::string texto_do_ranking_vazio(bool ha_linhas, bool ocupado) {
    if (ha_linhas) {
        return "Nenhum ativo passa por esses filtros.";
    }
    return ocupado ? "Carregando o pregão..." : "Nenhum ativo carregado.";
}

// Geometry of one bar drawn from a central zero, each half 36 long. With a scale of 2, a value of
// 1 gives 18, and -3 gives the full 36, negative and with the arrow; a value equal to the scale
// fills the bar without the arrow.
BarraQorVolume barra_qor_volume(double valor, double escala) {
    constexpr double MEIO = 36.0;
    BarraQorVolume b;
    double l = 0.0;
    if (escala > 0.0) {
        l = MEIO * std::min(std::fabs(valor) / escala, 1.0);
    }
    if (std::isnan(l)) {
        l = 0.0;
    }
    // Keeps a visible stub for tiny values, for NaN and for a missing scale, so that only an exact
    // zero has no bar.
    if (valor != 0.0) {  // a NaN counts as not zero
        l = std::max(l, 1.5);
    }
    b.meio_comprimento = static_cast<float>(l);
    b.seta = escala > 0.0 && std::fabs(valor) > escala;
    b.negativa = valor < 0.0;
    return b;
}

}  // namespace qor::app::telas
