// The candle and renko caches: any file is read without crashing and stays byte for byte; what a
// reader takes, its writer writes back and the reader reads the same again. A renko series taken
// from a file is one the construction step could have made, and stays so when the next plausible
// price is added, which makes only the bricks its distance calls for.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "caches/candles.hpp"
#include "caches/renko.hpp"
#include "fita/acervo.hpp"

namespace fs = std::filesystem;
using namespace qor::data;
using namespace std::chrono;

namespace {

std::string conteudo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void escrever(const fs::path& p, std::string_view texto) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

const fs::path& pasta() {
    static const fs::path p = [] {
        const fs::path r = fs::temp_directory_path() / ("qor-fuzz-caches-" + std::to_string(::getpid()));
        fs::create_directories(r);
        return r;
    }();
    return p;
}

void cache_de_candles(std::string_view texto) {
    const fs::path arquivo = pasta() / "candles-BTCUSDT-1m-v2.json";
    escrever(arquivo, texto);
    const MapaCandles mapa = ler_cache_candles(arquivo);
    if (conteudo(arquivo) != texto) std::abort();
    if (mapa.empty()) return;
    const fs::path outro = pasta() / "candles-BTCUSDT-5m-v2.json";
    gravar_cache_candles(outro, mapa);
    const MapaCandles de_novo = ler_cache_candles(outro);
    if (de_novo != mapa || texto_cache_candles(de_novo) != texto_cache_candles(mapa)) std::abort();
}

// The heights and reversals the renko screen offers, one picked by the input.
struct Altura {
    double passo;
    std::uint32_t reversao;
};
constexpr Altura kAlturas[] = {{10.0, 2}, {50.0, 2}, {60.0, 2}, {100.0, 1}, {7.5, 3}, {250.0, 2}, {25.0, 1}, {1.0, 2}};

void cache_de_renko(std::uint8_t escolha, std::string_view texto) {
    const Altura a = kAlturas[escolha % std::size(kAlturas)];
    const fs::path arquivo = caminho_cache_renko(pasta(), "perp", a.passo, a.reversao);
    escrever(arquivo, texto);
    auto guardado = ler_cache_renko(arquivo, a.passo, a.reversao);
    if (conteudo(arquivo) != texto) std::abort();
    if (!guardado) return;
    Renko& r = guardado->renko;
    if (!serie_coerente(r)) std::abort();
    const fs::path outro = pasta() / "outro.json";
    gravar_cache_renko(outro, r, guardado->de, guardado->ate);
    const auto de_novo = ler_cache_renko(outro, a.passo, a.reversao);
    if (!de_novo || !(*de_novo == *guardado)) std::abort();

    // The next price, within 1 % of the last one (or a price of today's Bitcoin on an empty series),
    // makes no more bricks than its distance from the edge holds.
    const std::optional<double> borda = r.borda;
    const double preco = r.ultimo.value_or(91'000.0) * (1.0 + (static_cast<double>(escolha) - 63.5) / 6'350.0);
    const std::size_t antes = r.tijolos.size();
    std::uint64_t descartados = 0;
    const auto hora = r.hora.value_or(local_days{2024y / May / 2} + 9h) + seconds{1};
    const std::size_t feitos = fita::alimentar(r, preco, hora, descartados);
    if (r.tijolos.size() != antes + feitos) std::abort();
    const double limite = borda ? std::abs(preco - *borda) / a.passo + a.reversao + 1.0 : 0.0;
    if (static_cast<double>(feitos) > limite) std::abort();
    if (!r.cheia() && !serie_coerente(r)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 1) return 0;
    const std::string_view texto{reinterpret_cast<const char*>(dados) + 1, tamanho - 1};
    if (dados[0] & 1) {
        cache_de_candles(texto);
    } else {
        cache_de_renko(dados[0] >> 1, texto);
    }
    return 0;
}
