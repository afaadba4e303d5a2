/*
 * Checks the wording and the behaviour of the candidates screen in two layers. The first tests
 * call the text functions directly on operations built by perna and op, so the expected strings
 * can be worked out by hand from strikes, premiums and dates. The TelaCandidatos tests then draw
 * the screen with ImGui but no window, find buttons through the item locator and tables through
 * ImGui's internal state, and click at the positions found. A frame must be drawn before a click,
 * because positions exist only once something was drawn.
 */
#include <gtest/gtest.h>

#include <limits>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "gui/texto_do_quadro.hpp"
#include "telas/candidatos/tela_candidatos.hpp"
#include "telas/candidatos/textos.hpp"

namespace qor::app::telas::candidatos {
namespace {

using namespace std::chrono;
using simulador::Criterio;
using simulador::Fechada;
using simulador::Operacao;
using simulador::Perna;
using simulador::SemNegocio;

// A Friday. It is both the default date of the operations and the "today" handed to the screen, so
// an operation built without a date belongs to today's list.
constexpr year_month_day kDia = 2024y / May / 10d;
constexpr year_month_day kVenc = 2024y / June / 21d;

// Every leg gets the same expiry, kVenc; a test that needs another one overwrites it afterwards.
// The default of 100 trades keeps a leg clear of the few-trades warning, which starts below 20.
Perna perna(std::string s, bool call, double k, double ref, std::uint32_t negocios = 100) {
    return {std::move(s), call, k, kVenc, ref, negocios};
}

// The state is left at its default, which the history shows as "aberta"; tests of closed
// operations assign estado themselves. The fixed price and level come back as "31,50" and "31,20"
// in the day's row.
Operacao op(std::string ticker, Criterio c, std::vector<Perna> pernas, year_month_day d = kDia) {
    Operacao o;
    o.data = d;
    o.ticker = std::move(ticker);
    o.criterio = c;
    o.preco_sinal = 31.5;
    o.nivel = 31.2;
    o.pernas = std::move(pernas);
    return o;
}

// The result is dereferenced without a check, so pass only legs and a premium that can be
// analysed.
simulador::AnaliseDoVencimento analise(std::vector<Perna> pernas, double premio) {
    return *simulador::analisar_vencimento(pernas, premio);
}

TEST(TextosDosCandidatos, ParaGanharDosTresCasosEDoQueNuncaGanha) {
    // Closing sentence shared by the full texts. They are compared whole, so a change of wording,
    // punctuation or line break fails here.
    const std::string fim = "\nContas do vencimento, sem corretagem; antes dele o prêmio ainda tem tempo.";
    // Put at 30 bought for 1.20: the break-even is 30 - 1.20 = 28.80. That is also the largest
    // gain, reached with the stock at zero, while the loss stops at the premium from 30 up.
    const auto put = analise({perna("P", false, 30, 1.2)}, 1.2);
    EXPECT_EQ(resumo_para_ganhar(put), "abaixo de 28,80");
    EXPECT_EQ(texto_para_ganhar(put, "ABCD4"),
              "Para ganhar: ABCD4 abaixo de 28,80 no vencimento.\nGanho máximo: 28,80 por opção, com ABCD4 em zero "
              "no vencimento.\nPerda máxima: 1,20 por opção, com ABCD4 em 30,00 ou acima no vencimento.\nPrêmio "
              "pago: 1,20 por opção." + fim);
    // Call at 40 bought for 1.50: the break-even is 40 + 1.50 = 41.50. There is no largest gain,
    // so the text has to say so in words instead of printing a number.
    const auto call = analise({perna("C", true, 40, 1.5)}, 1.5);
    EXPECT_EQ(resumo_para_ganhar(call), "acima de 41,50");
    EXPECT_EQ(texto_para_ganhar(call, "ABCD4"),
              "Para ganhar: ABCD4 acima de 41,50 no vencimento.\nGanho máximo: sem teto: quanto mais ABCD4 passar do "
              "empate para cima, maior o ganho.\nPerda máxima: 1,50 por opção, com ABCD4 em 40,00 ou abaixo no "
              "vencimento.\nPrêmio pago: 1,50 por opção." + fim);
    // Both legs at 35 cost 2.00 together, which gives two break-evens, 35 - 2 = 33 and 35 + 2 =
    // 37. The whole premium is lost at one single price, hence "exatamente em 35,00" and not a
    // range.
    const auto straddle = analise({perna("C", true, 35, 1.0), perna("P", false, 35, 1.0)}, 2.0);
    EXPECT_EQ(resumo_para_ganhar(straddle), "fora de 33,00 a 37,00");
    EXPECT_TRUE(texto_para_ganhar(straddle, "ABCD4")
                    .starts_with("Para ganhar: ABCD4 abaixo de 33,00 ou acima de 37,00 no vencimento.\n"));
    EXPECT_NE(texto_para_ganhar(straddle, "ABCD4").find("Perda máxima: 2,00 por opção, com ABCD4 exatamente em 35,00"),
              std::string::npos);

    // Bought for more than it can ever be worth: it never pays, and the texts must say so.
    const auto perdedora = analise({perna("P", false, 30, 31)}, 31.0);
    // A put at 30 is worth 30 at most, with the stock at zero, so paying 31 leaves -1.00 as the
    // best result. The maximum gain is then printed as a negative number.
    EXPECT_EQ(resumo_para_ganhar(perdedora), "nenhum preço");
    EXPECT_TRUE(texto_para_ganhar(perdedora, "ABCD4")
                    .starts_with("Para ganhar: ABCD4 em nenhum preço: o prêmio pago passa do máximo que a estrutura "
                                 "pode valer.\nGanho máximo: -1,00 por opção"));
    // This phrase belongs to the opposite case, a structure that wins at any price. Both cases
    // lack a break-even, so they must not be mixed up.
    EXPECT_EQ(texto_para_ganhar(perdedora, "ABCD4").find("já vale o prêmio"), std::string::npos);

    simulador::AnaliseDoVencimento sem_empate;  // wins everywhere: no break-even, no loss
    sem_empate.premio = 1.0;
    // A negative maximum loss means that even the worst price leaves a gain, here 0.50. The
    // analysis is filled in by hand to reach this case directly.
    sem_empate.perda_maxima = -0.5;
    EXPECT_EQ(resumo_para_ganhar(sem_empate), "qualquer preço");
    EXPECT_TRUE(texto_para_ganhar(sem_empate, "ABCD4")
                    .starts_with("Para ganhar: ABCD4 em qualquer preço: a estrutura já vale o prêmio.\n"));
}

TEST(TextosDosCandidatos, CelulaDaOpcao) {
    struct Caso {
        const char* nome;
        std::vector<Perna> pernas;
        CelulaDaOpcao esperada;
    };
    // The cases sit on both sides of the limit: 20 trades give no warning, 19 do. With two legs
    // the smaller count decides, 12 out of 150 and 12. The shown text joins symbols with " + "
    // while the copied one uses a plain space. Without legs there is nothing to copy, and the hint
    // explains why.
    const std::vector<Caso> casos = {
        {"vinte negócios", {perna("ABCDE315", true, 31.5, 0.84, 20)},
         {"ABCDE315", "ABCDE315", "Clique para copiar", false, false}},
        {"dezenove negócios", {perna("ABCDE315", true, 31.5, 0.84, 19)},
         {"ABCDE315", "ABCDE315",
          "Poucos negócios no pregão anterior (19); não havia série mais líquida no vencimento.\nClique para copiar.",
          true, false}},
        {"duas pernas, a menor conta", {perna("C1", true, 31, 1, 150), perna("P1", false, 30, 1, 12)},
         {"C1 + P1", "C1 P1",
          "Poucos negócios no pregão anterior (12); não havia série mais líquida no vencimento.\nClique para copiar.",
          true, false}},
        {"sem pernas", {}, {"sem opção", "", "Nenhum vencimento com séries suficientes: vale só o sinal.", false, true}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const CelulaDaOpcao r = textos_da_opcao(op("ABCD4", Criterio::C2, c.pernas));
        EXPECT_EQ(r.texto, c.esperada.texto);
        EXPECT_EQ(r.copia, c.esperada.copia);
        EXPECT_EQ(r.dica, c.esperada.dica);
        EXPECT_EQ(r.poucos_negocios, c.esperada.poucos_negocios);
        EXPECT_EQ(r.sem_opcao, c.esperada.sem_opcao);
    }
}

TEST(TextosDosCandidatos, LinhaDoDia) {
    // An operation without legs still shows its signal, price and level. Strikes, expiry and
    // premiums stay empty, and the winning range becomes a dash with no hint.
    const LinhaDoDia sem = linha_do_dia(op("ABCD4", Criterio::C4, {}));
    EXPECT_EQ(sem.strikes, "");
    EXPECT_EQ(sem.vencimento, "");
    EXPECT_EQ(sem.premios, "");
    EXPECT_EQ(sem.preco, "31,50");
    EXPECT_EQ(sem.nivel, "31,20");
    EXPECT_EQ(sem.para_ganhar.texto, "—");
    EXPECT_EQ(sem.para_ganhar.dica, "");

    // The premiums add up to 0.60 + 0.40 = 1.00, so the range that loses runs from 30 - 1 = 29 to
    // 32 + 1 = 33.
    Operacao c4 = op("ABCD4", Criterio::C4, {perna("C", true, 32, 0.6), perna("P", false, 30, 0.4)});
    // The second leg is given a later expiry to show that the cell takes the date of the first
    // leg.
    c4.pernas[1].vencimento = 2024y / July / 19d;
    const LinhaDoDia l = linha_do_dia(c4);
    EXPECT_EQ(l.strikes, "32,00 / 30,00");
    EXPECT_EQ(l.vencimento, "21/06/2024");
    EXPECT_EQ(l.premios, "0,60 + 0,40");
    EXPECT_EQ(l.para_ganhar.texto, "fora de 29,00 a 33,00");
    // A closed operation pays its entry, not the recorded premiums.
    c4.estado = Fechada{2.0, false, 2.5, 2024y / May / 13d, std::nullopt};
    // With 2.00 paid at the entry, the limits move out to 30 - 2 = 28 and 32 + 2 = 34.
    EXPECT_EQ(linha_do_dia(c4).para_ganhar.texto, "fora de 28,00 a 34,00");
    // A recorded premium of zero gives no break-even to show, so the cell falls back to the dash
    // even though the operation has a leg.
    Operacao de_graca = op("ABCD4", Criterio::C1, {perna("P", false, 30, 0.0)});
    EXPECT_EQ(linha_do_dia(de_graca).para_ganhar.texto, "—");
    EXPECT_EQ(textos_da_regra(Criterio::C4).compra, "CALL + PUT");
    EXPECT_EQ(textos_da_regra(Criterio::C3Baixa).titulo, "QOR negativo, cruzou a virada para baixo");
}

TEST(TextosDosCandidatos, LinhasDoHistorico) {
    const auto texto = [](const CelulaDoHistorico& c) { return c.texto; };
    {
        // Still open, so the entry is only the sum of the recorded premiums, 1.20 + 0.80 = 2.00.
        // The "~", the weak tone and the hint mark it as an estimate. Exit, return and move have
        // no value yet and show a dash each, while the call leg makes the gain unlimited.
        const LinhaDoHistorico l = linha_do_historico(
            op("ABCD4", Criterio::C4, {perna("C", true, 32, 1.2), perna("P", false, 30, 0.8)}));
        EXPECT_EQ(l.dia, "10/05");
        EXPECT_EQ(texto(l.entrada), "~2,00");
        EXPECT_EQ(l.entrada.tom, Tom::Fraco);
        EXPECT_TRUE(l.entrada.dica.starts_with("Prêmio gravado na lista."));
        EXPECT_EQ(texto(l.saida) + texto(l.rendeu) + texto(l.andou), "———");
        EXPECT_EQ(texto(l.situacao), "aberta");
        EXPECT_EQ(texto(l.ganho), "sem teto");
        EXPECT_EQ(texto(l.perda), "2,00");
    }
    {
        // Without legs there is no premium to add up, so the entry, the gain and the loss are
        // dashes, and the gain carries no hint.
        const LinhaDoHistorico l = linha_do_historico(op("ABCD4", Criterio::C1, {}));
        EXPECT_EQ(texto(l.entrada), "—");
        EXPECT_EQ(texto(l.situacao), "aberta");
        EXPECT_EQ(texto(l.ganho) + texto(l.perda), "——");
        EXPECT_EQ(l.ganho.dica, "");
    }
    struct Caso {
        const char* nome;
        Fechada f;
        const char* entrada;
        const char* saida;
        const char* rendeu;
        Tom tom;
        const char* andou;
    };
    // The return is exit over entry minus one: 1.02 / 0.84 - 1 = 0.214, shown as "+21,4%".
    // Breaking even counts as positive, and losing everything is exactly -100%. An entry of zero
    // has no return to divide by, so it gets a dash in the normal tone. A move that was not
    // recorded is a dash too.
    const std::vector<Caso> casos = {
        {"ganhou", {0.84, false, 1.02, 2024y / May / 13d, 0.02}, "0,84", "1,02", "+21,4%", Tom::Positivo, "+2,0%"},
        {"estimada", {0.84, true, 1.02, 2024y / May / 13d, 0.02}, "~0,84", "1,02", "+21,4%", Tom::Positivo, "+2,0%"},
        {"empatou", {1.0, false, 1.0, 2024y / May / 13d, std::nullopt}, "1,00", "1,00", "0,0%", Tom::Positivo, "—"},
        {"perdeu tudo", {1.0, false, 0.0, 2024y / May / 13d, -0.03}, "1,00", "0,00", "-100,0%", Tom::Negativo, "-3,0%"},
        {"entrada zero", {0.0, false, 1.0, 2024y / May / 13d, std::nullopt}, "0,00", "1,00", "—", Tom::Normal, "—"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Operacao o = op("ABCD4", Criterio::C2, {perna("C", true, 31.5, 0.84)});
        o.estado = c.f;
        const LinhaDoHistorico l = linha_do_historico(o);
        EXPECT_EQ(l.entrada.texto, c.entrada);
        EXPECT_EQ(l.entrada.tom, Tom::Normal);
        // The hint on the entry is present exactly when the entry was estimated. The tone stays
        // normal either way, unlike the weak one of an open operation.
        EXPECT_EQ(!l.entrada.dica.empty(), c.f.entrada_estimada);
        EXPECT_EQ(l.saida.texto, c.saida);
        EXPECT_EQ(l.rendeu.texto, c.rendeu);
        EXPECT_EQ(l.rendeu.tom, c.tom);
        EXPECT_EQ(l.andou.texto, c.andou);
        EXPECT_EQ(l.situacao.texto, "fechada em 13/05");
        // Gain and loss are worked out from the entry paid, so an entry of zero leaves them
        // without an analysis even though the leg is a call.
        if (c.f.entrada > 0.0) {
            EXPECT_EQ(l.ganho.texto, "sem teto");
        } else {
            EXPECT_EQ(l.ganho.texto, "—");
        }
    }
    Operacao sem = op("ABCD4", Criterio::C2, {});
    // The reason stored in the state is shown as it stands in the situation column, and the four
    // number columns are dashes.
    sem.estado = SemNegocio{"sem opção sugerida"};
    const LinhaDoHistorico l = linha_do_historico(sem);
    EXPECT_EQ(l.entrada.texto + l.saida.texto + l.rendeu.texto + l.andou.texto, "————");
    EXPECT_EQ(l.situacao.texto, "sem opção sugerida");
}

TEST(TextosDosCandidatos, Placar) {
    EXPECT_EQ(retorno_com_sinal(0.0), "0,0%");
    // Negative zero compares equal to zero but would print with a minus sign, so it needs its own
    // check.
    EXPECT_EQ(retorno_com_sinal(-0.0), "0,0%");
    EXPECT_EQ(retorno_com_sinal(-0.0004), "0,0%");  // never "-0,0%"
    EXPECT_EQ(retorno_com_sinal(-0.05), "-5,0%");
    EXPECT_EQ(retorno_com_sinal(0.25), "+25,0%");
    // The fraction is turned into a percentage and rounded to one place: 12.3456 is 1234.56%,
    // shown with a dot between the thousands. A value that is not finite becomes a dash.
    EXPECT_EQ(retorno_com_sinal(12.3456), "+1.234,6%");
    EXPECT_EQ(retorno_com_sinal(std::numeric_limits<double>::infinity()), "—");
    // The numbers go in as mean return, closed, positive, without a trade and open, followed by
    // the rule. The joined string below reads C1, 0, dash, dash, 0, 0: with nothing closed there
    // is neither a share of winners nor a return.
    const auto vazia = linha_do_placar({std::nullopt, 0, 0, 0, 0, Criterio::C1});
    EXPECT_EQ(vazia.rotulo + vazia.fechadas + vazia.positivas + vazia.retorno + vazia.sem_negocio + vazia.abertas,
              "C10——00");
    EXPECT_FALSE(vazia.positivo);
    // Three of the four closed operations won and the mean return is still -5%. The sign flag has
    // to follow the return, not the count of winners.
    const auto cheia = linha_do_placar({-0.05, 4, 3, 1, 2, Criterio::C3Baixa});
    EXPECT_EQ(cheia.rotulo, "C3b");
    EXPECT_EQ(cheia.dica, "QOR negativo, cruzou a virada para baixo");
    EXPECT_EQ(cheia.positivas, "3 de 4");
    EXPECT_EQ(cheia.retorno, "-5,0%");
    EXPECT_EQ(cheia.positivo, false);
    // A return of exactly zero counts as positive, as it does in the history.
    EXPECT_EQ(linha_do_placar({0.0, 1, 0, 0, 0, Criterio::C2}).positivo, true);
    // A year of lists: counts with dots between thousands.
    const auto ano = linha_do_placar({0.01, 1250, 1001, 1100, 2345, Criterio::C1});
    EXPECT_EQ(ano.fechadas + " | " + ano.positivas + " | " + ano.sem_negocio + " | " + ano.abertas,
              "1.250 | 1.001 de 1.250 | 1.100 | 2.345");
}

TEST(TextosDosCandidatos, ListaMostradaCabecalhoEAvisos) {
    std::vector<simulador::InfoLista> listas(3);
    listas[0].data = 2024y / May / 10d;
    listas[0].analisados = 1;
    listas[1].data = 2024y / May / 9d;
    listas[2].data = 2024y / May / 10d;
    listas[2].analisados = 2;
    // Addresses are compared because the function returns a pointer into the vector it was given;
    // the pointer is good only while that vector lives and is not resized. An empty vector gives
    // null.
    EXPECT_EQ(lista_mostrada(listas), &listas[2]);  // the later date; the last stored among equals
    EXPECT_EQ(lista_mostrada({}), nullptr);

    simulador::InfoLista l{2024y / May / 13d, 2024y / May / 10d, 985, false, 120, 3, {}};  // Monday, Friday levels
    // The time is stored as minutes since midnight at which a five-minute bar starts, and shown as
    // its end: 985 + 5 = 990 minutes, 16:30. The same rule turns 0 into 00:05 below.
    EXPECT_EQ(linha_da_lista(l), "Preço das 16:30 · níveis do pregão de 10/05 · 120 ativos líquidos, 3 sem candles");
    // Only a weekend lies between Friday's levels and Monday's list, so the levels are not late.
    EXPECT_TRUE(avisos_da_lista(l).empty());
    l.hora_sinal = 0;
    EXPECT_TRUE(linha_da_lista(l).starts_with("Preço das 00:05 · "));
    l.pregao_niveis = 2024y / May / 8d;  // two weekdays old; the 9th counts even as a holiday
    l.data = 2024y / May / 10d;
    l.parcial = true;
    // Late levels and an early list hold at the same time here. Each gives its own warning, and
    // the one about the levels comes first.
    const auto avisos = avisos_da_lista(l);
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_TRUE(avisos[0].starts_with("Prévia: os níveis têm 1 pregão(ões) de atraso."));
    EXPECT_EQ(avisos[1], "Atenção: a lista foi montada antes das 16h30, o preço não é o do horário.");
}

TEST(TextosDosCandidatos, OrdemDoHistorico) {
    std::vector<Operacao> ops = {op("BBBB4", Criterio::C1, {}, 2024y / May / 9d),
                                 op("b", Criterio::C1, {}, 2024y / May / 10d),
                                 op("BBBB4", Criterio::C1, {}, 2024y / May / 10d),
                                 op("AAAA3", Criterio::C2, {}, 2025y / May / 10d),
                                 op("AAAA3", Criterio::C1, {}, 2024y / May / 10d),
                                 op("1AAA3", Criterio::C1, {}, 2024y / May / 10d)};
    std::vector<std::string> r;
    // The returned pointers refer to the elements of ops, which must outlive them.
    for (const Operacao* o : operacoes_em_ordem(ops)) r.push_back(dia_e_mes(o->data) + " " + o->ticker);
    // Newest date first, then the ticker byte by byte: digits before capitals, capitals before
    // small letters. The text leaves out the year, so the first "10/05 AAAA3" is the one from 2025
    // and the third entry is the one from 2024.
    EXPECT_EQ(r, (std::vector<std::string>{"10/05 AAAA3", "10/05 1AAA3", "10/05 AAAA3", "10/05 BBBB4", "10/05 b",
                                           "09/05 BBBB4"}));
}

TEST(TextosDosCandidatos, Botoes) {
    simulador::Carteira c;
    struct Caso {
        const char* nome;
        bool lista_de_hoje;
        std::size_t abertas;
        bool ocupado;
        Botoes esperado;
    };
    // The list button changes its label when today's list exists and is disabled only while busy.
    // The update button also needs at least one open operation. Being busy leaves both labels as
    // they were.
    const std::vector<Caso> casos = {
        {"vazia", false, 0, false, {"Montar a lista agora", true, "Atualizar resultados (0 abertas)", false}},
        {"lista de hoje", true, 2, false, {"Refazer a lista de hoje", true, "Atualizar resultados (2 abertas)", true}},
        {"ocupado", true, 2, true, {"Refazer a lista de hoje", false, "Atualizar resultados (2 abertas)", false}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        simulador::Carteira c;
        c.listas.push_back({k.lista_de_hoje ? kDia : 2024y / May / 9d, {}, 985, false, 0, 0, {}});
        for (std::size_t i = 0; i < k.abertas; ++i) c.operacoes.push_back(op("X", Criterio::C1, {}, 2024y / May / 2d));
        // A finished operation is added in every case to prove that it is not counted: the second
        // case holds three operations and the label says two.
        Operacao fechada = op("Y", Criterio::C1, {});
        fechada.estado = SemNegocio{"x"};
        c.operacoes.push_back(fechada);
        const Botoes b = botoes_da_lista(c, k.ocupado, kDia);
        EXPECT_EQ(b.lista, k.esperado.lista);
        EXPECT_EQ(b.lista_habilitado, k.esperado.lista_habilitado);
        EXPECT_EQ(b.atualizar, k.esperado.atualizar);
        EXPECT_EQ(b.atualizar_habilitado, k.esperado.atualizar_habilitado);
    }
}

// ---- frames ----

class TelaCandidatos : public ::testing::Test {
protected:
    // The screen reports the rectangles of its items to the installed locator, so this must happen
    // before the first frame.
    void SetUp() override { instalar_localizador(&onde); }
    // The installed pointer refers to a member of the fixture and must be removed before that
    // member is destroyed.
    void TearDown() override { instalar_localizador(nullptr); }
    std::function<void()> desenho() {
        return [this] { resposta = tela_candidatos(carteira, ocupado, kDia); };
    }
    void clicar(const char* item) {
        gui.quadro(desenho());
        ASSERT_TRUE(onde.itens.contains(item)) << item;
        gui.clicar(onde.itens[item].GetCenter(), desenho());
    }
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    LocalizadorDeItens onde;
    simulador::Carteira carteira;
    bool ocupado = false;
    RespostaDosCandidatos resposta;
};

TEST_F(TelaCandidatos, BotoesDevolvemOPedidoSoQuandoHabilitados) {
    // An open operation is needed, or the update button would be disabled and its click could not
    // be seen.
    carteira.operacoes.push_back(op("ABCD4", Criterio::C1, {}));
    bool montou = false;
    bool atualizou = false;
    // Each frame overwrites the answer, and a click may take more than one frame. The flags
    // therefore collect a request seen in any of them.
    const auto olhar = [&] {
        resposta = tela_candidatos(carteira, ocupado, kDia);
        montou = montou || resposta.montar_lista;
        atualizou = atualizou || resposta.atualizar;
    };
    // Fills the locator; without this frame the rectangles looked up below would be empty.
    gui.quadro(olhar);
    gui.clicar(onde.itens["montar_lista"].GetCenter(), olhar);
    EXPECT_TRUE(montou);
    EXPECT_FALSE(atualizou);
    gui.clicar(onde.itens["atualizar_resultados"].GetCenter(), olhar);
    EXPECT_TRUE(atualizou);

    ocupado = true;
    // The flags only ever switch on, so they have to be cleared before the disabled buttons are
    // clicked.
    montou = atualizou = false;
    gui.clicar(onde.itens["montar_lista"].GetCenter(), olhar);
    gui.clicar(onde.itens["atualizar_resultados"].GetCenter(), olhar);
    EXPECT_FALSE(montou);
    EXPECT_FALSE(atualizou);
}

TEST_F(TelaCandidatos, CarteiraVaziaDesenhaSemTabelasDeOperacoes) {
    gui.quadro(desenho());
    ImGuiContext& g = *ImGui::GetCurrentContext();
    bool placar = false;
    bool outras = false;
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        // ImGui keeps tables from earlier frames in its pool, and a slot can be free. Only tables
        // active in the current frame count as drawn. They are told apart by columns: 6 for the
        // scoreboard, 11 for the tables of operations.
        if (ImGuiTable* t = g.Tables.TryGetMapData(i); t != nullptr && t->LastFrameActive == g.FrameCount) {
            if (t->ColumnsCount == 6) placar = true;
            if (t->ColumnsCount == 11) outras = true;
        }
    }
    EXPECT_TRUE(placar);
    EXPECT_FALSE(outras);
}

// A failed build with no earlier list: the failure is told and the scoreboard and the rules stay in view.
TEST_F(TelaCandidatos, ListaQueFalhouSemAnteriorMantemPlacarERegras) {
    const std::string mostrado = teste::texto_do_quadro(
        gui, [&] { resposta = tela_candidatos(carteira, ocupado, kDia, "nenhum pregão publicado"); });
    EXPECT_NE(mostrado.find("A lista não foi montada: nenhum pregão publicado"), std::string::npos) << mostrado;
    // The failure message takes the place of the usual empty notice; showing both would tell the
    // user two different stories.
    EXPECT_EQ(mostrado.find("Ainda não há lista."), std::string::npos) << mostrado;
    EXPECT_NE(mostrado.find("As regras"), std::string::npos) << mostrado;
    EXPECT_NE(mostrado.find("Operações"), std::string::npos) << mostrado;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    bool placar = false;
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        if (ImGuiTable* t = g.Tables.TryGetMapData(i); t != nullptr && t->LastFrameActive == g.FrameCount) {
            if (t->ColumnsCount == 6) placar = true;
        }
    }
    EXPECT_TRUE(placar);
}

// ImGui takes a plain function pointer for the clipboard, so the callback cannot capture a local
// and writes here instead.
std::string g_copiado;
void copiar(void*, const char* t) { g_copiado = t; }

TEST_F(TelaCandidatos, CliqueNaOpcaoCopiaOsSimbolosSeparadosPorEspaco) {
    // List and operation share today's date, which puts the operation in the day's table as well
    // as in the history.
    carteira.listas.push_back({kDia, 2024y / May / 9d, 985, false, 1, 0, {}});
    carteira.operacoes.push_back(
        op("ABCD4", Criterio::C4, {perna("ABCDF320", true, 32, 0.6), perna("ABCDR300", false, 30, 0.4)}));
    ImGui::GetIO().SetClipboardTextFn = copiar;
    // The string outlives a single test, so an old value could make the check pass.
    g_copiado.clear();
    gui.quadro(desenho());
    gui.quadro(desenho());
    // The day's table comes first: its row 0, column 4 (Opção).
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiTable* dia = nullptr;
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        // The history has 11 columns too. The day's table is the one whose top edge is highest on
        // the screen.
        if (ImGuiTable* t = g.Tables.TryGetMapData(i); t != nullptr && t->ColumnsCount == 11 &&
                                                        (!dia || t->OuterRect.Min.y < dia->OuterRect.Min.y)) {
            dia = t;
        }
    }
    ASSERT_NE(dia, nullptr);
    // Columns count from zero, so index 3 is the fourth one. The point lies 30 to the right of its
    // left edge and 31 below the top of the table, past the header and inside the first row.
    const ImVec2 p{dia->Columns[3].MinX + 30.0f, dia->OuterRect.Min.y + 20.0f + 11.0f};
    gui.clicar(p, desenho());
    EXPECT_EQ(g_copiado, "ABCDF320 ABCDR300");
}

TEST_F(TelaCandidatos, TrezentasOperacoesSoDesenhamAsLinhasVisiveis) {
    for (int i = 0; i < 300; ++i) {
        // The dates go round over 40 days, so the rows are spread over many dates. The subtraction
        // goes through sys_days because year_month_day has no arithmetic in days.
        carteira.operacoes.push_back(op("T" + std::to_string(i), Criterio::C2, {perna("C", true, 31.5, 0.84)},
                                        year_month_day{sys_days{kDia} - days{i % 40}}));
    }
    gui.quadro(desenho());
    // The second frame lets ImGui settle the sizes it measured in the first, so the visible rows
    // are counted on a stable layout.
    gui.quadro(desenho());
    ImGuiWindow* corpo = nullptr;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (ImGuiWindow* w : g.Windows) {
        // A child window's full name also holds its parent's name and an id, so only a part of it
        // is matched.
        if (std::string_view(w->Name).find("historico") != std::string_view::npos) corpo = w;
    }
    ASSERT_NE(corpo, nullptr);
    // Rows below the window are not laid out: a few dozen rows' worth of vertices, not three hundred.
    EXPECT_LT(corpo->DrawList->VtxBuffer.Size, 40000);
}

}  // namespace
}  // namespace qor::app::telas::candidatos
