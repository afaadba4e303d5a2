// A sample B3 session in a data folder, so that QOR loads a day with no network: config.toml with a
// manual rate (no central bank request) and the day's COTAHIST archive and options open-positions file
// already in the cache.
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace qor::teste {

// The underlyings of the sample, with their closes.
struct AtivoDaAmostra {
    const char* ticker;
    const char* raiz;
    double spot;
    double volume;
};
const std::vector<AtivoDaAmostra>& ativos_da_amostra();

// Writes "<roaming>/qor/config.toml" and the cache files of `dia` under "<roaming>/qor/cache", where
// `roaming` stands for the folder APPDATA will point at. Gives the data folder.
std::filesystem::path criar_amostra_b3(const std::filesystem::path& roaming, std::chrono::year_month_day dia);

}  // namespace qor::teste
