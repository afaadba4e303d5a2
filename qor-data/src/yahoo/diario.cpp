/*
 * Fetches the adjusted daily bars of one symbol, with the last raw reply kept on disk as a cache.
 * A call checks the symbol, parses the kept file and returns its bars if they are recent enough;
 * otherwise it asks Yahoo, parses the answer, saves it and pauses. The same parser reads the kept
 * file and the fresh reply, so a change to it also applies to replies already on disk. Saves from
 * several threads share a counter that keeps their temporary files apart.
 */
#include "yahoo/diario.hpp"
#include "falhas_de_servico.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>

#include "arquivo_atomico.hpp"
#include "json/valor.hpp"
#include "yahoo/grafico.hpp"

namespace qor::data {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

std::atomic<std::uint64_t> g_gravacoes_diario{0};

ErroDados formato(std::string detalhe) { return ErroDados::formato(kFonteDiarioYahoo, std::move(detalhe)); }

// Whether the kept reply is young enough: its modification time must be readable, not in
// the future and at most `idade_maxima` old.
bool recente(const fs::path& arquivo, system_clock::time_point agora, nanoseconds idade_maxima) {
    std::error_code ec;
    const auto mtime = fs::last_write_time(arquivo, ec);
    if (ec) return false;
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is compared.
    const auto quando = file_clock::to_sys(mtime);
    // Without the first test, a modification time five minutes ahead would give an age of minus
    // five minutes, which passes as young.
    return quando <= agora && agora - quando <= idade_maxima;
}

// The reply replaces the kept one through a temporary file of its own (process id and a
// per-process number), so a reader on another thread never meets half a file.
void guardar(const fs::path& arquivo, std::string_view corpo) {
    OpcoesGravacao opcoes;
    // Two threads of process 1234 saving ABCD4 write ABCD4.json-1234-0.parcial and
    // ABCD4.json-1234-1.parcial, so neither writes into the other's half-finished file.
    opcoes.temporario = arquivo.parent_path() / fmt::format("{}-{}-{}.parcial", arquivo.filename().string(),
                                                            ::getpid(), g_gravacoes_diario.fetch_add(1));
    opcoes.sincronizar = false;  // a lost reply is simply fetched again
    (void)gravar_atomico(arquivo, corpo, opcoes);
}

}  // namespace

std::expected<std::vector<BarraDiaria>, ErroDados> ler_resposta_diaria(std::string_view corpo) {
    auto raiz = json::Valor::ler(corpo);
    if (!raiz) return std::unexpected(resposta_ilegivel(kFonteDiarioYahoo, raiz.error().texto()));
    const auto* resultado = grafico::resultado(*raiz);
    if (!resultado) return std::unexpected(formato("sem resultado"));
    const auto* tempos = grafico::lista(*resultado, "timestamp");
    if (!tempos) return std::unexpected(formato("sem timestamp"));
    const auto* cotacao = grafico::indicador(*resultado, "quote");
    if (!cotacao) return std::unexpected(formato("sem quote"));
    // These pointers look into `raiz` and hold while it lives; the bars copy the numbers out.
    const json::Valor::Lista* precos[4];
    constexpr std::string_view kChaves[] = {"open", "high", "low", "close"};
    for (std::size_t k = 0; k < 4; ++k) {
        precos[k] = grafico::lista(*cotacao, kChaves[k]);
        if (!precos[k]) return std::unexpected(formato(fmt::format("sem {}", kChaves[k])));
    }
    const auto* ajustado = grafico::indicador(*resultado, "adjclose");
    if (!ajustado) return std::unexpected(formato("sem adjclose — o Yahoo só manda no diário"));
    const auto* ajustados = grafico::lista(*ajustado, "adjclose");
    if (!ajustados) return std::unexpected(formato("sem adjclose"));

    std::vector<BarraDiaria> barras;
    barras.reserve(tempos->size());
    for (std::size_t i = 0; i < tempos->size(); ++i) {
        const auto t = grafico::inteiro_em(*tempos, i);
        const auto a = grafico::numero_em(*precos[0], i);
        const auto h = grafico::numero_em(*precos[1], i);
        const auto l = grafico::numero_em(*precos[2], i);
        const auto f = grafico::numero_em(*precos[3], i);
        const auto aj = grafico::numero_em(*ajustados, i);
        // Written as !(x > 0) so that NaN is refused too. A close of zero must not reach the
        // division below.
        if (!t || !a || !h || !l || !f || !aj || !(*f > 0.0) || !(*aj > 0.0)) continue;
        const auto hora = grafico::hora_de_mercado(*t);
        if (!hora) continue;
        const year_month_day data{floor<days>(*hora)};
        // A later quote of a day already given (the day still trading) adds nothing.
        if (!barras.empty() && barras.back().data == data) continue;
        // All prices are scaled by adjusted over raw close: a close of 20 adjusted to 19 gives
        // 0.95, so an open of 21 becomes 19.95. The bar's own close takes the adjusted value
        // directly, without the rounding of a product.
        const double fator = *aj / *f;
        barras.push_back({*a * fator, *h * fator, *l * fator, *aj, data});
    }
    return barras;
}

std::expected<std::vector<BarraDiaria>, ErroDados> buscar_diario_yahoo(std::string_view simbolo, std::uint32_t anos,
                                                                     const fs::path& pasta_diario,
                                                                     const ClienteYahoo& cliente,
                                                                     year_month_day data_minima,
                                                                     std::optional<nanoseconds> idade_maxima) {
    // The symbol names a file here and goes into the address: refuse it before either.
    const auto ticker = ticker_yahoo_diario(simbolo);
    if (!ticker) return std::unexpected(ticker.error());

    std::error_code ec;
    fs::create_directories(pasta_diario, ec);
    if (ec) return std::unexpected(ErroDados::io(pasta_diario.string(), ec));
    const fs::path arquivo = pasta_diario / fmt::format("{}.json", simbolo);

    std::optional<std::vector<BarraDiaria>> guardado;
    if (auto texto = ler_arquivo(arquivo)) {
        // A kept file that does not parse counts as absent: its error is dropped and the request
        // below goes ahead.
        if (auto lido = ler_resposta_diaria(*texto)) guardado = std::move(*lido);
    }
    const auto agora = cliente.agora();
    const bool idade_ok = !idade_maxima || recente(arquivo, agora, *idade_maxima);
    // Emptiness is tested before back() is read. A file saved a minute ago still leads to a
    // request when its last bar is of 14 March and `data_minima` is the 15th.
    if (guardado && !guardado->empty() && guardado->back().data >= data_minima && idade_ok) {
        return *guardado;
    }

    const auto url = fmt::format("{}/v8/finance/chart/{}?range={}y&interval=1d&events=div%2Csplit",
                                 cliente.servico.base, *ticker, anos);
    auto corpo = pedir_yahoo(cliente, url);
    if (!corpo) {
        // The caller gets no sign that the request failed or that the bars may stop short of
        // `data_minima`.
        if (guardado) return std::move(*guardado);
        return std::unexpected(std::move(corpo.error()));
    }
    // A body of another kind, such as an HTML page, ends as an error here, without falling back to
    // the kept bars.
    if (!corpo->starts_with("{\"chart\"")) {
        return std::unexpected(formato("resposta do Yahoo não é o JSON esperado"));
    }
    auto barras = ler_resposta_diaria(*corpo);
    if (!barras) return barras;
    // Saved after the parse succeeded, so an unreadable reply cannot displace a good kept one. A
    // failed write is ignored and the bars are still returned.
    guardar(arquivo, *corpo);
    // Cache hits and failed requests have returned by now and do not pause.
    cliente.pausar(milliseconds{300});
    return barras;
}

}  // namespace qor::data
