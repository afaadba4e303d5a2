// The layout guard: the ranking, the detail of an asset with 300 strikes and every tab of the settings window
// drawn headless in the central panel of a 1024 × 700, a 1280 × 800 and a 1600 × 1000 window, at the default zoom, with the
// layout check on. A text of a table cell or a closed combo box that does not fit, two items of the detail's
// chooser row on top of each other, a ranking hover text that runs past the window or does not wrap, or any text
// whose letters are cut at the side of a window, a frame or a column (the Bitcoin screens among them), fail it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ajustes/ajustes.hpp"
#include "ajustes/tela_de_ajustes.hpp"
#include "aplicativo/menu.hpp"
#include "gui/amostras_das_telas.hpp"
#include "gui/imgui_sem_janela.hpp"
#include "telas/analise/auxiliares.hpp"
#include "telas/analise/grafico_15_min.hpp"
#include "telas/analise/niveis_e_historico.hpp"
#include "telas/analise/tabela_de_ativos.hpp"
#include "telas/analise/tabelas_do_plano.hpp"
#include "telas/analise/tela_analise.hpp"
#include "telas/candidatos/tela_candidatos.hpp"
#include "telas/futuros/tela_futuros.hpp"
#include "telas/tela_opcoes.hpp"
#include "telas/estruturas/tela_simulador.hpp"
#include "telas/estruturas/tela_posicoes.hpp"
#include "telas/tela_detalhe.hpp"
#include "telas/tela_ranking.hpp"
#include "ui/conferencia.hpp"
#include "ui/widgets.hpp"

namespace qor::app {
namespace {

struct Janela {
    float largura;
    float altura;
};

class GuardaDeLayout : public ::testing::TestWithParam<Janela> {
protected:
    GuardaDeLayout() : gui({GetParam().largura, GetParam().altura}, false, true, Ajustes::padrao().escala) {}

    // Draws `tela` where the program puts the screens: right of the open side menu, over the rest of the window.
    void no_painel_central(const std::function<void()>& tela) {
        gui.quadro_livre([&] {
            const float menu = ui::pt(largura_do_menu(0.0f));
            const ImVec2 d = ImGui::GetIO().DisplaySize;
            ImGui::SetNextWindowPos({menu, 0.0f});
            ImGui::SetNextWindowSize({d.x - menu, d.y});
            ImGui::Begin("##painel_central", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus);
            tela();
            ImGui::End();
        });
    }

    // A few frames for the layout to settle, then one under the check; the faults it saw, with every text
    // the frame cut at a window's or a column's side edge.
    std::vector<std::string> conferir(const std::function<void()>& tela) {
        for (int i = 0; i < 3; ++i) no_painel_central(tela);
        ui::ConferenciaDeLayout c;
        ui::instalar_conferencia(&c);
        no_painel_central(tela);
        ui::instalar_conferencia(nullptr);
        itens_da_fila = c.itens;
        for (auto& p : textos_cortados()) c.problemas.push_back(std::move(p));
        for (auto& p : rolagens_de_um_pixel()) c.problemas.push_back(std::move(p));
        return c.problemas;
    }

    // Every area of the last frame showing a scroll bar for less than a pixel of content: a height or width
    // taken from the content and rounded down by the toolkit, which leaves a bar that scrolls nothing.
    static std::vector<std::string> rolagens_de_um_pixel() {
        std::vector<std::string> r;
        for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (!w->WasActive) continue;
            for (const auto& [sobra, barra, eixo] : {std::tuple{w->ScrollMax.y, w->ScrollbarY, "vertical"},
                                                     std::tuple{w->ScrollMax.x, w->ScrollbarX, "lateral"}}) {
                if (barra && sobra > 0.0f && sobra < 1.0f) {
                    r.push_back(fmt::format("barra {} em {} para {:.1f} px", eixo, w->Name, sobra));
                }
            }
        }
        return r;
    }

    // Every text of the last frame whose letters run across a side of their clipping rectangle: ImGui drops
    // the letters wholly outside and leaves the one on the edge to the scissor, so a cut text always leaves a
    // letter standing across that side. A letter is a textured quad whose texture coordinates are neither
    // the atlas's white pixel nor its line strips; its triangles are what is looked at. Texts of a window
    // that scrolls sideways are not cut but scrolled, and are not reported.
    static std::vector<std::string> textos_cortados() {
        std::vector<std::string> cortes;
        const ImDrawData* d = ImGui::GetDrawData();
        if (d == nullptr) return cortes;
        const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        const ImVec2 branco = atlas->TexUvWhitePixel;
        ImVec4 linhas{1.0f, 1.0f, 0.0f, 0.0f};
        for (const ImVec4& l : atlas->TexUvLines) {
            linhas = {std::min(linhas.x, std::min(l.x, l.z)), std::min(linhas.y, std::min(l.y, l.w)),
                      std::max(linhas.z, std::max(l.x, l.z)), std::max(linhas.w, std::max(l.y, l.w))};
        }
        const auto de_letra = [&](const ImDrawVert& v) {
            if (v.uv.x == branco.x && v.uv.y == branco.y) return false;
            return !(v.uv.x >= linhas.x && v.uv.x <= linhas.z && v.uv.y >= linhas.y && v.uv.y <= linhas.w);
        };
        std::set<std::string> vistos;
        for (int i = 0; i < d->CmdListsCount; ++i) {
            const ImDrawList* lista = d->CmdLists[i];
            const char* dono = lista->_OwnerName != nullptr ? lista->_OwnerName : "?";
            if (const ImGuiWindow* w = ImGui::FindWindowByName(dono); w != nullptr && w->ScrollMax.x > 0.0f) continue;
            for (const ImDrawCmd& cmd : lista->CmdBuffer) {
                if (cmd.UserCallback != nullptr) continue;
                for (unsigned k = 0; k + 2 < cmd.ElemCount; k += 3) {
                    const ImDrawVert* v[3];
                    for (unsigned j = 0; j < 3; ++j) v[j] = &lista->VtxBuffer[lista->IdxBuffer[cmd.IdxOffset + k + j] + cmd.VtxOffset];
                    if (!de_letra(*v[0]) || !de_letra(*v[1]) || !de_letra(*v[2])) continue;
                    const float x0 = std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x});
                    const float x1 = std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x});
                    const float y0 = std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y});
                    const float y1 = std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y});
                    // Rows scrolled past the top or bottom are not what this looks for.
                    if (y1 <= cmd.ClipRect.y || y0 >= cmd.ClipRect.w) continue;
                    // A letter's quad carries a pixel or two of padding and bearing past its ink.
                    constexpr float folga = 2.0f;
                    const bool corta = (x0 < cmd.ClipRect.x - folga && x1 > cmd.ClipRect.x + folga) ||
                                       (x0 < cmd.ClipRect.z - folga && x1 > cmd.ClipRect.z + folga);
                    if (!corta) continue;
                    const std::string corte =
                        fmt::format("texto cortado em {} na altura {:.0f}: letra em {:.0f}…{:.0f}, recorte {:.0f}…{:.0f}",
                                    dono, y0, x0, x1, cmd.ClipRect.x, cmd.ClipRect.z);
                    if (vistos.insert(corte).second) cortes.push_back(corte);
                }
            }
        }
        return cortes;
    }

    // The hover texts shown with the pointer at each of `pontos`: each must lie inside the window and wrap at
    // a readable width.
    std::vector<std::string> conferir_dicas(const std::function<void()>& tela, const std::vector<ImVec2>& pontos) {
        std::vector<std::string> problemas;
        for (const ImVec2& p : pontos) {
            gui.mover(p);
            no_painel_central(tela);
            no_painel_central(tela);
            bool viu = false;
            for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
                if (!w->Active || !(w->Flags & ImGuiWindowFlags_Tooltip)) continue;
                viu = true;
                const float maxima = ui::pt(ui::LARGURA_DA_DICA) + 2.0f * ImGui::GetStyle().WindowPadding.x + 1.0f;
                if (w->Pos.x < 0.0f || w->Pos.x + w->Size.x > ImGui::GetIO().DisplaySize.x + 0.5f || w->Size.x > maxima) {
                    problemas.push_back(fmt::format("dica em ({:.0f}, {:.0f}) ocupa {:.0f}…{:.0f}", p.x, p.y, w->Pos.x,
                                                    w->Pos.x + w->Size.x));
                }
            }
            if (!viu) problemas.push_back(fmt::format("nenhuma dica em ({:.0f}, {:.0f})", p.x, p.y));
        }
        gui.mover({-1.0f, -1.0f});
        return problemas;
    }

    // The visible right edge of the scroll area whose name holds `parte` while it scrolls sideways; 0 when it
    // does not.
    static float borda_da_rolagem_lateral(std::string_view parte) {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (std::string_view(w->Name).find(parte) != std::string_view::npos && w->ScrollMax.x > 0.0f) {
                return w->InnerClipRect.Max.x;
            }
        }
        return 0.0f;
    }

    // A click on the middle of the row item `nome` of the last checked frame of `tela`.
    void clicar_no_item(std::string_view nome, const std::function<void()>& tela) {
        const auto it = std::ranges::find_if(itens_da_fila, [&](const auto& i) { return i.nome == nome; });
        ASSERT_NE(it, itens_da_fila.end()) << nome;
        gui.mover(it->retangulo.GetCenter());
        no_painel_central(tela);
        gui.apertar();
        no_painel_central(tela);
        gui.soltar();
        no_painel_central(tela);
    }

    // Brings the end of the scroll area whose name holds `parte` into view for the next frames.
    static void rolar_ate_o_fim(std::string_view parte) {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (std::string_view(w->Name).find(parte) != std::string_view::npos) {
                ImGui::SetScrollY(w, w->ScrollMax.y);
            }
        }
    }

    teste::ImguiSemJanela gui;
    std::vector<ui::ConferenciaDeLayout::ItemDaFila> itens_da_fila;  // of the last frame `conferir` checked
};

std::string juntar(const std::vector<std::string>& problemas) {
    std::string s;
    for (const auto& p : problemas) s += "\n  " + p;
    return s;
}

TEST_P(GuardaDeLayout, RankingCabeSemCortarTexto) {
    std::vector<LinhaRanking> linhas = teste::amostra_do_ranking();
    // The widest figures a row can carry.
    linhas[2].qor_total = -987.6e9;
    linhas[2].volume = 123.4e9;
    linhas[2].spot = 12345.67;
    linhas[2].virada = 12999.99;
    linhas[2].distancia_virada = -0.1234;
    linhas[2].parede_call = 13500.0;
    linhas[2].parede_put = 9999.0;
    for (const bool filtrado : {false, true}) {
        FiltrosRanking filtros;
        filtros.esconder_iliquidos = filtrado;
        telas::VistaDoRanking vista{std::string("VALE3")};
        auto problemas = conferir([&] {
            telas::tela_ranking(linhas, filtros, vista, {"11/12/2026 18:00", "Fechamento D-1 · 11/12/2026 · 18:00"},
                                false);
        });
        // Beside the menu of a window narrower than the columns' least widths the table scrolls sideways, by
        // design: the columns past the visible edge are not cut but scrolled.
        if (const float borda = borda_da_rolagem_lateral("rolagem_do_ranking"); borda > 0.0f) {
            const std::string na_borda = fmt::format("…{:.1f})", borda);
            std::erase_if(problemas, [&](const std::string& x) {
                return x.starts_with("tabela tabela_ranking:") || x.ends_with(na_borda);
            });
        }
        EXPECT_TRUE(problemas.empty()) << "filtrado " << filtrado << juntar(problemas);
    }

    // Every header title and the first row's QOR/volume bar explain themselves on hover.
    FiltrosRanking filtros;
    telas::VistaDoRanking vista;
    const auto tela = [&] { telas::tela_ranking(linhas, filtros, vista, {}, false); };
    const ImGuiTable* t = nullptr;
    for (int i = 0; i < ImGui::GetCurrentContext()->Tables.GetMapSize(); ++i) {
        if (const ImGuiTable* x = ImGui::GetCurrentContext()->Tables.TryGetMapData(i); x != nullptr && x->ColumnsCount == 8)
            t = x;
    }
    ASSERT_NE(t, nullptr);
    std::vector<ImVec2> pontos;
    const float cabecalho = t->OuterRect.Min.y + ui::pt(15.0f);
    // The titles in view: on a narrow window the last columns lie past the edge until scrolled.
    const float visivel = t->OuterWindow->InnerClipRect.Max.x;
    for (int i = 0; i < 8; ++i) {
        const ImGuiTableColumn& c = t->Columns[i];
        const float x = i == 0 ? c.MinX + ui::pt(10.0f) + 5.0f : c.MaxX - ui::pt(10.0f) - 5.0f;
        if (x < visivel) pontos.push_back({x, cabecalho});
    }
    pontos.push_back({t->Columns[3].MaxX - ui::pt(4.0f + 66.0f + 8.0f + 36.0f), t->OuterRect.Min.y + ui::pt(30.0f + 17.0f)});
    const auto dicas = conferir_dicas(tela, pontos);
    EXPECT_TRUE(dicas.empty()) << juntar(dicas);
}

TEST_P(GuardaDeLayout, DetalheCom300StrikesSemCorteNemSobreposicao) {
    const CalculoDoAtivo c = teste::amostra_do_detalhe(300);
    const std::vector<std::string> ativos{"PETR4", "VALE3", "BOVA11"};
    for (const std::string& nota : {teste::NOTA_LONGA, std::string("Fechamento D-1 · 11/12/2026 · 18:00")}) {
        const auto problemas = conferir([&] { telas::tela_detalhe(ativos, "PETR4", &c, nota); });
        EXPECT_TRUE(problemas.empty()) << nota << juntar(problemas);
    }
    // The per-strike table lies under the charts: scrolled into view.
    rolar_ate_o_fim("corpo_do_detalhe");
    const auto embaixo = conferir([&] { telas::tela_detalhe(ativos, "PETR4", &c, teste::NOTA_LONGA); });
    ASSERT_GT(ImGui::GetCurrentContext()->Tables.GetAliveCount(), 0) << "the table did not come into view";
    EXPECT_TRUE(embaixo.empty()) << juntar(embaixo);
    // Three expiries of a third of the open interest each, every one chosen in turn, and all of them.
    CalculoDoAtivo tercos = c;
    for (auto& v : tercos.vencimentos) v.second = 1.0 / 3.0;
    for (const auto escolhido : {tercos.vencimentos[0].first, tercos.vencimentos[2].first, std::chrono::year_month_day{}}) {
        tercos.vencimento = escolhido;
        for (const std::string& nota : {teste::NOTA_LONGA, std::string("Fechamento D-1 · 11/12/2026 · 18:00")}) {
            const auto problemas = conferir([&] { telas::tela_detalhe(ativos, "PETR4", &tercos, nota); });
            EXPECT_TRUE(problemas.empty()) << "terços " << nota << juntar(problemas);
        }
    }
    // Before any asset is chosen: the asset chooser alone.
    const auto vazio = conferir([&] { telas::tela_detalhe(ativos, "", nullptr, teste::NOTA_LONGA); });
    EXPECT_TRUE(vazio.empty()) << juntar(vazio);
}

TEST_P(GuardaDeLayout, AjustesEmCadaAbaSemCorte) {
    Ajustes a = Ajustes::padrao();
    a.binance_ambiente = Ambiente::Real;  // every row of the orders tab
    a.taxa_manual = 0.1;
    const TextosDosAjustes textos{
        "Selic do pregão de 11/12/2026", 0.1, "Real: margem 1.234,56 USDT", "",
        "num arquivo em texto aberto que só o seu usuário lê (/home/ana/.config/qor/credenciais.json), pois o sistema "
        "não tem cofre de senhas"};
    for (const AbaAjustes aba : {AbaAjustes::Calculo, AbaAjustes::Aparencia, AbaAjustes::Ordens, AbaAjustes::Conta}) {
        AbaAjustes vista = aba;
        const auto problemas = conferir([&] { (void)tela_de_ajustes(a, vista, textos); });
        EXPECT_TRUE(problemas.empty()) << "aba " << static_cast<int>(aba) << juntar(problemas);
    }
}

TEST_P(GuardaDeLayout, CandidatosSemCorte) {
    const simulador::Carteira c = teste::amostra_da_carteira();
    const auto hoje = std::chrono::year{2026} / 12 / 11;
    // The two operation tables hold eleven columns each at their least widths: beside the menu of a 1280-point
    // window they scroll sideways, by design; on a 1600-point window, and everywhere else, nothing is cut.
    const auto sem_as_rolagens = [&](std::vector<std::string> problemas) {
        if (GetParam().largura < 1600.0f) {
            std::erase_if(problemas, [](const std::string& p) {
                return p.starts_with("tabela candidatos_do_dia:") || p.starts_with("tabela historico:") ||
                       p.starts_with("texto \"O que a regra vê\"") || p.starts_with("texto \"Situação\"");
            });
        }
        return problemas;
    };
    const auto topo = sem_as_rolagens(conferir([&] { (void)telas::candidatos::tela_candidatos(c, false, hoje); }));
    EXPECT_TRUE(topo.empty()) << juntar(topo);
    // The history lies under the list and the scoreboard: scrolled into view.
    rolar_ate_o_fim("corpo_dos_candidatos");
    const auto embaixo = sem_as_rolagens(conferir([&] { (void)telas::candidatos::tela_candidatos(c, false, hoje); }));
    EXPECT_TRUE(embaixo.empty()) << juntar(embaixo);
}

// The analysis screen's sections as the pane places them: the tickers table in the left panel beside the
// 15-minute chart, and the levels list beside the plan tables and the history.
TEST_P(GuardaDeLayout, SecoesDaAnaliseSemCorte) {
    using namespace telas::analise;
    const ia::Carteira carteira = teste::amostra_de_analises();
    const ListaDeAtivos lista = teste::amostra_da_lista_de_ativos();
    const data::MapaCandles barras = teste::amostra_de_barras_15_min();
    const ia::DataHora agora = std::chrono::local_days{std::chrono::year{2026} / 12 / 11} + std::chrono::hours{17};
    const ia::Acompanhada& a = carteira.analises[3];
    std::vector<const LinhaAtivo*> linhas;
    for (const auto& l : lista.ativos) linhas.push_back(&l);
    std::set<std::string> marcados{"VALE3"};
    const std::set<std::string> analisados = coletar_analises(carteira.analises);
    const std::map<std::string, SituacaoItem> situacoes{{"VALE3", Analisando{}}, {"ITUB4", NaFila{}}};
    std::map<std::string, ResumoDoAtivo> resumos;
    for (const auto& x : carteira.analises) resumos[x.ticker] = {x.registrada, situacao_da_analise(x), true, false, false};
    std::vector<const ia::Acompanhada*> historico;
    for (const auto& x : carteira.analises) {
        if (x.ticker == "PETR4") historico.insert(historico.begin(), &x);
    }
    std::uint64_t posicao = 0;
    EstadoAbaAnalise estado;
    const ui::Paleta& p = gui.estado().paleta;
    const auto grafico = conferir([&] {
        ImGui::BeginChild("esquerda", {ui::pt(270.0f), 0.0f}, true);
        tabela_ultima_analise(linhas, marcados, std::string("PETR4"), analisados, situacoes, resumos, agora, p,
                              OrdemAnalises::PorUltimaAnalise, false);
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("grafico", {0.0f, 0.0f}, true);
        mostrar_niveis_e_resultados(a, &barras, estado, p, agora);
        ImGui::EndChild();
    });
    EXPECT_TRUE(grafico.empty()) << juntar(grafico);
    const auto pontos = niveis_da_sessao(a, false);
    const auto gatilhos = gatilhos_da_sessao(a, false);
    // The plan tables fill the pane's sub-tab ("Análise completa"); the levels list and the history are sub-tabs
    // of their own, of the same width.
    const auto na_aba = [&](const std::function<void()>& conteudo) {
        return [&, conteudo] {
            ImGui::Dummy({ui::pt(270.0f), 1.0f});
            ImGui::SameLine();
            ImGui::BeginChild("subaba", {0.0f, 0.0f}, true);
            conteudo();
            ImGui::EndChild();
        };
    };
    auto tabelas = conferir(na_aba([&] {
        std::vector<float> bordas;
        tabela_pontos_da_analise(pontos, p, true, "pontos_false", bordas);
        tabela_gatilhos_da_analise(gatilhos, false, p, true, "gatilhos_false");
    }));
    // Beside the menu and the asset list of a 1280-point window the triggers table scrolls sideways, by design.
    if (GetParam().largura < 1600.0f) {
        std::erase_if(tabelas, [](const std::string& x) {
            return x.starts_with("tabela gatilhos_false:") || x.starts_with("texto \"Resultado\"") ||
                   x.starts_with("texto \"aberta\"");
        });
    }
    for (auto& x : conferir(na_aba([&] { niveis_do_plano(a, p, agora); }))) tabelas.push_back(x);
    for (auto& x : conferir(na_aba([&] { historico_de_analises(historico, posicao, p, agora); }))) tabelas.push_back(x);
    EXPECT_TRUE(tabelas.empty()) << juntar(tabelas);
}

TEST_P(GuardaDeLayout, FuturosSemCorte) {
    using namespace std::chrono;
    futuros::Carteira c = teste::amostra_do_setup_futuros();
    const futuros::DataHora agora{local_days{2026y / 12 / 14} + 11h + 42min};
    const auto tela = [&] { (void)futuros::cabecalho(c, agora, true); };
    const auto topo = conferir(tela);
    EXPECT_TRUE(topo.empty()) << juntar(topo);
    // The rules lie under the scoreboard: scrolled into view.
    rolar_ate_o_fim("futuros_rolagem");
    const auto embaixo = conferir(tela);
    EXPECT_TRUE(embaixo.empty()) << juntar(embaixo);
}

// The whole tab, each sub-tab in turn, with the plan's two cards side by side (1600) or stacked.
TEST_P(GuardaDeLayout, AbaDaAnaliseSemCorteNemSobreposicao) {
    using namespace telas::analise;
    const ia::Carteira carteira = teste::amostra_de_analises();
    const ListaDeAtivos lista = teste::amostra_da_lista_de_ativos();
    const BarrasDaAnalise barras{"PETR4", teste::amostra_de_barras_15_min()};
    const ia::DataHora agora = std::chrono::local_days{std::chrono::year{2026} / 12 / 11} + std::chrono::hours{17};
    const std::optional<std::string> falha;
    const std::map<std::string, SituacaoItem> situacoes{{"VALE3", Analisando{}}, {"ITUB4", NaFila{}}};
    EstadoAbaAnalise estado;
    estado.escolhido = "PETR4";
    estado.marcados = {"VALE3", "ITUB4"};
    const auto tela = [&] {
        const EntradaDaAba e{&lista, falha, carteira, situacoes, true, false, false, &barras, agora};
        (void)tela_analise(e, estado, gui.estado().paleta);
    };
    for (std::size_t i = 0; i < QUANTIDADE_DE_SUBABAS; ++i) {
        estado.subaba = static_cast<SubAbaAnalise>(i);
        auto problemas = conferir(tela);
        // Beside the menu and the asset list of a 1280-point window the triggers table scrolls sideways, by design.
        if (GetParam().largura < 1600.0f) {
            std::erase_if(problemas, [](const std::string& x) {
                return x.starts_with("tabela gatilhos_") || x.starts_with("texto \"Resultado\"") ||
                       x.starts_with("texto \"aberta\"");
            });
        }
        EXPECT_TRUE(problemas.empty()) << rotulo_da_subaba(estado.subaba) << juntar(problemas);
    }
}

TEST_P(GuardaDeLayout, EstruturasSemCorteNemSobreposicao) {
    const RetratoDeOpcoes r = teste::amostra_do_retrato_btc();
    const auto carteira = teste::amostra_da_carteira_btc();
    const auto simulador = conferir([&] {
        (void)telas::estruturas::tela_estruturas_sugeridas(carteira, r.series, teste::AGORA_BTC, 2, std::nullopt);
    });
    EXPECT_TRUE(simulador.empty()) << juntar(simulador);

    const EstadoAnaliseCripto resultado = ia::Pronta{teste::amostra_de_sugestoes()};
    telas::EstadoDaSugestao s;
    s.resultado = &resultado;
    s.envio.ambiente = Ambiente::Real;
    s.envio.ja_enviadas = {false, true, false};
    s.envio.andamento = simulador_btc::andamento::Falhou{std::string(300, 'x')};
    auto opcoes = conferir([&] { (void)telas::tela_opcoes(&r, std::nullopt, teste::AGORA_BTC, s); });
    // Beside the menu of a 1280-point window the chain's fifteen columns scroll sideways, by design: the puts'
    // last two columns lie past the visible edge until scrolled.
    if (GetParam().largura < 1600.0f) {
        std::erase_if(opcoes, [](const std::string& p) {
            return p.starts_with("tabela ##cadeia_de_opcoes:") || p.ends_with("cortado pela coluna 13 (1202.0…1251.0)") ||
                   p.find("cortado pela coluna 14") != std::string::npos;
        });
    }
    EXPECT_TRUE(opcoes.empty()) << juntar(opcoes);

    const std::vector<data::PosicaoOpcao> posicoes;
    const data::ContaOpcoes conta{"USDT", 1234567.89, 1234567.89, -123456.78, true};
    telas::estruturas::EstadoPosicoes e;
    e.conta_vista = "conta vista às 23:59";
    e.posicoes = &posicoes;
    e.conta = &conta;
    e.ambiente = Ambiente::Real;
    e.andamento = simulador_btc::andamento::Enviando{};
    const auto pos = conferir([&] {
        (void)telas::estruturas::tela_posicoes_binance(e, carteira, r.series, teste::AGORA_BTC, {});
    });
    EXPECT_TRUE(pos.empty()) << juntar(pos);
}

// The Bitcoin screens, on a small window, the window's default size and a large screen: the detail with
// walls far apart, the option chains of both exchanges (Deribit's codes are the longest), the candidates'
// legend beside or under the scoreboard and the futures setup's rules.
class GuardaDeLayoutCripto : public GuardaDeLayout {};

TEST_P(GuardaDeLayoutCripto, BitcoinSemCorte) {
    const CalculoDoAtivo btc = teste::amostra_do_detalhe_btc();
    const std::vector<std::string> ativos{"BTC"};
    const auto detalhe = conferir([&] { telas::tela_detalhe(ativos, "BTC", &btc, "14/12/2026 13:00 — intradiário (UTC)"); });
    EXPECT_TRUE(detalhe.empty()) << "detalhe" << juntar(detalhe);
    // The chain's three expiries, a third of the open interest each.
    CalculoDoAtivo tercos = btc;
    tercos.vencimentos = {{std::chrono::year{2026} / 12 / 18, 1.0 / 3.0},
                          {std::chrono::year{2026} / 12 / 25, 1.0 / 3.0},
                          {std::chrono::year{2027} / 1 / 29, 1.0 / 3.0}};
    const auto em_tercos =
        conferir([&] { telas::tela_detalhe(ativos, "BTC", &tercos, "14/12/2026 13:00 — intradiário (UTC)"); });
    EXPECT_TRUE(em_tercos.empty()) << "detalhe em terços" << juntar(em_tercos);
    // The expiry list opened, its three entries in view.
    const auto tela_em_tercos = [&] {
        telas::tela_detalhe(ativos, "BTC", &tercos, "14/12/2026 13:00 — intradiário (UTC)");
    };
    clicar_no_item("vencimento", tela_em_tercos);
    const auto aberta = conferir(tela_em_tercos);
    EXPECT_TRUE(ImGui::FindWindowByName("##Combo_00") != nullptr && ImGui::FindWindowByName("##Combo_00")->Active)
        << "the expiry list did not open";
    EXPECT_TRUE(aberta.empty()) << "lista de vencimentos aberta" << juntar(aberta);

    for (const RetratoDeOpcoes& r : {teste::amostra_do_retrato_btc(), teste::amostra_do_retrato_deribit()}) {
        const auto opcoes = conferir([&] { (void)telas::tela_opcoes(&r, std::nullopt, teste::AGORA_BTC, {}); });
        EXPECT_TRUE(opcoes.empty()) << r.series.front().simbolo << juntar(opcoes);
    }

    const simulador::Carteira c = teste::amostra_da_carteira();
    rolar_ate_o_fim("corpo_dos_candidatos");
    const auto candidatos =
        conferir([&] { (void)telas::candidatos::tela_candidatos(c, false, std::chrono::year{2026} / 12 / 11); });
    std::vector<std::string> regras;
    for (const auto& p : candidatos) {
        if (p.find("corpo_dos_candidatos") != std::string::npos && p.starts_with("texto cortado")) regras.push_back(p);
    }
    EXPECT_TRUE(regras.empty()) << "candidatos" << juntar(regras);

    futuros::Carteira f = teste::amostra_do_setup_futuros();
    const futuros::DataHora agora{std::chrono::local_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours{11}};
    const auto tela = [&] { (void)futuros::cabecalho(f, agora, true); };
    conferir(tela);
    rolar_ate_o_fim("futuros_rolagem");
    const auto regras_futuros = conferir(tela);
    EXPECT_TRUE(regras_futuros.empty()) << "futuros" << juntar(regras_futuros);
}

// Binance › Opções with the live feed down (the chain read over REST, the feed's long error): the suggestion
// button stands right of the price and of the time to expiry, never over them, and the price keeps every digit.
TEST_P(GuardaDeLayoutCripto, OpcoesDaBinanceComOFluxoForaDoAr) {
    RetratoDeOpcoes r = teste::amostra_do_retrato_btc();
    r.indice = 98765.43;
    r.vivo = false;
    r.erro = "wss://127.0.0.1:9/market/ws/btcusdt@optionMarkPrice: falha ao conectar: o servidor recusou a conexão";
    const auto tela = [&] { (void)telas::tela_opcoes(&r, std::nullopt, teste::AGORA_BTC, {}); };
    const auto problemas = conferir(tela);
    EXPECT_TRUE(problemas.empty()) << juntar(problemas);
    const auto item = [&](std::string_view nome) -> std::optional<ImRect> {
        const auto it = std::ranges::find_if(itens_da_fila, [&](const auto& i) { return i.nome == nome; });
        if (it == itens_da_fila.end()) return std::nullopt;
        return it->retangulo;
    };
    const auto preco = item("preço");
    const auto prazo = item("prazo");
    const auto botao = item("sugerir estrutura");
    ASSERT_TRUE(preco && prazo && botao) << "the header's items were not marked";
    EXPECT_GE(botao->Min.x, prazo->Max.x) << "the button covers \"vence em\"";
    EXPECT_GE(prazo->Min.x, preco->Max.x);
    EXPECT_NEAR(preco->GetWidth(), ui::medir_texto("US$ 98.765,43", 20.0f, true).x, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Janelas, GuardaDeLayoutCripto,
                         ::testing::Values(Janela{1024.0f, 700.0f}, Janela{1280.0f, 800.0f}, Janela{1920.0f, 1080.0f}),
                         [](const auto& i) {
                             return fmt::format("{}x{}", static_cast<int>(i.param.largura),
                                                static_cast<int>(i.param.altura));
                         });

INSTANTIATE_TEST_SUITE_P(Janelas, GuardaDeLayout, ::testing::Values(Janela{1024.0f, 700.0f}, Janela{1280.0f, 800.0f},
                                                                   Janela{1600.0f, 1000.0f}),
                         [](const auto& i) {
                             return fmt::format("{}x{}", static_cast<int>(i.param.largura),
                                                static_cast<int>(i.param.altura));
                         });

}  // namespace
}  // namespace qor::app
