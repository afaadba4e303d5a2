/*
 * Pins the trading calendar of the exchange with known dates: which weekdays have no session, and
 * how the next session, the previous session and the last close are found from a given moment. The
 * tables concentrate on the edges, such as the exact cut-off instants, holidays that touch a
 * weekend, and the turn of the year. Expected dates are written out by hand and not computed, so
 * they stay independent of the code under test.
 */
#include "b3/calendario.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "datas.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;

// Every weekday of a year without a session.
std::vector<year_month_day> feriados_em_dia_util(year ano) {
    std::vector<year_month_day> r;
    // Steps through local_days because year_month_day has no arithmetic in days. Both ends are
    // included, so 31 December is tested too.
    for (local_days d{ano / January / 1}; d <= local_days{ano / December / 31}; d += days{1}) {
        const weekday w{d};
        // Weekends are left out, so a holiday that falls on one is missing from the expected
        // lists: 1 January 2023 was a Sunday.
        if (w != Saturday && w != Sunday && sem_pregao(year_month_day{d})) {
            r.push_back(year_month_day{d});
        }
    }
    return r;
}

TEST(Calendario, FeriadosEmDiaUtilPorAno) {
    struct Caso {
        year ano;
        std::vector<year_month_day> feriados;
    };
    const Caso casos[] = {
        {2023y,
         {2023y / February / 20, 2023y / February / 21, 2023y / April / 7, 2023y / April / 21, 2023y / May / 1,
          2023y / June / 8, 2023y / September / 7, 2023y / October / 12, 2023y / November / 2,
          2023y / November / 15, 2023y / December / 25}},
        {2024y,
         {2024y / January / 1, 2024y / February / 12, 2024y / February / 13, 2024y / March / 29, 2024y / May / 1,
          2024y / May / 30, 2024y / November / 15, 2024y / November / 20, 2024y / December / 24,
          2024y / December / 25, 2024y / December / 31}},
        {2025y,
         {2025y / January / 1, 2025y / March / 3, 2025y / March / 4, 2025y / April / 18, 2025y / April / 21,
          2025y / May / 1, 2025y / June / 19, 2025y / November / 20, 2025y / December / 24,
          2025y / December / 25, 2025y / December / 31}},
    };
    for (const auto& c : casos) {
        // Compares whole lists in date order, so a surplus holiday fails just like a missing one.
        EXPECT_EQ(feriados_em_dia_util(c.ano), c.feriados) << int(c.ano);
    }
}

// The movable holidays in the table above follow from this date. For 2024, Easter on 31 March puts
// Carnival Monday 48 days earlier on 12 February, Good Friday on 29 March and Corpus Christi 60
// days later on 30 May.
TEST(Calendario, PascoaDeAnosConhecidos) {
    EXPECT_EQ(pascoa(2024y), 2024y / March / 31);
    EXPECT_EQ(pascoa(2025y), 2025y / April / 20);
    EXPECT_EQ(pascoa(2019y), 2019y / April / 21);
    EXPECT_EQ(pascoa(2038y), 2038y / April / 25);  // the latest possible date
    EXPECT_EQ(pascoa(2285y), 2285y / March / 22);  // the earliest possible date
}

// The cut-off is exclusive: one nanosecond before 10:00 the same day still counts, and at 10:00
// sharp the answer moves to the next session. On a day without a session the hour does not matter.
TEST(Calendario, ProximoPregaoCorteDasDez) {
    struct Caso {
        local_time<nanoseconds> agora;
        year_month_day esperado;
    };
    const Caso casos[] = {
        // Wednesday 6 March 2024 trades.
        {momento(2024y / March / 6, hours{9} + minutes{59} + seconds{59}), 2024y / March / 6},
        {momento(2024y / March / 6, hours{9} + minutes{59} + seconds{59} + nanoseconds{999'999'999}),
         2024y / March / 6},
        {momento(2024y / March / 6, hours{10}), 2024y / March / 7},
        {momento(2024y / March / 6), 2024y / March / 6},
        // Saturday morning: Monday.
        {momento(2024y / March / 9, hours{8}), 2024y / March / 11},
        // Friday 31 December 2021 (a holiday), then 1 January (holiday, Saturday), weekend: Monday 3rd.
        {momento(2021y / December / 31, hours{8}), 2022y / January / 3},
        {momento(2024y / December / 31, hours{23}), 2025y / January / 2},
        // Friday before Carnival 2024 after the cut-off: Ash Wednesday.
        {momento(2024y / February / 9, hours{12}), 2024y / February / 14},
    };
    for (const auto& c : casos) {
        // The failure message shows the time to the minute, so the two cases at 9:59:59 look alike
        // in it.
        EXPECT_EQ(proximo_pregao(c.agora), c.esperado) << texto_data_hora_minuto(c.agora);
    }
}

// The result is strictly before the given date, even when that date trades: 7 March gives 6 March.
TEST(Calendario, PregaoAnterior) {
    struct Caso {
        year_month_day data, esperado;
    };
    const Caso casos[] = {
        {2024y / March / 11, 2024y / March / 8},         // Monday → Friday
        {2024y / April / 1, 2024y / March / 28},         // Monday after Good Friday → Thursday
        {2024y / February / 14, 2024y / February / 9},   // Ash Wednesday → Friday before Carnival
        {2025y / January / 2, 2024y / December / 30},    // over 31 Dec and 1 Jan
        {2024y / March / 9, 2024y / March / 8},          // Saturday → Friday
        {2024y / March / 7, 2024y / March / 6},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(pregao_anterior(c.data), c.esperado) << texto_data_iso(c.data);
    }
}

// The close of a day counts only after 18:00 has passed. At exactly 18:00 on 6 March the answer is
// still 5 March, and one nanosecond later it is 6 March.
TEST(Calendario, UltimoFechamento) {
    struct Caso {
        local_time<nanoseconds> agora;
        local_time<nanoseconds> esperado;
    };
    const Caso casos[] = {
        {momento(2024y / March / 6, hours{18}), momento(2024y / March / 5, hours{18})},
        {momento(2024y / March / 6, hours{18} + milliseconds{1}), momento(2024y / March / 6, hours{18})},
        {momento(2024y / March / 6, hours{18} + nanoseconds{1}), momento(2024y / March / 6, hours{18})},
        {momento(2024y / March / 9, hours{12}), momento(2024y / March / 8, hours{18})},
        {momento(2024y / March / 11, hours{9}), momento(2024y / March / 8, hours{18})},
        {momento(2024y / March / 29, hours{20}), momento(2024y / March / 28, hours{18})},  // Good Friday
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ultimo_fechamento(c.agora), c.esperado) << texto_data_hora_minuto(c.agora);
    }
}

TEST(Calendario, VinteDeNovembroSoAPartirDe2024) {
    // This date was a Monday, so a false here comes from the year and not from a weekend.
    EXPECT_FALSE(sem_pregao(2023y / November / 20));
    EXPECT_TRUE(sem_pregao(2024y / November / 20));
    EXPECT_TRUE(sem_pregao(2030y / November / 20));
}

}  // namespace
}  // namespace qor::data
