/*
 * Draws the two dialogs that ask before an analysis runs and turns the user's input into one
 * answer per frame. Both start with the shared header, whose close button ends that frame's
 * drawing with `Fechar`, and both end with the shared pair of buttons, which settles on
 * `Confirmar`, `Fechar` or `Nada`. No state is kept here between frames: texts and counts come in
 * with each call, and acting on the answer is left to the caller.
 */
#include "telas/analise/dialogos.hpp"

#include <string>

#include <imgui.h>

#include <fmt/format.h>

#include "telas/analise/estado.hpp"
#include "telas/analise/pecas.hpp"
#include "ui/icones.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

namespace {

// The title and, at the right end, the close button.
bool cabecalho_de_dialogo(const modal::Conteudo& c) {
    // Taken before the title is drawn, because the close button is placed from this corner and not
    // from where the title ends.
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    ui::rotulo(c.titulo, 22.0f, true, c.paleta[papel::texto]);
    const float altura = ImGui::GetItemRectSize().y;
    ImGui::SameLine();
    // Leaves 30 points at the right edge, centred on the title's height: in a dialog 400 points
    // wide the button starts 370 points from the left.
    ImGui::SetCursorScreenPos({inicio.x + ui::pt(c.largura) - ui::pt(30.0f), inicio.y + (altura - ui::pt(30.0f)) * 0.5f});
    return modal::botao_de_fechar("##fechar_dialogo_da_analise", c.paleta);
}

// Enter on the dialog (no text field taking it): the highlighted button's answer. Escape is the modal's own
// dismissal.
bool enter_no_dialogo() {
    // An Enter meant for a text field, or pressed while another window has the focus, must not
    // answer the dialog.
    if (ImGui::GetIO().WantTextInput || !ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) return false;
    // The `false` turns key repeat off, so holding Enter down counts as one press.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

RespostaDoDialogo botoes(modal::Conteudo& c, std::size_t marcados) {
    const ui::Paleta& p = c.paleta;
    const std::string analisar = fmt::format("Analisar ({})", marcados);
    // The button stands first in the condition so that it is drawn even on the frame Enter is
    // pressed; the other way round, the short circuit would skip it.
    if (ui::botao_colorido(ui::SEM_ICONE, analisar, 46.0f, p[papel::destaque_forte], true).clicado || enter_no_dialogo()) {
        return RespostaDoDialogo::Confirmar;
    }
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 10.0f - 4.0f}));
    ui::EstiloBotao agora_nao;
    agora_nao.largura = c.largura;
    agora_nao.altura = 42.0f;
    agora_nao.tamanho_do_texto = 13.0f;
    agora_nao.fundo = p[papel::cartao];
    agora_nao.fundo_sob_o_ponteiro = p[papel::faixa];
    agora_nao.cor_do_texto = p[papel::texto];
    agora_nao.borda = p[papel::borda];
    if (ui::botao_de_dialogo("Agora não", agora_nao).clicado) return RespostaDoDialogo::Fechar;
    return RespostaDoDialogo::Nada;
}

}  // namespace

RespostaDoDialogo confirmacao_da_analise(modal::Conteudo& c, std::string_view tickers, std::string_view momento,
                                         std::size_t marcados) {
    if (cabecalho_de_dialogo(c)) return RespostaDoDialogo::Fechar;
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 20.0f - 4.0f}));
    texto_quebrado(fmt::format("Analisar {}, {}.", tickers, momento), 14.0f, false, c.paleta[papel::texto]);
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 28.0f - 4.0f}));
    return botoes(c, marcados);
}

RespostaDoDialogo aviso_mercado_fechado(modal::Conteudo& c, const ia::MercadoFechado& m) {
    const ui::Paleta& p = c.paleta;
    if (cabecalho_de_dialogo(c)) return RespostaDoDialogo::Fechar;
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 20.0f - 4.0f}));
    modal::moldura_de_dialogo(p[papel::destaque_forte], [&] {
        modal::selo_com_texto(12, p[papel::destaque_forte],
                              [&] { modal::aviso_proximo_pregao(m.proximo, p[papel::destaque], p[papel::texto_fraco]); });
    });
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 20.0f - 4.0f}));
    texto_quebrado(m.explicacao, 14.0f, false, p[papel::texto]);
    if (m.novos == 0) {
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 12.0f - 4.0f}));
        linha_de_aviso(22, p[papel::texto_fraco],
                       "Se você ainda não pediu a análise do próximo pregão, vale pedir agora.", p[papel::texto_fraco]);
    }
    ImGui::Dummy(ui::pt(ImVec2{1.0f, 20.0f - 4.0f}));
    return botoes(c, m.marcados);
}

}  // namespace qor::app::telas::analise
