/*
 * Draws the side menu, the notices and the lines about background failures, anew on each frame.
 * The panel opens a fixed window and has the menu fill it: the header, the market selector, then
 * the entries of the current market. A chosen tab is written straight into the caller's `aba`,
 * while a market change or a click on the menu button comes back in the reply for the caller to
 * apply. Only `animar_booleano` keeps state of its own between frames.
 */
#include "aplicativo/menu.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "ui/memoria_do_contexto.hpp"
#include "ui/icones.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app {

using ui::pt;

// An invisible button takes the space and the mouse input; the background, icon and label are then
// painted by hand over its rectangle, so the hover and press state are read right after it, while
// it is still ImGui's last item.
ui::RespostaDoControle item_do_menu_lateral(std::uint8_t icone, std::string_view rotulo, bool selecionado,
                                            bool compacto, const ui::Paleta& p) {
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    // ImGui asserts on an invisible button of zero width, hence the floor of 1 when no room is
    // left.
    const ImVec2 tam{std::max(ImGui::GetContentRegionAvail().x, 1.0f), pt(32.0f)};
    // Every entry uses the same "##item", so the label is what tells them apart: two entries with
    // equal labels in one window would clash. Both ends are passed because a `string_view` need
    // not end in a null.
    ImGui::PushID(rotulo.data(), rotulo.data() + rotulo.size());
    ui::RespostaDoControle r;
    r.clicado = ImGui::InvisibleButton("##item", tam);
    ImGui::PopID();
    r.sobre = ImGui::IsItemHovered();
    r.pressionado = ImGui::IsItemActive();
    const ImVec2 fim{inicio.x + tam.x, inicio.y + tam.y};
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    if (selecionado) {
        pintor->AddRectFilled(inicio, fim, ui::para_imgui(p[18]), pt(6.0f));
        pintor->AddRectFilled(inicio, {inicio.x + pt(3.0f), fim.y}, ui::para_imgui(p[0]), pt(2.0f));
    } else if (r.sobre) {
        pintor->AddRectFilled(inicio, fim, ui::para_imgui(p[31]), pt(6.0f));
    }
    const ui::Cor texto = (selecionado || r.sobre) ? p[33] : p[20];
    const ui::Cor cor_do_icone = selecionado ? p[19] : texto;
    const float meio_y = inicio.y + tam.y / 2.0f;
    // In the wide form the icon is centred 20 from the left with a half side of 8, so it spans 12
    // to 28 and the label starts at 38.
    const float cx = compacto ? inicio.x + tam.x / 2.0f : inicio.x + pt(20.0f);
    const float m = pt(8.0f);
    ui::desenhar_icone(pintor, {cx - m, meio_y - m}, {cx + m, meio_y + m}, icone, cor_do_icone);
    if (compacto) {
        if (r.sobre) ui::dica(rotulo);
    } else {
        const ImVec2 t = ui::medir_texto(rotulo, 14.0f);
        ui::escrever(pintor, {inicio.x + pt(38.0f), meio_y - t.y / 2.0f}, texto, rotulo, 14.0f);
    }
    return r;
}

void seletor_de_mercado(bool compacto, Mercado& valor) {
    static constexpr Mercado kMercados[] = {Mercado::B3, Mercado::Binance, Mercado::Deribit};
    bool primeiro = true;
    for (Mercado m : kMercados) {
        const std::string_view nome = nome_do_mercado(m);
        // `substr` counts bytes, so the short form suits names whose first two characters are
        // ASCII.
        const std::string rotulo(compacto ? nome.substr(0, 2) : nome);
        if (!primeiro) {
            // Buttons that do not fit on the row wrap to the next one.
            const float largura = ImGui::CalcTextSize(rotulo.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
            const float fim_da_linha = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
            // Where the button would start if it stayed on the row. Without `SameLine` ImGui
            // places it on a new line.
            const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
            if (x + largura <= fim_da_linha) ImGui::SameLine();
        }
        primeiro = false;
        // The id comes from the market's value, so shortened labels that happen to be equal still
        // make distinct buttons.
        ImGui::PushID(static_cast<int>(m));
        // The text's size is passed because a selectable of zero width would fill the row.
        if (ImGui::Selectable(rotulo.c_str(), valor == m, 0, ImGui::CalcTextSize(rotulo.c_str()))) valor = m;
        ImGui::PopID();
        marcar_item(std::string("mercado ") + std::string(nome));
        if (ImGui::IsItemHovered()) ui::dica(nome);
    }
}

RespostaDoMenu painel_do_menu(float largura, bool compacto, bool tema_escuro, Mercado mercado, Aba& aba) {
    const ui::Paleta p = ui::cor(tema_escuro);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    // `largura` is in unscaled units and goes through `pt`; the viewport's height is already in
    // ImGui's coordinates.
    ImGui::SetNextWindowSize({ui::pt(largura), vp->Size.y});
    // `Begin` reads these styles, so they must be pushed before it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui::pt(ImVec2{8.0f, 10.0f}));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, ui::pt(1.0f));
    const ui::Cor fundo = tema_escuro ? ui::Cor{17, 25, 37, 255} : ui::Cor{232, 236, 242, 255};
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::para_imgui(fundo));
    ImGui::Begin("##menu_lateral", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    const RespostaDoMenu r = menu_lateral(compacto, p, mercado, aba);
    ImGui::End();
    // The pops must match the pushes above, one colour and three variables; a new push needs its
    // count changed here.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return r;
}

RespostaDoMenu menu_lateral(bool compacto, const ui::Paleta& p, Mercado mercado, Aba& aba) {
    RespostaDoMenu r;
    if (compacto) {
        // Both forms of the menu set the same `recolher`: it says that the button was clicked, not
        // which way the menu should go.
        if (item_do_menu_lateral(kIconeDoMenu, "Abrir o menu", false, true, p).clicado) r.recolher = true;
        marcar_item("Abrir o menu");
    } else {
        const ImVec2 inicio = ImGui::GetCursorScreenPos();
        ui::escrever(ImGui::GetWindowDrawList(), inicio, p[33], "QOR", 18.0f, true);
        // The row is at least 26 high, the same measure kept for the button at the right edge.
        const float altura = std::max(ui::medir_texto("QOR", 18.0f, true).y, pt(26.0f));
        ImGui::SetCursorScreenPos({ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - pt(26.0f), inicio.y});
        const ui::RespostaDoControle b = ui::botao_pequeno_com_icone("##recolher", kIconeDoMenu, p);
        marcar_item("Recolher o menu");
        if (b.sobre) ui::dica("Recolher o menu");
        if (b.clicado) r.recolher = true;
        // The header was placed by hand, so the cursor is brought back to the left edge, below the
        // row.
        ImGui::SetCursorScreenPos({inicio.x, inicio.y + altura});
        const std::string_view nome = nome_do_mercado(mercado);
        ui::TextoEm t(12.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p[34]));
        ImGui::TextUnformatted(nome.data(), nome.data() + nome.size());
        ImGui::PopStyleColor();
    }
    ImGui::Dummy({0.0f, pt(6.0f)});
    // The selector writes into a copy, so a change is only reported; the entries below are still
    // those of the old market in this frame.
    Mercado escolhido = mercado;
    seletor_de_mercado(compacto, escolhido);
    if (escolhido != mercado) r.mercado = escolhido;
    ImGui::Dummy({0.0f, pt(14.0f)});
    for (const EntradaDoMenu& e : entradas_do_menu(mercado)) {
        if (item_do_menu_lateral(e.icone, e.rotulo, aba == e.aba, compacto, p).clicado) aba = e.aba;
        marcar_item(std::string("aba ") + std::string(e.rotulo));
    }
    return r;
}

// Goes from 176 at `t` 0 to 56 at `t` 1, with 116 halfway; values outside that range are clamped.
float largura_do_menu(float t) {
    return 176.0f - 120.0f * std::clamp(t, 0.0f, 1.0f);
}

// Moves a stored value towards 0 or 1 at constant speed, by the time since the last call over
// `duracao`: with 0.2 s, a call 0.05 s later moves it by 0.25. An id seen for the first time
// starts at its target, with no animation. Callers that share an id share the value.
float animar_booleano(std::string_view id, bool valor, float duracao, ui::PedidosDeRepintura* repintura) {
    struct Estado {
        float t = 0.0f;
        double visto = 0.0;
    };
    // Forgotten with its context: a later context at the same address starts from the value it is given.
    static ui::MemoriaDoContexto<std::optional<Estado>> estados;
    const ImGuiID chave = ImHashStr(id.data(), id.size());
    const double agora = ImGui::GetTime();
    const float alvo = valor ? 1.0f : 0.0f;
    std::optional<Estado>& guardado = estados[chave];
    const bool novo = !guardado;
    if (novo) guardado = Estado{alvo, agora};
    Estado& e = *guardado;
    if (!novo && e.t != alvo) {
        const float passo = duracao > 0.0f ? static_cast<float>(agora - e.visto) / duracao : 1.0f;
        // The clamp lands exactly on the target, which is what lets the plain `!=` comparisons end
        // the animation.
        e.t = alvo > e.t ? std::min(alvo, e.t + passo) : std::max(alvo, e.t - passo);
        if (e.t != alvo && repintura) repintura->repintar_agora();
    }
    // Updated at rest too, so that the first step after a flip counts only the time since the
    // previous call, not the whole idle period.
    e.visto = agora;
    return e.t;
}

void falhas_de_fundo_na_aba(const std::vector<std::string>& linhas, bool tema_escuro) {
    if (linhas.empty()) return;
    const ui::Paleta p = ui::cor(tema_escuro);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p[24]));
    ImGui::PushTextWrapPos(0.0f);
    for (const std::string& linha : linhas) {
        // The line goes through "%s" so that a percent sign in it is not read as a format.
        ImGui::TextWrapped("%s", linha.c_str());
        marcar_item(linha);
    }
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// True only in the frame where the button is clicked; the lines stay until the caller empties the
// list.
bool mostrar_avisos_dos_arquivos(const std::vector<std::string>& linhas, bool tema_escuro) {
    if (linhas.empty()) return false;
    ImGui::Dummy({0.0f, pt(4.0f)});
    falhas_de_fundo_na_aba(linhas, tema_escuro);
    const bool entendi = ui::botao_de_acao(ui::cor(tema_escuro), "Entendi", ui::VarianteDeAcao::Secundaria).clicado;
    marcar_item("Entendi");
    return entendi;
}

// The notice wins over the status: with both set, the status and its spinner are not drawn. The
// spacing above and below is kept even with neither.
void avisos(const std::optional<std::string>& aviso, const std::optional<std::string>& status, bool tema_escuro,
            ui::PedidosDeRepintura* repintura) {
    ImGui::Dummy({0.0f, pt(4.0f)});
    if (aviso) {
        const ui::Paleta p = ui::cor(tema_escuro);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p[24]));
        {
            ui::TextoEm t(14.0f, true);
            ImGui::TextUnformatted("Não deu:");
        }
        ImGui::SameLine();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextWrapped("%s", aviso->c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        marcar_item("aviso");
    } else if (status) {
        // The spinner: an arc turning once a second, as tall as a control.
        const float lado = ImGui::GetFrameHeight();
        const ImVec2 inicio = ImGui::GetCursorScreenPos();
        ImGui::Dummy({lado, lado});
        const ImVec2 c{inicio.x + lado / 2.0f, inicio.y + lado / 2.0f};
        const float a0 = static_cast<float>(ImGui::GetTime()) * 2.0f * IM_PI;
        ImDrawList* pintor = ImGui::GetWindowDrawList();
        // Three quarters of a circle, with a radius of 0.35 of the side: 7 for a side of 20.
        pintor->PathArcTo(c, lado * 0.35f, a0, a0 + IM_PI * 1.5f, 24);
        pintor->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, pt(2.0f));
        // Asks for the next frame so that the arc keeps turning without user input; in 50 ms it
        // advances 18 degrees.
        if (repintura) repintura->repintar_depois(std::chrono::milliseconds(50));
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(status->c_str());
        marcar_item("status");
    }
    ImGui::Dummy({0.0f, pt(4.0f)});
}

}  // namespace qor::app
