#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace qor::app {

// The seven state files, in the order they are moved at start.
inline constexpr std::array<std::string_view, 7> kArquivosDeEstado = {
    "simulador.json",  "simulador-btc.json",      "simulador-btc-deribit.json", "futuros-qor.json",
    "pontas-btc.json", "pontas-btc-real.json", "simulador-ia.json",
};

// "qor" in the user's roaming application-data folder; "." when there is none.
// Computed on every call; creates nothing.
std::filesystem::path pasta_de_dados();

// "contas/sem-conta" in the data folder, where the state files live. Creates nothing.
std::filesystem::path pasta_de_estado();

// The setting without surrounding white space when that is not empty; else the
// environment variable's value as it is, when set and valid text; else "".
std::string variavel_de_ambiente(std::string_view ajuste, std::string_view variavel);

// Once at start: when the state folder does not exist, creates it and moves the state
// files found in the data folder's root into it. Failures are ignored.
void preparar_pasta_de_estado();

}  // namespace qor::app
