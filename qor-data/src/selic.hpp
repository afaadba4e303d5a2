#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "erro_dados.hpp"

namespace qor::data {

// What one run remembers of the service: its last failure to answer (a time-out or no connection) and
// when. While that memory is fresh a later look-up does not ask again, so that reloads queued behind a
// silent service fail at once with the same text instead of each waiting out its own time-out.
struct LembrancaSelic {
    std::mutex trava;
    std::optional<ErroDados> falha;
    std::chrono::steady_clock::time_point quando{};
};

// The central bank's time-series service. Tests point the address at a loopback server.
struct ServicoSelic {
    std::string endereco = "https://api.bcb.gov.br";
    std::chrono::milliseconds tempo_total{std::chrono::seconds{20}};  // per try: connection, headers and body
    std::shared_ptr<LembrancaSelic> lembranca = std::make_shared<LembrancaSelic>();
    std::chrono::seconds esquecer_apos{std::chrono::minutes{5}};
    std::function<std::chrono::steady_clock::time_point()> agora = [] { return std::chrono::steady_clock::now(); };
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

// Asks for `data`, then each earlier trading day, `tentativas` dates in all (0 counts as 1). A service
// that does not answer (time-out) or cannot be reached ends the search at once with `Busca`: walking
// back over the days would only multiply the wait. That failure is remembered in `servico.lembranca`.
std::expected<TaxaSelic, ErroDados> buscar_selic(std::chrono::year_month_day data, unsigned tentativas,
                                                 const ServicoSelic& servico = {});

// "selic-ultima.json" of the cache folder: the last good rate. Failures are silent.
void gravar_selic(const std::filesystem::path& pasta_cache, double taxa, std::chrono::year_month_day dia);
std::optional<TaxaSelic> ler_selic(const std::filesystem::path& pasta_cache);

}  // namespace qor::data
