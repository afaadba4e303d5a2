// Trade tape: a day of the exchange's aggregated-trades archive (about 2 million lines) read line
// by line into a renko series, and the renko step alone over the same trades.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "acervo_falso.hpp"
#include "alocacoes.hpp"
#include "fita/acervo.hpp"
#include "pasta_temporaria.hpp"
#include "renko/serie.hpp"

using namespace qor::data;
using namespace std::chrono;

namespace {

constexpr year_month_day kDia = 2024y / May / 1;
constexpr std::size_t kLinhas = 2'000'000;

// Generated on first use and shared by the three benchmarks, each of which asks for it before its
// timed loop.
const std::string& csv_do_dia() {
    static const std::string texto = qor::teste::dia_de_negocios(kDia, kLinhas, 60'000.0, 7);
    return texto;
}

void BM_LerDiaDaFita(benchmark::State& estado) {
    const std::string& texto = csv_do_dia();
    std::uint64_t alocacoes = 0;
    std::uint64_t aceitas = 0;
    for (auto _ : estado) {
        Renko r = Renko::novo(60.0, 2);
        // Taken after Renko::novo, so only the reading is counted, and added up per iteration
        // because each one starts a new series.
        const auto antes = qor::bench::alocacoes();
        aceitas = fita::ler_texto_da_fita(r, texto);
        alocacoes += qor::bench::alocacoes() - antes;
        benchmark::DoNotOptimize(r);
    }
    estado.SetBytesProcessed(std::int64_t(estado.iterations()) * std::int64_t(texto.size()));
    estado.counters["linhas_por_s"] =
        benchmark::Counter(double(kLinhas + 1) * double(estado.iterations()), benchmark::Counter::kIsRate);
    estado.counters["aceitas"] = double(aceitas);
    // The series' own brick list grows by doubling; nothing is allocated per line.
    estado.counters["alocacoes_por_dia"] = double(alocacoes) / double(estado.iterations());
}
BENCHMARK(BM_LerDiaDaFita)->Unit(benchmark::kMillisecond);

void BM_LerDiaDoArquivoZip(benchmark::State& estado) {
    qor::teste::PastaTemporaria pasta;
    std::filesystem::create_directories(pasta / "fita");
    {
        // The block ends with the file closed, which flushes it, and with the compressed text
        // released before the first read.
        const std::string zip = qor::teste::zip_do_dia(csv_do_dia());
        std::FILE* f = std::fopen(fita::nome_do_dia(pasta / "fita", true, kDia).c_str(), "wb");
        std::fwrite(zip.data(), 1, zip.size(), f);
        std::fclose(f);
    }
    for (auto _ : estado) {
        Renko r = Renko::novo(60.0, 2);
        // The folder, the flag and the day repeat those passed to nome_do_dia, so they name the
        // file just written. The base address points at this machine, not at the exchange.
        auto lido = fita::ler_dia_do_acervo(r, true, kDia, kDia, pasta / "fita", {}, "http://127.0.0.1:9");
        if (!lido) estado.SkipWithError(lido.error().texto().c_str());
        benchmark::DoNotOptimize(r);
    }
    estado.counters["linhas_por_s"] =
        benchmark::Counter(double(kLinhas + 1) * double(estado.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LerDiaDoArquivoZip)->Unit(benchmark::kMillisecond);

void BM_RenkoDosNegocios(benchmark::State& estado) {
    std::vector<fita::Negocio> negocios;
    negocios.reserve(kLinhas);
    const std::string& texto = csv_do_dia();
    std::size_t i = 0;
    // Parses outside the timed loop so that only the renko step is measured. Each line, the last
    // included, has to end in a newline: without one, fim would be npos, i would wrap to 0 and the
    // scan would start again.
    while (i < texto.size()) {
        const std::size_t fim = texto.find('\n', i);
        // Lines that yield no trade are left out, so the rate at the end counts accepted trades,
        // not lines.
        if (auto n = fita::ler_linha(std::string_view(texto).substr(i, fim - i))) negocios.push_back(*n);
        i = fim + 1;
    }
    for (auto _ : estado) {
        Renko r = Renko::novo(estado.range(0), 2);
        for (const auto& n : negocios) r.adicionar_preco(n.preco, n.hora);
        benchmark::DoNotOptimize(r);
        // Set inside the loop because r ends with the iteration; each pass goes over the same
        // trades with the same brick size.
        estado.counters["tijolos"] = double(r.tijolos.size());
    }
    estado.counters["negocios_por_s"] =
        benchmark::Counter(double(negocios.size()) * double(estado.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenkoDosNegocios)->Arg(60)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
