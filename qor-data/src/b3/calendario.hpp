#pragma once

#include <chrono>

namespace qor::data {

// The B3 trading calendar: weekends, the fixed national holidays and the holidays that
// move with Easter. Moments are on the clock the caller uses for B3 (no time zone).

// True when the date has no trading session.
bool sem_pregao(std::chrono::year_month_day data);

// The session a moment belongs to: its own date when that date trades and the time is
// before 10:00:00, otherwise the next date with a session.
std::chrono::year_month_day proximo_pregao(std::chrono::local_time<std::chrono::nanoseconds> agora);

// The last date strictly before `data` that has a session.
std::chrono::year_month_day pregao_anterior(std::chrono::year_month_day data);

// The last session close (18:00:00) strictly before the moment.
std::chrono::local_time<std::chrono::nanoseconds> ultimo_fechamento(
    std::chrono::local_time<std::chrono::nanoseconds> agora);

// Easter Sunday of a year (anonymous Gregorian algorithm).
std::chrono::year_month_day pascoa(std::chrono::year ano);

}  // namespace qor::data
