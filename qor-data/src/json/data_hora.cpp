/*
 * Turns dates and zoneless date-times into one fixed text form and reads that form back. Reading
 * goes through a Cursor that moves left to right over the text: ler_partes_data takes the digits,
 * montar_data checks them against the calendar, and the date-time reader adds the time of day
 * itself. Each step hands its error text straight up, so the first fault met decides the message.
 * Both readers finish by writing the result again and comparing it with the input, so a change to
 * the output of texto_data or texto_data_hora also changes what is accepted.
 */
#include "json/data_hora.hpp"

#include <fmt/format.h>

namespace qor::data::json {

namespace {

constexpr const char* kInvalido = "input contains invalid characters";
constexpr const char* kCurto = "premature end of input";
constexpr const char* kSobra = "trailing input";
constexpr const char* kForaDaFaixa = "input is out of range";
constexpr const char* kImpossivel = "no possible date and time matching input";

// A plain ASCII comparison does not depend on the locale and accepts negative char values, which
// std::isdigit does not allow.
bool digito(char c) { return c >= '0' && c <= '9'; }

// Holds a view, so the text must outlive it. A failed numero may already have moved past some
// digits; callers give up at the first error and do not retry from there.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool fim() const { return i >= s.size(); }
    // `minimo` … `maximo` digits; too few is "premature end" at the end, else "invalid characters".
    std::expected<long long, std::string> numero(int minimo, int maximo) {
        if (fim()) return std::unexpected(kCurto);
        int n = 0;
        long long v = 0;
        while (!fim() && n < maximo && digito(s[i])) {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        // With two digits wanted, "2024-1" ends early and gives kCurto, while "2024-1-" meets a
        // dash and gives kInvalido.
        if (n < minimo) return std::unexpected(fim() ? kCurto : kInvalido);
        return v;
    }
    std::expected<void, std::string> literal(char c) {
        if (fim()) return std::unexpected(kCurto);
        if (s[i] != c) return std::unexpected(kInvalido);
        ++i;
        return {};
    }
};

// Raw numbers as read: "2024-13-40" gets this far, and montar_data is what refuses it.
struct Partes {
    long long ano = 0, mes = 0, dia = 0;
};

// The date exactly as the writer puts it: a year of at least four digits ("-" before a year before 1), then
// the month and the day in two digits each.
std::expected<Partes, std::string> ler_partes_data(Cursor& c) {
    Partes p;
    bool negativo = false;
    if (!c.fim() && c.s[c.i] == '-') {
        negativo = true;
        ++c.i;
    }
    // The cap of nine digits keeps the value well inside int. "20240315" is taken whole as a year
    // and then fails for want of a dash.
    auto ano = c.numero(4, 9);
    if (!ano) return std::unexpected(ano.error());
    // "-0000" becomes year 0, which is written without a sign, so the final comparison in the
    // readers refuses it.
    p.ano = negativo ? -*ano : *ano;
    if (auto r = c.literal('-'); !r) return std::unexpected(r.error());
    auto mes = c.numero(2, 2);
    if (!mes) return std::unexpected(mes.error());
    p.mes = *mes;
    if (auto r = c.literal('-'); !r) return std::unexpected(r.error());
    auto dia = c.numero(2, 2);
    if (!dia) return std::unexpected(dia.error());
    p.dia = *dia;
    return p;
}

std::expected<std::chrono::year_month_day, std::string> montar_data(const Partes& p) {
    using namespace std::chrono;
    if (p.mes < 1 || p.mes > 12 || p.dia < 1 || p.dia > 31 || p.ano < -262143 || p.ano > 262142)
        return std::unexpected(kForaDaFaixa);
    year_month_day d{year{static_cast<int>(p.ano)}, month{static_cast<unsigned>(p.mes)},
                     day{static_cast<unsigned>(p.dia)}};
    // Days that suit some months but not this one end here: "2023-02-29" passes the range test
    // above and fails this one.
    if (!d.ok()) return std::unexpected(kImpossivel);
    return d;
}

}  // namespace

std::string texto_data(std::chrono::year_month_day d) {
    const int a = static_cast<int>(d.year());
    // The sign is written apart because a width of 4 would count it: year -5 must give "-0005",
    // not "-005".
    if (a < 0) return fmt::format("-{:04}-{:02}-{:02}", -a, static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return fmt::format("{:04}-{:02}-{:02}", a, static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

std::string texto_data_hora(DataHora t) {
    using namespace std::chrono;
    // Rounding down rather than toward zero keeps the remainder non-negative before 1970: one
    // nanosecond before the epoch is 1969-12-31 with 23:59:59.999999999 left over.
    const auto dia = floor<days>(t);
    const auto resto = t - dia;
    const auto seg = floor<seconds>(resto);
    const long long ns = (resto - seg).count();
    const hh_mm_ss<seconds> h{seg};
    std::string s = fmt::format("{}T{:02}:{:02}:{:02}", texto_data(year_month_day{dia}), h.hours().count(),
                                h.minutes().count(), h.seconds().count());
    // Picks the shortest of the three fraction lengths that loses nothing: 500000000 ns gives
    // ".500", 1000 ns gives ".000001" and 1 ns gives ".000000001".
    if (ns == 0) return s;
    if (ns % 1'000'000 == 0) return s + fmt::format(".{:03}", ns / 1'000'000);
    if (ns % 1'000 == 0) return s + fmt::format(".{:06}", ns / 1'000);
    return s + fmt::format(".{:09}", ns);
}

std::expected<std::chrono::year_month_day, std::string> ler_texto_data(std::string_view s) {
    Cursor c{s};
    auto p = ler_partes_data(c);
    if (!p) return std::unexpected(p.error());
    // Checked before the calendar, so "2024-13-01x" is reported as trailing input and not as out
    // of range.
    if (!c.fim()) return std::unexpected(kSobra);
    auto d = montar_data(*p);
    if (!d) return d;
    // One text per date: a year written with more digits than it needs is another form.
    if (texto_data(*d) != s) return std::unexpected(kInvalido);
    return d;
}

std::expected<DataHora, std::string> ler_texto_data_hora(std::string_view s) {
    using namespace std::chrono;
    Cursor c{s};
    auto p = ler_partes_data(c);
    if (!p) return std::unexpected(p.error());
    if (auto r = c.literal('T'); !r) return std::unexpected(r.error());
    auto hora = c.numero(2, 2);
    if (!hora) return std::unexpected(hora.error());
    if (auto r = c.literal(':'); !r) return std::unexpected(r.error());
    auto minuto = c.numero(2, 2);
    if (!minuto) return std::unexpected(minuto.error());
    if (auto r = c.literal(':'); !r) return std::unexpected(r.error());
    auto segundo = c.numero(2, 2);
    if (!segundo) return std::unexpected(segundo.error());
    long long ns = 0;
    if (!c.fim() && c.s[c.i] == '.') {
        ++c.i;
        int n = 0;
        // Stops after nine digits; a tenth stays unread and is reported below as trailing input.
        while (!c.fim() && digito(c.s[c.i]) && n < 9) {
            ns = ns * 10 + (c.s[c.i] - '0');
            ++n;
            ++c.i;
        }
        // Milliseconds, microseconds or nanoseconds: three, six or nine digits.
        if (n != 3 && n != 6 && n != 9) return std::unexpected(c.fim() ? kCurto : kInvalido);
        // Scales the fraction to nanoseconds: ".500" is read as 500 with n = 3, and six more zeros
        // make 500000000.
        for (int k = n; k < 9; ++k) ns *= 10;
    }
    if (!c.fim()) return std::unexpected(kSobra);
    if (*hora > 23 || *minuto > 59 || *segundo > 59) return std::unexpected(kForaDaFaixa);
    // Nanoseconds in 64 bits reach only a few centuries around 1970.
    if (p->ano < int(kPrimeiroAnoDataHora) || p->ano > int(kUltimoAnoDataHora)) return std::unexpected(kForaDaFaixa);
    auto d = montar_data(*p);
    if (!d) return std::unexpected(d.error());
    // The year check has to come before this sum, since 64-bit nanoseconds overflow outside
    // roughly 1677 to 2262.
    const DataHora t{local_days{*d}.time_since_epoch() + hours{*hora} + minutes{*minuto} + seconds{*segundo} +
                     nanoseconds{ns}};
    // One text per instant: ".500000" and ".000" are the writer's ".500" and nothing.
    if (texto_data_hora(t) != s) return std::unexpected(kInvalido);
    return t;
}

}  // namespace qor::data::json
