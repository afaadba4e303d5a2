/*
 * Decides which dates have a B3 session and moves from a moment to the next session, the previous
 * one or the last close. Every search steps one day at a time through `sem_pregao`, which combines
 * weekends, a table of fixed holidays and distances from Easter.
 */
#include "b3/calendario.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

constexpr hours kFechamento{18};
constexpr hours kCorte{10};

bool feriado_fixo(year_month_day d) {
    const unsigned m = unsigned(d.month());
    const unsigned dia = unsigned(d.day());
    struct Fixo {
        unsigned mes, dia;
    };
    static constexpr Fixo fixos[] = {{1, 1},   {4, 21},   {5, 1},    {9, 7},    {10, 12},
                                     {11, 2},  {11, 15},  {12, 24},  {12, 25},  {12, 31}};
    for (const auto& f : fixos) {
        if (f.mes == m && f.dia == dia) {
            return true;
        }
    }
    // Black Consciousness Day became a national holiday in 2024.
    return m == 11 && dia == 20 && d.year() >= year{2024};
}

bool feriado_movel(year_month_day d) {
    const sys_days p{pascoa(d.year())};
    const sys_days dia{d};
    const auto distancia = (dia - p).count();
    // Days from Easter Sunday: Carnival Monday and Tuesday, Good Friday and Corpus Christi.
    return distancia == -48 || distancia == -47 || distancia == -2 || distancia == 60;
}

}  // namespace

// Integer arithmetic throughout, so the truncating divisions matter. For 2024, h is 4, l is 5 and
// m is 0; 123 / 31 gives month 3 and 123 % 31 + 1 gives day 31.
year_month_day pascoa(year ano) {
    const int y = int(ano);
    const int a = y % 19;
    const int b = y / 100;
    const int c = y % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int mes = (h + l - 7 * m + 114) / 31;
    const int dia = (h + l - 7 * m + 114) % 31 + 1;
    return year_month_day{ano, month{unsigned(mes)}, day{unsigned(dia)}};
}

bool sem_pregao(year_month_day data) {
    const weekday dia{sys_days{data}};
    if (dia == Saturday || dia == Sunday) {
        return true;
    }
    return feriado_fixo(data) || feriado_movel(data);
}

year_month_day proximo_pregao(local_time<nanoseconds> agora) {
    const auto dia = floor<days>(agora);
    // At exactly 10:00:00 the day no longer counts, so a Friday at that time leads to Monday if
    // Monday trades.
    if (agora - dia < kCorte && !sem_pregao(year_month_day{dia})) {
        return year_month_day{dia};
    }
    auto d = dia + days{1};
    while (sem_pregao(year_month_day{d})) {
        d += days{1};
    }
    return year_month_day{d};
}

year_month_day pregao_anterior(year_month_day data) {
    auto d = local_days{data} - days{1};
    while (sem_pregao(year_month_day{d})) {
        d -= days{1};
    }
    return year_month_day{d};
}

local_time<nanoseconds> ultimo_fechamento(local_time<nanoseconds> agora) {
    const auto dia = floor<days>(agora);
    // At exactly 18:00:00 the result is still the previous session's close, as it is earlier that
    // day or on a day without a session.
    if (agora - dia > kFechamento && !sem_pregao(year_month_day{dia})) {
        return dia + kFechamento;
    }
    return local_days{pregao_anterior(year_month_day{dia})} + kFechamento;
}

}  // namespace qor::data
