// The 15-minute levels chart of a followed analysis: sessions and slots, ranges, outcome and hover texts, price
// tags, series, and the view driven headless (loading row, legend switches, double click).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/amostras_das_telas.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "telas/analise/grafico_15_min.hpp"

namespace qor::app::telas::analise {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr Data ter{2026y, December, 8d};
constexpr Data qua{2026y, December, 9d};
constexpr Data qui{2026y, December, 10d};
constexpr Data sex{2026y, December, 11d};

ia::DataHora as(Data d, nanoseconds h) { return local_days{d} + h; }

// A plain plan of PETR4 made on Thursday at 14:07 at R$ 38,50: two levels and a trigger, all of one session.
ia::Acompanhada plano(bool proximo, std::optional<Data> proximo_pregao = std::nullopt) {
    ia::Acompanhada a;
    a.ticker = "PETR4";
    a.registrada = as(qui, 14h + 7min);
    a.spot = 38.5;
    a.proximo_pregao = proximo_pregao;
    a.pontos = {{proximo, 39.2, "Resistência", "porque r", "esperado r", std::nullopt},
                {proximo, 37.8, "Suporte", "porque s", "esperado s", std::nullopt}};
    ia::GatilhoGravado g;
    g.proximo = proximo;
    g.acima = true;
    g.nivel = 39.5;
    g.nome = "Trava";
    g.porque = "porque g";
    a.gatilhos = {g};
    return a;
}

std::vector<data::Candle> sessao(Data d, std::size_t n, double preco = 38.4) {
    std::vector<data::Candle> r;
    for (std::size_t i = 0; i < n; ++i) {
        data::Candle c;
        c.hora = local_days{d} + 10h + minutes{15 * i};
        c.abertura = preco;
        c.fechamento = preco + 0.05;
        c.maxima = preco + 0.1;
        c.minima = preco - 0.1;
        r.push_back(c);
    }
    return r;
}

TEST(Grafico15Min, SessoesEPosicoesPorTipoDePlano) {
    struct Caso {
        const char* nome;
        bool proximo;
        bool misto;
        std::size_t barras_qua, barras_qui, barras_sex;
        Data grafico, anterior;
        std::size_t n_anterior, n_pregao, deslocamento, posicoes, posicao_da_analise;
    };
    const Caso casos[] = {
        // The next session seen before it trades: Thursday's bars first, Friday's slots wait from 32 on.
        {"proximo, antes do pregão", true, false, 32, 32, 0, sex, qui, 32, 0, 32, 64, 17},
        {"proximo, pregão em curso", true, false, 32, 32, 10, sex, qui, 32, 10, 32, 64, 17},
        // The analysis day with few bars still starts the chart session at slot 32.
        {"proximo, dia curto", true, false, 0, 20, 5, sex, qui, 20, 5, 32, 64, 17},
        // A longer analysis day pushes it to its own count.
        {"proximo, dia longo", true, false, 0, 34, 0, sex, qui, 34, 0, 34, 66, 17},
        {"do dia", false, false, 32, 32, 0, qui, qua, 32, 32, 32, 64, 32 + 17},
        // No bar at or after the analysis: the slot after the session's bars.
        {"do dia, sem barras depois", false, false, 32, 0, 0, qui, qua, 32, 0, 32, 64, 32},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        data::MapaCandles barras;
        if (c.barras_qua) barras[qua] = sessao(qua, c.barras_qua);
        if (c.barras_qui) barras[qui] = sessao(qui, c.barras_qui);
        if (c.barras_sex) barras[sex] = sessao(sex, c.barras_sex);
        const auto a = plano(c.proximo);
        const auto m = modelo_do_grafico_15_min(a, &barras);
        EXPECT_EQ(m.grupo_principal, c.proximo);
        EXPECT_EQ(m.misto, c.misto);
        EXPECT_EQ(m.sessao_do_grafico, c.grafico);
        EXPECT_EQ(m.sessao_anterior, c.anterior);
        EXPECT_EQ(m.n_anterior, c.n_anterior);
        EXPECT_EQ(m.n_pregao, c.n_pregao);
        EXPECT_EQ(m.deslocamento, c.deslocamento);
        EXPECT_EQ(m.quantidade_de_posicoes, c.posicoes);
        EXPECT_DOUBLE_EQ(m.fim_x, static_cast<double>(c.posicoes) - 0.5);
        EXPECT_EQ(m.posicao_da_analise, c.posicao_da_analise);
        ASSERT_EQ(m.mapa_de_posicoes.size(), c.posicoes);
        if (c.n_pregao > 0) {
            EXPECT_EQ(m.mapa_de_posicoes[c.deslocamento], c.n_anterior);  // the session's first bar
        }
    }
}

TEST(Grafico15Min, ProximoPregaoGravadoOuDoCalendario) {
    // Friday evening with nothing stored: Monday; a stored date wins.
    auto a = plano(true);
    a.registrada = as(sex, 19h);
    EXPECT_EQ(modelo_do_grafico_15_min(a, nullptr).sessao_do_grafico, (Data{2026y, December, 14d}));
    a.proximo_pregao = Data{2026y, December, 15d};
    EXPECT_EQ(modelo_do_grafico_15_min(a, nullptr).sessao_do_grafico, (Data{2026y, December, 15d}));
    // A reply naming a holiday (24 and 25/12) is judged on the next trading day: the chart
    // frames that session, and its untouched level waits while the session is to come.
    a.registrada = as(Data{2026y, December, 23d}, 19h);
    a.proximo_pregao = Data{2026y, December, 24d};
    const Data segunda{2026y, December, 28d};
    const auto feriado = modelo_do_grafico_15_min(a, nullptr);
    EXPECT_EQ(feriado.sessao_do_grafico, segunda);
    EXPECT_EQ(feriado.sessao_anterior, (Data{2026y, December, 23d}));
    ia::PontoGravado nivel;
    nivel.proximo = true;
    nivel.toque = data::Tocado{};
    EXPECT_EQ(resultado_do_ponto(nivel, ia::sessao_do_item(a, true), as(segunda, 11h)), "ainda não foi tocado");
    // Without any item the plan counts as next-session.
    ia::Acompanhada vazio = plano(false);
    vazio.pontos.clear();
    vazio.gatilhos.clear();
    EXPECT_TRUE(modelo_do_grafico_15_min(vazio, nullptr).grupo_principal);
}

TEST(Grafico15Min, PlanoMistoPoeOsItensDoPregaoSeguinteNaOutraSessao) {
    auto a = plano(false);
    a.pontos[1].proximo = true;
    a.proximo_pregao = sex;
    data::MapaCandles barras{{qua, sessao(qua, 32)}, {qui, sessao(qui, 32)}};
    const auto m = modelo_do_grafico_15_min(a, &barras);
    EXPECT_FALSE(m.grupo_principal);
    EXPECT_TRUE(m.misto);
    EXPECT_EQ(m.sessao_do_grafico, qui);
    EXPECT_EQ(m.outra_sessao, sex);
    const auto c = cabecalho_do_grafico(a, m);
    EXPECT_EQ(c.titulo, "PETR4 · 15 min");
    EXPECT_EQ(c.sessoes, "09/12 – 10/12/2026 · análise às 14:07");
    EXPECT_EQ(c.dica_das_sessoes, "32 barras de 09/12 e 32 barras de 10/12.");
    EXPECT_EQ(c.misto, "· níveis de 11/12 em tom fraco");
    EXPECT_EQ(c.dica_do_misto,
              "O gráfico é do pregão de 10/12: nenhuma barra dele responde pelos níveis de 11/12, que ficam aqui porque "
              "é com o plano inteiro à vista que se decide.");
    EXPECT_TRUE(cabecalho_do_grafico(plano(false), m).misto.empty() == false);  // the model decides, not the header
}

TEST(Grafico15Min, FaixaDePrecosAlargadaPeloPlanoComMargem) {
    data::MapaCandles barras{{qui, sessao(qui, 4, 38.4)}};  // 38,30 … 38,50
    auto a = plano(false);
    a.gatilhos[0].invalida_em = 36.0;
    auto m = modelo_do_grafico_15_min(a, &barras);
    EXPECT_DOUBLE_EQ(m.minimo, 36.0);
    EXPECT_DOUBLE_EQ(m.maximo, 39.5);
    EXPECT_DOUBLE_EQ(m.margem, 0.06 * 3.5);
    EXPECT_DOUBLE_EQ(m.tolerancia, 0.015 * 3.5);
    // Everything inside the bars: the bars' own range; a flat range keeps the least margin.
    a.pontos.clear();
    a.gatilhos.clear();
    m = modelo_do_grafico_15_min(a, &barras);
    EXPECT_NEAR(m.minimo, 38.3, 1e-12);
    EXPECT_NEAR(m.maximo, 38.5, 1e-12);
    EXPECT_NEAR(m.margem, 0.012, 1e-12);
    a.spot = 10.0;
    m = modelo_do_grafico_15_min(a, nullptr);
    EXPECT_DOUBLE_EQ(m.margem, 0.01);
    EXPECT_DOUBLE_EQ(m.tolerancia, 0.000001);
}

TEST(Grafico15Min, TextosDasBarras) {
    auto barras = sessao(qui, 1);
    barras[0].abertura = 38.4;
    barras[0].maxima = 1234.5;
    barras[0].minima = 38.3;
    barras[0].fechamento = 38.45;
    EXPECT_EQ(textos_candles(barras), std::vector<std::string>{"10/12 10:00\nabe 38,40  máx 1.234,50\nmín 38,30  fec 38,45"});
}

TEST(Grafico15Min, ResultadoDePontosEGatilhos) {
    const auto aberto = as(qui, 17h + 59min);
    const auto fechado = as(qui, 18h);
    data::Tocado tocou;
    tocou.tocado = true;
    tocou.hora = as(qui, 14h + 45min);
    ia::PontoGravado p;
    EXPECT_EQ(resultado_do_ponto(p, qui, fechado), "ainda não conferido");
    p.toque = data::Tocado{};
    EXPECT_EQ(resultado_do_ponto(p, qui, aberto), "ainda não foi tocado");
    EXPECT_EQ(resultado_do_ponto(p, qui, fechado), "não foi tocado");
    EXPECT_EQ(resultado_do_ponto(p, sex, fechado), "ainda não foi tocado");  // a later session
    p.toque = tocou;
    EXPECT_EQ(resultado_do_ponto(p, qui, aberto), "tocou às 14:45 e respeitou");
    p.toque->rompeu = true;
    p.toque->hora.reset();
    EXPECT_EQ(resultado_do_ponto(p, qui, aberto), "tocou às  e rompeu");
    p.toque->abriu_alem = true;
    EXPECT_EQ(resultado_do_ponto(p, qui, aberto), "o pregão abriu do outro lado deste preço: não houve disputa");

    ia::GatilhoGravado g;
    EXPECT_EQ(resultado_do_gatilho(g, qui, fechado), "ainda não conferido");
    g.disparo = data::Disparado{};
    EXPECT_EQ(resultado_do_gatilho(g, qui, aberto), "ainda não disparou");
    EXPECT_EQ(resultado_do_gatilho(g, qui, fechado), "não disparou");
    g.disparo->ja_estava = true;
    EXPECT_EQ(resultado_do_gatilho(g, qui, fechado), "o pregão abriu já do lado do gatilho");
    g.disparo->invalidado = true;
    EXPECT_EQ(resultado_do_gatilho(g, qui, fechado), "invalidou antes de disparar");
    g.disparo->disparou = true;
    EXPECT_EQ(resultado_do_gatilho(g, qui, fechado), "disparou às  a —");
    g.disparo->hora = as(qui, 15h + 30min);
    g.disparo->preco = 39.55;
    EXPECT_EQ(resultado_do_gatilho(g, qui, fechado), "disparou às 15:30 a 39,55");
}

TEST(Grafico15Min, TextosDoPonteiroComAvisoDaOutraSessao) {
    auto a = plano(false);
    a.pontos[1].proximo = true;  // the support judged on Friday
    a.gatilhos[0].proximo = true;
    a.gatilhos[0].invalida_em = 38.9;
    a.gatilhos[0].pernas = {ia::PernaGravada{}, ia::PernaGravada{}};
    a.gatilhos[0].pernas[0].simbolo = "PETRL395";
    a.gatilhos[0].pernas[1].simbolo = "PETRL410";
    a.proximo_pregao = sex;
    // Thursday's bars since 14:07 dip to 37,70 at 15:00: the Friday support at 37,80 was already reached.
    auto qui_barras = sessao(qui, 32, 38.4);
    qui_barras[20].minima = 37.7;  // 15:00
    data::MapaCandles barras{{qua, sessao(qua, 32)}, {qui, qui_barras}};
    const auto m = modelo_do_grafico_15_min(a, &barras);
    const auto e = entradas_do_ponteiro(a, m, as(qui, 16h));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].texto, "Resistência 39,20\nEsperado: esperado r\nporque r\nainda não conferido");
    EXPECT_EQ(e[1].texto,
              "Suporte 37,80\nEsperado: esperado s\nporque s\nvale no pregão de 11/12, que não está neste gráfico\no "
              "preço de 10/12 já encostou aqui, às 15:00 — não conta no placar deste nível, que se mede no pregão de "
              "11/12\nainda não conferido");
    EXPECT_EQ(e[2].texto,
              "gatilho: se fechar acima de 39,50, invalida em 38,90\nTrava — PETRL395 + PETRL410\nporque g\nvale no "
              "pregão de 11/12, que não está neste gráfico\nainda não conferido");
    EXPECT_DOUBLE_EQ(e[3].preco, 38.9);
    EXPECT_EQ(e[3].texto, "invalidação do gatilho se fechar acima de 39,50, invalida em 38,90\nfechar além daqui cancela a entrada");
    // A trigger of the main group without legs: its name alone, then its outcome.
    const auto so = plano(false);
    const auto e2 = entradas_do_ponteiro(so, modelo_do_grafico_15_min(so, &barras), as(qui, 16h));
    EXPECT_EQ(e2[2].texto, "gatilho: se fechar acima de 39,50\nTrava\nporque g\nainda não conferido");
}

TEST(Grafico15Min, RotuloSobOCursorEEixoDasHoras) {
    auto a = plano(false);
    a.pontos[0].preco = 39.0;
    a.gatilhos[0].nivel = 39.02;  // points come before triggers on a tie
    data::MapaCandles barras{{qua, sessao(qua, 32)}, {qui, sessao(qui, 32)}};
    const auto m = modelo_do_grafico_15_min(a, &barras);
    const auto mapa = mapa_de_posicoes(m, entradas_do_ponteiro(a, m, as(qui, 16h)));
    EXPECT_EQ(rotulo_do_ponto_da_analise(mapa, {40.0, 39.01}).substr(0, 18), "Resistência 39,00");
    EXPECT_EQ(rotulo_do_ponto_da_analise(mapa, {40.0, 39.018}).substr(0, 8), "gatilho:");
    // Far from every level: the bar in the rounded slot, midway included; past the bars, the price.
    EXPECT_EQ(rotulo_do_ponto_da_analise(mapa, {32.5, 10.0}).substr(0, 11), "10/12 10:15");
    EXPECT_EQ(rotulo_do_ponto_da_analise(mapa, {70.0, 10.0}), "10,00");
    EXPECT_EQ(formatar_hora_da_posicao(mapa, 33.0), "10:15");
    EXPECT_EQ(formatar_hora_da_posicao(mapa, 32.5), "");
    EXPECT_EQ(formatar_hora_da_posicao(mapa, -1.0), "");
}

TEST(Grafico15Min, EtiquetasJuntadasOrdenadasEApagadas) {
    ui::Paleta p = ui::cor(true);
    auto a = plano(false);
    a.pontos[0].preco = 31.50;
    a.spot = 31.0;
    a.pontos[1].preco = 31.0;      // exactly at the spot: a resistance
    a.gatilhos[0].nivel = 31.499;  // prints 31,50 like the point
    auto dup = a.pontos[0];
    a.pontos.push_back(dup);       // the same text again is not appended
    const auto m = modelo_do_grafico_15_min(a, nullptr);
    auto t = etiquetas_de_nivel(a, m, {}, p);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].texto_da_etiqueta, "Resistência · gatilho de alta");
    EXPECT_DOUBLE_EQ(t[0].preco, 31.5);
    EXPECT_EQ(t[0].cor_da_etiqueta, p[24]);
    EXPECT_EQ(t[1].texto_da_etiqueta, "referência · Suporte");  // its `tipo`, though a resistance by price
    EXPECT_EQ(t[1].cor_da_etiqueta, p[34]);

    // Items of the other session: faded, with its date, not principal.
    a = plano(false);
    a.pontos[1].proximo = true;
    a.gatilhos[0].invalida_em = 38.0;
    a.proximo_pregao = sex;
    t = etiquetas_de_nivel(a, modelo_do_grafico_15_min(a, nullptr), {}, p);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].texto_da_etiqueta, "gatilho de alta");
    EXPECT_EQ(t[3].texto_da_etiqueta, "invalidação");
    EXPECT_EQ(t[4].texto_da_etiqueta, "Suporte 11/12");
    EXPECT_FALSE(t[4].principal);
    EXPECT_EQ(t[4].cor_da_etiqueta, ui::escalar(p[25], 0.45f));

    // Switches: each group alone, and all off.
    const auto so = [&](ChavesDoGrafico c) { return etiquetas_de_nivel(a, modelo_do_grafico_15_min(a, nullptr), c, p).size(); };
    EXPECT_EQ(so({false, false, false, false}), 0u);
    EXPECT_EQ(so({true, false, false, false}), 1u);
    EXPECT_EQ(so({false, true, false, false}), 1u);
    EXPECT_EQ(so({false, false, true, false}), 2u);
    EXPECT_EQ(so({false, false, false, true}), 1u);
}

TEST(Grafico15Min, SeriesDoGrafico) {
    const ui::Paleta p = ui::cor(true);
    auto a = plano(false);
    a.pontos[0].toque = data::Tocado{true, as(qui, 14h + 30min), {}, {}, false, false};
    a.gatilhos[0].invalida_em = 38.0;
    data::MapaCandles barras{{qua, sessao(qua, 32)}, {qui, sessao(qui, 32)}};
    auto m = modelo_do_grafico_15_min(a, &barras);
    auto s = series_do_grafico_15_min(a, m, {}, p);
    ASSERT_TRUE(s.faixa_ate);
    EXPECT_DOUBLE_EQ(*s.faixa_ate, 48.5);
    ASSERT_EQ(s.rotulos_de_pregao.size(), 2u);
    EXPECT_DOUBLE_EQ(s.rotulos_de_pregao[1].x, 31.5);
    ASSERT_EQ(s.caixas.size(), 64u);
    EXPECT_DOUBLE_EQ(s.caixas[32].x, 32.0);
    EXPECT_DOUBLE_EQ(s.caixas[0].largura, 0.7);
    EXPECT_EQ(s.caixas[0].preenchimento, p[0]);   // close above open
    EXPECT_DOUBLE_EQ(s.caixas[0].mediana, s.caixas[0].q1);
    ASSERT_EQ(s.marcadores.size(), 2u);
    EXPECT_EQ(s.marcadores[0].nome, "análise às 14:07");
    EXPECT_EQ(s.marcadores[1].nome, "abertura de 10/12");
    ASSERT_EQ(s.linhas.size(), 5u);
    EXPECT_EQ(s.linhas[0].nome, "preço da análise 38,50");
    EXPECT_TRUE(s.linhas[0].solida);
    EXPECT_EQ(s.linhas[1].nome, "Resistência 39,20");  // touched: solid, 2 points, full colour
    EXPECT_TRUE(s.linhas[1].solida);
    EXPECT_EQ(s.linhas[1].espessura, 2.0f);
    EXPECT_EQ(s.linhas[1].cor, p[24]);
    EXPECT_EQ(s.linhas[2].cor, ui::escalar(p[25], 0.5f));
    EXPECT_FALSE(s.linhas[2].solida);
    EXPECT_EQ(s.linhas[3].nome, "gatilho acima de 39,50");
    EXPECT_EQ(s.linhas[3].cor, ui::escalar(p[0], 0.55f));
    EXPECT_EQ(s.linhas[4].nome, "invalida em 38,00");
    EXPECT_EQ(s.linhas[4].cor, p[24]);

    // Triggers off: no trigger nor invalidation line; a fired trigger is solid.
    EXPECT_EQ(series_do_grafico_15_min(a, m, {true, true, false, true}, p).linhas.size(), 3u);
    a.gatilhos[0].disparo = data::Disparado{};
    a.gatilhos[0].disparo->disparou = true;
    s = series_do_grafico_15_min(a, m, {}, p);
    EXPECT_TRUE(s.linhas[3].solida);
    EXPECT_EQ(s.linhas[3].cor, p[0]);

    // The analysis before every bar (Wednesday 09:00, Tuesday without bars): no band and no marker at all.
    a.registrada = as(qua, 9h);
    m = modelo_do_grafico_15_min(a, &barras);
    EXPECT_EQ(m.posicao_da_analise, 0u);
    s = series_do_grafico_15_min(a, m, {}, p);
    EXPECT_FALSE(s.faixa_ate);
    EXPECT_TRUE(s.marcadores.empty());

    // The opening and the analysis at one slot: only the analysis marker. No previous bars: no opening, one date.
    a = plano(true);
    a.registrada = as(qua, 19h);
    data::MapaCandles so_sexta{{qui, sessao(qui, 10)}};
    m = modelo_do_grafico_15_min(a, &so_sexta);  // chart session Thursday, previous (Wednesday) empty
    s = series_do_grafico_15_min(a, m, {}, p);
    EXPECT_EQ(m.sessao_do_grafico, qui);
    EXPECT_EQ(m.n_anterior, 0u);
    EXPECT_EQ(m.posicao_da_analise, 32u);
    EXPECT_EQ(m.deslocamento, 32u);
    ASSERT_EQ(s.rotulos_de_pregao.size(), 1u);
    EXPECT_DOUBLE_EQ(s.rotulos_de_pregao[0].x, 31.5);
    ASSERT_EQ(s.marcadores.size(), 1u);
    EXPECT_EQ(s.marcadores[0].nome, "análise às 19:00");
}

TEST(Grafico15Min, LinhasDaOutraSessaoMaisFracasSemToque) {
    const ui::Paleta p = ui::cor(false);
    auto a = plano(false);
    a.pontos[1].proximo = true;
    a.gatilhos[0].proximo = true;
    a.proximo_pregao = sex;
    auto qui_barras = sessao(qui, 32, 38.4);
    data::MapaCandles barras{{qua, sessao(qua, 32)}, {qui, qui_barras}};
    auto s = series_do_grafico_15_min(a, modelo_do_grafico_15_min(a, &barras), {}, p);
    EXPECT_EQ(s.linhas[2].nome, "Suporte de 11/12 37,80");
    EXPECT_EQ(s.linhas[2].cor, ui::escalar(p[25], 0.26f));
    EXPECT_EQ(s.linhas[3].nome, "gatilho de 11/12 acima de 39,50");
    EXPECT_EQ(s.linhas[3].espessura, 1.0f);
    EXPECT_EQ(s.linhas[3].cor, ui::escalar(p[0], 0.3f));
    // Once Thursday's bars reach them, half and 0,55 strength.
    barras[qui][25].minima = 37.7;
    barras[qui][26].maxima = 39.6;
    s = series_do_grafico_15_min(a, modelo_do_grafico_15_min(a, &barras), {}, p);
    EXPECT_EQ(s.linhas[2].cor, ui::escalar(p[25], 0.5f));
    EXPECT_EQ(s.linhas[3].cor, ui::escalar(p[0], 0.55f));
}

class VistaDoGrafico15Min : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    ui::Paleta p = ui::cor(false);
    ia::Carteira carteira = teste::amostra_de_analises();
    data::MapaCandles barras = teste::amostra_de_barras_15_min();
    ChavesDoGrafico chaves;
    bool duplo = false;
    const data::MapaCandles* mostradas = &barras;

    std::function<void()> desenho() {
        return [this] {
            duplo = mostrar_niveis_e_resultados(carteira.analises[3], mostradas, chaves, p, as(sex, 17h + 30min));
        };
    }
    // The window's content region (pixels): the legend row is its last 30 points.
    ImRect conteudo() const {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (std::string(w->Name) == "teste") return w->ContentRegionRect;
        }
        return {};
    }
};

TEST_F(VistaDoGrafico15Min, SemBarrasMostraALinhaDeEsperaSemGrafico) {
    mostradas = nullptr;
    gui.quadro(desenho());
    EXPECT_FALSE(duplo);
    EXPECT_TRUE(gui.estado().graficos.empty());
    mostradas = &barras;
    gui.quadro(desenho());
    EXPECT_EQ(gui.estado().graficos.size(), 1u);
}

// After a failed refresh the chart says it shows the cached bars, up to which bar and why, as the
// Gráfico tab does; fresh bars say nothing, and a failure without any bar replaces the waiting line.
TEST_F(VistaDoGrafico15Min, BarrasGuardadasDepoisDeFalhaSaoDitas) {
    BarrasDaAnalise frescas{"PETR4", {{qui, sessao(qui, 2)}}, std::nullopt, true};
    EXPECT_FALSE(aviso_de_barras_guardadas(frescas));
    BarrasDaAnalise guardadas = frescas;
    guardadas.falha = "o serviço de candles recusou: limite de uso";
    EXPECT_EQ(aviso_de_barras_guardadas(guardadas),
              "O gráfico de PETR4 não foi atualizado e mostra os candles guardados, até 10/12 10:15: "
              "o serviço de candles recusou: limite de uso");
    BarrasDaAnalise nenhuma{"VALE3", {}, "o servidor recusou a conexão", true};
    EXPECT_EQ(aviso_de_barras_guardadas(nenhuma),
              "Os candles de VALE3 não foram atualizados e não há candles guardados: o servidor recusou a conexão");

    const ImU32 ambar = ui::para_imgui(p[papel::ambar]);
    const std::string aviso = *aviso_de_barras_guardadas(guardadas);
    const std::string* mostrado = nullptr;
    const auto desenhar = [&] {
        mostrar_niveis_e_resultados(carteira.analises[3], mostradas, chaves, p, as(sex, 17h + 30min), mostrado);
    };
    mostradas = nullptr;
    gui.quadro(desenhar);
    EXPECT_FALSE(gui.desenhou_cor(ambar));  // only the waiting line
    mostrado = &aviso;
    gui.quadro(desenhar);
    EXPECT_TRUE(gui.desenhou_cor(ambar));
    EXPECT_TRUE(gui.estado().graficos.empty());
    mostradas = &barras;
    gui.quadro(desenhar);
    EXPECT_EQ(gui.estado().graficos.size(), 1u);  // the chart is still drawn below the line
}

TEST_F(VistaDoGrafico15Min, DuploCliqueNoGraficoECliqueNaLegenda) {
    gui.quadro(desenho());
    gui.quadro(desenho());
    const ImVec2 meio{500.0f, 300.0f};
    gui.clicar(meio, desenho());
    EXPECT_FALSE(duplo);
    gui.apertar();
    gui.quadro(desenho());
    EXPECT_TRUE(duplo);
    gui.soltar();
    gui.quadro(desenho());
    EXPECT_FALSE(duplo);

    // "Resistência" is the legend's first item, at the row's left edge; "Suporte" follows.
    const ImRect r = conteudo();
    gui.clicar({r.Min.x + 20.0f, r.Max.y - 15.0f}, desenho());
    EXPECT_FALSE(chaves.resistencias);
    EXPECT_TRUE(chaves.suportes);
    gui.clicar({r.Min.x + 20.0f, r.Max.y - 15.0f}, desenho());
    EXPECT_TRUE(chaves.resistencias);
}

}  // namespace
}  // namespace qor::app::telas::analise
