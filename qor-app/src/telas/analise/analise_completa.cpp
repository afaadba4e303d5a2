/*
 * Draws one followed analysis as text, in the current window and from top to bottom. The full view
 * goes from a right-aligned summary to the scenarios, the spaced body text and then, for each
 * session, a table of levels and one of triggers. The caveats view lists warnings before notes.
 * Both take their content from the shared rule functions and write nothing back to the analysis.
 */
#include "telas/analise/analise_completa.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "telas/analise/auxiliares.hpp"
#include "telas/analise/estado.hpp"
#include "telas/analise/grafico_15_min.hpp"
#include "telas/analise/tabelas_do_plano.hpp"
#include "telas/analise/pecas.hpp"
#include "telas/analise/regras_do_painel.hpp"
#include "ui/tema.hpp"

namespace qor::app::telas::analise {

namespace {

void resumo_da_analise_na_tela(const ia::Acompanhada& a) {
    const std::string texto = resumo_da_analise(a);
    const float largura = largura_disponivel();
    const ImVec2 t = ui::medir_texto(texto, ui::TAMANHO_DO_CORPO);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    // The row is reserved first and the text is then painted over it through the draw list, which
    // does not move the cursor again.
    ImGui::Dummy({std::max(largura, 1.0f), ui::pt(18.0f)});
    // The text ends 14 points before the right edge: at scale 1, a width of 400 and a text of 100
    // start it at 286. The clamp makes a text that is too wide start at the left edge.
    const ImVec2 pos{inicio.x + std::max(0.0f, largura - ui::pt(14.0f) - t.x),
                     inicio.y + (ui::pt(18.0f) - t.y) * 0.5f};
    ui::escrever(ImGui::GetWindowDrawList(), pos, ui::estado_da_ui().visuais.texto_fraco, texto, ui::TAMANHO_DO_CORPO);
}

// The text wrapped at the window's wrap position, each line `entrelinha` points below the last.
void texto_com_entrelinha(std::string_view texto, float tamanho, float entrelinha) {
    const ui::TextoEm fonte(tamanho);
    ImFont* f = ImGui::GetFont();
    const float largura = std::max(largura_disponivel(), 1.0f);
    // The wrap function expects a scale relative to the font's own size, so a size of 21 on a font
    // of 14 gives 1.5.
    const float escala = ImGui::GetFontSize() / f->FontSize;
    // Each text item advances by its font height plus the item spacing, so the spacing is only
    // what the line pitch still lacks: at scale 1, 22 - 14 = 8.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        {ImGui::GetStyle().ItemSpacing.x, std::max(0.0f, ui::pt(entrelinha) - ImGui::GetFontSize())});
    const char* s = texto.data();
    const char* fim = texto.data() + texto.size();
    while (s < fim) {
        const char* e = f->CalcWordWrapPositionA(escala, s, fim, largura);
        if (e == s) ++e;  // a word wider than the line still takes one line
        // The wrapped stretch can contain a line break, so it is cut at the first one. When the
        // break is at `s` itself the item is empty, which keeps blank lines between paragraphs.
        const char* quebra = std::find(s, e, '\n');
        if (quebra != e) e = quebra;
        ImGui::TextUnformatted(s, e);
        s = e;
        // One line break is consumed per line drawn. Spaces are dropped only after a wrap, so an
        // indent that follows a real line break survives.
        if (s < fim && *s == '\n') {
            ++s;
        } else {
            while (s < fim && *s == ' ') ++s;
        }
    }
    ImGui::PopStyleVar();
}

}  // namespace

void mostrar_analise_completa(const ia::Acompanhada& a, const ui::Paleta& p, ia::DataHora agora) {
    resumo_da_analise_na_tela(a);
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 6.0f}));
    struct Cenario {
        const char* titulo;
        const std::string& texto;
        ui::Cor cor;
    };
    // A heading takes its side's colour only once that side has fired; the neutral scenario has no
    // such state. The entries refer to the texts inside `a` without copying them.
    const Cenario cenarios[] = {
        {"Cenário de alta", a.cenario_alta, lado_disparou(a, true) ? p[papel::verde] : p[papel::texto]},
        {"Cenário de baixa", a.cenario_baixa, lado_disparou(a, false) ? p[papel::vermelho] : p[papel::texto]},
        {"Cenário neutro", a.cenario_lateral, p[papel::texto]},
    };
    bool algum = false;
    for (const Cenario& c : cenarios) {
        if (c.texto.empty()) continue;
        algum = true;
        texto_quebrado(c.titulo, 13.0f, true, c.cor);
        texto_quebrado(c.texto, 13.0f, false, p[papel::texto_fraco]);
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 6.0f}));
    }
    if (!algum) {
        texto_quebrado("A análise não separou cenários de alta, de baixa ou neutro.", 13.0f, false,
                       p[papel::texto_fraco]);
    }
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 6.0f}));
    texto_com_entrelinha(a.analise, 14.0f, 22.0f);
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 10.0f}));

    // Remembers whether the wrap position was pushed, so that it is pushed at most once over both
    // sessions and popped exactly as often.
    bool cortando = false;
    for (const bool proximo : {false, true}) {
        const auto niveis = niveis_da_sessao(a, proximo);
        const auto gatilhos = gatilhos_da_sessao(a, proximo);
        // A session with neither levels nor triggers gets no heading either.
        if (niveis.empty() && gatilhos.empty()) continue;
        const ia::Data sessao = ia::sessao_do_item(a, proximo);
        const std::string titulo =
            fmt::format("{} — {:02}/{:02}/{}", proximo ? "Próximo pregão" : "Resto do dia", unsigned(sessao.day()),
                        unsigned(sessao.month()), int(sessao.year()));
        ui::rotulo(titulo, ui::TAMANHO_DO_CORPO, true, p[papel::texto]);
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 2.0f}));
        const bool aberta = sessao_ainda_aberta(sessao, agora);
        // The suffix keeps the widget ids of the two sessions apart, as in "pontos_false" and
        // "pontos_true".
        const std::string sal = proximo ? "true" : "false";
        if (!niveis.empty()) {
            // From here on the tables cut their texts at the cell's edge instead of wrapping.
            if (!cortando) {
                ImGui::PushTextWrapPos(-1.0f);
                cortando = true;
            }
            std::vector<float> bordas;
            // The left edge and the width are taken before the table is drawn, because drawing it
            // moves the cursor.
            const float x0 = ImGui::GetCursorScreenPos().x;
            const float largura = largura_disponivel();
            tabela_pontos_da_analise(niveis, p, aberta, ("pontos_" + sal).c_str(), bordas);
            const ImU32 traco = ImGui::GetColorU32(ImGuiCol_Border);
            if ((traco & IM_COL32_A_MASK) != 0) {
                // The table call above fills `bordas`, so the lines can only be drawn after it.
                // The first entry gets no line.
                for (std::size_t i = 1; i < bordas.size(); ++i) {
                    ImGui::GetWindowDrawList()->AddLine({x0, bordas[i]}, {x0 + largura, bordas[i]}, traco, 1.0f);
                }
            }
            ImGui::Dummy(ui::pt(ImVec2{1.0f, 6.0f - 4.0f}));
        }
        if (!gatilhos.empty()) tabela_gatilhos_da_analise(gatilhos, proximo, p, aberta, ("gatilhos_" + sal).c_str());
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 10.0f - 4.0f}));
    }
    if (cortando) ImGui::PopTextWrapPos();
}

void mostrar_ressalvas(const ia::Acompanhada& a, const ui::Paleta& p) {
    const Ressalvas r = ressalvas_da_analise(a);
    if (r.avisos.empty() && r.notas.empty()) {
        texto_quebrado("Nenhuma ressalva registrada nesta análise.", 13.0f, false, p[papel::texto_fraco]);
        return;
    }
    for (const std::string& aviso : r.avisos) linha_de_ressalva(aviso, p);
    // The gap and the smaller font set the notes apart from the warnings above them.
    if (!r.notas.empty()) {
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 4.0f}));
        for (const std::string& nota : r.notas) texto_quebrado(nota, 12.0f, false, p[papel::texto_fraco]);
    }
}

}  // namespace qor::app::telas::analise
