// The analysis status of a followed analysis, the tickers table of the left panel, the levels list and the
// history list: rules in tables, the tables and lists driven headless.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/amostras_das_telas.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "telas/analise/niveis_e_historico.hpp"
#include "telas/analise/tabela_de_ativos.hpp"

namespace qor::app::telas::analise {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Consecutive weekdays, so the session that follows the first date is the second.
constexpr ia::Data qui{2026y, December, 10d};
constexpr ia::Data sex{2026y, December, 11d};
// Expected colours are read from this palette by index, so the checks survive a change of shade
// but not a change of index.
const ui::Paleta P = ui::cor(false);

// The hour is an offset from local midnight, so 9h + 30min means half past nine on that day.
ia::DataHora as(ia::Data d, nanoseconds h) { return local_days{d} + h; }

// Only liquidado adds an entry and a settlement. A trigger built with disparou alone has neither,
// which is how the tests tell a fired trigger from a settled one.
data::Disparado disparo(bool disparou, bool invalidado, bool ja_estava, bool liquidado = false) {
    data::Disparado d;
    d.disparou = disparou;
    d.invalidado = invalidado;
    d.ja_estava = ja_estava;
    if (liquidado) {
        d.entrada = data::Entrada{qui, {1.0}, -100.0};
        d.liquidacao = data::Liquidacao{qui, 40.0, 20.0};
    }
    return d;
}

// Builds an analysis registered on the Thursday with one untouched point and one trigger per
// element of disparos. An empty element is a trigger not checked yet, unlike a result whose flags
// are all false. proximo moves the point to the next session, and conferido is the last day
// checked.
ia::Acompanhada analise(std::vector<std::optional<data::Disparado>> disparos, nanoseconds hora = 14h,
                        bool proximo = false, std::optional<ia::Data> conferido = std::nullopt) {
    ia::Acompanhada a;
    a.ticker = "PETR4";
    a.registrada = as(qui, hora);
    a.pontos = {{proximo, 39.0, "Resistência", "p", "e", std::nullopt}};
    for (auto& d : disparos) {
        ia::GatilhoGravado g;
        g.disparo = d;
        a.gatilhos.push_back(g);
    }
    a.conferido_ate = conferido;
    return a;
}

// Pins which status wins when triggers disagree. A fired or settled trigger outranks an
// invalidated one, and an unchecked trigger keeps the analysis waiting even beside an invalidated
// one. When nothing fired or was invalidated, the analysis ends without entry once the session has
// been checked, or at once if the triggers were all in the ja_estava state.
TEST(SituacaoDaAnalise, RegrasNaOrdem) {
    using S = SituacaoAnalise;
    const auto nada = std::optional<data::Disparado>{};
    const auto nao = std::optional{disparo(false, false, false)};
    const auto inv = std::optional{disparo(false, true, false)};
    const auto ja = std::optional{disparo(false, false, true)};
    const auto disp = std::optional{disparo(true, false, false)};
    const auto liq = std::optional{disparo(true, false, false, true)};
    struct Caso {
        const char* nome;
        ia::Acompanhada a;
        S esperada;
    };
    ia::Acompanhada sem = analise({});
    // A touched point must not change the status: without triggers the answer stays SemGatilho.
    sem.pontos[0].toque = data::Tocado{true, std::nullopt, {}, {}, false, false};
    const Caso casos[] = {
        {"sem gatilho, com pontos", sem, S::SemGatilho},
        {"liquidado e invalidado", analise({liq, inv}), S::Liquidado},
        {"disparado e invalidado", analise({disp, inv}), S::GatilhoDisparado},
        {"invalidado e outro por conferir", analise({inv, nada}), S::AguardandoConfirmacao},
        {"invalidado e outro sem nada", analise({inv, nao}), S::Invalidado},
        {"nada conferido", analise({nada}), S::AguardandoConfirmacao},
        {"todos já estavam, sem conferido_ate", analise({ja, ja}), S::SemEntrada},
        {"um sem ja_estava, sem conferido_ate", analise({ja, nao}), S::AguardandoConfirmacao},
        {"conferido antes do pregão", analise({ja, nao}, 14h, false, ia::Data{2026y, December, 9d}), S::AguardandoConfirmacao},
        {"conferido até o pregão", analise({ja, nao}, 14h, false, qui), S::SemEntrada},
        // A next-session point: S is the next session (registered at 10:00 or later), or the day itself before 10:00.
        {"próximo, registrada às 14h, conferido só o dia", analise({nao}, 14h, true, qui), S::AguardandoConfirmacao},
        {"próximo, registrada às 14h, conferido a sexta", analise({nao}, 14h, true, sex), S::SemEntrada},
        {"próximo, registrada às 9h30", analise({nao}, 9h + 30min, true, qui), S::SemEntrada},
        {"próximo, registrada às 10h", analise({nao}, 10h, true, qui), S::AguardandoConfirmacao},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(situacao_da_analise(c.a), c.esperada);
    }
}

TEST(SituacaoDaAnalise, SeloIconeECor) {
    using S = SituacaoAnalise;
    // Some statuses share a look: SemGatilho and SemEntrada have the same icon and colour, while
    // GatilhoDisparado and Liquidado share the colour and differ only by icon.
    const std::pair<S, std::pair<int, std::size_t>> tabela[] = {
        {S::SemGatilho, {13, 34}}, {S::AguardandoConfirmacao, {11, 26}}, {S::SemEntrada, {13, 34}},
        {S::Invalidado, {15, 24}}, {S::GatilhoDisparado, {14, 1}},        {S::Liquidado, {16, 1}}};
    for (const auto& [s, esperado] : tabela) {
        EXPECT_EQ(icone_da_situacao(s), esperado.first);
        EXPECT_EQ(cor_da_situacao(s, P), P[esperado.second]);
    }
}

TEST(TempoDesdeAAnalise, MinutosEDias) {
    const auto agora = as(qui, 14h);
    struct Caso {
        ia::DataHora t;
        ia::DataHora agora;
        const char* texto;
    };
    // Below five whole minutes the text is "nesse instante", so 4min59s still qualifies. After
    // that calendar days count, not elapsed hours: 23:00 to 00:30 is "ontem" after ninety minutes,
    // and the 7th at 18:00 to the 10th at 14:00 is "3 dias" although only 68 hours passed.
    const Caso casos[] = {
        {agora - 4min - 59s, agora, "nesse instante"},
        {agora, agora, "nesse instante"},
        {agora - 5min, agora, "hoje"},
        {as(ia::Data{2026y, December, 9d}, 23h), as(qui, 30min), "ontem"},
        {agora + 59s, agora, "nesse instante"},  // less than a whole minute ahead truncates to 0
        {agora + 1min, agora, "hoje"},
        {as(ia::Data{2026y, December, 7d}, 18h), agora, "3 dias"},
    };
    for (const Caso& c : casos) EXPECT_EQ(tempo_desde_a_analise(c.t, c.agora), c.texto);
}

TEST(TabelaDeAtivos, DicaDoAtivo) {
    LinhaAtivo l;
    l.ticker = "PETR4";
    l.preco = 12.34;
    l.negocios = 1234;
    l.series = 87;
    EXPECT_EQ(dica_do_ativo(l, false), "12,34 · 1.234 negócios · 87 séries");
    EXPECT_EQ(dica_do_ativo(l, true), "12,34 · 1.234 negócios · 87 séries\nJá tem análise gravada.");
}

// Drives the tickers table without a window. The members are the table's inputs, which a test may
// change between frames, and saida holds what the latest frame returned, so a check must come
// before another frame overwrites it.
class TelaDeAtivos : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    ListaDeAtivos lista = teste::amostra_da_lista_de_ativos();
    // Points into lista.ativos, so that vector must not grow or be reordered after SetUp.
    std::vector<const LinhaAtivo*> linhas;
    std::set<std::string> marcados;
    std::optional<std::string> escolhido;
    std::set<std::string> analisados{"PETR4"};
    std::map<std::string, SituacaoItem> situacoes;
    std::map<std::string, ResumoDoAtivo> resumos;
    SaidaDaTabelaDeAtivos saida;

    void SetUp() override {
        for (const auto& l : lista.ativos) linhas.push_back(&l);
    }
    // Captures this rather than copies, so a drawing reads the members as they are when the frame
    // runs.
    std::function<void()> desenho() {
        return [this] {
            saida = tabela_ultima_analise(linhas, marcados, escolhido, analisados, situacoes, resumos,
                                          as(sex, 17h), P, OrdemAnalises::PorVolume, false);
        };
    }
    // The middle of row `i` (−1: the header) at `x` pixels from the table's left edge.
    ImVec2 em(int i, float x) const {
        // Looks the table up in ImGui's own state, so at least one frame must have been drawn
        // before this is called. The header takes 30 pixels and a row 28: the middle of row 1 is
        // 30 + 28 + 14 = 72 below the top edge.
        ImGuiTable* t = ImGui::TableFindByID(ImGui::FindWindowByName("teste")->GetID("analise_ativos"));
        return {t->OuterRect.Min.x + x, t->OuterRect.Min.y + (i < 0 ? 15.0f : 30.0f + 28.0f * i + 14.0f)};
    }
};

TEST_F(TelaDeAtivos, MarcarNaoFixaEClicarNoTickerFixa) {
    gui.quadro(desenho());
    gui.quadro(desenho());
    gui.clicar(em(1, 11.0f), desenho());  // the check box of the second row
    EXPECT_EQ(marcados, (std::set<std::string>{lista.ativos[1].ticker}));
    EXPECT_FALSE(saida.clicado);
    // The same click again takes the mark off, and neither click may count as choosing the ticker.
    gui.clicar(em(1, 11.0f), desenho());
    EXPECT_TRUE(marcados.empty());
    gui.clicar(em(2, 50.0f), desenho());  // the ticker
    EXPECT_EQ(saida.clicado, lista.ativos[2].ticker);
    EXPECT_TRUE(marcados.empty());
    // Resting the pointer on a row reports its ticker without a click.
    gui.mover(em(3, 200.0f));
    gui.quadro(desenho());
    gui.quadro(desenho());
    EXPECT_EQ(saida.sob_o_ponteiro, lista.ativos[3].ticker);
    EXPECT_FALSE(saida.clicado);
}

TEST_F(TelaDeAtivos, CabecalhoOrdenaEDesmarcaTodos) {
    gui.quadro(desenho());
    gui.quadro(desenho());
    // The table is always drawn with PorVolume here: a header click only reports the order asked
    // for, and applying it is left to the caller.
    gui.clicar(em(-1, 40.0f), desenho());
    EXPECT_EQ(saida.ordem_clicada, OrdemAnalises::PorAtivo);
    gui.quadro(desenho());
    gui.clicar(em(-1, 130.0f), desenho());
    EXPECT_EQ(saida.ordem_clicada, OrdemAnalises::PorUltimaAnalise);
    // Nothing marked: the header box is disabled; with a mark it asks to unmark all.
    gui.quadro(desenho());
    gui.clicar(em(-1, 11.0f), desenho());
    EXPECT_FALSE(saida.desmarcar_todos);
    marcados = {"PETR4", "VALE3"};
    gui.quadro(desenho());
    gui.clicar(em(-1, 11.0f), desenho());
    EXPECT_TRUE(saida.desmarcar_todos);
}

TEST_F(TelaDeAtivos, SituacaoDoTrabalhoAntesDoSelo) {
    // A queued ticker with analyses shows "na fila" (a drawn label, no badge icon); each state draws its colour.
    resumos["PETR4"] = ResumoDoAtivo{as(sex, 16h + 30min), SituacaoAnalise::Invalidado, true, true, false};
    // The queued frame in the middle matters: the badge and the failure label share one red, so
    // its absence there shows that the later red comes from the label and not from a badge still
    // drawn.
    gui.quadro(desenho());
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(P[24])));  // the red cross of the badge
    situacoes["PETR4"] = NaFila{};
    gui.quadro(desenho());
    EXPECT_FALSE(gui.desenhou_cor(ui::para_imgui(P[24])));
    situacoes["PETR4"] = Mensagem{"sem dados"};
    gui.quadro(desenho());
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(P[24])));  // "falhou"
    situacoes["PETR4"] = Analisando{};
    gui.quadro(desenho());
    EXPECT_TRUE(gui.desenhou_cor(ui::para_imgui(P[26])));
}

TEST(NiveisDoPlano, ResultadoDeUmNivel) {
    const auto antes = as(sex, 17h + 59min + 59s);
    const auto fechou = as(sex, 18h);
    ia::PontoGravado p;
    EXPECT_EQ(resultado_do_nivel(p, sex, antes, P).texto, "não conferido");
    EXPECT_EQ(resultado_do_nivel(p, sex, as(sex, 9h), P).texto, "não conferido");
    // A default result means checked but not touched. From here the clock decides: the level is
    // "em curso" until 18:00 of its session, and at 18:00 exactly it becomes "não tocou".
    p.toque = data::Tocado{};
    EXPECT_EQ(resultado_do_nivel(p, sex, as(qui, 20h), P).texto, "em curso");  // the day before
    EXPECT_EQ(resultado_do_nivel(p, sex, antes, P).texto, "em curso");
    EXPECT_EQ(resultado_do_nivel(p, sex, fechou, P).texto, "não tocou");
    // The flags pile up on the same point, so the steps below also prove precedence: broken wins
    // over touched, and opened beyond wins over both.
    p.toque->tocado = true;
    EXPECT_EQ(resultado_do_nivel(p, sex, fechou, P), (CelulaDoPlano{"respeitou", P[1], false, false, ""}));
    p.toque->rompeu = true;
    EXPECT_EQ(resultado_do_nivel(p, sex, fechou, P), (CelulaDoPlano{"rompeu", P[26], false, false, ""}));
    p.toque->abriu_alem = true;  // opened beyond wins over touched
    EXPECT_EQ(resultado_do_nivel(p, sex, fechou, P).texto, "abriu além");
}

TEST(NiveisDoPlano, SessoesMisturadasEContagens) {
    auto a = analise({std::nullopt, std::nullopt});
    EXPECT_FALSE(sessoes_misturadas(std::span<const ia::PontoGravado>(a.pontos)));
    // One point cannot mix sessions; a copy moved to the next session makes the list mixed.
    a.pontos.push_back(a.pontos[0]);
    a.pontos[1].proximo = true;
    EXPECT_TRUE(sessoes_misturadas(std::span<const ia::PontoGravado>(a.pontos)));
    EXPECT_FALSE(sessoes_misturadas(std::span<const ia::GatilhoGravado>(a.gatilhos)));  // triggers decide apart
    a.spot = 38.5;
    EXPECT_EQ(tamanho_da_analise(a), "2 pontos · 2 gatilhos · preço 38,50");
    // Numbers count down from the total, so index 0 of 3 is number 3 and the last index is number
    // 1.
    EXPECT_EQ(numero_no_historico(0, 3), "Análise 3 de 3");
    EXPECT_EQ(numero_no_historico(1, 3), "Análise 2 de 3");
    EXPECT_EQ(numero_no_historico(2, 3), "Análise 1 de 3");
}

// Drives the history list without a window. posicao is both the selected index given to the list
// and the place where a click on the button writes the new one.
class Historico : public ::testing::Test {
protected:
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    ia::Carteira carteira = teste::amostra_de_analises();
    std::vector<const ia::Acompanhada*> lista;
    std::uint64_t posicao = 0;

    void SetUp() override {
        for (const auto& a : carteira.analises) lista.push_back(&a);
    }
    std::function<void()> desenho() {
        return [this] { historico_de_analises(lista, posicao, P, as(sex, 17h)); };
    }
    // Sweeps row `i` from the right edge leftwards until the pointer rests on an item (the "Abrir" button).
    std::optional<ImVec2> botao_na_linha(int i) {
        const ImGuiStyle& e = ImGui::GetStyle();
        const float altura = ImGui::GetFrameHeight() + 2.0f * e.ItemSpacing.y + 6.0f;
        const ImRect c = ImGui::FindWindowByName("teste")->ContentRegionRect;
        const float y = c.Min.y + altura * static_cast<float>(i) + ImGui::GetFrameHeight() / 2.0f;
        for (float x = c.Max.x - 5.0f; x > c.Min.x; x -= 8.0f) {
            // Two frames per position: the first sets the hovered item, and ImGui exposes it as
            // the previous frame's only when the second begins.
            gui.mover({x, y});
            gui.quadro(desenho());
            gui.quadro(desenho());
            if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame != 0) return ImVec2{x, y};
        }
        return std::nullopt;
    }
};

TEST_F(Historico, AbrirMudaAPosicaoEASelecionadaNaoTemBotao) {
    gui.quadro(desenho());
    EXPECT_FALSE(botao_na_linha(0));  // the selected one
    const auto abrir = botao_na_linha(2);
    ASSERT_TRUE(abrir);
    gui.clicar(*abrir, desenho());
    EXPECT_EQ(posicao, 2u);
    // Redraws with the new position, after which row 0 is no longer selected and gains a button.
    gui.quadro(desenho());
    EXPECT_TRUE(botao_na_linha(0));
}

TEST(NiveisDoPlanoNaTela, DesenhaComESemItensEMostraADicaDaLinha) {
    teste::ImguiSemJanela gui{{1280.0f, 800.0f}};
    const ia::Carteira c = teste::amostra_de_analises();
    // A copy emptied of points and triggers covers the drawing with no items. The sample must hold
    // at least five analyses for these indexes.
    ia::Acompanhada vazia = c.analises[4];
    vazia.pontos.clear();
    vazia.gatilhos.clear();
    // The vector type is spelled out because the pointers differ in constness, which a bare braced
    // list could not deduce. This loop asserts nothing; it only requires that drawing completes.
    for (const ia::Acompanhada* a : std::vector<const ia::Acompanhada*>{&c.analises[3], &c.analises[1], &vazia}) {
        gui.quadro([&] { niveis_do_plano(*a, P, as(sex, 17h)); });
    }
    // Pointing at the first level row shows its hover text.
    gui.mover({30.0f, 32.0f});
    gui.quadro([&] { niveis_do_plano(c.analises[3], P, as(sex, 17h)); });
    gui.quadro([&] { niveis_do_plano(c.analises[3], P, as(sex, 17h)); });
    // This is ImGui's internal name for its first tooltip window, so a library update that renames
    // it would break the lookup.
    const ImGuiWindow* dica = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(dica, nullptr);
    // Either flag will do, since ImGui moves Active into WasActive when a new frame starts.
    EXPECT_TRUE(dica->Active || dica->WasActive);
}

}  // namespace
}  // namespace qor::app::telas::analise
