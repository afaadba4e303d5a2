#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qor::app::plataforma {

// The user's roaming application-data folder: APPDATA where set, else XDG_CONFIG_HOME,
// else ".config" in HOME; none when none of them gives a usable path.
std::optional<std::filesystem::path> pasta_roaming();

// The value of an environment variable when it is set and is valid UTF-8 text.
std::optional<std::string> ler_variavel(std::string_view nome);

}  // namespace qor::app::plataforma
