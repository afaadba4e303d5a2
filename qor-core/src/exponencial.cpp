/*
 * Computes e^x over a span in two passes, using the widest build the processor runs. The first
 * pass fills y by branch-free arithmetic and gathers range marks in one accumulator; the second
 * runs only if a mark was set and redoes the elements outside the limit with std::exp. The second
 * pass reads x again, so y must not overlap x.
 */
#include "exponencial.hpp"

#include <cmath>

namespace qor::core {

namespace detalhe {

namespace {

// Inlining is required: the loop then takes the instruction set of the function that calls it.
template <bool Fundido>
[[gnu::always_inline]] inline void calcular(std::span<const double> x, std::span<double> y) {
    const std::size_t n = x.size() < y.size() ? x.size() : y.size();
    std::uint64_t fora = 0;
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = exp_no_vetor<Fundido>(x[i], fora);
    }
    // Only bit 63 has meaning after the ORs. For x = {1, 800}, the 800 sets it and just y[1] is
    // redone, giving infinity.
    if ((fora >> 63) != 0) {
        for (std::size_t i = 0; i < n; ++i) {
            // Negated so that NaN, which fails every comparison, is redone too.
            if (!(std::fabs(x[i]) <= kLimiteExp)) {
                y[i] = std::exp(x[i]);
            }
        }
    }
}

}  // namespace

void exponenciais_basicas(std::span<const double> x, std::span<double> y) { calcular<false>(x, y); }

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) void exponenciais_largas(std::span<const double> x, std::span<double> y) {
    calcular<true>(x, y);
}

// The same fused arithmetic as the four-lane build, eight elements at a time.
__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma,prefer-vector-width=512"))) void exponenciais_de_8(
    std::span<const double> x, std::span<double> y) {
    calcular<true>(x, y);
}

bool tem_vetor_de_8() {
    static const bool tem = [] {
        __builtin_cpu_init();
        return tem_vetor_largo() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl");
    }();
    return tem;
}

bool tem_vetor_largo() {
    static const bool tem = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return tem;
}
#else
// Processors without these vector units take the scalar build everywhere.
void exponenciais_largas(std::span<const double> x, std::span<double> y) { calcular<false>(x, y); }
void exponenciais_de_8(std::span<const double> x, std::span<double> y) { calcular<false>(x, y); }
bool tem_vetor_de_8() { return false; }

bool tem_vetor_largo() { return false; }
#endif

}  // namespace detalhe

void exponenciais(std::span<const double> x, std::span<double> y) {
    // Widest first: the eight-lane test includes the four-lane one, so the reverse order would
    // never reach it.
    if (detalhe::tem_vetor_de_8()) {
        detalhe::exponenciais_de_8(x, y);
    } else if (detalhe::tem_vetor_largo()) {
        detalhe::exponenciais_largas(x, y);
    } else {
        detalhe::exponenciais_basicas(x, y);
    }
}

}  // namespace qor::core
