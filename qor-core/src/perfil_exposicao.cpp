#include "perfil_exposicao.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "exponencial.hpp"

namespace qor::core {

namespace detalhe {

namespace {

// The exponent of a series at one price, written once so that every loop below computes
// the very same value.
[[gnu::always_inline]] inline double expoente(TermoDoPerfil t, double ln_preco) {
    const double d1 = (ln_preco - t.ln_strike + t.deriva) * t.inv_vol;
    return -d1 * d1 / 2.0;
}

// d1 is monotonic in the price, so d1² is largest at an end of the band: when both ends lie
// well inside the vector exponential's range, so does every price between them.
constexpr double kFolgaDasPontas = 700.0;

template <bool Fundido>
[[gnu::always_inline]] inline void somar(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                                         std::span<const double> ln_precos, std::span<double> soma) {
    const std::size_t n = precos.size();
    if (n == 0) {
        return;
    }
    std::vector<double> potencias;
    for (const TermoDoPerfil t : termos) {  // a copy: stores into soma cannot change it
        const bool por_dentro = std::fabs(expoente(t, ln_precos[0])) <= kFolgaDasPontas &&
                                std::fabs(expoente(t, ln_precos[n - 1])) <= kFolgaDasPontas;
        if (por_dentro) {
            std::uint64_t fora = 0;  // known to stay clear
            for (std::size_t k = 0; k < n; ++k) {
                soma[k] += exp_no_vetor<Fundido>(expoente(t, ln_precos[k]), fora) * t.fator * precos[k];
            }
            continue;
        }
        // Far from the money (extreme strikes or volatilities) the exponent may leave the
        // range at some prices: those take the library's exponential.
        potencias.resize(n);
        std::uint64_t fora = 0;
        for (std::size_t k = 0; k < n; ++k) {
            potencias[k] = exp_no_vetor<Fundido>(expoente(t, ln_precos[k]), fora);
        }
        if ((fora >> 63) != 0) {
            for (std::size_t k = 0; k < n; ++k) {
                const double x = expoente(t, ln_precos[k]);
                if (!(std::fabs(x) <= kLimiteExp)) {
                    potencias[k] = std::exp(x);
                }
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            soma[k] += potencias[k] * t.fator * precos[k];
        }
    }
}

}  // namespace

void somar_perfil_basico(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                         std::span<const double> ln_precos, std::span<double> soma) {
    somar<false>(termos, precos, ln_precos, soma);
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) void somar_perfil_largo(std::span<const TermoDoPerfil> termos,
                                                            std::span<const double> precos,
                                                            std::span<const double> ln_precos,
                                                            std::span<double> soma) {
    somar<true>(termos, precos, ln_precos, soma);
}
__attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma,prefer-vector-width=512"))) void somar_perfil_de_8(
    std::span<const TermoDoPerfil> termos, std::span<const double> precos, std::span<const double> ln_precos,
    std::span<double> soma) {
    somar<true>(termos, precos, ln_precos, soma);
}
#else
void somar_perfil_de_8(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                       std::span<const double> ln_precos, std::span<double> soma) {
    somar<false>(termos, precos, ln_precos, soma);
}
void somar_perfil_largo(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                        std::span<const double> ln_precos, std::span<double> soma) {
    somar<false>(termos, precos, ln_precos, soma);
}
#endif

}  // namespace detalhe

void somar_perfil(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                  std::span<const double> ln_precos, std::span<double> soma) {
    if (detalhe::tem_vetor_de_8()) {
        detalhe::somar_perfil_de_8(termos, precos, ln_precos, soma);
    } else if (detalhe::tem_vetor_largo()) {
        detalhe::somar_perfil_largo(termos, precos, ln_precos, soma);
    } else {
        detalhe::somar_perfil_basico(termos, precos, ln_precos, soma);
    }
}

}  // namespace qor::core
