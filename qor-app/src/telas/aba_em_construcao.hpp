// The frame of a crypto tab whose screen is not in this version yet: its title, what the program already has
// for it, and one clear line saying the rest is still missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor::app::telas {

inline constexpr const char* kAbaAindaVazia = "O restante desta aba ainda não está disponível nesta versão.";

// `linhas` are what is there already (may be empty), each on its own line.
void aba_em_construcao(std::string_view titulo, const std::vector<std::string>& linhas);

}  // namespace qor::app::telas
