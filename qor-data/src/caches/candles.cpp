/*
 * Stores candles as a compact JSON list, one file per symbol and interval, and reads them back
 * grouped by day. Writing flattens the map into rows; reading rebuilds each day from the row's
 * time, so the day itself is not stored. The cache is expendable: a file that cannot be read or
 * parsed gives an empty map, and a failed write is not reported. Reader and writer share the six
 * one-letter keys, which must change together.
 */
#include "caches/candles.hpp"

#include <unistd.h>

#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "arquivo_atomico.hpp"
#include "json/data_hora.hpp"
#include "json/escritor.hpp"
#include "json/registro.hpp"

namespace qor::data {

namespace fs = std::filesystem;
namespace js = json;
using namespace std::chrono;

namespace {

// Numbers the writes of this process, so that two threads saving the same file do not share a
// temporary name.
std::atomic<std::uint64_t> g_gravacoes_candles{0};

// The order matters: `ler_linha` takes positions 0 and 5 as integers and 1 to 4 as the prices in
// its `precos` array.
constexpr std::string_view kCampos[] = {"t", "a", "h", "l", "f", "q"};

// A NaN price only marks the row, so that it can be dropped later without losing the rest of the
// document.
struct LinhaLida {
    candles::Linha linha;
    bool precos_finitos = true;
};

// An error in any field is passed up and ends the reading of the whole list, unlike a NaN price.
js::Resultado<LinhaLida> ler_linha(js::Leitor& l) {
    LinhaLida r;
    auto& x = r.linha;
    double* precos[] = {&x.a, &x.h, &x.l, &x.f};
    auto vistos = js::ler_registro(l, "struct Linha", kCampos, js::todos_os_campos(6),
                                   [&](std::size_t i) -> js::Resultado<void> {
                                       if (i == 0 || i == 5) {
                                           auto v = l.ler_i64();
                                           if (!v) return std::unexpected(v.error());
                                           (i == 0 ? x.t : x.q) = *v;
                                           return {};
                                       }
                                       auto v = l.ler_numero();
                                       if (!v) return std::unexpected(v.error());
                                       *precos[i - 1] = *v;
                                       if (std::isnan(*v)) r.precos_finitos = false;
                                       return {};
                                   });
    if (!vistos) return std::unexpected(vistos.error());
    return r;
}

// The calendar range a row's day may fall in.
// Only the days a date-time in nanoseconds holds: a candle further out would overflow the
// backfill's start and every comparison with the clock.
const long long kPrimeiroDia = local_days{json::kPrimeiroAnoDataHora / January / 1}.time_since_epoch().count();
// Both limits are inclusive and counted in days from 1970-01-01, the same unit as `dia` in
// `ler_cache_candles`.
const long long kUltimoDia = local_days{json::kUltimoAnoDataHora / December / 31}.time_since_epoch().count();

}  // namespace

// The symbol becomes part of a file name, so separators and dots are refused. One leading '^' is
// allowed and does not count towards the 20 characters; "^" alone is refused as empty.
bool simbolo_de_cache_valido(std::string_view s) {
    if (!s.empty() && s.front() == '^') s.remove_prefix(1);
    if (s.empty() || s.size() > 20) return false;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

// Symbol "ABC" at 5 minutes gives "candles-ABC-5m-v2.json" inside `pasta`. Only the path is built;
// the disk is not touched.
std::expected<fs::path, ErroDados> caminho_cache_candles(const fs::path& pasta, std::string_view simbolo,
                                                           std::uint32_t minutos) {
    if (!simbolo_de_cache_valido(simbolo)) {
        return std::unexpected(
            ErroDados::Mensagem{fmt::format("símbolo inválido para o cache de candles: \"{}\"", simbolo)});
    }
    return pasta / fmt::format("candles-{}-{}m-v2.json", simbolo, minutos);
}

MapaCandles ler_cache_candles(const fs::path& caminho) {
    auto texto = ler_arquivo(caminho);
    if (!texto) return {};
    auto linhas = js::ler_documento<std::vector<LinhaLida>>(
        *texto, [](js::Leitor& l) { return js::ler_lista<LinhaLida>(l, ler_linha); });
    if (!linhas) return {};
    MapaCandles mapa;
    for (const auto& [x, finita] : *linhas) {
        if (!finita) continue;
        // Floor division, so that a time before 1970 falls on its own day.
        long long dia = x.t / 86400;
        long long segundo = x.t % 86400;
        // C++ division truncates towards zero: a time of -1 gives day 0 and second -1, corrected
        // here to day -1 and second 86399, the last second of 1969.
        if (segundo < 0) {
            segundo += 86400;
            --dia;
        }
        // Must come before the date types are built, since a far-off `t` would not fit them.
        if (dia < kPrimeiroDia || dia > kUltimoDia) continue;
        const local_days d{days{dia}};
        Candle c;
        c.abertura = x.a;
        c.maxima = x.h;
        c.minima = x.l;
        c.fechamento = x.f;
        c.volume = x.q;
        c.hora = d + seconds{segundo};
        // Rows keep their file order within a day; they are neither sorted nor checked for
        // duplicates.
        mapa[year_month_day{d}].push_back(c);
    }
    return mapa;
}

// Days come out in the map's order and candles in the order of their list.
std::string texto_cache_candles(const MapaCandles& mapa) {
    js::Escritor e{js::Escritor::Estilo::Compacto};
    e.abrir_lista();
    for (const auto& [dia, lista] : mapa) {
        for (const Candle& c : lista) {
            e.abrir_objeto();
            e.chave("t");
            // The time is written as seconds of the local clock since 1970, with no zone
            // conversion; the reader treats it the same way. Fractions of a second are dropped.
            e.inteiro(floor<seconds>(c.hora).time_since_epoch().count());
            e.chave("a");
            e.numero(c.abertura);
            e.chave("h");
            e.numero(c.maxima);
            e.chave("l");
            e.numero(c.minima);
            e.chave("f");
            e.numero(c.fechamento);
            e.chave("q");
            e.inteiro(c.volume);
            e.fechar_objeto();
        }
    }
    e.fechar_lista();
    return std::move(e).texto();
}

// Only the extension changes, so the partial file sits in the destination's folder:
// "candles-ABC-5m-v2.json" with pid 4321 and number 0 gives "candles-ABC-5m-v2.4321-0.parcial".
// The pid separates processes, the number separates writes within one.
fs::path caminho_parcial_candles(const fs::path& destino, long pid, std::uint64_t numero) {
    fs::path p = destino;
    p.replace_extension(fmt::format("{}-{}.parcial", pid, numero));
    return p;
}

// A folder that cannot be created is not treated as an error here; the write that follows is still
// tried and its result discarded, so callers cannot tell whether the cache was saved.
void gravar_cache_candles(const fs::path& caminho, const MapaCandles& mapa) {
    const std::string texto = texto_cache_candles(mapa);
    std::error_code ignorado;
    if (caminho.has_parent_path()) fs::create_directories(caminho.parent_path(), ignorado);
    OpcoesGravacao opcoes;
    opcoes.temporario = caminho_parcial_candles(caminho, static_cast<long>(::getpid()), g_gravacoes_candles.fetch_add(1));
    opcoes.sincronizar = false;  // everything here can be fetched again
    (void)gravar_atomico(caminho, texto, opcoes);
}

}  // namespace qor::data
