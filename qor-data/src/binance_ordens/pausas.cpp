#include "binance_ordens/pausas.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "binance_ordens/assinatura.hpp"

namespace qor::data {

namespace {

using std::chrono::seconds;

constexpr seconds kTetoDaEspera{15 * 60};

seconds recuo(int status, unsigned seguidas) {
    const seconds primeiro = status == 418 ? seconds{60} : seconds{5};
    seconds r = primeiro;
    for (unsigned i = 1; i < seguidas && r < kTetoDaEspera; ++i) r *= 2;
    return std::min(r, kTetoDaEspera);
}

}  // namespace

void PausasDaBinance::registrar(const std::string& host, int status, std::optional<seconds> retry_after,
                                std::chrono::system_clock::time_point agora) {
    std::lock_guard g(trava_);
    Host& h = hosts_[host];
    ++h.seguidas;
    const seconds espera = retry_after ? std::min(*retry_after, seconds{24 * 3600}) : recuo(status, h.seguidas);
    const auto ate = agora + espera;
    if (ate > h.pausa.ate) h.pausa.ate = ate;
    h.pausa.status = status;
}

void PausasDaBinance::liberar(const std::string& host) {
    std::lock_guard g(trava_);
    if (auto it = hosts_.find(host); it != hosts_.end()) it->second.seguidas = 0;
}

void PausasDaBinance::anotar(const std::string& host, int status, std::optional<std::string_view> retry_after,
                            std::chrono::system_clock::time_point agora) {
    if (status != 429 && status != 418) {
        liberar(host);
        return;
    }
    std::optional<seconds> depois;
    if (retry_after) {
        if (auto s = ler_peso(*retry_after)) depois = seconds{*s};
    }
    registrar(host, status, depois, agora);
}

std::optional<PausaDaBinance> PausasDaBinance::pausa(const std::string& host,
                                                     std::chrono::system_clock::time_point agora) const {
    std::lock_guard g(trava_);
    auto it = hosts_.find(host);
    if (it == hosts_.end() || it->second.pausa.ate <= agora) return std::nullopt;
    return it->second.pausa;
}

std::optional<PausaDaBinance> PausasDaBinance::mais_longa(std::chrono::system_clock::time_point agora) const {
    std::lock_guard g(trava_);
    std::optional<PausaDaBinance> r;
    for (const auto& [host, h] : hosts_) {
        if (h.pausa.ate > agora && (!r || h.pausa.ate > r->ate)) r = h.pausa;
    }
    return r;
}

std::shared_ptr<PausasDaBinance> pausas_da_binance() {
    static const std::shared_ptr<PausasDaBinance> pausas = std::make_shared<PausasDaBinance>();
    return pausas;
}

std::optional<std::string> PausasDaBinance::recusa(const std::string& host,
                                                   std::chrono::system_clock::time_point agora) const {
    if (auto p = pausa(host, agora)) return texto_da_pausa(*p, agora);
    return std::nullopt;
}

std::string texto_da_pausa(const PausaDaBinance& p, std::chrono::system_clock::time_point agora) {
    const auto resta = std::chrono::ceil<seconds>(p.ate - agora).count();
    return fmt::format("a Binance pediu pausa (HTTP {}) e o app não manda nada a ela por mais {} s", p.status, resta);
}

}  // namespace qor::data
