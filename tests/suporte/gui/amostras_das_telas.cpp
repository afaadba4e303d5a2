/*
 * Builds sample data for the screens: candles, Renko bricks, rankings, strike maps, portfolios and
 * recorded analyses. Values come from smooth formulas and literals rather than a random source,
 * and rows with absent values are mixed in with the complete ones. The bitcoin samples form a
 * chain: the option snapshot prices a synthetic set of series, the suggestions take their quotes
 * from it, and the simulated portfolio records those suggestions. A change to the snapshot's
 * strikes or expiries therefore reaches everything built on it.
 */
#include "gui/amostras_das_telas.hpp"

#include <chrono>
#include <cmath>
#include <string_view>

#include <fmt/format.h>
#include "binance/fonte_cripto.hpp"
#include "precificacao.hpp"
#include "telas/candidatos/textos.hpp"

namespace qor::teste {

// Gives two consecutive days of candles, the second opening at the price where the first closed. A
// full day has 288 bars from midnight (24 hours); otherwise 84 bars run from 10:00, the last one
// opening at 16:55.
std::vector<data::Candle> amostra_de_velas_5_min(double escala, bool dia_todo) {
    std::vector<data::Candle> velas;
    double preco = 37.6;
    const int por_dia = dia_todo ? 288 : 84;
    const std::chrono::hours abertura{dia_todo ? 0 : 10};
    // The drift adds up to 84 × 0.012 = 1.008 per day in both cases: 0.012 per bar with 84 bars,
    // 0.0035 with 288.
    const double deriva = 0.012 * 84.0 / por_dia;  // the same climb over a day of either length
    for (const auto dia : {std::chrono::year{2026} / 12 / 10, std::chrono::year{2026} / 12 / 11}) {
        for (int i = 0; i < por_dia; ++i) {
            data::Candle v;
            v.hora = std::chrono::local_days{dia} + abertura + std::chrono::minutes{5 * i};
            v.abertura = preco * escala;
            // The price feeds back into its own sine, so it must stay unscaled here. Multiplying
            // by escala only on output keeps the same shape at any scale; scaling preco itself
            // would change the path.
            preco += 0.06 * std::sin(i * 0.7 + preco) + deriva;
            v.fechamento = preco * escala;
            v.maxima = std::max(v.abertura, v.fechamento) + 0.04 * escala;
            v.minima = std::min(v.abertura, v.fechamento) - 0.04 * escala;
            v.volume = 150000 + 1000 * i;
            velas.push_back(v);
        }
    }
    return velas;
}

// Feeds n synthetic prices, about one a minute, into a Renko chart, with the last de_candle of
// them added as approximate.
data::Renko amostra_do_renko(int n, int de_candle) {
    using namespace std::chrono;
    data::Renko r = data::Renko::novo(60.0, 2);
    const auto t0 = local_days{year{2024} / March / 5} + hours{9};
    for (int i = 0; i < n; ++i) {
        const double p = 60000.0 + 2500.0 * std::sin(i / 900.0) + 700.0 * std::sin(i / 97.0) + 90.0 * std::sin(i * 1.7);
        // With n = 1000 and de_candle = 100, the flag is on for prices 900 to 999. Zero leaves it
        // off throughout, and a de_candle of n or more turns it on from the first price.
        r.aproximado = i >= n - de_candle;
        // Each time is 61 seconds after the previous one, or 1 second when the remainder wraps
        // (59min59s to 60min), so the times strictly increase.
        r.adicionar_preco(p, t0 + minutes{i} + seconds{i % 60});
    }
    // The flag belongs to the chart, so it is cleared to keep prices added later by the caller
    // from starting out as approximate.
    r.aproximado = false;
    return r;
}

std::vector<app::LinhaRanking> amostra_do_ranking() {
    const char* nomes[] = {"PETR4", "VALE3", "BOVA11", "ITUB4", "BBDC4", "ABEV3", "BBAS3", "MGLU3", "WEGE3",
                           "B3SA3", "SUZB3", "GGBR4", "PRIO3", "RENT3", "ELET3", "CSNA3", "HAPV3", "COGN3"};
    std::vector<app::LinhaRanking> r;
    int i = 0;
    for (const char* n : nomes) {
        app::LinhaRanking l;
        l.ticker = n;
        l.spot = 8.0 + 7.3 * i;
        // Rows 7 and 16 (MGLU3 and HAPV3) get a volume far below the rest, whose minimum is 2.5e7.
        // The remainder by 11 scatters the others, so the rows do not arrive sorted by volume.
        l.volume = (i == 7 || i == 16) ? 3.2e6 : 2.5e7 + 4.1e7 * ((i * 7) % 11);
        l.series = 12 + static_cast<unsigned>((i * 13) % 80);
        l.qor_total = std::sin(1.7 * i + 0.4) * 9e7;
        l.normalizado = l.qor_total / l.volume;
        l.regime_negativo = l.qor_total < 0.0;
        // Rows 3, 8 and 13 have no virada and so no distance to it.
        if (i % 5 != 3) {
            // The factor runs from 3.6% below the spot to 3.6% above it; rows 10 and 17 land
            // exactly on the spot, with a distance of zero.
            l.virada = l.spot * (1.0 + 0.012 * ((i % 7) - 3));
            l.distancia_virada = (*l.virada - l.spot) / l.spot;
        }
        l.parede_call = std::round(l.spot * 1.08);
        // Rows 2, 8 and 14 have no put wall. Row 8 (WEGE3) lacks both this and the virada.
        if (i % 6 != 2) {
            l.parede_put = std::round(l.spot * 0.93);
        }
        l.vencimento = std::chrono::year{2026} / 12 / 18;
        r.push_back(std::move(l));
        ++i;
    }
    return r;
}

// Gives a PETR4 calculation with as many strike rows as asked; the profile, levels and totals do
// not depend on that number.
app::CalculoDoAtivo amostra_do_detalhe(std::size_t strikes) {
    app::CalculoDoAtivo c;
    c.ativo = "PETR4";
    c.moeda = "R$";
    c.unidade = "R$";
    c.spot = 38.5;
    // The strikes share a range of 30 starting at 26: 60 of them are 0.50 apart and end at 55.50.
    // The minimum of 1 avoids a division by zero when no strikes are asked for.
    const double passo = 30.0 / static_cast<double>(std::max<std::size_t>(strikes, 1));
    for (std::size_t i = 0; i < strikes; ++i) {
        core::LinhaStrike l;
        l.strike = 26.0 + static_cast<double>(i) * passo;
        // The call and put bells peak at 41 and 35, the same levels set as walls below, so move
        // each pair together.
        l.qor_call = std::exp(-std::pow((l.strike - 41.0) / 3.0, 2.0)) * 4.2e7;
        l.qor_put = -std::exp(-std::pow((l.strike - 35.0) / 3.5, 2.0)) * 3.1e7;
        l.qor_total = l.qor_call + l.qor_put;
        l.oi_call = 12000.0 + 300.0 * static_cast<double>(i);
        l.oi_put = 9000.0 + 250.0 * static_cast<double>(i);
        l.iv_media = 0.28 + 0.002 * std::fabs(l.strike - 38.5);
        l.gamma_media = 0.09 * std::exp(-std::pow((l.strike - 38.5) / 5.0, 2.0));
        c.mapa.linhas.push_back(l);
    }
    // Takes 161 points from 80% to 120% of the spot, 30.8 to 46.2. The curve crosses zero at 37.2,
    // which must match the virada set below.
    for (int i = 0; i <= 160; ++i) {
        const double preco = c.spot * (0.8 + 0.4 * i / 160.0);
        c.mapa.perfil.emplace_back(preco, std::tanh((preco - 37.2) / 3.0) * 6e8);
    }
    // These levels and totals are literals, not derived from the rows above, so editing the
    // formulas does not update them.
    c.mapa.virada = 37.2;
    c.mapa.parede_call = 41.0;
    c.mapa.parede_put = 35.0;
    c.mapa.qor_total = 2.1e8;
    c.mapa.series_usadas = 312;
    c.mapa.series_descartadas = 28;
    // The three shares add up to 1.
    c.vencimentos = {{std::chrono::year{2026} / 12 / 18, 0.5113},
                     {std::chrono::year{2027} / 1 / 15, 0.3},
                     {std::chrono::year{2027} / 2 / 19, 0.1887}};
    c.vencimento = std::chrono::year{2026} / 12 / 18;
    return c;
}

// Gives a portfolio of two days with the same six signals on each: the earlier day has outcomes,
// while the later one keeps the default state of a new operation.
simulador::Carteira amostra_da_carteira() {
    using namespace std::chrono;
    using simulador::Criterio;
    using simulador::Operacao;
    using simulador::Perna;
    simulador::Carteira c;
    const year_month_day hoje = 2026y / December / 11d;
    const year_month_day ontem = 2026y / December / 10d;
    c.listas.push_back({ontem, 2026y / December / 9d, 985, false, 58, 4, local_days{ontem} + 16h + 31min});
    c.listas.push_back({hoje, 2026y / December / 9d, 980, true, 61, 3, local_days{hoje} + 16h + 12min});
    const year_month_day venc = 2026y / December / 18d;
    const year_month_day venc2 = 2027y / January / 15d;
    struct Linha {
        const char* ticker;
        Criterio c;
        double preco;
        double nivel;
        std::vector<Perna> pernas;
    };
    const std::vector<Linha> do_dia = {
        {"BBAS3", Criterio::C1, 27.84, 28.0, {{"BBASX280", false, 28.0, venc, 0.62, 412}}},
        {"PETR4", Criterio::C1, 38.91, 39.0, {{"PETRX390", false, 39.0, venc, 0.95, 1890}}},
        {"VALE3", Criterio::C2, 61.12, 61.0, {{"VALEL610", true, 61.0, venc2, 1.84, 12}}},
        {"ITUB4", Criterio::C3Alta, 33.40, 33.1, {{"ITUBL335", true, 33.5, venc, 0.71, 233}}},
        {"B3SA3", Criterio::C3Baixa, 11.05, 11.2, {}},
        {"MGLU3", Criterio::C4, 9.98, 10.0,
         {{"MGLUL100", true, 10.0, venc, 0.41, 97}, {"MGLUX100", false, 10.0, venc, 0.38, 64}}},
    };
    for (const year_month_day d : {ontem, hoje}) {
        for (const Linha& l : do_dia) {
            Operacao o;
            o.data = d;
            o.ticker = l.ticker;
            o.criterio = l.c;
            o.preco_sinal = l.preco;
            o.nivel = l.nivel;
            o.pernas = l.pernas;
            if (d == ontem) {
                // The premium is computed from the operation itself, so this has to come after its
                // legs are filled in. For B3SA3, which has no legs, the value goes unused.
                const double entrada = app::telas::candidatos::premio_pago(o);
                if (l.pernas.empty()) {
                    o.estado = simulador::SemNegocio{"sem opção sugerida"};
                } else if (std::string_view(l.ticker) == "ITUB4") {
                    o.estado = simulador::SemNegocio{"ITUBL335 não negociou em 11/12"};
                } else {
                    // The view makes this compare text, where the bare pointers would compare
                    // addresses. BBAS3 and MGLU3 sort before "P" and close 18% up; PETR4 and VALE3
                    // close 14% down.
                    const double saida = entrada * (std::string_view(l.ticker) < "P" ? 1.18 : 0.86);
                    o.estado = simulador::Fechada{entrada, std::string_view(l.ticker) == "VALE3", saida,
                                                  hoje, 0.004 * (l.preco - 30.0) / 10.0};
                }
            }
            c.operacoes.push_back(std::move(o));
        }
    }
    return c;
}

// Gives a futures portfolio whose state comes from running a sequence of maps through
// avaliar_mapa, not from being written by hand. The settings are filled in before the first map is
// evaluated.
app::futuros::Carteira amostra_do_setup_futuros() {
    using namespace std::chrono;
    using app::futuros::Mapa;
    constexpr app::futuros::DataHora kInicio = local_days{2026y / 12 / 14} + 8h;
    app::futuros::Carteira c;
    c.ligado = true;
    c.desde = kInicio;
    c.setup.espera_minutos = 10;
    // The arguments come as put, call, total, virada, but the map takes call before put and virada
    // before total. All of these convert to one another without an error, so a swapped pair would
    // still compile.
    const auto m = [&](int minuto, double spot, double put, double call, double total, std::optional<double> virada) {
        return Mapa{kInicio + minutes{minuto}, spot, call, put, virada, total};
    };
    // The maps are listed in time order, in minutes after the start. The virada disappears from
    // minute 80, the total turns negative at minute 120, and at minute 200 the spot drops below
    // the put level (101600 against 102000).
    const Mapa mapas[] = {
        m(0, 101950, 101800, 106000, 8.4e6, 104000),        m(15, 102600, 101800, 106000, 8.1e6, 104000),
        m(30, 104100, 101800, 106000, 7.9e6, 104000),       m(45, 105800, 101900, 106000, 6.2e6, 104200),
        m(60, 104700, 102000, 106000, 5.0e6, 104200),       m(80, 105900, 102000, 106000, 4.8e6, std::nullopt),
        m(95, 107000, 102000, 106000, 4.1e6, std::nullopt), m(120, 106400, 102000, 106000, -2.2e6, std::nullopt),
        m(130, 107200, 102000, 106000, -3.1e6, std::nullopt), m(150, 106900, 102000, 106000, -2.9e6, std::nullopt),
        m(200, 101600, 102000, 106000, -1.5e6, std::nullopt), m(215, 101500, 101700, 105500, -1.8e6, std::nullopt),
        m(219, 101200, 101700, 105500, -1.9e6, std::nullopt),
    };
    for (const Mapa& mapa : mapas) c.avaliar_mapa(mapa);
    return c;
}

}  // namespace qor::teste

namespace qor::teste {

namespace {

using namespace std::chrono;

// Builds a recorded leg of 100 units with a fixed volatility. The delta's sign follows the option
// type only, so a sold call also carries +0.42: it describes the option, not the position.
app::ia::PernaGravada perna(const char* simbolo, double strike, bool call, bool comprada, double ref,
                            std::uint32_t negocios, std::chrono::year_month_day venc) {
    app::ia::PernaGravada p;
    p.simbolo = simbolo;
    p.strike = strike;
    p.call = call;
    p.comprada = comprada;
    p.quantidade = 100.0;
    p.referencia = ref;
    p.negocios = negocios;
    p.iv = 0.31;
    p.delta = call ? 0.42 : -0.38;
    p.vencimento = venc;
    return p;
}

// Builds a recorded price level; the reason text is the same for each one, so tell levels apart by
// price, type and expectation.
app::ia::PontoGravado ponto(double preco, const char* tipo, const char* esperado, bool proximo = false) {
    app::ia::PontoGravado p;
    p.preco = preco;
    p.tipo = tipo;
    p.esperado = esperado;
    p.porque = "Concentração de opções em aberto e máxima recente.";
    p.proximo = proximo;
    return p;
}

}  // namespace

// Gives four days of 15-minute bars, 8 to 11 December 2026, keyed by date. Each day has 32 bars
// opening from 10:00 to 17:45, and the price carries over from one day to the next.
data::MapaCandles amostra_de_barras_15_min() {
    data::MapaCandles m;
    const year_month_day seg{year{2026}, December, day{7}};
    double preco = 37.9;
    for (int d = 1; d <= 4; ++d) {
        // A calendar date has no operator for adding days, so the sum goes through sys_days, which
        // also handles month ends.
        const year_month_day dia = sys_days{seg} + days{d};
        auto& lista = m[dia];
        for (int i = 0; i < 32; ++i) {
            data::Candle c;
            c.hora = local_days{dia} + 10h + minutes{15 * i};
            c.abertura = preco;
            // Adding the day number to the phase gives each day a different path.
            preco += 0.12 * std::sin(0.55 * i + d) + 0.02;
            c.fechamento = preco;
            c.maxima = std::max(c.abertura, c.fechamento) + 0.06;
            c.minima = std::min(c.abertura, c.fechamento) - 0.05;
            lista.push_back(c);
        }
    }
    return m;
}

// Gives five recorded analyses: three of PETR4, one of VALE3 and one of ITUB4. The first PETR4
// record is completed and then copied for the other two, which override only what differs, so an
// edit to it also changes them wherever they do not override it.
app::ia::Carteira amostra_de_analises() {
    using namespace std::chrono;
    app::ia::Carteira c;
    const year_month_day venc = 2026y / December / 18d;
    const year_month_day venc2 = 2027y / January / 15d;

    app::ia::Acompanhada a;
    a.ticker = "PETR4";
    a.registrada = local_days{2026y / December / 11d} + 16h + 30min;
    a.pregao = 2026y / December / 11d;
    a.modelo = "gpt-6.1-sol";
    a.spot = 38.50;
    a.fechamento = 38.10;
    a.analise =
        "O ativo abriu em alta e se manteve acima da parede de puts em 37,20, com o fluxo comprador concentrado "
        "nas calls de 39,30. A leitura do mapa de gamma mostra regime positivo perto do preço, o que tende a "
        "segurar a volatilidade até o vencimento. Um fechamento acima de 39,30 abre espaço até 40,20; abaixo de "
        "37,20 a proteção some e o preço pode buscar 36,50.";
    a.cenario_alta = "Fechamento acima de 39,30 com volume: alvo em 40,20 e depois 41,00.";
    a.cenario_baixa = "Perda de 37,20 leva o preço a 36,50, onde está a maior parede de puts.";
    a.cenario_lateral = "Entre 37,20 e 39,30 o mapa segura o preço; opções vendidas ganham com o tempo.";
    a.ressalvas = "O volume da tarde foi abaixo da média; o rompimento precisa de confirmação.";
    a.pontos = {ponto(39.30, "resistência", "teste e recuo na primeira vez"),
                ponto(40.20, "resistência", "alvo do rompimento"),
                ponto(41.00, "resistência", "parede de calls"),
                ponto(37.20, "suporte", "defesa pela parede de puts"),
                ponto(36.50, "suporte", "alvo da perda de 37,20"),
                ponto(38.50, "referência", "preço da análise")};
    // The indexes follow the list just above: 0 is the 39.30 resistance, touched at 17:00, and 3
    // is the 37.20 support, checked without a touch. The other levels keep no result, so
    // reordering the list would move these outcomes.
    a.pontos[0].toque = data::Tocado{true, local_days{2026y / December / 11d} + 17h, 0.004, 0.006, false, false};
    a.pontos[3].toque = data::Tocado{false, std::nullopt, std::nullopt, std::nullopt, false, false};
    app::ia::GatilhoGravado alta;
    alta.acima = true;
    alta.nivel = 39.30;
    alta.invalida_em = 38.00;
    alta.nome = "Trava de alta com calls";
    alta.porque = "Rompimento da resistência com o mapa positivo.";
    alta.confirmacao = "fechamento de 15 minutos";
    alta.pernas = {perna("PETRL393", 39.30, true, true, 0.82, 1890, venc),
                   perna("PETRL410", 41.00, true, false, 0.31, 4, venc)};
    // The entry agrees with the legs: 0.82 paid and 0.31 received on 100 units give (0.31 − 0.82)
    // × 100 = −51.
    alta.disparo = data::Disparado{true, local_days{2026y / December / 11d} + 17h + 15min, 39.34, false, false,
                                   data::Entrada{2026y / December / 11d, {0.82, 0.31}, -51.0}, std::nullopt};
    app::ia::GatilhoGravado baixa;
    baixa.acima = false;
    baixa.nivel = 37.20;
    baixa.nome = "Put seca";
    baixa.porque = "Perda da parede de puts.";
    baixa.pernas = {perna("PETRX370", 37.00, false, true, 0.64, 0, venc2)};
    a.gatilhos = {alta, baixa};
    a.conferido_ate = std::nullopt;

    // The copy must come after the triggers and touches of the base record are set, or it would
    // lack them.
    app::ia::Acompanhada antiga = a;
    antiga.registrada = local_days{2026y / December / 10d} + 17h + 5min;
    antiga.pregao = 2026y / December / 10d;
    antiga.proximo_pregao = 2026y / December / 11d;
    antiga.spot = 37.90;
    antiga.fechamento = 37.90;
    for (auto& p : antiga.pontos) p.proximo = true;
    for (auto& g : antiga.gatilhos) {
        g.proximo = true;
        // This stores a result with default fields, which differs from having no result, as in the
        // retrospective record below.
        g.disparo = data::Disparado{};
    }
    antiga.conferido_ate = 2026y / December / 11d;

    app::ia::Acompanhada retro = a;
    retro.registrada = local_days{2026y / December / 9d} + 14h;
    retro.pregao = 2026y / December / 9d;
    retro.retrospectiva = true;
    retro.spot = 37.40;
    retro.fechamento = 37.70;
    retro.cenario_lateral.clear();
    // Dropping the last trigger leaves only the upward one at index 0, whose result is then
    // removed.
    retro.gatilhos.pop_back();
    retro.gatilhos[0].disparo.reset();

    app::ia::Acompanhada vale;
    vale.ticker = "VALE3";
    vale.registrada = local_days{2026y / December / 11d} + 11h + 45min;
    vale.pregao = 2026y / December / 11d;
    vale.spot = 61.12;
    vale.fechamento = 61.12;
    vale.analise = "Minério estável; o mapa está negativo abaixo de 60,00.";
    vale.pontos = {ponto(62.40, "resistência", "topo do dia anterior"), ponto(60.00, "suporte", "flip do mapa")};
    // Starting from the PETR4 downward trigger keeps its direction, name and reason; the levels,
    // legs and result are replaced.
    app::ia::GatilhoGravado v = baixa;
    v.nivel = 60.00;
    v.invalida_em = 62.40;
    v.pernas = {perna("VALEX600", 60.00, false, true, 1.12, 233, venc)};
    v.disparo = data::Disparado{false, std::nullopt, std::nullopt, true, false, std::nullopt, std::nullopt};
    vale.gatilhos = {v};
    vale.conferido_ate = 2026y / December / 11d;

    app::ia::Acompanhada itub;
    itub.ticker = "ITUB4";
    itub.registrada = local_days{2026y / December / 11d} + 15h;
    itub.pregao = 2026y / December / 11d;
    itub.spot = 33.40;
    itub.fechamento = 33.10;
    itub.analise = "Sem gatilho claro: o preço está no meio das paredes.";
    itub.pontos = {ponto(34.00, "resistência", "parede de calls"), ponto(32.50, "suporte", "parede de puts")};

    // The PETR4 records run from oldest to newest, but the list as a whole is not in time order:
    // ITUB4 from 15:00 comes after PETR4 from 16:30.
    c.analises = {retro, antiga, vale, a, itub};
    return c;
}

// Gives the 18 assets of the ranking sample followed by six more that have no previous price.
app::telas::analise::ListaDeAtivos amostra_da_lista_de_ativos() {
    using namespace std::chrono;
    app::telas::analise::ListaDeAtivos l;
    l.pregao = 2026y / December / 11d;
    l.pregao_anterior = 2026y / December / 10d;
    int i = 0;
    for (const auto& r : amostra_do_ranking()) {
        app::LinhaAtivo a;
        a.ticker = r.ticker;
        // The ranking's formula would give PETR4 a price of 8.00; 38.10 matches the close in its
        // recorded analysis of the same day.
        a.preco = r.ticker == "PETR4" ? 38.10 : r.spot;
        a.volume = r.volume;
        a.series = r.series;
        a.negocios = 1200u + 97u * static_cast<unsigned>(i++);
        // The previous price is 1% below the current one, which reads as a rise of about 1.01%.
        a.anterior = a.preco * 0.99;
        l.ativos.push_back(std::move(a));
    }
    for (const char* t : {"ABCB4", "AZUL4", "CMIG4", "CYRE3", "EMBR3", "LREN3"}) {
        app::LinhaAtivo a;
        a.ticker = t;
        // The counter carries on from 18 after the loop above, so these prices run from 30 to 35
        // and the volumes start at 1.98e7.
        a.preco = 12.0 + i;
        a.volume = 1.1e6 * i;
        a.series = 9;
        a.negocios = 300;
        l.ativos.push_back(std::move(a));
        ++i;
    }
    return l;
}

}  // namespace qor::teste

namespace qor::teste {

namespace {

using namespace std::chrono;

// Writes symbols such as BTC-261225-104000-C, with the date as two-digit year, month and day. The
// strike is cut to a whole number, so a fractional one would lose its decimals.
std::string simbolo_btc(year_month_day v, double k, bool put) {
    return fmt::format("BTC-{:02}{:02}{:02}-{}-{}", static_cast<int>(v.year()) % 100, static_cast<unsigned>(v.month()),
                       static_cast<unsigned>(v.day()), static_cast<int>(k), put ? "P" : "C");
}

const app::RetratoDeOpcoes& retrato_btc() {
    // Built once on first use and kept until the program ends, so the reference stays valid and
    // looking up each leg does not price the 120 series again.
    static const app::RetratoDeOpcoes r = amostra_do_retrato_btc();
    return r;
}

// Builds a suggested leg, taking its quotes from the sample series with the same symbol. A strike
// or expiry outside the sample finds no match and leaves the quotes at their defaults.
data::PernaSugerida perna_sugerida(year_month_day v, double k, bool put, bool vendida, double quantidade = 1) {
    data::PernaSugerida p;
    p.simbolo = simbolo_btc(v, k, put);
    for (const auto& s : retrato_btc().series) {
        if (s.simbolo == p.simbolo) {
            p.strike = s.strike;
            p.oi = s.open_interest;
            p.iv = s.iv_marca;
            p.delta = s.delta;
            p.bid = s.bid;
            p.ask = s.ask;
        }
    }
    // Set after the search so that a leg without a matching series still has its strike.
    p.strike = k;
    p.vencimento = v;
    p.put = put;
    p.vendida = vendida;
    p.quantidade = quantidade;
    return p;
}

app::simulador_btc::PernaGravada gravada(const data::PernaSugerida& p) {
    // Both flags are inverted, from put to call and from sold to bought. The price is the one an
    // immediate trade would get: the bid when selling, the ask when buying.
    return {p.simbolo, p.strike, !p.put, !p.vendida, p.quantidade, p.vendida ? p.bid : p.ask};
}

data::Preenchimento preenchimento(const app::simulador_btc::PernaGravada& p, double quantidade, double preco,
                                  std::string situacao = "FILLED") {
    data::Preenchimento f;
    f.simbolo = p.simbolo;
    f.comprada = p.comprada;
    // The base is 2 to the 62nd power, beyond the 2^53 up to which a double holds every integer,
    // so an id read through a double would lose digits. Adding the strike gives different strikes
    // different ids.
    f.id = 4611686018427387904 + static_cast<std::int64_t>(p.strike);
    f.id_cliente = "qorTravadea1765713600000";
    f.situacao = std::move(situacao);
    f.quantidade = quantidade;
    f.preco = preco;
    // The fee is 0.3% of the premium traded: a price of 1000 for 0.01 units costs 0.03. A fill
    // with zero quantity costs nothing.
    f.taxa = 0.03 * preco * quantidade / 10.0;
    return f;
}

// Turns a suggestion into a followed structure recorded at the given moment, with its legs priced
// from the sample quotes.
app::simulador_btc::Acompanhada acompanhada(const data::EstruturaSugerida& e, core::DataHora quando) {
    app::simulador_btc::Acompanhada a;
    a.registrada = quando;
    a.vencimento = e.vencimento;
    a.nome = e.estrutura;
    a.vies = e.vies;
    a.modelo = e.modelo;
    a.motivo = e.motivo;
    a.risco = e.risco;
    a.spot = 104250.37;
    double caixa = 0.0;
    for (const auto& p : e.pernas) {
        a.pernas.push_back(gravada(p));
        // Sold legs add cash and bought legs take it away, so a credit is positive: one unit
        // bought at 1000 and one sold at 300 give −700. It uses the price just recorded for the
        // leg, so the leg must be added first.
        caixa += (p.vendida ? 1.0 : -1.0) * p.quantidade * a.pernas.back().preco;
    }
    a.caixa = caixa;
    return a;
}

}  // namespace

// Prices a synthetic bitcoin chain: three expiries, 20 strikes from 86000 to 124000 and both
// option types make 120 series. Marks and greeks come from the program's own pricing functions, so
// they agree with each series' volatility.
app::RetratoDeOpcoes amostra_do_retrato_btc() {
    app::RetratoDeOpcoes r;
    r.indice = 104250.37;
    r.vivo = true;
    for (const year_month_day v : {2026y / 12 / 18, 2026y / 12 / 25, 2027y / 1 / 29}) {
        // Time in years from the sample's current moment to 08:00 on the expiry day; exactly seven
        // days would be 7 / 365 = 0.0192. An expiry added here must be later than that moment to
        // keep this positive.
        const double t = duration_cast<seconds>(local_days{v} + 8h - AGORA_BTC).count() / 86400.0 / 365.0;
        for (double k = 86000; k <= 124000; k += 2000) {
            for (const bool put : {false, true}) {
                const double m = std::log(k / r.indice);
                // The volatility smile is lowest at the index and grows with the square of the log
                // distance: 0.48 at the money and about 0.507 for the 124000 call. Puts sit 0.02
                // higher.
                const double iv = 0.48 + 0.9 * m * m + (put ? 0.02 : 0.0);
                const core::EntradaPreco e{r.indice, k, 0.0, 0.0, iv, t};
                data::SerieCripto s;
                s.simbolo = simbolo_btc(v, k, put);
                s.strike = k;
                s.put = put;
                s.vencimento = v;
                s.iv_marca = iv;
                s.marca = *core::calcular_preco(e, put);
                // Half the spread is 3% of the mark near the index and 14% beyond a log distance
                // of 0.12, but at least 5. A mark of 100 is quoted 95 to 105 near and 86 to 114
                // far.
                const double meio_spread = std::max(5.0, s.marca * (std::abs(m) > 0.12 ? 0.14 : 0.03));
                // A mark of 10 or less has no bid, because the minimum half spread of 5 would take
                // up half of it or more.
                s.bid = s.marca > 2 * meio_spread ? s.marca - meio_spread : 0.0;
                s.ask = s.marca + meio_spread;
                s.delta = *core::calcular_delta(e, put);
                s.gamma = *core::calcular_gamma(e);
                // Multiplying by 4 before rounding and dividing after it gives steps of 0.25. The
                // peak at the index is near 400 for calls and 320 for puts.
                s.open_interest = std::round(400.0 * std::exp(-40.0 * m * m) * (put ? 0.8 : 1.0) * 4) / 4;
                r.series.push_back(std::move(s));
            }
        }
    }
    return r;
}

// Gives the same chain under Deribit's symbols, such as BTC-18DEC26-104000-C. Only the symbols
// change, so prices, greeks and open interest equal those of the other sample.
app::RetratoDeOpcoes amostra_do_retrato_deribit() {
    static constexpr const char* kMeses[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    app::RetratoDeOpcoes r = amostra_do_retrato_btc();
    for (auto& s : r.series) {
        const auto& v = s.vencimento;
        // The day has no leading zero in this format, while the year keeps two digits.
        s.simbolo = fmt::format("BTC-{}{}{:02}-{:.0f}-{}", static_cast<unsigned>(v.day()),
                                kMeses[static_cast<unsigned>(v.month()) - 1], static_cast<int>(v.year()) % 100,
                                s.strike, s.put ? "P" : "C");
    }
    return r;
}

// Runs the sample chain through the program's own map calculation, so the strike rows and profile
// are computed rather than invented.
app::CalculoDoAtivo amostra_do_detalhe_btc() {
    const app::RetratoDeOpcoes r = amostra_do_retrato_btc();
    data::CadeiaCripto cadeia;
    cadeia.indice = r.indice;
    cadeia.taxa = 0.045;
    cadeia.quando = AGORA_BTC;
    // Only one expiry is kept, so the choice by largest open interest has a single candidate.
    cadeia.series = app::filtrar_series_vencimento(r.series, 2026y / 12 / 25);
    const data::FonteCripto fonte(cadeia, false);
    auto c = app::calcular_mapa_do_ativo(fonte, "BTC", app::EscolhaVencimento::maior_oi(), false, "US$", 0.01);
    // The walls found by the calculation are replaced with fixed levels; the call wall matches the
    // 110 mil quoted in the first suggestion's text.
    c->mapa.parede_call = 110000.0;
    c->mapa.parede_put = 90000.0;
    return std::move(*c);
}

// Gives a two-leg spread, a two-leg strangle and a four-leg condor, all for 25 December 2026. The
// portfolio sample refers to them, and to their legs, by position, so a change of order here
// changes its cases.
std::vector<data::EstruturaSugerida> amostra_de_sugestoes() {
    const year_month_day v = 2026y / 12 / 25;
    data::EstruturaSugerida trava;
    trava.estrutura = "Trava de alta com calls";
    trava.vies = "alta moderada";
    trava.modelo = "gpt-4o";
    trava.vencimento = v;
    trava.motivo = "O preço está acima da virada e a parede de call mais forte fica em 110 mil: há espaço para subir "
                   "até lá antes do vencimento, com o gamma positivo amortecendo as quedas.";
    trava.risco = "Perde o débito inteiro se o BTC fechar abaixo de 104 mil no vencimento.";
    trava.pernas = {perna_sugerida(v, 104000, false, false), perna_sugerida(v, 110000, false, true)};
    data::EstruturaSugerida strangle;
    strangle.estrutura = "Strangle vendido";
    strangle.vies = "lateral";
    strangle.modelo = "gpt-4o";
    strangle.vencimento = v;
    strangle.motivo = "Volatilidade implícita acima da realizada de 7 dias e paredes dos dois lados.";
    strangle.risco = "Perda sem limite numa ruptura forte de qualquer lado.";
    strangle.pernas = {perna_sugerida(v, 96000, true, true), perna_sugerida(v, 112000, false, true)};
    data::EstruturaSugerida condor;
    condor.estrutura = "Condor de ferro";
    // This suggestion has empty bias and motive texts, unlike the other two.
    condor.vies = "";
    condor.modelo = "gpt-4o";
    condor.vencimento = v;
    condor.motivo = "";
    condor.risco = "Perda limitada à largura das asas menos o crédito.";
    // The legs go from lowest to highest strike, with the bought wings outside the sold strikes
    // and two units on each leg.
    condor.pernas = {perna_sugerida(v, 94000, true, false, 2), perna_sugerida(v, 98000, true, true, 2),
                     perna_sugerida(v, 110000, false, true, 2), perna_sugerida(v, 116000, false, false, 2)};
    return {trava, strangle, condor};
}

// Gives six followed structures that cover settlement at a gain and at a loss, an open send, a
// failed send that was undone, and two without any send.
app::simulador_btc::Carteira amostra_da_carteira_btc() {
    using app::simulador_btc::Envio;
    const auto sugestoes = amostra_de_sugestoes();
    app::simulador_btc::Carteira c;
    const core::DataHora dia = AGORA_BTC - 26h;

    // Settled in the blue and in the red, at an earlier expiry.
    auto ganhou = acompanhada(sugestoes[0], dia - 240h + 1234567ns);
    ganhou.vencimento = 2026y / 12 / 11;
    ganhou.liquidacao = app::simulador_btc::Liquidacao{108400.0, 1844.5};
    auto perdeu = acompanhada(sugestoes[1], dia - 230h + 7654321ns);
    perdeu.vencimento = 2026y / 12 / 11;
    perdeu.liquidacao = app::simulador_btc::Liquidacao{91200.0, -2310.7};

    // Sent in demo and still open.
    auto aberta = acompanhada(sugestoes[0], dia + 300ns);
    Envio montar;
    montar.ambiente = data::Ambiente::Demo;
    montar.quando = aberta.registrada + 2min;
    montar.vencimento = aberta.vencimento;
    // The send names its structure by the registration time, so both must be equal down to the
    // nanosecond; a change to registrada after this point would break the link.
    montar.alvo = aberta.registrada;
    // Each leg fills 0.01 units, not the suggested quantity, at 1% above its recorded price.
    for (const auto& p : aberta.pernas) montar.pernas.push_back(preenchimento(p, 0.01, p.preco * 1.01));
    aberta.execucao = montar;

    // Sent in real, the second leg refused and the first undone, later zeroed.
    auto zerada = acompanhada(sugestoes[2], dia + 2h + 700ns);
    // Copied from the demo send, then the environment, times, target and legs are replaced, so the
    // two sends share no fills.
    Envio real = montar;
    real.ambiente = data::Ambiente::Real;
    real.quando = zerada.registrada + 1min;
    real.vencimento = zerada.vencimento;
    real.alvo = zerada.registrada;
    // Position 0 is the bought 94000 put, which filled; position 2 is the sold 110000 call, which
    // expired with nothing traded.
    real.pernas = {preenchimento(zerada.pernas[0], 0.02, zerada.pernas[0].preco),
                   preenchimento(zerada.pernas[2], 0.0, 0.0, "EXPIRED")};
    auto volta = zerada.pernas[0];
    // Undoing a bought leg means selling it. The flag is changed on a copy so that the structure
    // keeps its original leg, and the sale at 97% of the entry price loses 3%.
    volta.comprada = false;
    real.desmontadas = {preenchimento(volta, 0.02, zerada.pernas[0].preco * 0.97)};
    real.falha = zerada.pernas[2].simbolo + " não casou (EXPIRED): a estrutura não entrou inteira.";
    zerada.execucao = real;

    // Followed on paper only, one with a leg that left the chain.
    auto papel = acompanhada(sugestoes[1], dia + 5h + 100ns);
    auto fora = acompanhada(sugestoes[2], dia + 6h + 200ns);
    // The sample strikes stop at 124000, so this symbol matches no series. The leg's other fields
    // still describe the 116000 call.
    fora.pernas[3].simbolo = "BTC-261225-150000-C";

    c.estruturas = {ganhou, perdeu, aberta, zerada, papel, fora};
    return c;
}

}  // namespace qor::teste
