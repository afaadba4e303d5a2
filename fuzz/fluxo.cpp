// The live stream messages: the trade tape, the option marks and the kline stream. None may
// crash on any text; each stream takes only what it was opened for: a trade of BTCUSDT at a
// plausible price, marks of Bitcoin's options, and sound BTCUSDT candles of its own interval.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "binance/fluxo_opcoes.hpp"
#include "binance/klines.hpp"
#include "fita/ao_vivo.hpp"
#include "json/valor.hpp"

using namespace qor::data;

namespace {

// True when `chave` of `v` is present and is not the text `esperado`.
bool diz_outro(const json::Valor& v, std::string_view chave, std::string_view esperado) {
    const auto* m = v.membro(chave);
    return m && !(m->como_texto() && *m->como_texto() == esperado);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    const auto v = json::Valor::ler(texto);
    if (auto negocio = fita::ler_mensagem(texto)) {
        if (!std::isfinite(negocio->first) || !(negocio->first > 0.0)) std::abort();
        const json::Valor* n = &*v;
        if (const auto* o = n->como_objeto(); o && !o->empty() && n->membro("data")) n = n->membro("data");
        if (diz_outro(*n, "s", "BTCUSDT")) std::abort();
    }
    static LeitorDeMarcas marcas;
    if (marcas.ler(texto)) {
        for (const SerieCripto& s : marcas.linhas()) {
            if (!s.simbolo.starts_with("BTC-")) std::abort();
        }
        SeriesDoFluxo series;
        aplicar_marcas(series, marcas.linhas());
        (void)chaves_de_vencimento(series);
    }
    if (v) {
        if (const auto* k = v->membro("k"); k && k->como_objeto()) (void)candle_do_fluxo(*k);
        (void)candle_do_fluxo(*v);
        if (auto c = candle_da_mensagem(*v, "1m")) {
            const auto* k = v->membro("k");
            if (diz_outro(*v, "s", "BTCUSDT") || diz_outro(*k, "s", "BTCUSDT") || diz_outro(*k, "i", "1m")) std::abort();
            if (!(c->minima > 0.0) || !(c->minima <= std::min(c->abertura, c->fechamento)) ||
                !(c->maxima >= std::max(c->abertura, c->fechamento)) || !std::isfinite(c->maxima)) {
                std::abort();
            }
        }
    }
    return 0;
}
