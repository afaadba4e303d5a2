/*
 * Draws the candidates tab with Dear ImGui: a title and two buttons that stay in place, then a
 * scrolling body with the latest list, the simulator's scoreboard, the legend of the rules and the
 * table of operations. The portfolio is read and never changed; clicks come back as flags in the
 * answer for the caller to act on. Wording and row values come from the text functions, and the
 * code here decides order, colour and layout. Two things outlive a frame, both in ImGui's storage:
 * the legend's measured width and whether the list button was pressed by a double click.
 */
#include "telas/candidatos/tela_candidatos.hpp"

#include <algorithm>
#include <array>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "telas/candidatos/textos.hpp"
#include "telas/celulas.hpp"
#include "telas/coletores.hpp"
#include "ui/tabela.hpp"
#include "ui/tema.hpp"

namespace qor::app::telas::candidatos {

namespace {

// Sizes in points. The header and row heights serve the table layouts, the total height and the
// vertical centring of the cells alike, so a different value in one of those places would cut rows
// off or misplace text.
constexpr float kPequeno = 12.0f;
constexpr float kTitulo = 20.0f;
constexpr float kCabecalho = 20.0f;
constexpr float kLinha = 22.0f;
// Thinly traded series: the option cell's warning colour. The pale yellow vanishes on the light theme's white,
// where the theme's amber takes its place.
constexpr ui::Cor kPoucosNegocios{255, 235, 130, 255};

ui::Cor cor_de_poucos_negocios(const CoresDosCandidatos& cores) {
    return ui::estado_da_ui().tema_escuro ? kPoucosNegocios : cores.ambar;
}

ui::Cor fraco() { return ui::estado_da_ui().visuais.texto_fraco; }

using ui::texto;
using ui::texto_em;

void forte(std::string_view t) {
    // The bold font holds for the lifetime of this object, so it ends with the function.
    const ui::TextoEm f(ui::TAMANHO_DO_CORPO, true);
    texto(t);
}

void dica(std::string_view t) {
    // Hover is asked of the last item submitted, so the call has to come right after the text it
    // explains.
    if (t.empty() || !ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    texto(t);
    ImGui::EndTooltip();
}

ui::Cor cor_da_regra(CorDaRegra c, const CoresDosCandidatos& cores) {
    switch (c) {
    case CorDaRegra::Azul: return cores.azul;
    case CorDaRegra::Vermelho: return cores.vermelho;
    default: return cores.ambar;
    }
}

// Every other row, from the first, gets the theme's faint fill.
void listra(std::size_t linha) {
    if (linha % 2 == 0) {
        ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ui::para_imgui(ui::estado_da_ui().visuais.fundo_fraco));
    }
}

// The table hands back a column index, so `colunas` must be the same array the table was built
// with.
void cabecalho_simples(std::span<const ui::ColunaDaTabela> colunas, ui::Tabela& t) {
    t.cabecalho([&](std::size_t i) {
        ui::centrar_na_linha(kCabecalho, ImGui::GetTextLineHeight());
        celula_de_cabecalho(colunas[i].titulo);
    });
}

// The height of a table that shows every row: the parent scrolls, not the table. Room is left for the
// sideways bar of a table wider than the tab.
float altura_de(std::size_t linhas) {
    // Three rows give 20 + 3 × 22 + 2 = 88 points plus the bar. The style's bar size is in pixels,
    // hence the division by the pixels of one point.
    return kCabecalho + kLinha * static_cast<float>(linhas) + 2.0f + ImGui::GetStyle().ScrollbarSize / ui::pt(1.0f);
}

// The width of the body that is in view, in points: the body is wider when the legend does not fit beside the
// scoreboard, and the tables must not stretch past the window for it.
float largura_visivel() {
    // The cursor position counts from the start of the content, scroll included, so the result
    // stays the same while the body is scrolled sideways. The vertical scrollbar and the right
    // padding are taken off because nothing can be seen there.
    const float x = ImGui::GetWindowWidth() - ImGui::GetStyle().WindowPadding.x - ImGui::GetCurrentWindow()->ScrollbarSizes.x -
                    ImGui::GetCursorPosX();
    // At least one pixel is kept, so a very narrow window never yields a zero or negative table
    // width. The division turns pixels into points, the unit of the layouts.
    return std::max(x, 1.0f) / ui::pt(1.0f);
}

// The two lists of operations: every row shown, as wide as the body in view, sideways scroll past it.
ui::LayoutDaTabela layout_de_lista(std::size_t linhas) {
    ui::LayoutDaTabela layout;
    layout.altura_do_cabecalho = kCabecalho;
    layout.altura_da_linha = kLinha;
    layout.altura = altura_de(linhas);
    layout.largura = largura_visivel();
    layout.rolagem_horizontal = true;
    return layout;
}

void celula_centrada() { ui::centrar_na_linha(kLinha, ImGui::GetTextLineHeight()); }

void celula_do_ativo(const simulador::Operacao& o) {
    celula_centrada();
    forte(o.ticker);
}

void celula_da_regra(const simulador::Operacao& o) {
    celula_centrada();
    texto(textos_da_regra(o.criterio).rotulo);
}

// The option cell's label: the symbols with their hover text, and a click that copies them.
void dica_da_opcao(const simulador::Operacao& o, const CoresDosCandidatos& cores) {
    const CelulaDaOpcao c = textos_da_opcao(o);
    // Without an option there is nothing to copy, so this path returns before the hand cursor and
    // the click.
    if (c.sem_opcao) {
        texto_em(c.texto, fraco());
        dica(c.dica);
        return;
    }
    if (c.poucos_negocios) {
        texto_em(c.texto, cor_de_poucos_negocios(cores));
    } else {
        texto(c.texto);
    }
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    dica(c.dica);
    // What lands on the clipboard is the separate copy text, which need not equal the label. Like
    // the hover checks above, this refers to the label drawn last, so no other item may come in
    // between.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) ImGui::SetClipboardText(c.copia.c_str());
}

void celula_da_opcao(const simulador::Operacao& o) {
    celula_centrada();
    dica_da_opcao(o, cores_dos_candidatos(ui::estado_da_ui().paleta));
}

// The tone chosen with the text picks the colour here: blue for a gain, red for a loss, faint or
// plain for the rest.
void celula_do_historico(const CelulaDoHistorico& c, const CoresDosCandidatos& cores) {
    celula_centrada();
    switch (c.tom) {
    case Tom::Normal: texto(c.texto); break;
    case Tom::Fraco: texto_em(c.texto, fraco()); break;
    case Tom::Positivo: texto_em(c.texto, cores.azul); break;
    case Tom::Negativo: texto_em(c.texto, cores.vermelho); break;
    }
    dica(c.dica);
}

void botoes(const simulador::Carteira& carteira, bool ocupado, std::chrono::year_month_day hoje,
            RespostaDosCandidatos& r) {
    // Labels and enabled states are both derived from the portfolio, the busy flag and the day, so
    // they are worked out anew in every frame.
    const Botoes b = botoes_da_lista(carteira, ocupado, hoje);
    ImGui::BeginDisabled(!b.lista_habilitado);
    const bool clicou = ImGui::Button(b.lista.c_str());
    // The second click of a double click is the same wish as the first: a list built fast in between leaves
    // the button enabled again, and it would build the list twice.
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    // Must be read before another item is submitted, as it is the id of the last one.
    const ImGuiID id = ImGui::GetItemID();
    // The flag is stored at the press because the button fires at the release, which can be some
    // frames later, when the double click can no longer be asked for. A press that is not a double
    // click writes false and so clears the old value.
    if (ImGui::IsItemActivated()) memoria->SetBool(id, ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left));
    if (clicou && !memoria->GetBool(id)) r.montar_lista = true;
    marcar_item("montar_lista");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!b.atualizar_habilitado);
    if (ImGui::Button(b.atualizar.c_str())) r.atualizar = true;
    marcar_item("atualizar_resultados");
    ImGui::EndDisabled();
}

}  // namespace

std::string texto_sem_lista(std::optional<std::string_view> falha,
                            std::optional<std::chrono::year_month_day> proxima_montagem) {
    // A failure wins over the date of the next build, which is then not mentioned.
    if (falha) return "A lista não foi montada: " + std::string(*falha);
    if (proxima_montagem) {
        return "Ainda não há lista. Ela é montada sozinha em " + dia_mes_ano(*proxima_montagem) +
               ", depois das 16h30, se o app estiver aberto, ou agora, pelo botão.";
    }
    return "Ainda não há lista. Ela é montada sozinha depois das 16h30 se o app estiver aberto, ou agora, pelo botão.";
}

namespace {

// Draws the body from top to bottom. A failure notice and an earlier list can appear together, and
// the sections below the list are drawn in both cases.
void lista_do_dia(const simulador::Carteira& carteira, std::optional<std::string_view> falha,
                  std::optional<std::chrono::year_month_day> proxima_montagem, const CoresDosCandidatos& cores) {
    const simulador::InfoLista* info = lista_mostrada(carteira.listas);
    if (falha) {
        // The last build failed: say why, with the rule that no asset passed, in place of the promise that
        // a list is on its way.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::pt(largura_visivel()));
        texto_em(texto_sem_lista(falha), cores.ambar);
        ImGui::PopTextWrapPos();
        if (info) ImGui::Dummy({0.0f, ui::pt(4.0f)});
    }
    // Without an earlier list the scoreboard and the rules still follow: a failed build takes nothing away.
    if (!info) {
        // After a failure the amber text above already takes the place of this line, so it is left
        // out.
        if (!falha) {
            const std::string sem_lista = texto_sem_lista(std::nullopt, proxima_montagem);
            texto_em(sem_lista, fraco());
            marcar_item(sem_lista);
        }
    } else {
        forte("Lista de " + dia_mes_ano(info->data));
        {
            const ui::TextoEm pequeno(kPequeno);
            texto_em(linha_da_lista(*info), fraco());
        }
        // Wrapped at the visible width: the body may be wider than the window when the legend does not fit.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::pt(largura_visivel()));
        for (const std::string& a : avisos_da_lista(*info)) texto_em(a, cores.ambar);
        ImGui::PopTextWrapPos();
        ImGui::Dummy({0.0f, ui::pt(4.0f)});
        // Operations are picked by the date of the list shown, which may be older than today. An
        // empty result means a list was built but no asset qualified, which is told apart from
        // having no list.
        const auto linhas = operacoes_da_lista(carteira.operacoes, info->data);
        if (linhas.empty()) {
            texto("Nenhum ativo cumpriu um critério com opção líquida.");
        } else {
            tabela_candidatos_do_dia(linhas, cores);
        }
    }
    ImGui::Dummy({0.0f, ui::pt(14.0f)});
    // The scoreboard column and, 24 points to its right, the legend; both aligned to the top. Where the legend
    // (as wide as it was last frame) does not fit in view beside the scoreboard, it goes under it.
    const ImGuiID id_da_largura = ImGui::GetID("##largura_das_regras");
    // Nothing is stored in the first frame, so the width counts as 0 and the legend may be placed
    // beside the scoreboard; if it turns out too wide, it moves below in the next frame.
    const float largura_das_regras = ImGui::GetStateStorage()->GetFloat(id_da_largura, 0.0f);
    // The group makes title, note and table one item, so its right edge can be measured and
    // SameLine puts the legend next to all of it.
    ImGui::BeginGroup();
    placar_do_simulador(carteira, cores);
    ImGui::EndGroup();
    const float fim_visivel = ImGui::GetCurrentWindow()->InnerClipRect.Max.x;
    // Both sides are screen positions in pixels. With one pixel per point, a scoreboard ending at
    // 700 and a legend 500 wide need 700 + 24 + 500 = 1224, so the legend goes beside it when the
    // view ends at 1224 or further right.
    if (ImGui::GetItemRectMax().x + ui::pt(24.0f) + largura_das_regras <= fim_visivel) {
        ImGui::SameLine(0.0f, ui::pt(24.0f));
    } else {
        ImGui::Dummy({0.0f, ui::pt(10.0f)});
    }
    ImGui::BeginGroup();
    painel_das_regras(cores);
    ImGui::EndGroup();
    // Has to follow EndGroup directly, since it measures the last item. The width is saved
    // wherever the legend was placed, so it can return to the side once the window is wide enough.
    ImGui::GetStateStorage()->SetFloat(id_da_largura, ImGui::GetItemRectSize().x);
    ImGui::Dummy({0.0f, ui::pt(14.0f)});
    forte("Operações");
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    if (carteira.operacoes.empty()) {
        texto_em("Nenhuma operação ainda.", fraco());
    } else {
        tabela_historico_de_operacoes(operacoes_em_ordem(carteira.operacoes), cores);
    }
}

}  // namespace

// The palette entries fill the fields by position; a change in the order of either would swap
// colours without a compile error.
CoresDosCandidatos cores_dos_candidatos(const ui::Paleta& p) { return {p[1], p[24], p[26]}; }

RespostaDosCandidatos tela_candidatos(const simulador::Carteira& carteira, bool ocupado,
                                      std::chrono::year_month_day hoje, std::optional<std::string_view> falha_da_lista,
                                      std::optional<std::chrono::year_month_day> proxima_montagem) {
    RespostaDosCandidatos r;
    const CoresDosCandidatos cores = cores_dos_candidatos(ui::estado_da_ui().paleta);
    {
        const ui::TextoEm titulo(kTitulo, true);
        texto("Candidatos das 16h30");
    }
    ImGui::Dummy({0.0f, ui::pt(8.0f)});
    // Drawn before the scrolling child begins, so the buttons stay in view however far the body is
    // scrolled.
    botoes(carteira, ocupado, hoje, r);
    ImGui::Dummy({0.0f, ui::pt(6.0f)});
    ImGui::BeginChild("##corpo_dos_candidatos", {0.0f, 0.0f}, false, ImGuiWindowFlags_HorizontalScrollbar);
    lista_do_dia(carteira, falha_da_lista, proxima_montagem, cores);
    // ImGui wants EndChild after every BeginChild, whatever that returned, so the result is not
    // tested.
    ImGui::EndChild();
    return r;
}

// Draws the legend in a frame whose size is known only afterwards: content goes into the upper
// channel first, then the background into the lower one, and the merge puts them in the right
// order. The panel ends as a single item of the frame's full size, which is what the caller
// measures.
void painel_das_regras(const CoresDosCandidatos& cores) {
    const bool escuro = ui::estado_da_ui().tema_escuro;
    const ui::Cor fundo = escuro ? ui::Cor{48, 48, 48, 255} : ui::Cor{226, 226, 226, 255};
    const float margem = ui::pt(10.0f);
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    // The frame is painted under the content once its size is known.
    pintor->ChannelsSplit(2);
    pintor->ChannelsSetCurrent(1);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({inicio.x + margem, inicio.y + margem});
    // The group holds the shifted left edge for the lines that follow; without it they would
    // return to the body's own margin and leave the frame.
    ImGui::BeginGroup();
    forte("As regras");
    {
        const ui::TextoEm pequeno(kPequeno);
        texto_em("\"Colado\" é a até 50% do movimento diário médio do ativo.", fraco());
    }
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    // One height per rule, filled while the table is drawn and used for the separator lines after
    // it.
    std::array<float, std::size(simulador::kCriterios)> topos{};
    float esquerda = 0.0f;
    float direita = 0.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ui::pt(ImVec2{8.0f, 5.0f}));
    // The grid is as wide as its columns, so the separator lines end with it.
    if (ImGui::BeginTable("##legenda_das_regras", 3,
                          ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX |
                              ImGuiTableFlags_NoSavedSettings)) {
        ImGui::TableNextRow();
        for (const char* t : {"Regra", "Compra", "Quando dispara, e a expectativa"}) {
            ImGui::TableNextColumn();
            const ui::TextoEm pequeno(kPequeno);
            texto_em(t, fraco());
        }
        for (std::size_t i = 0; i < std::size(simulador::kCriterios); ++i) {
            const TextosDaRegra& t = textos_da_regra(simulador::kCriterios[i]);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            forte(t.rotulo);
            ImGui::TableNextColumn();
            texto_em(t.compra, cor_da_regra(t.cor, cores));
            ImGui::TableNextColumn();
            // The cursor stands at the top of the cell's content, one cell padding below the top
            // of the row.
            topos[i] = ImGui::GetCursorScreenPos().y;
            // Brings the rule's title and its expectation close together. It is popped inside the
            // same pass, so the other cells keep the normal spacing.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, ui::pt(1.0f)});
            forte(t.titulo);
            {
                const ui::TextoEm pequeno(kPequeno);
                texto(std::string("Expectativa: ") + std::string(t.expectativa));
            }
            ImGui::PopStyleVar();
        }
        // The current table is gone after EndTable, so its edges must be read here. This is what
        // the internal ImGui header is needed for.
        const ImGuiTable* tabela = ImGui::GetCurrentContext()->CurrentTable;
        esquerda = tabela->OuterRect.Min.x;
        direita = tabela->OuterRect.Max.x;
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    const ImU32 traco = ImGui::GetColorU32(ImGuiCol_Separator);
    // The 5 points undo the vertical cell padding pushed above, so the two must change together:
    // content at 105 puts the line at 100, the top of the row. The first line separates the
    // headings from the first rule.
    for (float y : topos) pintor->AddLine({esquerda, y - ui::pt(5.0f)}, {direita, y - ui::pt(5.0f)}, traco, ui::pt(1.0f));
    // The last item is still the group, as lines painted straight into the draw list are not
    // items. The margin added here matches the one at the top left.
    const ImVec2 fim{ImGui::GetItemRectMax().x + margem, ImGui::GetItemRectMax().y + margem};
    // From here on the painting goes beneath the content; filling in the upper channel would cover
    // the text.
    pintor->ChannelsSetCurrent(0);
    const float raio = ImGui::GetStyle().FrameRounding;
    pintor->AddRectFilled(inicio, fim, ui::para_imgui(fundo), raio);
    pintor->AddRect(inicio, fim, traco, raio, 0, ui::pt(1.0f));
    pintor->ChannelsMerge();
    // The cursor goes back to the corner and an empty item takes up the whole frame, margins
    // included, so what follows starts below it. Content 480 wide at a margin of 10 reserves 500.
    ImGui::SetCursorScreenPos(inicio);
    ImGui::Dummy({fim.x - inicio.x, fim.y - inicio.y});
}

void placar_do_simulador(const simulador::Carteira& carteira, const CoresDosCandidatos& cores) {
    forte("Placar do simulador");
    {
        const ui::TextoEm pequeno(kPequeno);
        texto_em("Retorno médio da opção, do fechamento do dia do sinal ao fechamento seguinte.", fraco());
    }
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    // The figures are calculated from the portfolio in every frame, so they follow its changes
    // without a cache to refresh.
    const auto linhas = simulador::calcular_placar(carteira);
    static constexpr ui::ColunaDaTabela kColunas[] = {{"Regra", 92.0f},     {"Fechadas", 92.0f},
                                                      {"Positivas", 92.0f}, {"Retorno médio", 92.0f},
                                                      {"Sem negócio", 92.0f}, {"Abertas", 92.0f}};
    ui::LayoutDaTabela layout;
    layout.altura_do_cabecalho = kCabecalho;
    layout.altura_da_linha = kLinha;
    layout.altura = altura_de(linhas.size());
    // The width is fixed, unlike that of the operation tables: the six columns take 6 × 92 = 552
    // of it. A steady width also keeps the choice of the legend's place from depending on the
    // content.
    layout.largura = 600.0f;
    ui::Tabela t("placar", kColunas, layout);
    if (!t) return;
    cabecalho_simples(kColunas, t);
    t.corpo(linhas.size(), [&](std::size_t i) {
        listra(i);
        const LinhaDoPlacarEmTexto l = linha_do_placar(linhas[i]);
        ImGui::TableNextColumn();
        celula_centrada();
        forte(l.rotulo);
        dica(l.dica);
        // Cells are filled by position, so the order in these lists must follow the column array.
        for (const std::string* s : {&l.fechadas, &l.positivas}) {
            ImGui::TableNextColumn();
            celula_centrada();
            texto(*s);
        }
        ImGui::TableNextColumn();
        celula_centrada();
        // Three cases: no sign leaves the return in the plain colour, true paints it blue and
        // false red.
        if (l.positivo) {
            texto_em(l.retorno, *l.positivo ? cores.azul : cores.vermelho);
        } else {
            texto(l.retorno);
        }
        for (const std::string* s : {&l.sem_negocio, &l.abertas}) {
            ImGui::TableNextColumn();
            celula_centrada();
            texto(*s);
        }
    });
}

// Draws one row per operation of the day's list. The rows are pointers that are followed without a
// null check, so each must be valid for the whole call.
void tabela_candidatos_do_dia(std::span<const simulador::Operacao* const> linhas, const CoresDosCandidatos& cores) {
    static constexpr ui::ColunaDaTabela kColunas[] = {
        {"Ativo", 70.0f},          {"Regra", 70.0f},        {"Comprar", 86.0f},     {"Opção", 170.0f},
        {"Strike", 82.0f},         {"Vencimento", 78.0f},   {"Prêmio ref.", 72.0f},
        {"Preço do ativo", 84.0f}, {"Nível", 70.0f},        {"Para ganhar", 140.0f},
        // Wide enough for the longest rule title in small text; on a narrow window the table scrolls sideways.
        {"O que a regra vê", 0.0f, 200.0f}};
    const ui::LayoutDaTabela layout = layout_de_lista(linhas.size());
    ui::Tabela t("candidatos_do_dia", kColunas, layout);
    if (!t) return;
    cabecalho_simples(kColunas, t);
    t.corpo(linhas.size(), [&](std::size_t i) {
        listra(i);
        const simulador::Operacao& o = *linhas[i];
        const TextosDaRegra& regra = textos_da_regra(o.criterio);
        const LinhaDoDia l = linha_do_dia(o);
        // Rows repeat the same cells, so the index keeps their ImGui ids apart. The matching PopID
        // closes the row, and an early exit in between would leave the id stack unbalanced.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextColumn();
        celula_do_ativo(o);
        ImGui::TableNextColumn();
        celula_da_regra(o);
        ImGui::TableNextColumn();
        celula_centrada();
        {
            const ui::TextoEm f(ui::TAMANHO_DO_CORPO, true);
            texto_em(regra.compra, cor_da_regra(regra.cor, cores));
        }
        ImGui::TableNextColumn();
        celula_da_opcao(o);
        // These five fill the columns from the strike to the level, in that order; moving a column
        // means moving its entry here.
        for (const std::string* s : {&l.strikes, &l.vencimento, &l.premios, &l.preco, &l.nivel}) {
            ImGui::TableNextColumn();
            celula_centrada();
            texto(*s);
        }
        ImGui::TableNextColumn();
        celula_centrada();
        texto(l.para_ganhar.texto);
        dica(l.para_ganhar.dica);
        ImGui::TableNextColumn();
        celula_centrada();
        {
            const ui::TextoEm pequeno(kPequeno);
            // Comes from the rule and not from the operation, so rows of the same rule show the
            // same text.
            texto_em(regra.titulo, fraco());
        }
        ImGui::PopID();
    });
}

// Draws the rows in the order given, as sorting is left to the caller. It shares the asset, rule
// and option cells with the day's table, so a change to those shows in both.
void tabela_historico_de_operacoes(std::span<const simulador::Operacao* const> linhas, const CoresDosCandidatos& cores) {
    static constexpr ui::ColunaDaTabela kColunas[] = {
        {"Dia", 70.0f},        {"Ativo", 70.0f},      {"Regra", 70.0f},        {"Opção", 170.0f},
        {"Entrada", 70.0f},    {"Saída", 70.0f},      {"Opção rendeu", 92.0f}, {"Ativo andou", 84.0f},
        {"Ganho máx.", 90.0f}, {"Perda máx.", 90.0f}, {"Situação", 0.0f, 150.0f}};
    const ui::LayoutDaTabela layout = layout_de_lista(linhas.size());
    ui::Tabela t("historico", kColunas, layout);
    if (!t) return;
    cabecalho_simples(kColunas, t);
    t.corpo(linhas.size(), [&](std::size_t i) {
        listra(i);
        const simulador::Operacao& o = *linhas[i];
        const LinhaDoHistorico l = linha_do_historico(o);
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextColumn();
        celula_centrada();
        texto(l.dia);
        ImGui::TableNextColumn();
        celula_do_ativo(o);
        ImGui::TableNextColumn();
        celula_da_regra(o);
        ImGui::TableNextColumn();
        celula_da_opcao(o);
        // Four cells come before and these seven complete the eleven columns. Each one brings its
        // own tone and hover text, so no colour is decided here.
        for (const CelulaDoHistorico* c : {&l.entrada, &l.saida, &l.rendeu, &l.andou, &l.ganho, &l.perda, &l.situacao}) {
            ImGui::TableNextColumn();
            celula_do_historico(*c, cores);
        }
        ImGui::PopID();
    });
}

}  // namespace qor::app::telas::candidatos
