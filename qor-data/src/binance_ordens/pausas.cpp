#include "binance_ordens/pausas.hpp"

#include <algorithm>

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

}  // namespace qor::data
