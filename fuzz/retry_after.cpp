// A 429's Retry-After: any header text gives a pause without crashing; a reading is never above the
// one ceiling nor below zero, and what cannot be read gives exactly the back-off; whole seconds read
// as themselves up to the ceiling, so a longer number never gives a shorter pause; and a date written
// in the protocol's own form reads back to its distance from now. Two requests held by the pause leave
// at its end a spacing apart, never together.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "binance_ordens/pausas.hpp"

using namespace std::chrono;
using qor::data::kTetoDoRetryAfter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 4) return 0;
    // The first four bytes move "now" around the years the program may run in.
    const std::uint32_t deslocamento = dados[0] | dados[1] << 8 | dados[2] << 16 | std::uint32_t(dados[3]) << 24;
    const system_clock::time_point agora = sys_days{2020y / January / 1} + seconds{deslocamento % (40u * 366 * 86400)};
    const std::string_view valor{reinterpret_cast<const char*>(dados) + 4, tamanho - 4};

    const auto lido = qor::data::ler_retry_after(valor, agora);
    if (lido && (*lido < seconds{0} || *lido > kTetoDoRetryAfter)) std::abort();

    qor::data::PausasDaBinance p;
    p.anotar("h", 429, valor, agora);
    const auto pausa = p.pausa("h", agora);
    const seconds espera = pausa ? duration_cast<seconds>(pausa->ate - agora) : seconds{0};
    if (lido ? espera != *lido : espera != seconds{5}) std::abort();
    if (pausa) (void)qor::data::texto_da_pausa(*pausa, agora);
    if (pausa) {
        const auto primeiro = p.reservar_vez("h", agora, agora, qor::data::kTetoDoRetryAfter + 3600s);
        const auto segundo = p.reservar_vez("h", agora + 2ms, agora + 2ms, qor::data::kTetoDoRetryAfter + 3600s);
        if (!primeiro || !segundo || *primeiro < pausa->ate || *segundo - *primeiro < qor::data::kEspacoDosRetidos)
            std::abort();
    }

    bool digitos = !valor.empty();
    for (char c : valor) digitos = digitos && c >= '0' && c <= '9';
    if (digitos) {
        if (!lido) std::abort();
        std::string mais(valor);
        mais.push_back('0');
        const auto maior = qor::data::ler_retry_after(mais, agora);
        if (!maior || *maior < *lido) std::abort();
        if (valor.size() <= 9) {
            const std::int64_t n = std::stoll(std::string(valor));
            if (*lido != std::min(seconds{n}, kTetoDoRetryAfter)) std::abort();
        }
    }

    // The IMF date of now plus a delay from the input reads back as that delay, up to the ceiling.
    const seconds atraso{deslocamento % (3u * 86400)};
    const auto quando = floor<seconds>(agora) + atraso;
    static constexpr const char* kDias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMeses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto dia = floor<days>(quando);
    const year_month_day d{dia};
    const hh_mm_ss h{quando - dia};
    const std::string data = fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} GMT", kDias[weekday{dia}.c_encoding()],
                                         unsigned(d.day()), kMeses[unsigned(d.month()) - 1], int(d.year()),
                                         h.hours().count(), h.minutes().count(), h.seconds().count());
    const auto de_volta = qor::data::ler_retry_after(data, floor<seconds>(agora));
    if (!de_volta || *de_volta != std::min(atraso, kTetoDoRetryAfter)) std::abort();
    return 0;
}
