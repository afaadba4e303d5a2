#include "ui/campo_numerico.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "fmt.hpp"
#include "numero_digitado.hpp"
#include "ui/memoria_do_contexto.hpp"
#include "ui/paleta.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::ui {

namespace {

// What a field keeps between frames while it is edited, or after it refused a text.
struct Edicao {
    bool editando = false;
    bool pedir_foco = false;  // the text field is to take the keyboard as soon as it can
    bool sempre_da = false;   // confirming the offered text unchanged still gives it
    std::string texto;      // what is in the text field
    std::string inicial;    // what it offered: confirming it unchanged changes nothing
    std::optional<Recusa> recusa;  // why the last text was refused, while the mark stands
    std::string recusado;          // that text
    std::string ajuste;     // the value this field brought into its range when drawn, told until the next edit
    int quadro = -1;        // the last frame it was drawn
    int recusado_no_quadro = -1;  // the frame of the refusal: its reason floats under the field until a later click
};

// Keyed by the field's id. A field that was not drawn on the previous frame (its tab was left, another
// window took over) starts afresh: an edit never survives the field going away.
MemoriaDoContexto<Edicao>& edicoes() {
    static MemoriaDoContexto<Edicao> memoria;
    return memoria;
}

// ImGui prints a format without a conversion as it is; its own "%" must be doubled.
std::string como_formato(std::string_view texto) {
    std::string f;
    for (char c : texto) {
        f += c;
        if (c == '%') f += '%';
    }
    return f;
}

bool iguais(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A small line under the field, as wide as the field: it is seen without hovering, unlike a tooltip.
void nota_sob_o_campo(std::string_view texto, Cor cor, float largura) {
    const TextoEm fonte(11.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, para_imgui(cor));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + largura);
    ImGui::TextUnformatted(texto.data(), texto.data() + texto.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// The frame of a field that is not being edited: the theme's frame and the text at its left. True on a click.
// The item just added was reached by the keyboard (Tab, or activated through navigation) rather than the mouse.
bool alcancado_pelo_teclado(ImGuiID chave) {
    return (GImGui->LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing) != 0 ||
           GImGui->NavActivateInputId == chave;
}

bool moldura_clicavel(const char* id, std::string_view texto, float largura) {
    ImGuiWindow* janela = ImGui::GetCurrentWindow();
    if (janela->SkipItems) return false;
    const ImGuiStyle& estilo = ImGui::GetStyle();
    const ImGuiID chave = janela->GetID(id);
    const ImVec2 inicio = janela->DC.CursorPos;
    const ImRect caixa(inicio, {inicio.x + largura, inicio.y + ImGui::GetFrameHeight()});
    ImGui::ItemSize(caixa, estilo.FramePadding.y);
    // A stop of the keyboard's Tab, like every text field: reached so, it opens its typing.
    if (!ImGui::ItemAdd(caixa, chave, nullptr, ImGuiItemFlags_Inputable)) return false;
    const bool por_tab = alcancado_pelo_teclado(chave);
    bool sobre = false;
    bool segurado = false;
    const bool clicou = ImGui::ButtonBehavior(caixa, chave, &sobre, &segurado) || por_tab;
    if (sobre) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    ImGui::RenderNavHighlight(caixa, chave);
    const ImU32 fundo = ImGui::GetColorU32(segurado ? ImGuiCol_FrameBgActive : sobre ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg);
    ImGui::RenderFrame(caixa.Min, caixa.Max, fundo, true, estilo.FrameRounding);
    const std::string t(texto);
    ImGui::RenderTextClipped({caixa.Min.x + estilo.FramePadding.x, caixa.Min.y + estilo.FramePadding.y},
                             {caixa.Max.x - estilo.FramePadding.x, caixa.Max.y - estilo.FramePadding.y}, t.c_str(),
                             nullptr, nullptr, {0.0f, 0.5f});
    return clicou;
}

std::string limite(double v, const FormaDoNumero& forma) {
    return core::formatar_numero_enxuto(v * forma.escala, 0, forma.casas) + std::string(forma.sufixo);
}

// Why the text was refused, in a box that floats under the field from the refusal until the next click: it
// takes no room in the layout, so the rows below stay where the user is about to click, and takes no input.
void nota_flutuante(ImGuiID chave, std::string_view texto, Cor cor, const ImVec2& canto, float largura) {
    const TextoEm fonte(11.5f);
    const std::vector<std::string> linhas = linhas_entre_palavras(texto, std::max(largura, pt(260.0f)));
    ImGui::SetNextWindowPos(canto, ImGuiCond_Always);
    const std::string nome = fmt::format("##recusa_{:08x}", chave);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pt(6.0f), pt(3.0f)});
    ImGui::PushStyleColor(ImGuiCol_Border, para_imgui(cor));
    // A child of the field's window that is no item of it: drawn over what follows the field, under any
    // window above that one (a dialog), and, unlike a window of its own, it leaves ImGui's text log running.
    ImGui::Begin(nome.c_str(), nullptr,
                 ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoDecoration |
                     ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::PushStyleColor(ImGuiCol_Text, para_imgui(cor));
    for (const std::string& l : linhas) ImGui::TextUnformatted(l.c_str());
    ImGui::PopStyleColor();
    // Ended as EndChild ends a child, without its item in the field's window.
    GImGui->WithinEndChild = true;
    ImGui::End();
    GImGui->WithinEndChild = false;
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

// The red frame over the field and, from the refusal until the next click, why the text was refused under it;
// hovering the field tells it again.
void marcar_recusa(ImGuiID chave, const Edicao& e, const FormaDoNumero& forma, const std::string& valor_atual,
                   float largura) {
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    const Cor vermelho = estado_da_ui().paleta[24];
    ImGui::GetWindowDrawList()->AddRect(a, b, para_imgui(vermelho), ImGui::GetStyle().FrameRounding, 0, pt(2.0f));
    if (ImGui::IsItemHovered()) {
        dica(*e.recusa == Recusa::Vazio
                 ? fmt::format("O campo ficou vazio e voltou para {}.", valor_atual)
                 : fmt::format("Não aceitei “{}”: {} O campo ficou em {}.", e.recusado,
                               texto_da_recusa(*e.recusa, forma), valor_atual));
    } else if (e.recusado_no_quadro >= 0) {
        nota_flutuante(chave, texto_da_recusa(*e.recusa, forma), vermelho, {a.x, b.y + pt(2.0f)}, largura);
    }
}

}  // namespace

std::vector<std::string> linhas_entre_palavras(std::string_view texto, float largura) {
    std::vector<std::string> linhas;
    std::string linha;
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t fim = std::min(texto.find(' ', i), texto.size());
        const std::string_view palavra = texto.substr(i, fim - i);
        std::string junta = linha.empty() ? std::string(palavra) : linha + " " + std::string(palavra);
        if (!linha.empty() && ImGui::CalcTextSize(junta.c_str()).x > largura) {
            linhas.push_back(std::move(linha));
            linha = std::string(palavra);
        } else {
            linha = std::move(junta);
        }
        i = fim + 1;
    }
    if (!linha.empty()) linhas.push_back(std::move(linha));
    return linhas;
}

void nota_de_recusa(std::string_view texto, float largura) {
    nota_sob_o_campo(texto, estado_da_ui().paleta[24], largura);
}

std::string texto_do_campo(double valor, const FormaDoNumero& forma) {
    return core::formatar_numero_enxuto(valor * forma.escala, forma.casas_minimas, forma.casas) +
           std::string(forma.sufixo);
}

std::expected<double, Recusa> ler_campo(std::string_view texto, const FormaDoNumero& forma) {
    std::string_view s = texto;
    // The suffix the field shows may come back with the text.
    const std::string_view sufixo = core::aparar_brancos(forma.sufixo);
    s = core::aparar_brancos(s);
    if (!sufixo.empty() && s.ends_with(sufixo)) s = core::aparar_brancos(s.substr(0, s.size() - sufixo.size()));
    if (s.empty()) return std::unexpected(Recusa::Vazio);
    // A whole-number field shows 1000 as "1.000": typed back, it is the same number.
    std::optional<double> lido =
        core::ler_numero(s, forma.inteiro ? core::PontoSemVirgula::Milhar : core::PontoSemVirgula::Ambiguo);
    if (!lido) return std::unexpected(Recusa::Ilegivel);
    if (forma.inteiro && *lido != std::trunc(*lido)) return std::unexpected(Recusa::NaoInteiro);
    // The field holds what it shows: "0,025" in a field of two decimals is 0,03, never a 0,025 shown as
    // 0,03 and sent to the exchange snapped down to 0,02.
    const double fator = std::pow(10.0, static_cast<double>(forma.casas));
    if (const double arredondado = std::round(*lido * fator) / fator; std::isfinite(arredondado)) lido = arredondado;
    const double v = *lido / forma.escala;
    if (!std::isfinite(v)) return std::unexpected(Recusa::Ilegivel);
    if (v < forma.minimo || v > forma.maximo) return std::unexpected(Recusa::ForaDaFaixa);
    return v;
}

std::string texto_da_recusa(Recusa recusa, const FormaDoNumero& forma) {
    switch (recusa) {
        case Recusa::Vazio: return "Vazio: voltou ao valor de antes.";
        case Recusa::Ilegivel: return "Não li como número: use vírgula antes dos decimais, como em 0,5.";
        case Recusa::NaoInteiro: return "Aceita só números inteiros.";
        case Recusa::ForaDaFaixa:
            return fmt::format("Fora da faixa: entre {} e {}.", limite(forma.minimo, forma),
                               limite(forma.maximo, forma));
    }
    return {};
}

void abrir_digitacao(const char* id, std::string texto) {
    const std::string id_do_campo = std::string("##") + id;
    Edicao& e = edicoes()[ImGui::GetCurrentWindow()->GetIDNoKeepAlive(id_do_campo.c_str())];
    e = Edicao{};
    e.editando = e.pedir_foco = e.sempre_da = true;
    e.inicial = e.texto = std::move(texto);
    e.quadro = ImGui::GetFrameCount();
}

RespostaDoNumero campo_numerico(const char* id, double& valor, const FormaDoNumero& forma, float largura) {
    RespostaDoNumero r;
    const double antes = valor;
    if (!std::isfinite(valor)) valor = forma.minimo;
    valor = std::clamp(valor, forma.minimo, forma.maximo);
    const std::string id_do_campo = std::string("##") + id;
    // Without keeping the id alive (what `ImGui::GetID` does): while the text field stands in for the frame,
    // the frame must stop being the active item, or the field never gets the keyboard.
    const ImGuiID chave = ImGui::GetCurrentWindow()->GetIDNoKeepAlive(id_do_campo.c_str());
    const int quadro = ImGui::GetFrameCount();
    Edicao& e = edicoes()[chave];
    if (e.quadro != quadro && e.quadro != quadro - 1) e = Edicao{};
    e.quadro = quadro;
    if (e.recusado_no_quadro >= 0 && e.recusado_no_quadro < quadro &&
        (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right))) {
        e.recusado_no_quadro = -1;
    }
    // A value from outside (a file) that the field had to bring into its range: the user sees what it keeps.
    if (!iguais(valor, antes)) {
        e.ajuste = std::isfinite(antes) ? fmt::format("Ajustado para {}: era {}.", texto_do_campo(valor, forma),
                                                      core::formatar_numero_enxuto(antes * forma.escala, 0, std::max<std::size_t>(forma.casas, 6)))
                                        : fmt::format("Ajustado para {}: não era um número.", texto_do_campo(valor, forma));
    }

    // The field and the line under it are one group for the layout (what follows on the same line goes right
    // of both), while the field stays the last item for the caller (hover, its rectangle).
    ImGui::BeginGroup();
    ImGuiLastItemData campo{};
    if (!e.editando) {
        const std::string mostrado = texto_do_campo(valor, forma);
        bool pediu_texto = false;
        if (forma.arrasto > 0.0f) {
            const std::string formato = como_formato(mostrado);
            double v = valor;
            ImGui::SetNextItemWidth(largura);
            ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);
            ImGui::DragScalar(id_do_campo.c_str(), ImGuiDataType_Double, &v, forma.arrasto / estado_da_ui().escala,
                              &forma.minimo, &forma.maximo, formato.c_str(),
                              ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
            ImGui::PopItemFlag();
            if (forma.inteiro) v = std::round(v);
            if (std::isfinite(v)) valor = std::clamp(v, forma.minimo, forma.maximo);
            r.arrastando = ImGui::IsItemActive();
            r.terminou_arrasto = ImGui::IsItemDeactivatedAfterEdit();
            // A press released without moving the pointer past the drag threshold is a click: type.
            const ImGuiIO& io = ImGui::GetIO();
            pediu_texto = (ImGui::IsItemDeactivated() && !ImGui::IsItemDeactivatedAfterEdit() &&
                           io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold) ||
                          alcancado_pelo_teclado(chave);
            if (r.arrastando) e.ajuste.clear();
        } else {
            pediu_texto = moldura_clicavel(id_do_campo.c_str(), mostrado, largura);
        }
        campo = GImGui->LastItemData;
        if (e.recusa) {
            marcar_recusa(chave, e, forma, mostrado, largura);
        } else if (!e.ajuste.empty()) {
            nota_sob_o_campo(e.ajuste, estado_da_ui().paleta[26], largura);
        }
        if (pediu_texto) {
            e.editando = e.pedir_foco = true;
            e.sempre_da = false;
            e.inicial = e.texto = core::numero_para_editar(valor * forma.escala, forma.casas);
        }
    } else {
        if (e.pedir_foco) ImGui::SetKeyboardFocusHere();
        const std::string id_do_texto = id_do_campo + "_texto";
        ImGui::SetNextItemWidth(largura);
        const bool confirmou = ImGui::InputText(id_do_texto.c_str(), &e.texto,
                                                ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        if (ImGui::IsItemActive()) e.pedir_foco = false;
        campo = GImGui->LastItemData;
        // Tab leaves the field as a click elsewhere does: ImGui moves the focus on, and what was typed is taken.
        const bool saiu = ImGui::IsItemDeactivated();
        if (saiu && !confirmou && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
            // Escape: the typing is dropped, the value stays, nothing is marked.
            e.editando = false;
            e.recusa.reset();
            e.recusado.clear();
            e.recusado_no_quadro = -1;
        } else if (confirmou || saiu) {
            e.editando = false;
            e.ajuste.clear();
            if (e.texto == e.inicial && !e.sempre_da) {
                e.recusa.reset();
                e.recusado.clear();
                e.recusado_no_quadro = -1;
            } else if (const auto lido = ler_campo(e.texto, forma)) {
                e.recusa.reset();
                e.recusado.clear();
                e.recusado_no_quadro = -1;
                if (forma.so_propor) {
                    r.proposto = *lido;
                } else {
                    valor = *lido;
                }
            } else {
                // The old value stays, marked until a text is read.
                e.recusa = lido.error();
                e.recusado = e.texto;
                e.recusado_no_quadro = quadro;
            }
        }
        if (e.recusa) marcar_recusa(chave, e, forma, texto_do_campo(valor, forma), largura);
        r.editando = e.editando;
    }
    ImGui::EndGroup();
    GImGui->LastItemData = campo;
    r.recusado = e.recusa.has_value();
    r.recusa = e.recusa;
    r.mudou = !iguais(valor, antes);
    return r;
}

}  // namespace qor::app::ui
