#include <gtest/gtest.h>

#include <string>

#include "openai/chat.hpp"
#include "openai/estruturas.hpp"
#include "openai/resposta.hpp"

using namespace qor::data;
using namespace std::chrono;

namespace {

constexpr year_month_day venc{2025y, December, 19d};
constexpr year_month_day venc2{2026y, January, 16d};

std::vector<LinhaCadeiaIa> cadeia() {
    return {{"PETRL300", 30.0, 1000, 0.3, 0.5, 1.1, 1.2, venc, false},
            {"PETRX300", 30.0, 800, 0.32, -0.5, 0.9, 1.0, venc, true},
            {"PETRA310", 31.0, 500, 0.31, 0.4, 0.6, 0.7, venc2, false}};
}

// Monday 15/12/2025 (a trading day) at the given time.
MercadoParaAnalise dados(local_time<nanoseconds> instante) {
    MercadoParaAnalise m;
    m.ticker = "PETR4";
    m.instante = instante;
    m.preco_agora = 30.5;
    m.fechamento = 30.0;
    m.data_pregao = year_month_day{2025y, December, 12d};
    m.negocios = {{"PETRL300", 4}};
    m.cadeia = cadeia();
    return m;
}

local_time<nanoseconds> as(year_month_day d, nanoseconds h) { return local_days{d} + h; }
constexpr year_month_day segunda{2025y, December, 15d};
const auto no_pregao = as(segunda, 12h);
const auto antes = as(segunda, 9h + 59min + 59s);

std::string erro(const std::expected<AnaliseIa, ErroDados>& r) { return r ? "ok" : r.error().texto(); }
std::string fmt_ia(std::string m) { return "a IA: formato inesperado — " + m; }

TEST(LerPrecoJson, NumerosETextosComVirgulaOuPonto) {
    struct Caso {
        std::string json;
        std::optional<double> valor;
        std::string erro;
    } casos[] = {
        {"31", 31.0, ""},
        {"31.5", 31.5, ""},
        {R"(" 31,5 ")", 31.5, ""},
        {R"("31.50")", 31.5, ""},
        {R"("R$ 31,50")", std::nullopt, "ponto sem preço"},
        {R"("1.234,56")", std::nullopt, "ponto sem preço"},
        {R"("0x1A")", std::nullopt, "ponto sem preço"},
        {"true", std::nullopt, "ponto sem preço"},
        {"0", std::nullopt, "ponto com preço inválido: 0"},
        {"-12.5", std::nullopt, "ponto com preço inválido: -12,5"},
        {R"("inf")", std::nullopt, "ponto com preço inválido: —"},
        {R"("NaN")", std::nullopt, "ponto com preço inválido: —"},
    };
    for (const auto& c : casos) {
        auto v = json::Valor::ler(c.json);
        ASSERT_TRUE(v) << c.json;
        auto r = ler_preco_json(&*v, "ponto");
        if (c.valor) {
            ASSERT_TRUE(r) << c.json;
            EXPECT_DOUBLE_EQ(*r, *c.valor);
        } else {
            ASSERT_FALSE(r) << c.json;
            EXPECT_EQ(r.error().texto(), fmt_ia(c.erro)) << c.json;
        }
    }
    EXPECT_EQ(ler_preco_json(nullptr, "gatilho").error().texto(), fmt_ia("gatilho sem preço"));
}

TEST(LerRespostaAnalise, PlanoCompletoComGatilhoEPernas) {
    const std::string r = R"({"analise":"  texto  ","pontos":[
        {"quando":"hoje","preco":"31,50","tipo":"resistência","porque":"x","esperado":"y"},
        {"quando":"proximo","preco":"lixo"}],
      "gatilhos":[{"quando":"resto de hoje","direcao":"acima","nome":"trava","nivel":31,
        "invalida_em":29.5,"pernas":[{"simbolo":"PETRL300","acao":"compra","quantidade":2},
        {"simbolo":"PETRX300","acao":"venda"}]}],
      "proximo_pregao":"2025-12-16","cenarios":{"alta":" sobe ","baixa":"cai"},"ressalvas":["a"]})";
    auto a = ler_resposta_analise(r, "modelo-x", dados(no_pregao));
    ASSERT_TRUE(a) << erro(a);
    EXPECT_EQ(a->analise, "texto");
    ASSERT_EQ(a->pontos.size(), 1u);
    EXPECT_EQ(a->pontos[0], (PontoPlano{31.5, "resistência", "x", "y", false}));
    ASSERT_EQ(a->gatilhos.size(), 1u);
    const auto& g = a->gatilhos[0];
    EXPECT_TRUE(g.acima);
    EXPECT_EQ(g.nivel, 31.0);
    EXPECT_EQ(g.invalida_em, 29.5);
    ASSERT_EQ(g.pernas.size(), 2u);
    EXPECT_EQ(g.pernas[0].quantidade, 2.0);
    EXPECT_FALSE(g.pernas[0].vendida);
    EXPECT_TRUE(g.pernas[1].vendida);
    EXPECT_EQ(g.pernas[1].bid, 0.9);  // prices come from the chain, never from the reply
    EXPECT_EQ(a->proximo_pregao, (year_month_day{2025y, December, 16d}));
    EXPECT_EQ(a->cenario_alta, "sobe");
    EXPECT_EQ(a->cenario_lateral, "");
    EXPECT_EQ(a->ressalvas, "");  // a list is not read
    EXPECT_EQ(a->ticker, "PETR4");
    EXPECT_EQ(a->modelo, "modelo-x");
    EXPECT_EQ(a->spot, 30.5);
    EXPECT_EQ(a->negocios.at("PETRL300"), 4u);
}

TEST(LerRespostaAnalise, HorizonteEJanelaDoPregao) {
    const std::string r =
        R"({"analise":"a","pontos":[{"quando":"hoje","preco":10},{"quando":"resto de hoje","preco":11},
           {"quando":"proximo","preco":12},{"quando":"Hoje","preco":13},{"quando":"hoje ","preco":14},{"preco":15}]})";
    struct Caso {
        local_time<nanoseconds> instante;
        std::vector<double> mantidos;
        bool proximo;
    } casos[] = {
        {as(segunda, 10h), {10, 11}, false},
        {antes, {12, 13, 14, 15}, true},
        {as(segunda, 18h), {10, 11}, false},
        {as(segunda, 18h + 500ms), {12, 13, 14, 15}, true},
        {as(year_month_day{2025y, December, 13d}, 12h), {12, 13, 14, 15}, true},  // Saturday
        {as(year_month_day{2025y, December, 25d}, 12h), {12, 13, 14, 15}, true},  // Christmas
    };
    for (const auto& c : casos) {
        auto a = ler_resposta_analise(r, "m", dados(c.instante));
        ASSERT_TRUE(a) << erro(a);
        std::vector<double> precos;
        for (const auto& p : a->pontos) {
            precos.push_back(p.preco);
            EXPECT_EQ(p.proximo, c.proximo);
        }
        EXPECT_EQ(precos, c.mantidos);
    }
}

TEST(LerRespostaAnalise, RecusasComTextoFixo) {
    const std::string ok_ponto = R"({"quando":"hoje","preco":10})";
    struct Caso {
        std::string resposta;
        std::string erro;
    } casos[] = {
        {"```json\n{}\n```", "resposta da IA ilegível"},
        {R"({"analise":"a"} x)", "resposta da IA ilegível"},
        {R"([1,2])", "resposta sem a análise em texto"},
        {R"({"analise":"   "})", "resposta sem a análise em texto"},
        {R"({"analise":"a","pontos":[{"quando":"hoje","preco":"R$ 31,50"}]})", "ponto sem preço"},
        {R"({"analise":"a","pontos":[{"quando":"hoje","preco":0}]})", "ponto com preço inválido: 0"},
        {R"({"analise":"a","pontos":[)" + ok_ponto + R"(],"gatilhos":[{"quando":"hoje","direcao":"Alta","nivel":1}]})",
         "direção desconhecida no gatilho: Alta"},
        {R"({"analise":"a","pontos":[)" + ok_ponto + R"(],"gatilhos":[{"quando":"hoje","nivel":1}]})",
         "direção desconhecida no gatilho: "},
        {R"({"analise":"a","pontos":[)" + ok_ponto +
             R"(],"gatilhos":[{"quando":"hoje","direcao":"alta","nivel":1,"pernas":[{"simbolo":"XPTO","acao":"buy"}]}]})",
         "série fora da cadeia enviada: XPTO"},
        {R"({"analise":"a","pontos":[)" + ok_ponto + R"(],"gatilhos":[{"quando":"hoje","direcao":"baixa"}]})",
         "gatilho sem preço"},
        // The only level is dropped by the horizon; the bad trigger is reported first.
        {R"({"analise":"a","pontos":[{"quando":"proximo","preco":1}],"gatilhos":[{"quando":"hoje","direcao":"x"}]})",
         "direção desconhecida no gatilho: x"},
        {R"({"analise":"a","pontos":[{"quando":"proximo","preco":1}]})",
         "o plano veio sem nenhum ponto a observar: é o mínimo que o pedido exige"},
    };
    for (const auto& c : casos) {
        auto a = ler_resposta_analise(c.resposta, "m", dados(no_pregao));
        ASSERT_FALSE(a) << c.resposta;
        EXPECT_TRUE(a.error().texto().starts_with(fmt_ia(c.erro))) << a.error().texto();
    }
}

TEST(LerRespostaAnalise, GatilhoSemPernasCancelamentoEProximoPregao) {
    auto ler = [](std::string gatilho, std::string proximo) {
        return ler_resposta_analise(R"({"analise":"a","pontos":[{"quando":"hoje","preco":10}],"gatilhos":[)" + gatilho +
                                        R"(],"proximo_pregao":)" + proximo + "}",
                                    "m", dados(no_pregao));
    };
    auto a = ler(R"({"quando":"hoje","direcao":"below","nivel":"9,5","invalida_em":"30,5","pernas":[]})", R"("2025-12-22")");
    ASSERT_TRUE(a) << erro(a);
    EXPECT_FALSE(a->gatilhos[0].acima);
    EXPECT_FALSE(a->gatilhos[0].invalida_em);
    EXPECT_TRUE(a->gatilhos[0].pernas.empty());
    EXPECT_EQ(a->proximo_pregao, (year_month_day{2025y, December, 22d}));  // 6 days after the next session

    // At noon on Monday 15/12 the next session is Tuesday 16/12.
    struct Caso {
        std::string proximo;
        std::optional<year_month_day> esperado;
    } casos[] = {
        {R"("2025-12-16")", year_month_day{2025y, December, 16d}},
        {R"("19/12/2025")", year_month_day{2025y, December, 19d}},
        {R"("2025-12-20")", std::nullopt},  // Saturday
        {R"("2025-12-23")", std::nullopt},  // 7 days after the next session
        {R"("15/12/2025")", std::nullopt},  // before it
        {R"("amanhã")", std::nullopt},
    };
    for (const auto& c : casos) {
        auto b = ler(R"({"quando":"hoje","direcao":"alta","nivel":1,"invalida_em":-1})", c.proximo);
        ASSERT_TRUE(b) << erro(b);
        EXPECT_FALSE(b->gatilhos[0].invalida_em);
        EXPECT_EQ(b->proximo_pregao, c.esperado) << c.proximo;
    }
    // A holiday within the window is taken as the reply states it.
    auto natal = ler_resposta_analise(
        R"({"analise":"a","pontos":[{"quando":"hoje","preco":10}],"proximo_pregao":"2025-12-25"})", "m",
        dados(as(year_month_day{2025y, December, 22d}, 12h)));
    ASSERT_TRUE(natal) << erro(natal);
    EXPECT_EQ(natal->proximo_pregao, (year_month_day{2025y, December, 25d}));
}

TEST(LerEstruturas, RegrasDasPernasEDasEstruturas) {
    auto ler = [](std::string r) { return ler_estruturas(r, "m", cadeia()); };
    const std::string perna = R"({"simbolo":"PETRL300","acao":"buy"})";
    auto uma = ler(R"({"pernas":[)" + perna + R"(],"estrutura":"  ","vies":"   ","risco":")" + std::string(500, 'r') + R"("})");
    ASSERT_TRUE(uma);
    ASSERT_EQ(uma->size(), 1u);
    EXPECT_EQ((*uma)[0].estrutura, "sem nome");
    EXPECT_EQ((*uma)[0].vies, "");
    EXPECT_EQ((*uma)[0].risco, std::string(400, 'r'));
    EXPECT_EQ((*uma)[0].vencimento, venc);
    EXPECT_EQ((*uma)[0].modelo, "m");

    std::string quatro = R"({"estruturas":[)";
    for (int i = 0; i < 4; ++i) quatro += (i ? "," : "") + std::string(R"({"pernas":[)") + perna + "]}";
    EXPECT_EQ(ler(quatro + "]}")->size(), 4u);

    struct Caso {
        std::string resposta;
        std::string erro;
    } casos[] = {
        {quatro + R"(,{"pernas":[)" + perna + "]}]}", "resposta com 5 estruturas; o máximo é 4"},
        {R"({"estruturas":[]})", "resposta com nenhuma estrutura"},
        {R"({"estruturas":{"pernas":[]}})", "resposta sem a lista de pernas"},
        {R"({"pernas":[]})", "resposta com nenhuma perna"},
        {R"({"pernas":[{"acao":"buy"}]})", "perna sem símbolo"},
        {R"({"pernas":[{"simbolo":"PETRL300 ","acao":"buy"}]})", "série fora da cadeia enviada: PETRL300 "},
        {R"({"pernas":[{"simbolo":"PETRL300","acao":"Buy"}]})", "ação desconhecida: Buy"},
        {R"({"pernas":[{"simbolo":"PETRL300","acao":"buy","quantidade":0}]})", "quantidade inválida em PETRL300: 0"},
        {R"({"pernas":[{"simbolo":"PETRL300","acao":"buy","quantidade":-1500.5}]})",
         "quantidade inválida em PETRL300: -1.500,5"},
        {R"({"pernas":[)" + perna + R"(,{"simbolo":"PETRA310","acao":"sell"}]})",
         "estrutura com dois vencimentos: 19/12/2025 e 16/01/2026 — calendário e diagonal não entram"},
        // Every leg is read before the expiries are compared: the invented series is named.
        {R"({"pernas":[)" + perna + R"(,{"simbolo":"PETRA310","acao":"sell"},{"simbolo":"INVENTADA","acao":"buy"}]})",
         "série fora da cadeia enviada: INVENTADA"},
        {R"({"pernas":[)" + perna + R"(,{"simbolo":"PETRA310","acao":"sell"},{"simbolo":"PETRL300","acao":"x"}]})",
         "ação desconhecida: x"},
        {"```{}```", "resposta da IA ilegível"},
    };
    for (const auto& c : casos) {
        auto r = ler(c.resposta);
        ASSERT_FALSE(r) << c.resposta;
        EXPECT_TRUE(r.error().texto().starts_with(fmt_ia(c.erro))) << r.error().texto();
    }
    // The excerpt of the reply goes to the diagnostic output only.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ler("```{}```").error().texto().find("```"), std::string::npos);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("— ```{}```"), std::string::npos);

    auto meia = ler(R"({"pernas":[{"simbolo":"PETRL300","acao":"venda","quantidade":0.5},
                                  {"simbolo":"PETRX300","acao":"comprar","quantidade":"2"}]})");
    ASSERT_TRUE(meia);
    EXPECT_EQ((*meia)[0].pernas[0].quantidade, 0.5);
    EXPECT_EQ((*meia)[0].pernas[1].quantidade, 1.0);
}

TEST(ChatIa, RecusasTrechoECorpo) {
    struct Caso {
        int status;
        std::string corpo;
        RecusaIa recusa;
    } casos[] = {
        {429, "", RecusaIa::LimiteDeUso},
        {429, "project_spend_limit_exceeded credit_balance_exhausted", RecusaIa::ContaBloqueada},
        {429, "credit_balance_exhausted", RecusaIa::Indisponivel},
        {429, "organization_spend_limit_exceeded", RecusaIa::Indisponivel},
        {403, "project_spend_limit_exceeded", RecusaIa::ChaveInvalida},
        {401, "", RecusaIa::ChaveInvalida},
        {500, "", RecusaIa::Recusado},
        {404, "", RecusaIa::Recusado},
    };
    for (const auto& c : casos) EXPECT_EQ(recusa_do_status(c.status, c.corpo), c.recusa) << c.status << c.corpo;

    EXPECT_EQ(erro_da_ia(RecusaIa::LimiteDeUso, 429, "x").texto(), "a IA está limitando o volume de pedidos (HTTP 429)");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(erro_da_ia(RecusaIa::Recusado, 500, "  falhou\r\nfeio \n").texto(), "a IA recusou o pedido (HTTP 500)");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("HTTP 500: falhou\r feio"), std::string::npos);
    EXPECT_EQ(erro_da_ia(RecusaIa::LimiteDeUso, 429, "").como<ErroDados::Mensagem>()->recusa, RecusaIa::LimiteDeUso);

    const std::string trezentos(300, 'a');
    EXPECT_EQ(trecho_do_corpo("  " + trezentos + "\n"), trezentos);
    EXPECT_EQ(trecho_do_corpo(trezentos + "b"), trezentos + "...");
    std::string acentos;
    for (int i = 0; i < 301; ++i) acentos += "é";
    EXPECT_EQ(trecho_do_corpo(acentos), acentos.substr(0, 600) + "...");  // characters, not bytes

    PedidoIa p{"k", "", "s", "v"};
    EXPECT_EQ(corpo_do_chat(p, "sis", "usuário \"x\""),
              R"({"messages":[{"content":"sis","role":"system"},{"content":"usuário \"x\"","role":"user"}],)"
              R"("model":"gpt-6.1-sol","response_format":{"type":"json_object"}})");
    p.modelo = "  ";
    EXPECT_NE(corpo_do_chat(p, "", "").find(R"("model":"  ")"), std::string::npos);  // blanks are sent unchanged
}

}  // namespace
