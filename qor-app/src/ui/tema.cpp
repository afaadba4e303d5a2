/*
 * Rebuilds the ImGui style from a palette and supplies fonts, sizes and colours to the text
 * helpers through one state per ImGui context. aplicar_tema has to run before the widgets of a
 * frame, since it refreshes the palette and visuals in that state and then replaces the live
 * style. Code drawn afterwards reaches the state through estado_da_ui, so escala must already hold
 * the zoom when pt or medir_texto is called. Text leaves either through a draw list (escrever) or
 * as ImGui items (rotulo, texto).
 */
#include "ui/tema.hpp"

#include <cfloat>
#include <cmath>

#include "ui/conferencia.hpp"

namespace qor::app::ui {

// Changes only the sizes and colours assigned below; the rest of `estilo` keeps what the caller
// loaded, so the caller fills it with a complete dark or light style first.
VisuaisDoTema visuais_do_tema(ImGuiStyle& estilo, const Paleta& p) {
    VisuaisDoTema v;
    v.controles[static_cast<int>(EstadoDoControle::SoMostrado)] = {p[30], p[32]};
    v.controles[static_cast<int>(EstadoDoControle::EmRepouso)] = {p[31], p[32]};
    v.controles[static_cast<int>(EstadoDoControle::SobOPonteiro)] = {escalar(p[31], 1.25f), escalar(p[0], 0.7f)};
    v.controles[static_cast<int>(EstadoDoControle::Pressionado)] = {escalar(p[0], 0.45f), p[0]};
    v.controles[static_cast<int>(EstadoDoControle::Aberto)] = {p[31], p[32]};
    v.fundo_do_painel = p[28];
    v.fundo_fraco = p[31];
    v.cor_de_link = p[1];
    v.cor_de_aviso = p[26];
    v.cor_de_erro = p[24];
    v.texto_fraco = p[34];

    // These are points: aplicar_tema multiplies them afterwards, so a window padding of 12 becomes
    // 18 pixels at zoom 1.5. Calling pt here would apply the zoom twice.
    estilo.ItemSpacing = {8.0f, 6.0f};
    estilo.FramePadding = {10.0f, 4.0f};
    estilo.WindowPadding = {12.0f, 12.0f};
    estilo.IndentSpacing = 16.0f;
    estilo.WindowBorderSize = 1.0f;
    estilo.WindowRounding = 8.0f;
    estilo.ChildRounding = 8.0f;
    estilo.PopupRounding = 8.0f;
    estilo.PopupBorderSize = 1.0f;
    estilo.FrameRounding = 5.0f;
    estilo.FrameBorderSize = 1.0f;
    estilo.GrabRounding = 5.0f;

    ImVec4* c = estilo.Colors;
    const auto em = [](Cor x) { return para_imvec4(x); };
    // ImGui's own frames, buttons and headers take their hover and press fills from the same table
    // as the hand-drawn controls, so both kinds react alike.
    const auto& repouso = v.controles[static_cast<int>(EstadoDoControle::EmRepouso)];
    const auto& sob = v.controles[static_cast<int>(EstadoDoControle::SobOPonteiro)];
    const auto& pressionado = v.controles[static_cast<int>(EstadoDoControle::Pressionado)];
    c[ImGuiCol_Text] = em(p[33]);
    c[ImGuiCol_TextDisabled] = em(p[34]);
    c[ImGuiCol_WindowBg] = em(p[30]);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = em(p[30]);
    c[ImGuiCol_Border] = em(p[32]);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    // Text fields and other sunken areas sit on the panel background.
    c[ImGuiCol_FrameBg] = em(p[28]);
    c[ImGuiCol_FrameBgHovered] = em(sob.fundo);
    c[ImGuiCol_FrameBgActive] = em(pressionado.fundo);
    c[ImGuiCol_Button] = em(repouso.fundo);
    c[ImGuiCol_ButtonHovered] = em(sob.fundo);
    c[ImGuiCol_ButtonActive] = em(pressionado.fundo);
    c[ImGuiCol_Header] = em(escalar(p[0], 0.35f));
    c[ImGuiCol_HeaderHovered] = em(sob.fundo);
    c[ImGuiCol_HeaderActive] = em(pressionado.fundo);
    c[ImGuiCol_CheckMark] = em(p[33]);
    c[ImGuiCol_SliderGrab] = em(p[0]);
    c[ImGuiCol_SliderGrabActive] = em(p[0]);
    c[ImGuiCol_Separator] = em(p[32]);
    c[ImGuiCol_TextSelectedBg] = em(escalar(p[0], 0.35f));
    c[ImGuiCol_NavHighlight] = em(p[17]);
    c[ImGuiCol_TableHeaderBg] = em(p[31]);
    c[ImGuiCol_TableBorderStrong] = em(p[32]);
    c[ImGuiCol_TableBorderLight] = em(p[32]);
    c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_TableRowBgAlt] = em(p[31]);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_TitleBg] = em(p[28]);
    c[ImGuiCol_TitleBgActive] = em(p[28]);
    c[ImGuiCol_MenuBarBg] = em(p[28]);
    return v;
}

float limitar_escala(float escala) {
    // NaN compares false against both limits and would pass through the line below unchanged, so
    // it is caught first. Other values are clamped: 0.5 gives 0.8 and 3.0 gives 2.0.
    if (std::isnan(escala)) {
        return 1.0f;
    }
    return escala < ESCALA_MINIMA ? ESCALA_MINIMA : (escala > ESCALA_MAXIMA ? ESCALA_MAXIMA : escala);
}

// Only the pointer is kept, so `estado` must outlive its use by the context, and a context must be
// current when this is called.
void instalar_estado_da_ui(EstadoDaUi* estado) {
    ImGui::GetIO().UserData = estado;
}

EstadoDaUi& estado_da_ui() {
    // The context is tested first because GetIO needs a current one. The cast relies on UserData
    // holding nothing but an EstadoDaUi.
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().UserData != nullptr) {
        return *static_cast<EstadoDaUi*>(ImGui::GetIO().UserData);
    }
    // Only reached by code run outside the frame driver; kept per thread so it is never shared.
    thread_local EstadoDaUi padrao;
    return padrao;
}

void aplicar_tema(EstadoDaUi& estado, bool tema_escuro) {
    estado.tema_escuro = tema_escuro;
    estado.paleta = cor(tema_escuro);
    // Starts from a fresh style each time because ScaleAllSizes multiplies in place. On the live
    // style, sizes that visuais_do_tema does not set would grow every frame: at zoom 1.25, to
    // 1.5625 times after two.
    ImGuiStyle novo;
    if (tema_escuro) {
        ImGui::StyleColorsDark(&novo);
    } else {
        ImGui::StyleColorsLight(&novo);
    }
    estado.visuais = visuais_do_tema(novo, estado.paleta);
    novo.ScaleAllSizes(estado.escala);
    ImGui::GetStyle() = novo;
}

float pt(float pontos) {
    return pontos * estado_da_ui().escala;
}

ImVec2 pt(ImVec2 pontos) {
    const float e = estado_da_ui().escala;
    return {pontos.x * e, pontos.y * e};
}

ImFont* fonte(float tamanho, bool negrito) {
    const EstadoDaUi& e = estado_da_ui();
    if (e.fontes_carregadas) {
        // A null result, like fonts not yet loaded, falls through to ImGui's current font.
        if (ImFont* f = fonte_mais_proxima(e.fontes, tamanho, negrito)) {
            return f;
        }
    }
    return ImGui::GetFont();
}

ImVec2 medir_texto(std::string_view texto, float tamanho, bool negrito) {
    const ImFont* f = fonte(tamanho, negrito);
    if (f == nullptr) {
        return {0.0f, 0.0f};
    }
    // No width limit and no wrapping. The end pointer is passed because a string_view need not end
    // in a null character.
    return f->CalcTextSizeA(pt(tamanho), FLT_MAX, 0.0f, texto.data(), texto.data() + texto.size());
}

void escrever(ImDrawList* pintor, ImVec2 pos, Cor c, std::string_view texto, float tamanho, bool negrito) {
    ImFont* f = fonte(tamanho, negrito);
    if (pintor == nullptr || f == nullptr || texto.empty()) {
        return;
    }
    pintor->AddText(f, pt(tamanho), pos, para_imgui(c), texto.data(), texto.data() + texto.size());
    // The text is measured again only while a layout check is installed, so normal frames skip
    // that cost.
    if (estado_da_ui().conferencia != nullptr) {
        const ImVec2 m = medir_texto(texto, tamanho, negrito);
        conferir_texto(ImRect(pos, {pos.x + m.x, pos.y + m.y}), texto);
    }
}

void rotulo(std::string_view texto, float tamanho, bool negrito, Cor c) {
    // This guard keeps the font pushed until the function returns, after the colour has been
    // popped.
    const TextoEm fonte(tamanho, negrito);
    ImGui::PushStyleColor(ImGuiCol_Text, para_imgui(c));
    ImGui::TextUnformatted(texto.data(), texto.data() + texto.size());
    ImGui::PopStyleColor();
    conferir_ultimo_texto(texto);
}

void rotulo_centrado(std::string_view texto, float tamanho, bool negrito, Cor c) {
    const float w = medir_texto(texto, tamanho, negrito).x;
    // With 300 pixels left, a text 100 wide moves right by 100; one 400 wide would move by -50,
    // which the limit turns into 0.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - w) / 2.0f));
    rotulo(texto, tamanho, negrito, c);
}

void texto(std::string_view t) { ImGui::TextUnformatted(t.data(), t.data() + t.size()); }

void texto_em(std::string_view t, Cor c) {
    ImGui::PushStyleColor(ImGuiCol_Text, para_imvec4(c));
    texto(t);
    ImGui::PopStyleColor();
}

// The push happens only when a font is found, and `empurrou_` remembers it so that the destructor
// pops exactly what was pushed. ImGui's font stack is last in, first out, so these guards must
// nest.
TextoEm::TextoEm(float tamanho, bool negrito) {
    const EstadoDaUi& e = estado_da_ui();
    if (e.fontes_carregadas) {
        if (ImFont* f = fonte_mais_proxima(e.fontes, tamanho, negrito)) {
            ImGui::PushFont(f);
            empurrou_ = true;
        }
    }
}

TextoEm::~TextoEm() {
    if (empurrou_) {
        ImGui::PopFont();
    }
}

}  // namespace qor::app::ui
