/*
 * Checks that a Renko series survives a write and read of its disk cache, and that a damaged one
 * comes back as nothing. Seeded walks are fed price by price into a series, sent through the file
 * and compared with what returns. One intact walk then serves as the base for a table of damages,
 * each applied to its own copy before the same round trip.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "caches/renko.hpp"
#include "fita/acervo.hpp"
#include "pasta_temporaria.hpp"

namespace qor::data {
namespace {

using namespace std::chrono;
using teste::PastaTemporaria;

// A series as the build makes it: a seeded walk of plausible prices through the tape's own gate.
Renko passeio(std::uint32_t semente, double passo, std::uint32_t reversao, int precos) {
    // The engine's output is fixed by the standard but that of normal_distribution is not, so the
    // same seed can give another walk under another library. Tests should rely on properties of
    // the series, not on exact prices.
    std::mt19937_64 gerador(semente);
    // With a step of 50 the deviation is 150, so a single move often spans several bricks and 600
    // prices are enough to form many.
    std::normal_distribution<double> passo_do_preco(0.0, 3.0 * passo);
    Renko r = Renko::novo(passo, reversao);
    double preco = 91'000.0;
    json::DataHora hora = local_days{2024y / May / 2} + 9h;
    std::uint64_t descartados = 0;
    for (int i = 0; i < precos; ++i) {
        preco = std::max(1.0, preco + passo_do_preco(gerador));
        hora += milliseconds{250};
        fita::alimentar(r, preco, hora, descartados);
    }
    return r;
}

// The path and the reader take the step and reversal from the series itself, so an empty result
// comes from the contents and not from mismatched parameters.
std::optional<Guardado> ida_e_volta(const Renko& r, const PastaTemporaria& pasta) {
    const auto caminho = caminho_cache_renko(pasta / "fita", "perp", r.passo, r.reversao);
    gravar_cache_renko(caminho, r, 2024y / April / 28, 2024y / May / 1);
    return ler_cache_renko(caminho, r.passo, r.reversao);
}

// A cache whose edge, last price or bricks no run of plausible prices could have made is dropped as
// damaged, so the build reads the archives again: an edge of 1e300 with a sane last price would
// otherwise turn the next three prices near 91 000 into two million bricks and fill the series.
TEST(CacheRenko, SerieDanificadaNaoEUsadaESeriesDoPasseioSim) {
    PastaTemporaria pasta;
    for (std::uint32_t semente = 1; semente <= 3; ++semente) {
        for (const auto& [passo, reversao] : {std::pair{7.5, 1u}, std::pair{50.0, 2u}, std::pair{300.0, 3u}}) {
            const Renko r = passeio(semente, passo, reversao, 600);
            ASSERT_FALSE(r.tijolos.empty());
            auto lido = ida_e_volta(r, pasta);
            ASSERT_TRUE(lido) << "semente " << semente << ", passo " << passo;
            EXPECT_EQ(lido->renko, r);
        }
    }
    // Series that have barely begun are valid: one without a price and one with a single price
    // must not be taken for damage.
    EXPECT_TRUE(ida_e_volta(Renko::novo(50.0, 2), pasta));
    Renko so_o_primeiro = Renko::novo(50.0, 2);
    so_o_primeiro.adicionar_preco(91'010.0, local_days{2024y / May / 2} + 9h);
    EXPECT_TRUE(ida_e_volta(so_o_primeiro, pasta));

    const Renko base = passeio(7, 50.0, 2, 600);
    // Ten bricks put the middle index at 5 or more, so the brick damaged there has a neighbour on
    // both sides.
    ASSERT_GE(base.tijolos.size(), 10u);
    const std::size_t meio = base.tijolos.size() / 2;
    const struct {
        const char* dano;
        std::function<void(Renko&)> aplicar;
    } danos[] = {
        {"borda 1e300", [](Renko& r) { r.borda = 1e300; }},
        {"borda longe do último preço", [](Renko& r) { *r.borda += 10 * r.passo; }},
        {"último preço 1e300", [](Renko& r) { r.ultimo = 1e300; }},
        {"último preço zero", [](Renko& r) { r.ultimo = 0.0; }},
        {"último preço sem borda", [](Renko& r) { r.borda.reset(); }},
        {"borda sem último preço", [](Renko& r) { r.ultimo.reset(); }},
        {"borda sem hora", [](Renko& r) { r.hora.reset(); }},
        {"tijolos sem borda",
         [](Renko& r) {
             // With all three cleared they agree with one another, and the contradiction lies with
             // the bricks left behind.
             r.borda.reset();
             r.ultimo.reset();
             r.hora.reset();
         }},
        {"alto acima do próximo tijolo", [](Renko& r) { r.alto = *r.borda + 10 * r.passo; }},
        {"baixo -1e300", [](Renko& r) { r.baixo = -1e300; }},
        {"direção contrária ao último tijolo", [](Renko& r) { r.dir = static_cast<std::int8_t>(-r.dir); }},
        {"direção 5", [](Renko& r) { r.dir = 5; }},
        {"tijolo mais alto que o passo", [meio](Renko& r) { r.tijolos[meio].fecha += r.tijolos[meio].subiu ? 1.0 : -1.0; }},
        {"tijolo que não continua o anterior",
         [meio](Renko& r) {
             // Moving both ends by 1 keeps the brick's height, so the break is at the joins with
             // its neighbours.
             r.tijolos[meio].abre += 1.0;
             r.tijolos[meio].fecha += 1.0;
         }},
        {"tijolo com o sentido trocado", [meio](Renko& r) { r.tijolos[meio].subiu = !r.tijolos[meio].subiu; }},
        {"pavio de 1e300", [meio](Renko& r) { r.tijolos[meio].alto = 1e300; }},
        {"pavio abaixo de zero", [meio](Renko& r) { r.tijolos[meio].baixo = -1e300; }},
        {"tijolos em 1e300",
         [](Renko& r) {
             for (Tijolo& t : r.tijolos) {
                 // At 1e300 a double cannot resolve differences of thousands, so every field lands
                 // on the same value.
                 const double d = 1e300 - 91'000.0;
                 t.abre += d, t.fecha += d, t.alto += d, t.baixo += d;
             }
         }},
        {"último tijolo longe da borda", [](Renko& r) { r.tijolos.pop_back(); }},
    };
    for (const auto& d : danos) {
        Renko r = base;
        d.aplicar(r);
        EXPECT_FALSE(ida_e_volta(r, pasta)) << d.dano;
    }
}

}  // namespace
}  // namespace qor::data
