#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "erro_dados.hpp"

namespace qor::data {

// The central bank's time-series service. Tests point the address at a loopback server.
struct ServicoSelic {
    std::string endereco = "https://api.bcb.gov.br";
    std::chrono::milliseconds tempo_total{std::chrono::seconds{20}};  // per try: connection, headers and body
};

// The Selic rate per year in percent.
inline constexpr std::uint32_t kSerieSelic = 1178;

struct TaxaSelic {
    double taxa = 0.0;  // continuously compounded per year, fraction
    std::chrono::year_month_day dia{};  // the day of the service's point
    bool operator==(const TaxaSelic&) const = default;
};

// "<endereco>/dados/serie/bcdata.sgs.<serie>/dados?formato=json&dataInicial=<d>&dataFinal=<d+1>".
std::string url_sgs(std::string_view endereco, std::uint32_t serie, std::chrono::year_month_day data);

// The rate of the point for `data` in a reply: ln(1 + valor/100). `SemDados` with `data`
// when the reply has no point for it.
std::expected<double, ErroDados> taxa_da_resposta(std::string_view corpo, std::chrono::year_month_day data);

// Asks for `data`, then each earlier trading day, `tentativas` dates in all (0 counts as 1).
std::expected<TaxaSelic, ErroDados> buscar_selic(std::chrono::year_month_day data, unsigned tentativas,
                                                 const ServicoSelic& servico = {});

// "selic-ultima.json" of the cache folder: the last good rate. Failures are silent.
void gravar_selic(const std::filesystem::path& pasta_cache, double taxa, std::chrono::year_month_day dia);
std::optional<TaxaSelic> ler_selic(const std::filesystem::path& pasta_cache);

}  // namespace qor::data
