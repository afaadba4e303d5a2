// Signed Binance requests: the signature of a typical order, and the whole signed query.
#include <benchmark/benchmark.h>

#include "binance_ordens/assinatura.hpp"

using namespace qor::data;

namespace {

const Parametros kOrdem{{"symbol", "BTC-250328-100000-C"}, {"side", "BUY"},
                        {"type", "LIMIT"},                 {"timeInForce", "FOK"},
                        {"quantity", "0.01"},              {"price", "1240.0"},
                        {"newOrderRespType", "RESULT"},    {"clientOrderId", "qorTravadea1700000000000"}};
constexpr const char* kSegredo = "NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j";

void AssinarOrdem(benchmark::State& estado) {
    const std::string consulta = consulta_para_assinar(kOrdem, 1700000000000);
    for (auto _ : estado) benchmark::DoNotOptimize(assinar_hmac_sha256(kSegredo, consulta));
}
BENCHMARK(AssinarOrdem);

// What each request pays: the query built from the pairs, then signed.
void ConsultaAssinadaDaOrdem(benchmark::State& estado) {
    std::uint64_t ms = 1700000000000;
    for (auto _ : estado) benchmark::DoNotOptimize(consulta_assinada(kOrdem, ms++, kSegredo));
}
BENCHMARK(ConsultaAssinadaDaOrdem);

}  // namespace
