// The live stream messages: the trade tape, the option marks and the kline stream. None may
// crash on any text; what the tape decoder accepts is a plausible trade.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "binance/fluxo_opcoes.hpp"
#include "binance/klines.hpp"
#include "fita/ao_vivo.hpp"
#include "json/valor.hpp"

using namespace qor::data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    if (auto negocio = fita::ler_mensagem(texto)) {
        if (!std::isfinite(negocio->first) || !(negocio->first > 0.0)) std::abort();
    }
    static LeitorDeMarcas marcas;
    if (marcas.ler(texto)) {
        SeriesDoFluxo series;
        aplicar_marcas(series, marcas.linhas());
        (void)chaves_de_vencimento(series);
    }
    if (auto v = json::Valor::ler(texto)) {
        if (const auto* k = v->membro("k"); k && k->como_objeto()) (void)candle_do_fluxo(*k);
        (void)candle_do_fluxo(*v);
    }
    return 0;
}
