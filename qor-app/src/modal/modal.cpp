/*
 * Draws a modal dialog anew on each frame out of two ImGui windows: a veil over the viewport that
 * takes no input, and a popup card centred above it. The caller's content runs inside the card,
 * and its wish to close is joined with clicks beside the card and Escape into one result. The
 * opening effect rests on instants kept between frames, so the dialog has to be drawn on
 * consecutive frames. The remaining functions are drawing helpers that need a current ImGui
 * window.
 */
#include "modal/modal.hpp"

#include <algorithm>
#include <cfloat>
#include <map>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "ui/icones.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::modal {

namespace {

constexpr float kMargem = 28.0f;
constexpr float kDuracaoDaEntrada = 0.18f;

// `ultimo_quadro` is the last frame that asked for the dialog; a gap after it marks a new opening,
// whose time on ImGui's clock is `instante`.
struct Entrada {
    int ultimo_quadro = -1;
    double instante = 0.0;
};

// The opening instants, per ImGui context and dialog: temporary memory that lives as long as the run.
std::map<std::pair<ImGuiContext*, ImGuiID>, Entrada>& entradas() {
    static std::map<std::pair<ImGuiContext*, ImGuiID>, Entrada> m;
    return m;
}

ImGuiID id_composto(const std::string& id, const char* sufixo) {
    return ImHashStr(sufixo, 0, ImHashStr(id.c_str()));
}

// The shadow under the card: soft layers of the shadow colour around the card moved down.
void pintar_sombra(ImDrawList* pintor, ImRect r, ui::Cor sombra) {
    const ImVec2 deslocamento = ui::pt(ImVec2{0.0f, 24.0f});
    const float borrao = ui::pt(64.0f);
    constexpr int kCamadas = 8;
    // Widest first: i = 8 spreads 32 points beyond the card and i = 1 only 4. Each layer carries
    // an eighth of the colour, so their overlap makes the shadow densest near the card.
    for (int i = kCamadas; i >= 1; --i) {
        const float t = static_cast<float>(i) / kCamadas;
        const float d = borrao * 0.5f * t;
        pintor->AddRectFilled({r.Min.x - d + deslocamento.x, r.Min.y - d + deslocamento.y},
                              {r.Max.x + d + deslocamento.x, r.Max.y + d + deslocamento.y},
                              ui::para_imgui(ui::escalar(sombra, 1.0f / kCamadas)), ui::pt(16.0f) + d);
    }
}

}  // namespace

// Quadratic ease-out: 0.09 s gives t = 0.5 and a scale of 1 − 0.03 × 0.25 = 0.9925. The end
// returns exactly 1, which `mostrar` relies on to stop scaling and asking for repaints.
float escala_de_entrada(float segundos, bool animacoes) {
    if (!animacoes) return 1.0f;
    const float t = std::clamp(segundos / kDuracaoDaEntrada, 0.0f, 1.0f);
    if (t >= 1.0f) return 1.0f;
    return 1.0f - 0.03f * (1.0f - t) * (1.0f - t);
}

float instante_de_entrada(const std::string& id) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const double agora = g.Time;
    auto [it, novo] = entradas().try_emplace({&g, id_composto(id, "entrada")}, Entrada{g.FrameCount, agora});
    Entrada& e = it->second;
    // Last seen on frame 100, a call on 101 goes on counting, while one on 102 or later restarts.
    // Several calls within one frame change nothing.
    if (!novo && e.ultimo_quadro + 1 < g.FrameCount) e.instante = agora;
    e.ultimo_quadro = g.FrameCount;
    return std::max(0.0f, static_cast<float>(agora - e.instante));
}

bool mostrar(const ParametrosModal& parametros, const ui::Paleta& p, const std::function<void(Conteudo&)>& conteudo,
             const AmbienteModal& ambiente) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImRect tela(vp->Pos, {vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y});
    const ImVec2 centro = tela.GetCenter();
    const float segundos = instante_de_entrada(parametros.id);

    // The veil: a window of its own that takes no input, above the panels and below the dialog.
    const std::string veu = "##" + parametros.id + "veu";
    ImGui::SetNextWindowPos(tela.Min);
    ImGui::SetNextWindowSize(tela.GetSize());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(veu.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // Kept past `End` because the shadow is added to it later, when the card's rectangle is known;
    // that puts the shadow over the veil yet under the card.
    ImDrawList* pintor_do_veu = ImGui::GetWindowDrawList();
    pintor_do_veu->AddRectFilled(tela.Min, tela.Max, ui::para_imgui(p[35]));
    ImGui::End();
    ImGui::PopStyleVar(2);

    // Opens the popup on the first frame; calling again after a close would open it anew.
    if (!ImGui::IsPopupOpen(parametros.id.c_str())) ImGui::OpenPopup(parametros.id.c_str());
    const float largura = ui::pt(parametros.largura);
    ImGui::SetNextWindowPos(centro, ImGuiCond_Always, {0.5f, 0.5f});
    ImGui::SetNextWindowSizeConstraints({largura, 0.0f}, {largura, FLT_MAX});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ui::pt(ImVec2{kMargem, kMargem}));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, ui::pt(16.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, ui::pt(16.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, ui::pt(1.0f));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ui::para_imgui(p[30]));
    ImGui::PushStyleColor(ImGuiCol_Border, ui::para_imgui(p[32]));
    // ImGui's own dimming is made transparent, since the veil already covers the screen.
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 0));
    bool fechado = false;
    // The card grows with its content: a scroll bar of its own would only show the pixel that the rounding of
    // fractional zooms leaves between the content and the card's height.
    if (ImGui::BeginPopupModal(parametros.id.c_str(), nullptr,
                               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        ImGuiWindow* janela = ImGui::GetCurrentWindow();
        Conteudo c{parametros.largura - 2.0f * kMargem, parametros.titulo, parametros.icone, p, false};
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::pt(c.largura));
        conteudo(c);
        ImGui::PopTextWrapPos();

        const ImRect caixa = janela->Rect();
        pintar_sombra(pintor_do_veu, caixa, p[36]);
        // On the frame the card appears, the click that opened it may still be reported and lie
        // beside the card, so it is ignored.
        const bool clique_fora = ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !caixa.Contains(ImGui::GetMousePos()) &&
                                 !janela->Appearing;
        // With another popup open above the card, Escape is left to that popup.
        const bool no_topo = !g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window == janela;
        const bool escape = no_topo && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
        fechado = c.fechar || clique_fora || escape;

        const float s = fechado ? 1.0f : escala_de_entrada(segundos, ambiente.animacoes);
        if (s < 1.0f) {
            // Grow about the centre of the screen: every vertex the card drew so far is scaled in place.
            ImDrawList* d = janela->DrawList;
            // Only the drawing moves, not the item rectangles used for input. With the centre at
            // 500 and s = 0.97, a vertex at 780 lands on 771.6.
            for (ImDrawVert& v : d->VtxBuffer) {
                v.pos.x = centro.x + (v.pos.x - centro.x) * s;
                v.pos.y = centro.y + (v.pos.y - centro.y) * s;
            }
            if (ambiente.repintura) ambiente.repintura->repintar_agora();
        }
        // Has to run between the popup's begin and end, as it acts on the one being drawn.
        if (fechado) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    } else {
        // ImGui did not show the popup, so the caller is told to stop; `EndPopup` is owed only
        // when the begin returned true.
        fechado = true;
    }
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(4);
    return fechado;
}

void moldura_de_dialogo(ui::Cor c, const std::function<void()>& conteudo) {
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    const float margem = ui::pt(18.0f);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float largura = ImGui::GetContentRegionAvail().x;
    // The fill's height is known only after the content has been laid out, so the content goes to
    // channel 1 and the fill later to channel 0, which the merge puts underneath. Splits of one
    // draw list don't nest, so the content must not split it again.
    pintor->ChannelsSplit(2);
    pintor->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos({inicio.x + margem, inicio.y + margem});
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + largura - 2.0f * margem);
    ImGui::PushItemWidth(largura - 2.0f * margem);
    conteudo();
    ImGui::PopItemWidth();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const float fim_y = ImGui::GetItemRectMax().y + margem;
    pintor->ChannelsSetCurrent(0);
    pintor->AddRectFilled(inicio, {inicio.x + largura, fim_y}, ui::para_imgui(ui::escalar(c, 0.1f)), ui::pt(12.0f));
    pintor->ChannelsMerge();
    // Going back to the start and reserving the full card makes the layout count the margins as
    // well.
    ImGui::SetCursorScreenPos(inicio);
    ImGui::Dummy({largura, fim_y - inicio.y});
}

void selo_com_texto(std::uint8_t icone, ui::Cor c, const std::function<void()>& conteudo) {
    const float lado = ui::pt(52.0f);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    ImGui::Dummy({lado, lado});
    const ImVec2 meio{inicio.x + lado / 2.0f, inicio.y + lado / 2.0f};
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    pintor->AddCircleFilled(meio, lado / 2.0f, ui::para_imgui(ui::escalar(c, 0.22f)));
    const float m = ui::pt(14.0f);
    ui::desenhar_icone(pintor, {meio.x - m, meio.y - m}, {meio.x + m, meio.y + m}, icone, c);
    ImGui::SameLine(0.0f, ui::pt(16.0f));
    // The group keeps later lines of the content in the column beside the badge instead of back at
    // the left edge.
    ImGui::BeginGroup();
    conteudo();
    ImGui::EndGroup();
}

void aviso_proximo_pregao(std::chrono::year_month_day data, ui::Cor forte, ui::Cor fraca) {
    {
        // The block ends this text style before the smaller one below begins.
        ui::TextoEm t(19.0f, true);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(forte));
        ImGui::TextUnformatted(fmt::format("Próximo pregão: {:02}/{:02}/{:04}", static_cast<unsigned>(data.day()),
                                           static_cast<unsigned>(data.month()), static_cast<int>(data.year()))
                                   .c_str());
        ImGui::PopStyleColor();
    }
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    ui::TextoEm t(14.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(fraca));
    ImGui::TextWrapped("Você ainda pode pedir a análise com base nos últimos dados publicados.");
    ImGui::PopStyleColor();
}

bool botao_de_fechar(const char* id, const ui::Paleta& p) {
    const ui::RespostaDoControle r = ui::botao_fechar(id, p);
    if (r.sobre) ui::dica("Fechar");
    return r.clicado;
}

}  // namespace qor::app::modal
