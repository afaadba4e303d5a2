/*
 * Turns option symbols of two exchanges into fields and puts option rows in chain order. Both
 * public readers run the same template, which splits the text and checks each piece; they differ
 * only in the date reader they hand to it. One bad piece makes the whole symbol unreadable. The
 * result holds views into the caller's text, so that text must outlive it.
 */
#include "binance/simbolo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <compare>

#include "binance/tempo.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

// The first four "-" pieces; false when there are fewer.
bool pecas(std::string_view s, std::array<std::string_view, 4>& p) {
    // Each of the first three pieces needs a dash after it, while the fourth may end the text:
    // "BTC-250627-100000" fails at i = 2.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto traco = s.find('-');
        if (i < 3 && traco == std::string_view::npos) return false;
        p[i] = s.substr(0, traco);
        s = traco == std::string_view::npos ? std::string_view{} : s.substr(traco + 1);
    }
    return true;
}

// Plain digits only: a sign, a blank or empty text gives nothing. The sum has no overflow check;
// the callers here pass at most two characters.
std::optional<unsigned> digitos(std::string_view s) {
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return s.empty() ? std::nullopt : std::optional<unsigned>(v);
}

// Refuses days the calendar lacks: "250230" has good digits but there is no 30 February.
std::optional<year_month_day> data_real(int ano, unsigned mes, unsigned dia) {
    const year_month_day d{year{ano}, month{mes}, day{dia}};
    return d.ok() ? std::optional(d) : std::nullopt;
}

// Two-digit years as strptime reads them: 69–99 are 19xx, 00–68 are 20xx.
int ano_de(unsigned yy) { return yy >= 69 ? 1900 + static_cast<int>(yy) : 2000 + static_cast<int>(yy); }

std::optional<year_month_day> data_binance(std::string_view s) {
    if (s.size() != 6) return std::nullopt;
    const auto yy = digitos(s.substr(0, 2)), mm = digitos(s.substr(2, 2)), dd = digitos(s.substr(4, 2));
    if (!yy || !mm || !dd) return std::nullopt;
    return data_real(ano_de(*yy), *mm, *dd);
}

std::optional<year_month_day> data_deribit(std::string_view s) {
    // Day of one or two digits, English month abbreviation (any letter case), two-digit year.
    std::size_t n = 0;
    while (n < s.size() && n < 2 && s[n] >= '0' && s[n] <= '9') ++n;
    // Exactly three letters and two year digits must follow the day: "7JUN25" has n = 1 and size
    // 6, "27JUN25" has n = 2 and size 7.
    if (n == 0 || s.size() != n + 5) return std::nullopt;
    const auto dd = digitos(s.substr(0, n));
    const auto yy = digitos(s.substr(n + 3, 2));
    if (!dd || !yy) return std::nullopt;
    static constexpr std::array<std::string_view, 12> meses{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::array<char, 3> m{};
    for (std::size_t i = 0; i < 3; ++i) {
        char c = s[n + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        m[i] = c;
    }
    for (unsigned i = 0; i < 12; ++i) {
        if (std::string_view(m.data(), 3) == meses[i]) return data_real(ano_de(*yy), i + 1, *dd);
    }
    return std::nullopt;
}

template <class LerData>
std::optional<SimboloOpcao> ler(std::string_view simbolo, LerData ler_data) {
    std::array<std::string_view, 4> p;
    if (!pecas(simbolo, p)) return std::nullopt;
    SimboloOpcao r;
    r.ativo = p[0];
    const auto venc = ler_data(p[1]);
    if (!venc) return std::nullopt;
    if (p[3] != "C" && p[3] != "P") return std::nullopt;
    const auto strike = numero_de_texto(p[2]);
    if (!strike) return std::nullopt;
    r.vencimento = *venc;
    r.chave_vencimento = p[1];
    r.strike = *strike;
    r.put = p[3] == "P";
    return r;
}

}  // namespace

std::optional<SimboloOpcao> ler_simbolo_binance(std::string_view simbolo) { return ler(simbolo, data_binance); }
std::optional<SimboloOpcao> ler_simbolo_deribit(std::string_view simbolo) { return ler(simbolo, data_deribit); }

// The year is taken modulo 100 and each part padded to two digits: 5 March 2026 gives "260305".
std::string chave_binance(year_month_day d) {
    return fmt::format("{:02}{:02}{:02}", static_cast<int>(d.year()) % 100, static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()));
}

bool antes_na_cadeia(const SerieCripto& a, const SerieCripto& b) {
    if (a.vencimento != b.vencimento) return a.vencimento < b.vencimento;
    // Plain < on a NaN strike would break the consistent order that sorting requires;
    // std::strong_order places NaN too.
    const auto o = std::strong_order(a.strike, b.strike);
    if (o != 0) return o < 0;
    return !a.put && b.put;
}

// Stable, so rows equal in expiry, strike and side keep the order they came in.
void ordenar_linhas(std::vector<SerieCripto>& linhas) { std::stable_sort(linhas.begin(), linhas.end(), antes_na_cadeia); }

}  // namespace qor::data
