/*
 * Writes dates and times of day as zero-padded text, reads the eight-digit date back, and splits
 * or joins a date and its time. The short day and hour texts share partes, so they cut a moment in
 * the same way. No time zone is applied at any step.
 */
#include "datas.hpp"

#include <fmt/format.h>

#include "json/data_hora.hpp"

namespace qor::data {

using namespace std::chrono;

std::string texto_data_iso(year_month_day d) { return json::texto_data(d); }

std::string texto_data_compacta(year_month_day d) {
    return fmt::format("{:04}{:02}{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
}

std::string texto_data_brasileira(year_month_day d) {
    return fmt::format("{:02}/{:02}/{:04}", unsigned(d.day()), unsigned(d.month()), int(d.year()));
}

std::string texto_data_hora_minuto(local_time<nanoseconds> t) {
    // Rounding down, not toward zero, keeps moments before 1970 on their own day: one second
    // before 1970-01-01 00:00 gives 31/12/1969 23:59.
    const auto dia = floor<days>(t);
    // Seconds are dropped, not rounded, so 18:00:59 reads 18:00.
    const hh_mm_ss hora{floor<minutes>(t - dia)};
    return fmt::format("{} {:02}:{:02}", texto_data_brasileira(year_month_day{dia}), hora.hours().count(),
                       hora.minutes().count());
}

namespace {

struct Partes {
    unsigned dia;
    unsigned mes;
    long long hora;
    long long minuto;
    long long segundo;
};

Partes partes(local_time<nanoseconds> t) {
    const auto dia = floor<days>(t);
    const year_month_day ymd{dia};
    const hh_mm_ss hms{floor<seconds>(t - dia)};
    return {unsigned(ymd.day()), unsigned(ymd.month()), hms.hours().count(), hms.minutes().count(),
            hms.seconds().count()};
}

}  // namespace

std::string texto_dia_mes(local_time<nanoseconds> t) {
    const Partes p = partes(t);
    return fmt::format("{:02}/{:02}", p.dia, p.mes);
}

std::string texto_hora_minuto(local_time<nanoseconds> t) {
    const Partes p = partes(t);
    return fmt::format("{:02}:{:02}", p.hora, p.minuto);
}

std::string texto_dia_mes_hora(local_time<nanoseconds> t) {
    const Partes p = partes(t);
    return fmt::format("{:02}/{:02} {:02}:{:02}", p.dia, p.mes, p.hora, p.minuto);
}

std::string texto_dia_mes_hora_segundo(local_time<nanoseconds> t) {
    const Partes p = partes(t);
    return fmt::format("{:02}/{:02} {:02}:{:02}:{:02}", p.dia, p.mes, p.hora, p.minuto, p.segundo);
}

std::optional<year_month_day> ler_data_compacta(std::string_view texto) {
    if (texto.size() != 8) {
        return std::nullopt;
    }
    int valor[8];
    for (std::size_t i = 0; i < 8; ++i) {
        // Each character is tested before it counts as a digit, so signs and spaces are refused.
        if (texto[i] < '0' || texto[i] > '9') {
            return std::nullopt;
        }
        valor[i] = texto[i] - '0';
    }
    const int ano = valor[0] * 1000 + valor[1] * 100 + valor[2] * 10 + valor[3];
    const unsigned mes = unsigned(valor[4] * 10 + valor[5]);
    const unsigned dia = unsigned(valor[6] * 10 + valor[7]);
    const year_month_day d{year{ano}, month{mes}, day{dia}};
    // Digits alone do not make a date: 20230229 is refused here and 20240229 is accepted.
    if (!d.ok()) {
        return std::nullopt;
    }
    return d;
}

year_month_day data_de(local_time<nanoseconds> t) { return year_month_day{floor<days>(t)}; }

// The time is added without a range check, so 25 hours on 15 March gives 01:00 on 16 March.
local_time<nanoseconds> momento(year_month_day d, nanoseconds hora) { return local_days{d} + hora; }

}  // namespace qor::data
