#pragma once

#include <span>

namespace qor::core {

// What one kept series brings to the exposure profile, with all that does not depend on the
// price computed once:
//   exposure(p) = φ(d1)·e^(−qT) / (p·σ·√T) · sinal·oi·mult·p²·0.01 = e^(−d1²/2) · fator · p
// with d1 = (ln p − ln_strike + deriva) · inv_vol.
struct TermoDoPerfil {
    double ln_strike;
    double deriva;
    double inv_vol;
    double fator;
};

// soma[k] += the exposure of every series at precos[k] (whose logarithm is ln_precos[k]);
// each price adds its series in the order given, as a price-by-price loop would, so only the
// exponential (within one unit in the last place of std::exp) can tell the two apart. The
// loops run over the prices in vector instructions; a series whose d1²/2 passes the vector
// exponential's range at some price takes std::exp there.
void somar_perfil(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                  std::span<const double> ln_precos, std::span<double> soma);

namespace detalhe {

// The builds behind `somar_perfil` (see `tem_vetor_largo` and `tem_vetor_de_8` in
// exponencial.hpp).
void somar_perfil_basico(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                         std::span<const double> ln_precos, std::span<double> soma);
void somar_perfil_largo(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                        std::span<const double> ln_precos, std::span<double> soma);
void somar_perfil_de_8(std::span<const TermoDoPerfil> termos, std::span<const double> precos,
                       std::span<const double> ln_precos, std::span<double> soma);

}  // namespace detalhe

}  // namespace qor::core
