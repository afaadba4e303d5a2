#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "exponencial.hpp"
#include "precificacao.hpp"
#include "volatilidade.hpp"

using namespace qor::core;

namespace {

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

double preco(EntradaPreco e, bool put, double sigma) {
    e.sigma = sigma;
    return *calcular_preco(e, put);
}

}  // namespace

TEST(VolatilidadeImplicita, CallDeReferenciaVoltaA30Porcento) {
    const EntradaPreco e{100, 100, 0.1, 0.02, 0, 0.5};
    const auto iv = volatilidade_implicita(e, false, preco(e, false, 0.3), 0.01, 5.0);
    ASSERT_TRUE(iv.has_value());
    EXPECT_NEAR(*iv, 0.3, 1e-8);
}

// Prices made with a known volatility over strikes, expiries and volatilities are solved back.
TEST(VolatilidadeImplicita, RecuperaAVolatilidadeNaGrade) {
    int resolvidos = 0;
    for (double k : {60.0, 85.0, 100.0, 115.0, 150.0})
        for (double t : {7.0 / 365, 0.25, 1.0, 2.5})
            for (double sigma : {0.05, 0.2, 0.6, 1.5, 3.0})
                for (bool put : {false, true}) {
                    const EntradaPreco e{100, k, 0.1, 0.03, 0, t};
                    const double p = preco(e, put, sigma);
                    const auto iv = volatilidade_implicita(e, put, p, 0.01, 5.0);
                    // deep in- or out-of-the-money short options carry almost no volatility information
                    EntradaPreco com = e;
                    com.sigma = sigma;
                    if (*calcular_vega(com) < 1e-3) continue;
                    ASSERT_TRUE(iv.has_value()) << "K=" << k << " T=" << t << " sigma=" << sigma << " put=" << put
                                                << ": " << iv.error().texto();
                    EXPECT_NEAR(*iv, sigma, 1e-6) << "K=" << k << " T=" << t << " put=" << put;
                    ++resolvidos;
                }
    EXPECT_GT(resolvidos, 150);
}

TEST(VolatilidadeImplicita, Erros) {
    const EntradaPreco e{100, 100, 0.1, 0.02, 0, 0.5};
    const double spot_desc = 100 * std::exp(-0.02 * 0.5);
    const double strike_desc = 100 * std::exp(-0.1 * 0.5);
    const struct {
        EntradaPreco e;
        bool put;
        double preco, iv_min, iv_max;
        const char* texto;
    } casos[] = {
        {e, false, 0.0, 0.01, 5, "preço fora dos limites de não-arbitragem: 0"},
        {e, false, -1.0, 0.01, 5, "preço fora dos limites de não-arbitragem: -1"},
        {e, false, nan_, 0.01, 5, "preço fora dos limites de não-arbitragem: NaN"},
        {e, false, inf_, 0.01, 5, "preço fora dos limites de não-arbitragem: inf"},
        {e, false, 5.0, 0.0, 5, "parâmetro inválido: faixa de IV inválida: [0, 5]"},
        {e, false, 5.0, 0.3, 0.3, "parâmetro inválido: faixa de IV inválida: [0.3, 0.3]"},
        {e, false, 5.0, 0.01, nan_, "parâmetro inválido: faixa de IV inválida: [0.01, NaN]"},
        {{100, 100, 0.1, 0.02, 0, 0}, false, 5.0, 0.01, 5,
         "parâmetro inválido: prazo deve ser positivo e finito, recebido 0"},
        {e, false, 5.0, 0.01, inf_, "parâmetro inválido: sigma deve ser positivo e finito, recebido inf"},
        {e, false, spot_desc, 0.01, 5, nullptr},  // exactly the discounted spot
        {e, true, strike_desc, 0.01, 5, nullptr},  // exactly the discounted strike
        // below the forward intrinsic value of a deep in-the-money call
        {{100, 50, 0.1, 0.02, 0, 0.5}, false, 40.0, 0.01, 5, "preço fora dos limites de não-arbitragem: 40"},
        // a little above the intrinsic value but below the price at iv_min
        {e, false, spot_desc - strike_desc + 1e-6, 0.2, 5, "volatilidade implícita não convergiu"},
        // above the price at iv_max
        {e, false, 0.99 * spot_desc, 0.01, 0.5, "volatilidade implícita não convergiu"},
    };
    for (const auto& c : casos) {
        const auto r = volatilidade_implicita(c.e, c.put, c.preco, c.iv_min, c.iv_max);
        ASSERT_FALSE(r.has_value()) << c.preco << " " << c.iv_min << " " << c.iv_max << " -> " << *r;
        if (c.texto)
            EXPECT_EQ(r.error().texto(), c.texto);
        else
            EXPECT_EQ(r.error(), ErroCalculo::sem_arbitragem(c.preco));
    }
}

TEST(VolatilidadeImplicita, SolucaoComVegaMinusculaERecusada) {
    // Far out of the money and close to expiry: the price is explained by some volatility,
    // but the option's vega is below spot × 1e-6 there.
    const EntradaPreco e{100, 180, 0.0, 0.0, 0, 2.0 / 365};
    const double p = preco(e, false, 1.2);
    ASSERT_GT(p, 0.0);
    EntradaPreco com = e;
    com.sigma = 1.2;
    ASSERT_LT(*calcular_vega(com), 100 * 1e-6);
    const auto r = volatilidade_implicita(e, false, p, 0.01, 5.0);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), ErroCalculo::nao_convergiu());
    EXPECT_EQ(aceitar_sigma(e, 1.2).error(), ErroCalculo::nao_convergiu());
}

TEST(VolatilidadeImplicita, PartidaForaDaFaixaEPassoQueSaiDelaAindaResolvem) {
    // The closed-form start √(2π/T)·preço/S lies below the range for this out-of-the-money
    // call; Newton starts from the middle and the search still ends inside the range.
    const EntradaPreco e{100, 130, 0, 0, 0, 1};
    const double p = preco(e, false, 0.45);
    ASSERT_LT(std::sqrt(2 * M_PI) * p / 100, 0.40);
    const auto r = volatilidade_implicita(e, false, p, 0.40, 0.50);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(*r, 0.45, 1e-8);

    // A deep in-the-money put at a very high volatility, over the whole range.
    const EntradaPreco d{100, 160, 0.05, 0, 0, 0.1};
    const double pd = preco(d, true, 2.2);
    const auto rd = volatilidade_implicita(d, true, pd, 0.01, 5.0);
    ASSERT_TRUE(rd.has_value()) << rd.error().texto();
    EXPECT_NEAR(*rd, 2.2, 1e-6);
}

namespace {

// Prices made with a known volatility (`sigma`), deep in and out of the money, hours to years.
struct CasoFeito {
    const char* nome;
    EntradaPreco e;
};

const CasoFeito casos_feitos[] = {
    {"muito fora do dinheiro, 3 meses", {100, 160, 0.1, 0.0, 0.45, 0.25}},
    {"muito dentro do dinheiro, 3 meses", {100, 60, 0.1, 0.0, 0.45, 0.25}},
    {"no dinheiro, 3 meses", {100, 100, 0.1, 0.0, 0.45, 0.25}},
    {"put longe, 1 ano, com dividendo", {100, 50, 0.05, 0.03, 0.6, 1.0}},
    {"put dentro, 1 ano", {100, 150, 0.05, 0.0, 0.3, 1.0}},
    {"dois dias, fora", {100, 105, 0.1375, 0.0, 0.8, 2.0 / 365}},
    {"dois dias, dentro", {100, 97, 0.1375, 0.0, 0.25, 2.0 / 365}},
    {"cinco anos, muito fora", {100, 300, 0.1, 0.02, 0.35, 5.0}},
    {"cinco anos, muito dentro", {100, 30, 0.1, 0.02, 0.35, 5.0}},
    {"dez anos, vol alta", {100, 100, 0.05, 0.0, 1.5, 10.0}},
    {"vol mínima perto do dinheiro", {100, 101, 0.1, 0.0, 0.02, 0.25}},
    {"vol perto do teto", {100, 100, 0.0, 0.0, 4.0, 1.0}},
    {"Bitcoin, 3 dias, fora", {98000, 108000, 0.0, 0.0, 0.6, 3.0 / 365}},
    {"Bitcoin, 1 dia, dentro", {98000, 95000, 0.0, 0.0, 0.5, 1.0 / 365}},
};

}  // namespace

// The volatility comes back to a billionth wherever the vega is above the floor, for the
// call and for the put of each case (the one in the money is solved through its twin out
// of the money): deep in and out of the money, hours to years.
TEST(VolatilidadeImplicita, TabelaDePrecisaoNoDinheiroEForaDele) {
    for (const auto& c : casos_feitos) {
        ASSERT_GT(*calcular_vega(c.e), c.e.spot * 1e-6 * 10) << c.nome;
        for (const bool put : {false, true}) {
            const double p = *calcular_preco(c.e, put);
            EntradaPreco sem = c.e;
            sem.sigma = 0.0;
            const auto iv = volatilidade_implicita(sem, put, p, 0.01, 5.0);
            ASSERT_TRUE(iv.has_value()) << c.nome << (put ? " put: " : " call: ") << iv.error().texto();
            EXPECT_NEAR(*iv, c.e.sigma, 1e-9) << c.nome << (put ? " put" : " call");
        }
    }
}

namespace {

// Every build of the lane solve this processor can run.
std::vector<std::pair<const char*, detalhe::Construcao>> construcoes() {
    std::vector<std::pair<const char*, detalhe::Construcao>> v{{"básica", detalhe::Construcao::basica}};
    if (detalhe::tem_vetor_largo()) v.emplace_back("larga", detalhe::Construcao::larga);
    if (detalhe::tem_vetor_de_8()) v.emplace_back("de 8", detalhe::Construcao::de_8);
    return v;
}

}  // namespace

// A chain solved in lanes gives each series the volatility it gets alone, to 1e-12 of itself,
// and the same refusal with the same text: deep in and out of the money, hours to years,
// calls and puts, prices beyond the bounds, under the range's floor, above its ceiling and
// with a vega under the floor, in every build and with lanes left idle at the end.
TEST(VolatilidadeImplicita, FaixasDaoOQueCadaSerieDaSozinha) {
    std::vector<PedidoDeVolatilidade> pedidos;
    std::vector<std::string> nomes;
    const auto pedir = [&](std::string nome, EntradaPreco e, bool put, double p) {
        e.sigma = 0.0;
        pedidos.push_back({e, put, p});
        nomes.push_back(std::move(nome) + (put ? " put" : " call"));
    };
    const CasoFeito mais[] = {
        {"uma hora, fora", {100, 103, 0.1375, 0.0, 0.9, 1.0 / 365 / 24}},
        {"vega abaixo do piso", {100, 180, 0.0, 0.0, 1.2, 2.0 / 365}},
    };
    for (const auto& lista : {std::span<const CasoFeito>(casos_feitos), std::span<const CasoFeito>(mais)})
        for (const auto& c : lista)
            for (const bool put : {false, true}) pedir(c.nome, c.e, put, *calcular_preco(c.e, put));
    const EntradaPreco e{100, 100, 0.1, 0.02, 0, 0.5};
    const double spot_desc = 100 * std::exp(-0.02 * 0.5);
    const double strike_desc = 100 * std::exp(-0.1 * 0.5);
    for (const bool put : {false, true}) {
        pedir("preço zero", e, put, 0.0);
        pedir("preço NaN", e, put, nan_);
        pedir("preço infinito", e, put, inf_);
        pedir("prazo zero", {100, 100, 0.1, 0.02, 0, 0}, put, 5.0);
        pedir("taxa não finita", {100, 100, nan_, 0.02, 0, 0.5}, put, 5.0);
        pedir("acima do teto", e, put, put ? strike_desc : spot_desc);
        pedir("abaixo do intrínseco", {100, put ? 150.0 : 50.0, 0.1, 0.02, 0, 0.5}, put, 40.0);
        pedir("acima do preço em iv_max", e, put, 0.99 * (put ? strike_desc : spot_desc));
    }
    // A grid over strikes, expiries and volatilities, calls and puts, a little off the model
    // price as market prices are.
    for (double k : {55.0, 80.0, 95.0, 100.0, 104.0, 125.0, 190.0})
        for (double t : {3.0 / 365, 30.0 / 365, 0.7, 3.0})
            for (double sigma : {0.03, 0.18, 0.5, 1.3, 3.5})
                for (const bool put : {false, true})
                    for (const double fator : {1.0, 1.0 + 1e-7, 0.995}) {
                        EntradaPreco com{100, k, 0.08, 0.01, sigma, t};
                        pedir("grade K " + std::to_string(k) + " T " + std::to_string(t), com, put,
                              *calcular_preco(com, put) * fator);
                    }
    for (const double iv_min : {0.01, 0.2}) {
        const double iv_max = iv_min == 0.01 ? 5.0 : 2.0;
        std::vector<std::expected<double, ErroCalculo>> sozinhas;
        for (const auto& p : pedidos)
            sozinhas.push_back(volatilidade_implicita(p.entrada, p.put, p.preco, iv_min, iv_max));
        int resolvidas = 0, recusadas = 0;
        for (const auto& [nome, construcao] : construcoes()) {
            // Every length from an empty list to one lane short of the whole, so lanes sit idle.
            for (const std::size_t n :
                 {std::size_t{0}, std::size_t{1}, std::size_t{13}, pedidos.size() - 1, pedidos.size()}) {
                const auto juntas = detalhe::volatilidades_implicitas_na_construcao(std::span(pedidos).first(n), iv_min,
                                                                                    iv_max, construcao);
                ASSERT_EQ(juntas.size(), n);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::string onde = std::string(nome) + ", " + nomes[i] + ", faixa " + std::to_string(iv_min);
                    ASSERT_EQ(juntas[i].has_value(), sozinhas[i].has_value())
                        << onde << ": " << (juntas[i] ? "resolvida" : juntas[i].error().texto()) << " / "
                        << (sozinhas[i] ? "resolvida" : sozinhas[i].error().texto());
                    if (sozinhas[i]) {
                        EXPECT_LE(std::fabs(*juntas[i] - *sozinhas[i]), 1e-12 * *sozinhas[i]) << onde;
                        resolvidas += n == pedidos.size();
                    } else {
                        EXPECT_EQ(juntas[i].error().tipo, sozinhas[i].error().tipo) << onde;
                        EXPECT_EQ(juntas[i].error().texto(), sozinhas[i].error().texto()) << onde;
                        recusadas += n == pedidos.size();
                    }
                }
            }
        }
        EXPECT_GT(resolvidas, 300);
        EXPECT_GT(recusadas, 60);
    }
    // The dispatching entry runs one of the builds, whole.
    const auto juntas = volatilidades_implicitas(pedidos, 0.01, 5.0);
    ASSERT_EQ(juntas.size(), pedidos.size());
    EXPECT_EQ(juntas[0].has_value(),
              volatilidade_implicita(pedidos[0].entrada, pedidos[0].put, pedidos[0].preco, 0.01, 5.0).has_value());
}
