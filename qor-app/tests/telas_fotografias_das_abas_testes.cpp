// Every tab the side menu of each market offers, drawn as the program lays its window out (the menu on the
// left, the tab in the central panel) from the shared samples, in one real window under Xvfb at 1280 × 800 (the
// default look) and 1920 × 1080 (the dark theme), plus the screens a small 1024 × 700 window squeezes most.
// The PNGs go to fotografias/abas/<size>/ beside the test binary, one per market and tab, to be looked at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "ajustes/ajustes.hpp"
#include "ajustes/tela_de_ajustes.hpp"
#include "aplicativo/menu.hpp"
#include "gui/amostras_das_telas.hpp"
#include "gui/janela_de_teste.hpp"
#include "pontas_suporte.hpp"
#include "renko/estado.hpp"
#include "telas/analise/tela_analise.hpp"
#include "telas/candidatos/tela_candidatos.hpp"
#include "telas/estruturas/enviadas_na_conta.hpp"
#include "telas/estruturas/tela_posicoes.hpp"
#include "telas/estruturas/tela_simulador.hpp"
#include "telas/futuros/tela_futuros.hpp"
#include "telas/pontas/tela_pontas.hpp"
#include "telas/renko/tela_renko.hpp"
#include "telas/tela_detalhe.hpp"
#include "telas/tela_grafico.hpp"
#include "telas/tela_opcoes.hpp"
#include "telas/tela_ranking.hpp"
#include "ui/paleta.hpp"
#include "ui/tema.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

// Everything the tabs show, built once from the samples and kept for both sizes.
struct Amostras {
    // Members initialise from top to bottom in the order they are declared, and several here are
    // built from one above them, so reordering them would read a member that does not exist yet.
    std::vector<LinhaRanking> ranking = teste::amostra_do_ranking();
    FiltrosRanking filtros;
    telas::VistaDoRanking vista_do_ranking{std::string("VALE3")};
    std::vector<std::string> ativos{"PETR4", "VALE3", "BOVA11"};
    CalculoDoAtivo detalhe = teste::amostra_do_detalhe();
    std::vector<data::Candle> velas_b3 = teste::amostra_de_velas_5_min();
    // Built from velas_b3, which therefore has to stay declared above it. Both live in the same
    // object for the whole test, so the series holds good whether it keeps a view of the candles
    // or its own.
    telas::SerieDeCandles velas{"PETR4", 5, velas_b3};
    // Handed to the B3 chart and to both Bitcoin charts, and kept from one size to the next, so
    // whatever a chart leaves in it is what the next one starts from.
    telas::VistaDoGrafico vista_do_grafico;
    simulador::Carteira candidatos = teste::amostra_da_carteira();
    ia::Carteira analises = teste::amostra_de_analises();
    telas::analise::ListaDeAtivos lista = teste::amostra_da_lista_de_ativos();
    telas::analise::BarrasDaAnalise barras{"PETR4", teste::amostra_de_barras_15_min()};
    telas::analise::EstadoAbaAnalise aba_da_analise;
    Ajustes ajustes = Ajustes::padrao();

    std::vector<std::string> btc{"BTC"};
    CalculoDoAtivo detalhe_btc = teste::amostra_do_detalhe_btc();
    std::vector<data::Candle> velas_do_btc = teste::amostra_de_velas_5_min(2710.0, true);
    // The same pairing as velas and velas_b3: the candles first, then the series made from them.
    telas::SerieDeCandles velas_btc{"BTC", 5, velas_do_btc};
    RetratoDeOpcoes binance = teste::amostra_do_retrato_btc();
    // The same chain read over REST while the live feed is down: no quotes and no greeks.
    RetratoDeOpcoes binance_sem_fluxo = [this] {
        // Starts from a copy, so the full chain in binance stays as it is for its own pictures.
        // That member is declared above and is already built when this initialiser runs.
        RetratoDeOpcoes r = binance;
        // The chained assignment puts 0.0 in the four fields of each series, and the series' other
        // fields keep the values of the sample chain.
        for (data::SerieCripto& s : r.series) s.bid = s.ask = s.iv_marca = s.delta = 0.0;
        r.vivo = false;
        r.erro = "falha ao conectar: sem conexão com a rede";
        return r;
    }();
    // Left as default-built on purpose: it is the portfolio given to the candidates screen for the
    // picture taken after 20h, beside the filled one in candidatos.
    simulador::Carteira sem_lista;
    RetratoDeOpcoes deribit = teste::amostra_do_retrato_deribit();
    simulador_btc::Carteira estruturas = teste::amostra_da_carteira_btc();
    // Stays empty, yet the positions tab gets a pointer to it and not a null one, so what it draws
    // is a list with no rows.
    std::vector<data::PosicaoOpcao> posicoes;
    data::ContaOpcoes conta{"USDT", 12345.67, 11000.5, -234.56, true};
    futuros::Carteira futuros = teste::amostra_do_setup_futuros();
    pontas::Carteira pontas_simulado;
    pontas::Carteira pontas_real;
    std::uint8_t vista_das_pontas = 0;
    pontas::VistaDeCandles velas_das_pontas;
    pontas::VistaDaConta conta_das_pontas;
    renko::EstadoRenko renko;
    telas::renko::VistasDoRenko vistas_do_renko;
    // Filled by the launcher installed in the constructor, with the name of each thread asked for
    // through it.
    std::vector<std::string> threads_do_renko;

    // Finishes what the member initialisers cannot say. The launcher it installs keeps the address
    // of this object, so an Amostras must not be copied or moved: the copy's launcher would still
    // write to the first one.
    Amostras() {
        filtros.esconder_iliquidos = false;
        aba_da_analise.escolhido = "PETR4";
        // The two assets marked here are the ones the analysis picture shows at work, VALE3 being
        // analysed and ITUB4 in the queue. Change them together with the situacoes map in
        // fotos_das_abas.
        aba_da_analise.marcados = {"VALE3", "ITUB4"};
        velas_das_pontas.fechado = teste::candle_das_dez(0, 104000, 104300, 103700, 104000);
        velas_das_pontas.em_formacao = teste::candle_das_dez(5, 104000, 104010, 103990, 104005);
        // The clock stands at 10:07, two minutes past 10:05, which fits a first candle already
        // closed and a second one still forming.
        velas_das_pontas.agora = local_days{2026y / December / 14} + hours{10} + minutes{7};
        conta_das_pontas.ambiente = data::Ambiente::Demo;
        // The live tape's thread is recorded, never started: no picture reaches a stream.
        renko.iniciado = true;
        // The function received is dropped without being run, and the true tells the caller that
        // the thread went up, so the Renko state carries on as if it had one.
        renko.ambiente.lancar = [this](const std::string& nome, std::function<void()>) {
            threads_do_renko.push_back(nome);
            return true;
        };
        // Applied after the launcher is replaced. Any thread the message asks for through it is
        // then only noted by name; with the two steps swapped, it would go to whatever launcher
        // the state had before.
        renko::aplicar_mensagem(renko, renko::MensagemMontagem::Pronta{teste::amostra_do_renko(9000), 3});
    }
};

// One picture to take. Several can share a market and a tab under different names, for the
// different states of one screen. The name is both the PNG's file name and the key that a size's
// short list selects by, so two equal names would write over each other.
struct Foto {
    Mercado mercado;
    Aba aba;
    std::string nome;  // the file's name, without the size
    // Runs again for each frame drawn, inside the central window, so it has to build its
    // short-lived inputs anew and leave nothing half open.
    std::function<void()> tela;
};

// Lists the pictures without drawing any. It is called again for each size because some closures
// fix the palette of that size's theme. The closures refer to the samples in a and do not copy
// them, so a must outlive the returned list.
std::vector<Foto> fotos_das_abas(Amostras& a, bool escuro) {
    using telas::analise::EntradaDaAba;
    // A local that is gone when this function returns, so the analysis closure below captures it
    // by value, as it does escuro.
    const auto agora_b3 = local_days{2026y / 12 / 11} + hours{17};
    // Makes one closure for each settings sub-tab. The sub-tab is captured by value, because the
    // parameter ends with this call while the closure is run later.
    const auto ajustes = [&a](AbaAjustes aba) {
        return [&a, aba] {
            // A captured value is const inside the closure, so the screen gets a local it may
            // change. Taking it afresh each frame also brings the picture back to the sub-tab
            // asked for, whatever the frame before did.
            AbaAjustes vista = aba;
            const TextosDosAjustes textos{"Selic do pregão de 11/12/2026", 0.1490, "", "", "no cofre de senhas do sistema"};
            (void)tela_de_ajustes(a.ajustes, vista, textos);
        };
    };
    // Shared by Binance and Deribit: both markets show the same Bitcoin detail, and only the menu
    // beside it differs.
    const auto detalhe_btc = [&a] {
        (void)telas::tela_detalhe(a.btc, "BTC", &a.detalhe_btc, "14/12/2026 13:00 — intradiário (UTC)");
    };
    // Unlike the B3 chart, this one passes no session date and sets the flag after it to true.
    const auto grafico_btc = [&a] {
        (void)telas::tela_grafico("BTC", 5, &a.velas_btc, &a.detalhe_btc, std::nullopt, true, a.vista_do_grafico);
    };
    // Here r is a reference to a chain inside the samples, and capturing it by reference binds to
    // that chain, not to the parameter. The closure stays valid after this call for as long as the
    // samples do; a temporary chain passed here would dangle.
    const auto opcoes = [&a](const RetratoDeOpcoes& r) {
        return [&r] { (void)telas::tela_opcoes(&r, 2026y / 12 / 25, teste::AGORA_BTC, {}); };
    };
    // Binance and Deribit share the sample structures and differ in the series they are priced
    // against, so the chain is the only argument.
    const auto simulador = [&a](const RetratoDeOpcoes& r) {
        return [&a, &r] {
            (void)telas::estruturas::tela_estruturas_sugeridas(a.estruturas, r.series, teste::AGORA_BTC, 2,
                                                               std::nullopt);
        };
    };
    // Grouped by market, with extra entries for states a tab can be in: no map, no list, no rate,
    // no live feed. They make 27 pictures at a full size. The extra ones add nothing to the menu
    // check at the end of the test, which counts each market and tab once.
    return {
        {Mercado::B3, Aba::Ranking, "b3-ranking",
         [&a] {
             (void)telas::tela_ranking(a.ranking, a.filtros, a.vista_do_ranking,
                                       {"Pregão de 11/12/2026", "B3 · fechamento D-1"}, false);
         }},
        {Mercado::B3, Aba::Detalhe, "b3-detalhe",
         [&a] { (void)telas::tela_detalhe(a.ativos, "PETR4", &a.detalhe, "Fechamento D-1 · 11/12/2026 · 18:00"); }},
        {Mercado::B3, Aba::Grafico, "b3-grafico",
         [&a] {
             (void)telas::tela_grafico("PETR4", 5, &a.velas, &a.detalhe, 2026y / 12 / 11, false, a.vista_do_grafico);
         }},
        {Mercado::B3, Aba::Candidatos, "b3-candidatos",
         [&a] { (void)telas::candidatos::tela_candidatos(a.candidatos, false, 2026y / 12 / 11); }},
        {Mercado::B3, Aba::Detalhe, "b3-detalhe-sem-carga",
         [&a] {
             (void)telas::tela_detalhe(
                 a.ativos, "PETR4", nullptr, "",
                 telas::texto_sem_mapa("PETR4",
                                       "Não consegui carregar a B3: a B3 (posições em aberto) não respondeu para o "
                                       "pregão de 14/12/2026: sem conexão com a rede"));
         }},
        {Mercado::B3, Aba::Candidatos, "b3-candidatos-depois-das-20h",
         [&a] {
             (void)telas::candidatos::tela_candidatos(a.sem_lista, false, 2026y / 12 / 14, std::nullopt,
                                                      2026y / 12 / 15);
         }},
        {Mercado::B3, Aba::Ajustes, "b3-ajustes-sem-taxa",
         [&a] {
             // Written out instead of using the ajustes helper, because that one fixes a rate of
             // 0.1490 in its texts and this picture needs the screen with a rate of zero.
             AbaAjustes vista = AbaAjustes::Calculo;
             const TextosDosAjustes textos{"", 0.0, "", "", "no cofre de senhas do sistema"};
             (void)tela_de_ajustes(a.ajustes, vista, textos);
         }},
        {Mercado::B3, Aba::AnaliseIa, "b3-analise-da-ia",
         [&a, agora_b3, escuro] {
             // The map and the empty failure below are named locals, not temporaries in the
             // braces, so they last until the screen has been drawn even if the entry only refers
             // to them.
             const std::map<std::string, SituacaoItem> situacoes{
                 {"VALE3", Analisando{}}, {"ITUB4", NaFila{}}};
             const std::optional<std::string> falha;
             const EntradaDaAba e{&a.lista, falha, a.analises, situacoes, true, false, false, &a.barras,
                                  agora_b3};
             (void)telas::analise::tela_analise(e, a.aba_da_analise, ui::cor(escuro));
         }},
        {Mercado::B3, Aba::Ajustes, "b3-ajustes-calculo", ajustes(AbaAjustes::Calculo)},
        {Mercado::B3, Aba::Ajustes, "b3-ajustes-aparencia", ajustes(AbaAjustes::Aparencia)},
        {Mercado::B3, Aba::Ajustes, "b3-ajustes-ordens", ajustes(AbaAjustes::Ordens)},
        {Mercado::B3, Aba::Ajustes, "b3-ajustes-conta", ajustes(AbaAjustes::Conta)},

        {Mercado::Binance, Aba::Detalhe, "binance-detalhe", detalhe_btc},
        {Mercado::Binance, Aba::Grafico, "binance-grafico", grafico_btc},
        {Mercado::Binance, Aba::Opcoes, "binance-opcoes", opcoes(a.binance)},
        {Mercado::Binance, Aba::Opcoes, "binance-opcoes-sem-fluxo", opcoes(a.binance_sem_fluxo)},
        {Mercado::Binance, Aba::Simulador, "binance-simulador", simulador(a.binance)},
        {Mercado::Binance, Aba::Posicoes, "binance-posicoes",
         [&a] {
             // Built anew each frame, with pointers into the samples for the positions and the
             // account. Fields not set here keep their defaults.
             telas::estruturas::EstadoPosicoes e;
             e.conta_vista = "conta vista às 12:59";
             e.posicoes = &a.posicoes;
             e.conta = &a.conta;
             e.ambiente = Ambiente::Demo;
             (void)telas::estruturas::tela_posicoes_binance(e, a.estruturas, a.binance.series, teste::AGORA_BTC,
                                                            telas::estruturas::estruturas_enviadas_na_conta);
         }},
        {Mercado::Binance, Aba::Futuros, "binance-futuros",
         [&a] {
             (void)futuros::cabecalho(a.futuros, futuros::DataHora{local_days{2026y / 12 / 14} + 11h + 42min}, true);
         }},
        {Mercado::Binance, Aba::Pontas, "binance-pontas",
         [&a] {
             (void)pontas::painel_de_ajuda(a.pontas_simulado, a.pontas_real, a.vista_das_pontas, a.velas_das_pontas,
                                           a.velas_das_pontas, a.conta_das_pontas);
         }},
        {Mercado::Binance, Aba::Renko, "binance-renko",
         [&a, escuro] {
             // The palette has to match the theme of the size being photographed, which is why the
             // closure carries escuro.
             const ui::Paleta p = ui::cor(escuro);
             telas::renko::tela(a.renko, a.vistas_do_renko, "/nao/usada", p[0], p[24], nullptr);
         }},
        {Mercado::Binance, Aba::Ajustes, "binance-ajustes", ajustes(AbaAjustes::Calculo)},

        {Mercado::Deribit, Aba::Detalhe, "deribit-detalhe", detalhe_btc},
        {Mercado::Deribit, Aba::Grafico, "deribit-grafico", grafico_btc},
        {Mercado::Deribit, Aba::Opcoes, "deribit-opcoes", opcoes(a.deribit)},
        {Mercado::Deribit, Aba::Simulador, "deribit-simulador", simulador(a.deribit)},
        {Mercado::Deribit, Aba::Ajustes, "deribit-ajustes", ajustes(AbaAjustes::Calculo)},
    };
}

// One frame as the program lays the window out: the open side menu with the tab chosen, the tab beside it.
void no_programa(const Foto& f, bool escuro) {
    // Kept in unscaled units: the menu panel takes it as it is, while the window calls below work
    // in pixels and need ui::pt. Mixing the two would leave a gap or an overlap between menu and
    // panel at a scale other than 1.
    const float menu = largura_do_menu(0.0f);
    // A copy, because f is const and the menu takes the chosen tab as something it may change. The
    // screen drawn comes from f.tela, so the copy only decides which menu entry shows as chosen.
    Aba aba = f.aba;
    (void)painel_do_menu(menu, false, escuro, f.mercado, aba);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Counted from the viewport's own corner. The panel starts where the menu ends and takes the
    // rest of the width, so the two together fill the window exactly.
    ImGui::SetNextWindowPos({vp->Pos.x + ui::pt(menu), vp->Pos.y});
    ImGui::SetNextWindowSize({vp->Size.x - ui::pt(menu), vp->Size.y});
    ImGui::Begin("##painel_central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Has to run between Begin and End: widgets sent outside them would land in ImGui's fallback
    // debug window and not in the panel.
    f.tela();
    // ImGui wants this call whatever Begin returned, so it is not put under a condition.
    ImGui::End();
}

// Goes through the sizes in one window, draws each size's pictures, and then checks the pairs
// drawn against the real menus. Without a display it is skipped, not failed.
TEST(FotografiasDasAbas, CadaAbaDosTresMercados) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    // Declared before the session, so it is destroyed after it, and the samples that the drawing
    // refers to are still there while the window closes.
    Amostras a;
    // Opened once and resized for each size. The scale comes from the default settings and stays
    // the same, so a smaller window really has less room for the same text.
    auto sessao = teste::SessaoDeFotografias::abrir(1280, 800, Ajustes::padrao().escala);
    ASSERT_TRUE(sessao) << sessao.error();
    struct Tamanho {
        int largura;
        int altura;
        bool escuro;
        std::set<std::string> so;  // the pictures taken at this size; all when empty
    };
    // The second theme is written as the opposite of the default, so both themes are photographed
    // even if the default changes. With 27 pictures at each of the two full sizes and 5 at the
    // small one, a run saves 59.
    const Tamanho tamanhos[] = {
        {1280, 800, Ajustes::padrao().tema_escuro, {}},
        {1920, 1080, !Ajustes::padrao().tema_escuro, {}},
        {1024, 700, Ajustes::padrao().tema_escuro,
         {"b3-detalhe", "b3-ranking", "b3-analise-da-ia", "binance-detalhe", "binance-futuros"}},
    };
    // A set, so the same tab seen at several sizes or in several states counts once.
    std::set<std::pair<Mercado, Aba>> vistas;
    for (const Tamanho& t : tamanhos) {
        // A fatal check: going on at the old size would save pictures under a folder named after
        // the wrong one.
        ASSERT_TRUE((*sessao)->redimensionar(t.largura, t.altura));
        // Relative to the directory the test runs in; the first size gives
        // fotografias/abas/1280x800.
        const std::filesystem::path pasta = fmt::format("fotografias/abas/{}x{}", t.largura, t.altura);
        for (const Foto& f : fotos_das_abas(a, t.escuro)) {
            // Skipped before it is counted, so vistas holds only what was really drawn. A misspelt
            // name in a short list matches nothing and its picture is silently left out.
            if (!t.so.empty() && !t.so.contains(f.nome)) continue;
            vistas.insert({f.mercado, f.aba});
            auto foto = (*sessao)->fotografar([&] { no_programa(f, t.escuro); }, pasta / (f.nome + ".png"), t.escuro,
                                              2, true);
            ASSERT_TRUE(foto) << f.nome << ": " << foto.error();
            // Not fatal: a wrong width is reported with the picture's name and the remaining
            // pictures are still taken.
            EXPECT_EQ(foto->largura, t.largura) << f.nome;
        }
    }
    // Every tab of every market's menu is in the set.
    for (const Mercado m : {Mercado::B3, Mercado::Binance, Mercado::Deribit}) {
        // Reads the menus the program itself uses, so a tab added to one of them fails here until
        // fotos_das_abas has a picture for that market and tab.
        for (const EntradaDoMenu& e : entradas_do_menu(m)) {
            EXPECT_TRUE(vistas.contains({m, e.aba})) << nome_do_mercado(m) << " › " << e.rotulo;
        }
    }
    // The constructor marked the state as started by hand, so it is stopped after the last
    // picture, while the samples are still alive.
    renko::parar(a.renko);
}

}  // namespace
}  // namespace qor::app
