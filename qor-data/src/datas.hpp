#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qor::data {

// Date and time texts used by the data sources, written without a time zone.

std::string texto_data_iso(std::chrono::year_month_day d);           // "2024-03-15"
std::string texto_data_compacta(std::chrono::year_month_day d);      // "20240315"
std::string texto_data_brasileira(std::chrono::year_month_day d);    // "15/03/2024"
std::string texto_data_hora_minuto(std::chrono::local_time<std::chrono::nanoseconds> t);  // "15/03/2024 18:00"
std::string texto_dia_mes(std::chrono::local_time<std::chrono::nanoseconds> t);               // "15/03"
std::string texto_hora_minuto(std::chrono::local_time<std::chrono::nanoseconds> t);           // "18:00"
std::string texto_dia_mes_hora(std::chrono::local_time<std::chrono::nanoseconds> t);          // "15/03 18:00"
std::string texto_dia_mes_hora_segundo(std::chrono::local_time<std::chrono::nanoseconds> t);  // "15/03 18:00:05"

// A date written "%Y%m%d": exactly eight ASCII digits naming a real calendar date.
std::optional<std::chrono::year_month_day> ler_data_compacta(std::string_view texto);

// The date and time of day of a moment without time zone.
std::chrono::year_month_day data_de(std::chrono::local_time<std::chrono::nanoseconds> t);
std::chrono::local_time<std::chrono::nanoseconds> momento(std::chrono::year_month_day d,
                                                          std::chrono::nanoseconds hora = {});

}  // namespace qor::data
