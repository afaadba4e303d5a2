/*
 * Runs the ranking screen's logic on rows built in memory, with no window open. Rows from linha()
 * go through the path the tests expect of the screen: criterios_do_ranking turns the filter state
 * plus the current rows into criteria, linhas_filtradas_do_ranking picks row pointers by them, and
 * ordenar_ranking reorders such pointers in place. The pointers refer to the caller's vector, so
 * it must outlive them and not grow meanwhile. Other cases cover arrow-key repeat, saving of
 * filters, the bar scale, column widths and Portuguese texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "telas/filtros_do_ranking.hpp"

namespace qor::app::telas {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The defaults of 10 million in volume and 20 series sit above the liquidity limits tested below,
// so a plain row passes that filter and each test changes just the field it is about.
LinhaRanking linha(std::string ticker, double normalizado = 0.0, double volume = 10e6, std::uint64_t series = 20) {
    LinhaRanking l;
    l.ticker = std::move(ticker);
    l.normalizado = normalizado;
    l.volume = volume;
    l.series = series;
    l.spot = 10.0;
    return l;
}

// Reduces the pointers to tickers in their current order, so one comparison checks both which rows
// were kept and how they are ordered.
std::vector<std::string> tickers(const std::vector<const LinhaRanking*>& v) {
    std::vector<std::string> r;
    for (const auto* l : v) {
        r.push_back(l->ticker);
    }
    return r;
}

TEST(PassoDasSetas, UmaLinhaPorToqueERepeticaoSoDepoisDoAtraso) {
    // ImGui's default delay and rate; each case is a run of frames (arrow held, frame length).
    constexpr float kAtraso = 0.275f, kTaxa = 0.05f, kQuadro = 1.0f / 60.0f;
    struct Caso {
        const char* nome;
        std::vector<std::pair<int, float>> quadros;
        int linhas;
    };
    // 30 frames of 1/60 s hold the key for half a second. After the first line, repeats fall due
    // at 0.275, 0.325, 0.375, 0.425 and 0.475 s, hence the expected 1 + 5.
    std::vector<std::pair<int, float>> segurada_meio_segundo(30, {1, kQuadro});
    segurada_meio_segundo.push_back({0, kQuadro});
    const Caso casos[] = {
        {"toque de 120 ms a 60 quadros por segundo", {{1, 2.0f}, {1, kQuadro}, {1, kQuadro}, {1, kQuadro}, {1, kQuadro},
                                                       {1, kQuadro}, {1, kQuadro}, {1, kQuadro}, {0, kQuadro}}, 1},
        {"toque de 120 ms com um quadro lento no meio", {{1, 2.0f}, {1, 0.001f}, {1, 0.4f}, {1, 0.3f}, {0, 0.1f}}, 1},
        {"dois toques", {{1, kQuadro}, {0, kQuadro}, {1, kQuadro}, {0, kQuadro}}, 2},
        {"para cima", {{-1, kQuadro}, {-1, kQuadro}, {0, kQuadro}}, -1},
        {"meio segundo segurada repete", segurada_meio_segundo, 1 + 5},
    };
    for (const Caso& c : casos) {
        // A fresh state for each case, since the press and its timing are carried from frame to
        // frame in this object.
        SetaSegurada seta;
        int linhas = 0;
        for (const auto& [direcao, dt] : c.quadros) {
            const int passo = passo_das_setas(seta, direcao, dt, kAtraso, kTaxa);
            // Even a very long frame may move the selection by one row at most; repeats that fell
            // due meanwhile are not paid out in a burst.
            EXPECT_LE(std::abs(passo), 1) << c.nome;
            linhas += passo;
        }
        EXPECT_EQ(linhas, c.linhas) << c.nome;
    }
}

TEST(FiltroDoRanking, BuscaAparaEspacosUnicodeEPoeEmMaiusculas) {
    EXPECT_EQ(normalizar_busca("  abcd "), "ABCD");
    // These spaces take two and three bytes in UTF-8, so trimming has to recognise whole
    // sequences; a byte-by-byte ASCII trim would leave them in and the search would match nothing.
    EXPECT_EQ(normalizar_busca("\xC2\xA0petr\xE3\x80\x80"), "PETR");  // no-break and ideographic spaces
    EXPECT_EQ(normalizar_busca("   "), "");
    EXPECT_EQ(normalizar_busca("vale3"), "VALE3");

    const std::vector<LinhaRanking> linhas{linha("ABCD3"), linha("XABCDY"), linha("PETR4")};
    FiltrosRanking f;
    f.esconder_iliquidos = false;
    f.busca = "  abcd ";
    // The search matches anywhere in the ticker, so XABCDY stays along with ABCD3, in the order of
    // the input rows.
    EXPECT_EQ(tickers(linhas_filtradas_do_ranking(linhas, criterios_do_ranking(f, linhas))),
              (std::vector<std::string>{"ABCD3", "XABCDY"}));
    f.busca = "  ";
    // A search made of blanks normalises to empty and must count as no search, leaving the three
    // rows.
    EXPECT_EQ(linhas_filtradas_do_ranking(linhas, criterios_do_ranking(f, linhas)).size(), 3u);
}

TEST(FiltroDoRanking, NegativoSoValeQuandoAlgumaLinhaENegativa) {
    std::vector<LinhaRanking> linhas{linha("A"), linha("B")};
    FiltrosRanking f;
    f.so_negativo = true;
    // The criterion depends on the rows as well as on the chosen filter: with no negative row it
    // is switched off, because applying it would empty the list. The user's choice in f stays set
    // and takes effect as soon as a negative row arrives.
    EXPECT_FALSE(criterios_do_ranking(f, linhas).so_negativo);
    EXPECT_EQ(linhas_filtradas_do_ranking(linhas, criterios_do_ranking(f, linhas)).size(), 2u);
    linhas[1].regime_negativo = true;
    EXPECT_EQ(tickers(linhas_filtradas_do_ranking(linhas, criterios_do_ranking(f, linhas))),
              (std::vector<std::string>{"B"}));
}

TEST(FiltroDoRanking, PertoDoFlipIncluiOLimiteEEscondeQuemNaoTemFlip) {
    struct Caso {
        std::optional<double> distancia;
        bool mostra;
    };
    // The limit is inclusive and ignores the sign: -0.02 and 0.02 pass at 0.02, while 0.0201 does
    // not. A missing distance and a NaN are both hidden, since neither can be shown to be near.
    const Caso casos[] = {{-0.02, true}, {0.02, true}, {0.0201, false}, {std::nullopt, false}, {NaN, false}};
    for (const Caso& c : casos) {
        LinhaRanking l = linha("A");
        l.distancia_virada = c.distancia;
        CriteriosDoRanking k;
        k.so_perto_do_flip = true;
        k.perto_pct = 0.02;
        // Liquidity is switched off so that the distance alone decides the result.
        k.esconder_iliquidos = false;
        // The -99 only labels a missing distance in the failure message.
        EXPECT_EQ(filtro_do_ranking(l, k), c.mostra) << c.distancia.value_or(-99);
    }
}

TEST(FiltroDoRanking, LiquidezPedeCincoMilhoesEDezSeries) {
    struct Caso {
        double volume;
        std::uint64_t series;
        bool liquido;
    };
    // Both limits are inclusive and both must be met: 5 million with 10 series passes, but a cent
    // less volume or one series less fails. A NaN volume counts as liquid, which is what a "volume
    // below the limit" test gives, as comparisons with NaN are false. Rewriting it as "not at or
    // above the limit" would hide those rows.
    const Caso casos[] = {{5e6, 10, true}, {4'999'999.99, 50, false}, {5e6, 9, false}, {NaN, 10, true}};
    for (const Caso& c : casos) {
        const LinhaRanking l = linha("A", 0.0, c.volume, c.series);
        EXPECT_EQ(sem_liquidez(l), !c.liquido) << c.volume << " " << c.series;
        // Default criteria already hide illiquid rows, so the filter must agree with sem_liquidez
        // without any field being set.
        CriteriosDoRanking k;
        EXPECT_EQ(filtro_do_ranking(l, k), c.liquido);
    }
}

TEST(FiltroDoRanking, PertoPctNaNNaoEscondeTudoNemGravaTodoQuadro) {
    FiltrosRanking trabalho;
    trabalho.so_perto_do_flip = true;
    trabalho.perto_pct = NaN;
    // Copied before the repair, so this still holds the NaN as it would have been read from
    // storage.
    FiltrosRanking gravados = trabalho;
    // The stored NaN is not a change by itself: nothing to save frame after frame.
    EXPECT_FALSE(filtros_a_gravar(trabalho, gravados).has_value());
    // The screen mends it: the rows near the flip show again, and it is saved once.
    EXPECT_TRUE(sanear_perto_pct(trabalho));
    EXPECT_EQ(trabalho.perto_pct, PERTO_PCT_PADRAO);
    LinhaRanking l = linha("A");
    l.distancia_virada = 0.01;
    const std::vector<LinhaRanking> linhas{l};
    EXPECT_EQ(linhas_filtradas_do_ranking(linhas, criterios_do_ranking(trabalho, linhas)).size(), 1u);
    // The repaired value now differs from the stored NaN, which yields one save. Once the returned
    // filters become the stored ones, the next call has nothing to save.
    const auto gravar = filtros_a_gravar(trabalho, gravados);
    ASSERT_TRUE(gravar.has_value());
    EXPECT_EQ(gravar->perto_pct, PERTO_PCT_PADRAO);
    EXPECT_FALSE(filtros_a_gravar(trabalho, *gravar).has_value());
    EXPECT_FALSE(sanear_perto_pct(trabalho));
    // Negative and infinite distances are replaced as well; the return value tells the caller that
    // something changed.
    for (const double ruim : {-0.01, std::numeric_limits<double>::infinity()}) {
        trabalho.perto_pct = ruim;
        EXPECT_TRUE(sanear_perto_pct(trabalho)) << ruim;
    }
}

TEST(FiltroDoRanking, BuscaNuncaEGravadaMasOsFiltrosSim) {
    FiltrosRanking gravados;
    FiltrosRanking trabalho = gravados;
    trabalho.busca = "PETR";
    // A difference in the search text alone is no reason to save.
    EXPECT_FALSE(filtros_a_gravar(trabalho, gravados).has_value());
    trabalho.crescente = true;
    const auto g = filtros_a_gravar(trabalho, gravados);
    ASSERT_TRUE(g.has_value());
    // When another field does trigger a save, the returned copy has the search removed, so the
    // typed text cannot slip into storage along with it.
    EXPECT_TRUE(g->busca.empty());
    EXPECT_TRUE(g->crescente);
}

TEST(OrdemDoRanking, NaNVemDepoisDosNumerosNasDuasDirecoesEOrdemNaoDependeDoTamanho) {
    // 30 rows: with and without NaN keys, equal keys, enough to pass any small-list shortcut.
    std::vector<LinhaRanking> linhas;
    for (int i = 0; i < 30; ++i) {
        // Rows 0, 7, 14, 21 and 28 get NaN; the other 25 share the values 0 to 4, so there are
        // many ties to expose an unstable sort. A comparator using plain < on NaN would break the
        // strict weak ordering that standard sorts require.
        const double v = (i % 7 == 0) ? NaN : static_cast<double>(i % 5);
        linhas.push_back(linha("T" + std::to_string(i), v));
    }
    for (const bool crescente : {false, true}) {
        std::vector<const LinhaRanking*> v;
        for (const auto& l : linhas) {
            v.push_back(&l);
        }
        ordenar_ranking(v, ColunaRanking::Normalizado, crescente);
        bool viu_nan = false;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double k = *v[i]->normalizado;
            if (std::isnan(k)) {
                viu_nan = true;
                continue;
            }
            EXPECT_FALSE(viu_nan) << "number after a NaN at " << i;
            if (i > 0 && !std::isnan(*v[i - 1]->normalizado)) {
                const double antes = *v[i - 1]->normalizado;
                EXPECT_TRUE(crescente ? antes <= k : antes >= k);
                if (antes == k) {  // stable: equal keys keep delivery order
                    // Comparing addresses works as an order of delivery because the pointers refer
                    // to elements of one vector. Ties keep it in both directions, so descending is
                    // not simply ascending reversed.
                    EXPECT_LT(v[i - 1], v[i]);
                }
            }
        }
        // The NaN rows keep delivery order too.
        std::vector<const LinhaRanking*> nans;
        for (const auto* l : v) {
            if (std::isnan(*l->normalizado)) {
                nans.push_back(l);
            }
        }
        EXPECT_TRUE(std::is_sorted(nans.begin(), nans.end()));
        // The first 12 rows sorted alone come out in the same relative order.
        std::vector<const LinhaRanking*> poucas;
        // Twelve rows include the NaNs at 0 and 7. Sorting them alone must match picking them out
        // of the sorted 30, so filtering the list cannot swap the rows that remain.
        for (std::size_t i = 0; i < 12; ++i) {
            poucas.push_back(&linhas[i]);
        }
        ordenar_ranking(poucas, ColunaRanking::Normalizado, crescente);
        std::vector<const LinhaRanking*> filtradas;
        for (const auto* l : v) {
            if (l < &linhas[12]) {
                filtradas.push_back(l);
            }
        }
        EXPECT_EQ(poucas, filtradas);
    }
}

TEST(OrdemDoRanking, ChavesDasColunas) {
    LinhaRanking sem_flip = linha("SEMF");
    LinhaRanking perto = linha("PERT");
    perto.distancia_virada = -0.01;
    LinhaRanking longe = linha("LONG");
    longe.distancia_virada = 0.3;
    LinhaRanking sem_norm = linha("SEMN");
    sem_norm.normalizado.reset();
    LinhaRanking negativo = linha("NEGA", -0.2);
    LinhaRanking positivo = linha("POSI", 0.1);
    {
        std::vector<const LinhaRanking*> v{&perto, &sem_flip, &longe};
        ordenar_ranking(v, ColunaRanking::Flip, false);
        // Descending by flip puts the row without a flip first, as if its distance were larger
        // than any number, followed by 0.3 and then -0.01.
        EXPECT_EQ(tickers(v), (std::vector<std::string>{"SEMF", "LONG", "PERT"}));
    }
    {
        std::vector<const LinhaRanking*> v{&negativo, &sem_norm, &positivo};
        ordenar_ranking(v, ColunaRanking::Normalizado, false);
        // A missing ratio lands between 0.1 and -0.2, where zero would go. That differs from NaN,
        // which goes last in both directions.
        EXPECT_EQ(tickers(v), (std::vector<std::string>{"POSI", "SEMN", "NEGA"}));
    }
    {
        const LinhaRanking a = linha("PETR"), b = linha("PETR4"), c = linha("ABEV3");
        std::vector<const LinhaRanking*> v{&b, &a, &c};
        ordenar_ranking(v, ColunaRanking::Ticker, true);
        // A ticker that is a prefix of another comes first when ascending: PETR before PETR4.
        EXPECT_EQ(tickers(v), (std::vector<std::string>{"ABEV3", "PETR", "PETR4"}));
    }
}

TEST(OrdemDoRanking, CliqueNoCabecalho) {
    FiltrosRanking f;
    // Clicking Normalizado on fresh filters turns the order ascending. Clicking a different column
    // then selects it and goes back to descending, whatever the direction was before.
    aplicar_coluna_clicada(f, ColunaRanking::Normalizado);
    EXPECT_EQ(f.coluna, ColunaRanking::Normalizado);
    EXPECT_TRUE(f.crescente);
    aplicar_coluna_clicada(f, ColunaRanking::Volume);
    EXPECT_EQ(f.coluna, ColunaRanking::Volume);
    EXPECT_FALSE(f.crescente);
}

TEST(EscalaP90, IndiceArredondadoParaLonge) {
    struct Caso {
        std::size_t n;
        std::size_t indice;
    };
    // The index is 0.9 * (n - 1) rounded to nearest. For n = 6 that is 4.5, which must go up to 5;
    // rounding halves to even would give 4. For n = 10, 8.1 gives 8.
    const Caso casos[] = {{1, 0}, {2, 1}, {6, 5}, {10, 8}, {11, 9}};
    for (const Caso& c : casos) {
        std::vector<double> valores;
        for (std::size_t i = c.n; i > 0; --i) {
            valores.push_back(static_cast<double>(i));  // descending: the scale sorts them
        }
        // The values are 1 to n, so after sorting the element at an index equals index + 1.
        EXPECT_EQ(escala_p90(valores), static_cast<double>(c.indice + 1)) << c.n;
    }
    // With no values the scale is 0, which barra_qor_volume has to accept without dividing by it.
    EXPECT_EQ(escala_p90({}), 0.0);
}

TEST(EscalaP90, SoValoresPresentesNaoNulosENaoNaN) {
    LinhaRanking a = linha("A", -0.3), b = linha("B", 0.0), c = linha("C", NaN), d = linha("D");
    d.normalizado.reset();
    const std::vector<const LinhaRanking*> v{&a, &b, &c, &d};
    // Only -0.3 survives, as its absolute value. Zeros, NaN and missing ratios are left out so
    // that they neither drag the percentile down nor upset its sort.
    EXPECT_EQ(normalizados_absolutos(v), (std::vector<double>{0.3}));
}

TEST(LargurasDoRanking, MinimosEFracoes) {
    // At 1200 the shares are 10, 9, 11, 15, 15, 15, 15 and 10 percent, and no minimum applies.
    EXPECT_EQ(larguras_do_ranking(1200.0f), (std::array<float, 8>{120, 108, 132, 180, 180, 180, 180, 120}));
    // The minimums add up to 880, so at 500 the columns keep them and the table is wider than the
    // space given. A NaN width falls back to the same minimums.
    EXPECT_EQ(larguras_do_ranking(500.0f), (std::array<float, 8>{84, 76, 88, 160, 128, 128, 128, 88}));
    EXPECT_EQ(larguras_do_ranking(NAN), (std::array<float, 8>{84, 76, 88, 160, 128, 128, 128, 88}));
    // A 1280-pixel window at the default zoom: the QOR/volume minimum binds, and the others give way so that
    // the table still fits.
    for (const float w : {880.0f, 964.0f, 1000.0f, 1066.0f}) {
        const auto l = larguras_do_ranking(w);
        const std::array<float, 8> minimos{84, 76, 88, 160, 128, 128, 128, 88};
        float soma = 0.0f;
        for (std::size_t i = 0; i < l.size(); ++i) {
            EXPECT_GE(l[i], minimos[i]) << w << " coluna " << i;
            soma += l[i];
        }
        EXPECT_NEAR(soma, w, 0.01f) << w;
    }
    EXPECT_EQ(larguras_do_ranking(964.0f)[3], 160.0f);
}

TEST(TextosDoRanking, DistanciasChipsEDicas) {
    EXPECT_EQ(texto_de_distancia(0.0123), "+1,2%");
    EXPECT_EQ(texto_de_distancia(-0.005), "-0,5%");
    EXPECT_EQ(texto_de_distancia(0.0), "0,0%");
    // -0.049 percent rounds to zero but keeps its minus sign, whereas an exact zero carries no
    // sign.
    EXPECT_EQ(texto_de_distancia(-0.00049), "-0,0%");
    EXPECT_EQ(texto_do_chip_perto(false, 0.05), "Próximo ao flip");
    EXPECT_EQ(texto_do_chip_perto(true, 0.05), "Próximo ao flip · 5%  ⏷");
    // The decimal appears only when it is needed: 5% but 7,5%.
    EXPECT_EQ(texto_do_chip_perto(true, 0.075), "Próximo ao flip · 7,5%  ⏷");
    const char* opcoes[] = {"até 0,5%", "até 1%", "até 2%", "até 5%", "até 10%"};
    // The texts are paired with the options by index, so adding or reordering an option means
    // changing this array too; a longer option list would read past its end.
    for (std::size_t i = 0; i < OPCOES_PERTO_PCT.size(); ++i) {
        EXPECT_EQ(texto_da_opcao_perto(OPCOES_PERTO_PCT[i]), opcoes[i]);
    }
    LinhaRanking l = linha("A");
    l.series = 12;
    EXPECT_EQ(dica_do_ativo(l), "12 séries");
    l.vencimento = std::chrono::year{2025} / 3 / 21;
    EXPECT_EQ(dica_do_ativo(l), "Vencimento 21/03/2025 · 12 séries");
    l.series = 1480;
    EXPECT_EQ(dica_do_ativo(l), "Vencimento 21/03/2025 · 1.480 séries");
    // With a scale of 0 there is no full-bar value to quote, but the closing sentence remains; a
    // positive scale adds the sentence about the full bar.
    EXPECT_TRUE(dica_da_barra(0.0).ends_with("O comprimento compara o ativo com os outros da lista na tela."));
    EXPECT_NE(dica_da_barra(0.5).find(" A barra cheia vale "), std::string::npos);
    // The first flag takes precedence: when it is set, the text blames the filters even if the
    // second is set too.
    EXPECT_EQ(texto_do_ranking_vazio(true, true), "Nenhum ativo passa por esses filtros.");
    EXPECT_EQ(texto_do_ranking_vazio(false, true), "Carregando o pregão...");
    EXPECT_EQ(texto_do_ranking_vazio(false, false), "Nenhum ativo carregado.");
}

TEST(BarraQorVolume, ComprimentoSetaEMinimo) {
    struct Caso {
        double valor, escala;
        float meio;
        bool seta;
    };
    // Half-length is |value| / scale * 36, so -0.25 on 0.5 gives 18. At 1.5 it would be 108, so it
    // is cut to 36 and the arrow marks the overflow; exactly 36 gets no arrow. A tiny value, a
    // zero scale or a NaN still shows a 1.5 stub, while a true zero draws nothing.
    const Caso casos[] = {{1.5, 0.5, 36.0f, true}, {0.5, 0.5, 36.0f, false}, {1e-12, 0.5, 1.5f, false},
                          {0.3, 0.0, 1.5f, false}, {0.0, 0.5, 0.0f, false},  {-0.25, 0.5, 18.0f, false},
                          {NaN, 0.5, 1.5f, false}};
    for (const Caso& c : casos) {
        const BarraQorVolume b = barra_qor_volume(c.valor, c.escala);
        EXPECT_FLOAT_EQ(b.meio_comprimento, c.meio) << c.valor;
        EXPECT_EQ(b.seta, c.seta) << c.valor;
    }
    EXPECT_TRUE(barra_qor_volume(-0.25, 0.5).negativa);
}

TEST(LimparFiltros, MantemOrdemEDistancia) {
    FiltrosRanking f;
    f.so_negativo = f.so_perto_do_flip = true;
    f.perto_pct = 0.02;
    f.coluna = ColunaRanking::Volume;
    f.crescente = true;
    f.busca = "x";
    limpar_filtros(f);
    // Clearing also stops hiding illiquid rows, so it does not restore the default filters, where
    // hiding is on.
    EXPECT_FALSE(f.so_negativo || f.so_perto_do_flip || f.esconder_iliquidos);
    EXPECT_TRUE(f.busca.empty());
    // The chosen distance outlives the clearing, as do column and direction, because they do not
    // hide rows while the near-flip filter is off.
    EXPECT_EQ(f.perto_pct, 0.02);
    EXPECT_EQ(f.coluna, ColunaRanking::Volume);
    EXPECT_TRUE(f.crescente);
}

}  // namespace
}  // namespace qor::app::telas
