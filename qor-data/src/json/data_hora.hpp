#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace qor::data::json {

// A date and time of day without zone; which clock it follows is the record's business.
using DataHora = std::chrono::local_time<std::chrono::nanoseconds>;

// The years a `DataHora` (64-bit nanoseconds) holds whole, on either side of 1970.
inline constexpr std::chrono::year kPrimeiroAnoDataHora{1678};
inline constexpr std::chrono::year kUltimoAnoDataHora{2261};

// "2024-03-15"
std::string texto_data(std::chrono::year_month_day d);
// "2024-03-15T10:00:00", with ".500", ".000001" or ".000000001" when the second has a fraction.
std::string texto_data_hora(DataHora t);

// Reading of the two forms above, exactly as they are written: any other form of the same
// date or instant ("2025-12-2", ".50", a space) is refused, so that a file read and written
// back keeps its text. A failure gives one of the descriptions "input contains invalid
// characters", "premature end of input", "trailing input", "input is out of range" or
// "no possible date and time matching input".
std::expected<std::chrono::year_month_day, std::string> ler_texto_data(std::string_view s);
std::expected<DataHora, std::string> ler_texto_data_hora(std::string_view s);

}  // namespace qor::data::json
