/*
 * Stateless helpers that turn an account reading and setup values into role flags and unsigned
 * numbers, pinning what falls out of range to the nearest end.
 */
#include "pontas/conta_real.hpp"

#include "binance/tempo.hpp"
#include "coletores.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::app::pontas {

std::uint32_t alavancagem_inteira(double x) {
    // The clamp runs in 64 bits before the narrowing cast: -3 gives 0 and 5e9 gives 4294967295,
    // where a bare cast would wrap.
    return std::uint32_t(
        std::clamp<std::int64_t>(data::arredondar_saturado(x), 0, std::numeric_limits<std::uint32_t>::max()));
}

OrdensNossas ordens_nossas(const std::vector<data::OrdemAberta>& ordens) {
    OrdensNossas n;
    for (const auto& o : ordens) {
        // An order without a role is skipped, and repeats of one role set the same flag again.
        if (!o.papel) continue;
        switch (*o.papel) {
        case data::PapelOrdem::PontaCompra:
            n.ponta_compra = true;
            break;
        case data::PapelOrdem::PontaVenda:
            n.ponta_venda = true;
            break;
        case data::PapelOrdem::Alvo:
            n.alvo = true;
            break;
        case data::PapelOrdem::Stop:
            n.stop = true;
            break;
        }
    }
    return n;
}

std::uint64_t ms_unix_de_brasilia(std::chrono::local_time<std::chrono::nanoseconds> quando) {
    // The exchange reads its time windows as unsigned: before 1970 is the start of its time.
    const std::int64_t ms = data::brasilia_em_ms(quando);
    return ms < 0 ? 0 : std::uint64_t(ms);
}

}  // namespace qor::app::pontas
