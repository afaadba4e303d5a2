#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace qor::core {

// y[i] = e^x[i] for every element (the two spans have the same length), in vector
// instructions: the exposure profile takes one exponential per series and price, and the
// scalar library call was most of its cost. Within one unit in the last place of std::exp
// for x in [-707, 707]; outside that range (results near or past the ends of the double
// range, infinities, NaN) each element is std::exp itself, so underflow to subnormals and
// to zero is exactly the library's. Takes the widest vectors the processor offers.
void exponenciais(std::span<const double> x, std::span<double> y);

namespace detalhe {

// Where the vector path holds: e^x is a normal double well inside the range and 2^k has a
// normal exponent field.
inline constexpr double kLimiteExp = 707.0;

// The builds behind the vector code of this module: two lanes with separate products and
// sums (any x86-64), four lanes with fused multiply-add where the processor has them, and
// eight lanes where it also has 512-bit vectors. The last two run the same fused arithmetic
// element by element, so they give the very same figures. `tem_vetor_largo` and
// `tem_vetor_de_8` say which this processor runs; tests check each where they can.
bool tem_vetor_largo();
bool tem_vetor_de_8();
void exponenciais_basicas(std::span<const double> x, std::span<double> y);
void exponenciais_largas(std::span<const double> x, std::span<double> y);  // only where tem_vetor_largo()
void exponenciais_de_8(std::span<const double> x, std::span<double> y);    // only where tem_vetor_de_8()

// a·b + c: one fused instruction in the wide build, a product and a sum in the basic one.
template <bool Fundido>
[[gnu::always_inline]] inline double mais_produto(double a, double b, double c) {
    if constexpr (Fundido) {
        return __builtin_fma(a, b, c);
    } else {
        return a * b + c;
    }
}

// e^v for |v| ≤ kLimiteExp, with neither comparison nor branch, so that a loop around it
// vectorises (a floating-point comparison may raise a flag, which keeps the compiler from
// turning it into a mask). Outside the range the result is garbage, harmlessly, and the sign
// bit of `fora` is set: |v| ≤ kLimiteExp exactly when the limit's bits minus |v|'s bits is
// not negative. The caller redoes those elements with std::exp.
template <bool Fundido>
[[gnu::always_inline]] inline double exp_no_vetor(double v, std::uint64_t& fora) {
    constexpr double log2e = 1.4426950408889634;
    // ln 2 in two parts; the high part has its 32 low bits zero, so k·alto is exact for
    // every k of the range, and v − k·ln 2 keeps its precision.
    constexpr double ln2_alto = 6.93147180369123816490e-01;
    constexpr double ln2_baixo = 1.90821492927058770002e-10;
    // Adding 1.5·2^52 rounds to an integer and leaves that integer in the low bits.
    constexpr double deslocador = 6755399441055744.0;
    constexpr std::uint64_t bits_do_limite = std::bit_cast<std::uint64_t>(kLimiteExp);
    constexpr std::uint64_t sem_sinal = ~(std::uint64_t{1} << 63);

    fora |= bits_do_limite - (std::bit_cast<std::uint64_t>(v) & sem_sinal);
    // e^v = 2^k · e^r with k = round(v / ln 2) and |r| ≤ ln2/2.
    const double t = v * log2e + deslocador;
    const double k = t - deslocador;
    const double r = (v - k * ln2_alto) - k * ln2_baixo;
    // Taylor to r^13: the first term left out is below 5e-18 of the result. The small tail
    // from r^4 on is summed in pairs (short dependency chains, so that consecutive elements
    // overlap in the processor); the leading terms by Horner's rule, which keeps the result
    // within one unit in the last place.
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double q0 = mais_produto<Fundido>(1.0 / 120.0, r, 1.0 / 24.0);
    const double q1 = mais_produto<Fundido>(1.0 / 5040.0, r, 1.0 / 720.0);
    const double q2 = mais_produto<Fundido>(1.0 / 362880.0, r, 1.0 / 40320.0);
    const double q3 = mais_produto<Fundido>(1.0 / 39916800.0, r, 1.0 / 3628800.0);
    const double q4 = mais_produto<Fundido>(1.0 / 6227020800.0, r, 1.0 / 479001600.0);
    const double s0 = mais_produto<Fundido>(q1, r2, q0);
    const double s1 = mais_produto<Fundido>(q3, r2, q2);
    const double cauda = mais_produto<Fundido>(q4, r8, mais_produto<Fundido>(s1, r4, s0));
    double p = mais_produto<Fundido>(cauda, r, 1.0 / 6.0);
    p = mais_produto<Fundido>(p, r, 1.0 / 2.0);
    p = mais_produto<Fundido>(p, r, 1.0);
    p = mais_produto<Fundido>(p, r, 1.0);
    // k sits in the low bits of t; 2^k is its exponent field.
    const std::uint64_t inteiro = std::bit_cast<std::uint64_t>(t) - std::bit_cast<std::uint64_t>(deslocador);
    return p * std::bit_cast<double>((inteiro + 1023u) << 52);
}

// ln v for a positive, normal, finite v, with neither comparison nor branch (as
// `exp_no_vetor`), within one unit in the last place of std::log. Elsewhere (zero, negative,
// subnormal, infinite, NaN) the result is garbage and the sign bit of `fora` is set; the
// caller redoes those elements with std::log.
template <bool Fundido>
[[gnu::always_inline]] inline double ln_no_vetor(double v, std::uint64_t& fora) {
    constexpr std::uint64_t menor_normal = 0x0010000000000000;
    constexpr std::uint64_t infinito = 0x7ff0000000000000;
    constexpr double ln2_alto = 6.93147180369123816490e-01;
    constexpr double ln2_baixo = 1.90821492927058770002e-10;
    constexpr double deslocador = 6755399441055744.0;
    const std::uint64_t u = std::bit_cast<std::uint64_t>(v);
    // Normal and positive exactly when u − (smallest normal) is below (infinity − smallest
    // normal), as unsigned numbers: a negative v has the top bit set, zero and subnormals wrap.
    fora |= -static_cast<std::uint64_t>(u - menor_normal >= infinito - menor_normal);
    // v = 2^k · m with m in [√½, √2): k counts from the bits of √½ so the split falls there.
    const std::uint64_t deslocado = u - 0x3fe6a09e667f3bcdu;
    const std::int64_t k = static_cast<std::int64_t>(deslocado) >> 52;
    const double m = std::bit_cast<double>(u - (deslocado & 0xfff0000000000000u));
    // k as a double by the shifter, as `exp_no_vetor` turns it the other way.
    const double dk =
        std::bit_cast<double>(std::bit_cast<std::uint64_t>(deslocador) + static_cast<std::uint64_t>(k)) - deslocador;
    // ln m = ln(1 + f) = 2·atanh(s), s = f / (2 + f), |s| < 0.172: the series of fdlibm's log.
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 =
        w * mais_produto<Fundido>(w, mais_produto<Fundido>(w, 1.531383769920937332e-01, 2.222219843214978396e-01),
                                  3.999999999940941908e-01);
    const double t2 =
        z * mais_produto<Fundido>(
                w,
                mais_produto<Fundido>(w, mais_produto<Fundido>(w, 1.479819860511658591e-01, 1.818357216161805012e-01),
                                      2.857142874366239149e-01),
                6.666666666666735130e-01);
    const double r = t2 + t1;
    const double meio_f2 = 0.5 * f * f;
    return dk * ln2_alto - ((meio_f2 - mais_produto<Fundido>(s, meio_f2 + r, dk * ln2_baixo)) - f);
}

}  // namespace detalhe

}  // namespace qor::core
