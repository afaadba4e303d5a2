/*
 * Draws the detail of one asset for a frame and hands back what the user picked without storing
 * it. `tela_detalhe` draws the row of choosers first, then the strike chart when there is a
 * result, or else the failure text or a waiting line. Since a pick leaves through
 * `RespostaDoDetalhe`, the row goes on showing the old choice until the caller passes new
 * arguments. The text builders are kept apart from the drawing, and the chooser's list and its
 * selected text share the same one.
 */
#include "telas/tela_detalhe.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "binance_ordens/pausas.hpp"
#include "fmt.hpp"
#include "telas/qor_por_strike.hpp"
#include "ui/conferencia.hpp"
#include "ui/localizador.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas {

using std::chrono::year_month_day;

// The exact unit "pts" goes after the number; any other text is put before it, so an empty unit
// leaves a leading space.
std::string texto_do_preco(std::string_view unidade, double spot) {
    if (unidade == "pts") {
        return core::formatar_numero(spot, 2) + " pts";
    }
    return std::string(unidade) + " " + core::formatar_numero(spot, 2);
}

// The share is a fraction of 1, so 0.382 becomes 38,20. The search stops at the first entry with
// the date, which decides the share if a date is repeated.
std::string texto_do_vencimento(year_month_day data, std::span<const std::pair<year_month_day, double>> vencimentos) {
    double parte = 0.0;
    for (const auto& [d, f] : vencimentos) {
        if (d == data) {
            parte = f;
            break;
        }
    }
    return fmt::format("{:02}/{:02}/{:04}   {}% do OI", static_cast<unsigned>(data.day()),
                       static_cast<unsigned>(data.month()), static_cast<int>(data.year()),
                       core::formatar_numero(parte * 100.0, 2));
}

std::string texto_do_vencimento_escolhido(const CalculoDoAtivo& c) {
    // The default date, with month and day zero, stands for no single expiry. It is not a valid
    // calendar date, so it can't collide with a real one.
    if (c.vencimento == year_month_day{}) {
        return "todos os vencimentos";
    }
    return texto_do_vencimento(c.vencimento, c.vencimentos);
}

namespace {

constexpr std::string_view kFila = "seletores do detalhe";

// The rectangle a combo box about to be drawn at the cursor will take.
ImRect retangulo_do_combo(float largura) {
    // Has to run before the combo is drawn, which moves the cursor, and under the same font, which
    // sets the frame height.
    const ImVec2 a = ImGui::GetCursorScreenPos();
    return {a, {a.x + largura, a.y + ImGui::GetFrameHeight()}};
}

// The data note at the right end of the row, after the row's last item (`fim`, pixels): on one line when it
// fits, else wrapped in the room left, else on a line of its own.
void nota_de_dados(std::string_view nota, float y0, float altura_da_fila, float fim, ui::Cor cor) {
    // Pushed before the measuring, so the widths below are those of the size the note is drawn in.
    const ui::TextoEm pequeno(12.0f);
    const float direita = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const float inicio = fim + ImGui::GetStyle().ItemSpacing.x;
    const float w = ImGui::CalcTextSize(nota.data(), nota.data() + nota.size()).x;
    const float livre = direita - inicio;
    ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(cor));
    // With 200 points free, a note of 300 wraps into the 200; with 100 free, the same note goes to
    // its own line, since less than 160 would make a thin column. A note of 80 fits in the 100 and
    // stays on the row.
    if (w <= livre || livre >= ui::pt(160.0f)) {
        const float largura = std::min(w, livre);
        const float h = ImGui::CalcTextSize(nota.data(), nota.data() + nota.size(), false, largura).y;
        ImGui::SameLine();
        // Centres the note on the row: 14 pixels of text in a row of 30 start 8 lower. A wrapped
        // note taller than the row starts at its top instead of rising above it.
        ImGui::SetCursorScreenPos({direita - largura, y0 + std::max(0.0f, (altura_da_fila - h) / 2.0f)});
    } else {
        // Ends at the right edge, unless the note is wider than the window; then it starts at the
        // left margin and wraps.
        ImGui::SetCursorScreenPos({std::max(ImGui::GetCursorScreenPos().x, direita - w), ImGui::GetCursorScreenPos().y});
    }
    // ImGui takes the wrap position relative to the window, while `direita` is a screen
    // coordinate.
    ImGui::PushTextWrapPos(direita - ImGui::GetWindowPos().x);
    ImGui::TextUnformatted(nota.data(), nota.data() + nota.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ui::marcar_na_fila(kFila, "nota");
}

// Builds the row from left to right, with `fim` following the right edge of the last chooser, so
// the note has to come last to know the room left. Without a result, just the asset chooser and
// the note are drawn.
void seletores_do_detalhe(std::span<const std::string> ativos, std::string_view atual, const CalculoDoAtivo* r,
                          std::string_view nota, RespostaDoDetalhe& resposta) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    const float y0 = ImGui::GetCursorScreenPos().y;
    const std::string escolhido = atual.empty() ? std::string("escolha o ativo") : std::string(atual);
    bool aberto = false;
    float altura_da_fila = 0.0f;
    float fim = 0.0f;  // right edge of the row's last item, pixels
    {
        const ui::TextoEm grande(18.0f);
        // Measures the whole list and not just the selected text, so the box keeps its width when
        // the user moves between listed assets. The views point into `escolhido` and `ativos`,
        // which outlive the vector.
        std::vector<std::string_view> textos{escolhido};
        textos.insert(textos.end(), ativos.begin(), ativos.end());
        const float largura = std::max(ui::pt(140.0f), ui::largura_do_combo(textos));
        const ImRect caixa = retangulo_do_combo(largura);
        aberto = ui::abrir_combo("##ativo", escolhido, largura);
        // The rectangle is passed explicitly because, with the list open, ImGui's current window
        // is the popup and no longer the row.
        ui::marcar_na_fila(kFila, "ativo", caixa);
        altura_da_fila = caixa.GetHeight();
        fim = caixa.Max.x;
    }
    // Runs after the block of the large font has closed, so the entries use the ordinary text
    // size.
    if (aberto) {
        // One line of height per asset, at least one and at most 320 points: at scale 1 with lines
        // of 20, five assets take 104 and a hundred take 320.
        ImGui::BeginChild("lista_de_ativos",
                          {0.0f, std::min(ui::pt(320.0f), ImGui::GetTextLineHeightWithSpacing() *
                                                              static_cast<float>(std::max<std::size_t>(ativos.size(), 1)) +
                                                              ui::pt(4.0f))});
        // Submits just the rows in view, which keeps a long list cheap and relies on rows of equal
        // height. The ids use the index in the full list, so a row keeps its id while scrolling.
        ImGuiListClipper recorte;
        recorte.Begin(static_cast<int>(ativos.size()));
        while (recorte.Step()) {
            for (int i = recorte.DisplayStart; i < recorte.DisplayEnd; ++i) {
                const std::string& t = ativos[static_cast<std::size_t>(i)];
                ImGui::PushID(i);
                if (ImGui::Selectable(t.c_str(), t == atual)) {
                    resposta.ativo = t;
                    // A Selectable closes by itself just the popup it sits in directly. These sit
                    // in a child window, so the closing is explicit; the expiry list below has no
                    // child and needs no such call.
                    ImGui::CloseCurrentPopup();
                }
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
        ImGui::EndCombo();
    }
    if (r != nullptr) {
        ImGui::SameLine();
        {
            const ui::TextoEm medio(16.0f);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(texto_do_preco(r->unidade, r->spot).c_str());
            ui::marcar_na_fila(kFila, "preço");
        }
        ImGui::SameLine();
        ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
        ImGui::SameLine();
        const bool todos = r->vencimento == year_month_day{};
        // Entry 0 means all expiries, so expiry `i` has its text at `i + 1`: the one at index 2
        // uses entry 3. Both lists must keep the same order.
        std::vector<std::string> entradas{"todos os vencimentos"};
        for (const auto& [d, parte] : r->vencimentos) {
            entradas.push_back(texto_do_vencimento(d, r->vencimentos));
        }
        const std::string escolhida = texto_do_vencimento_escolhido(*r);
        std::vector<std::string_view> textos{escolhida};
        textos.insert(textos.end(), entradas.begin(), entradas.end());
        const float largura = std::max(ui::pt(180.0f), ui::largura_do_combo(textos));
        const ImRect caixa = retangulo_do_combo(largura);
        if (ui::abrir_combo("##vencimento", escolhida, largura)) {
            if (ImGui::Selectable(entradas[0].c_str(), todos)) {
                resposta.vencimento = EscolhaVencimento::todos();
            }
            for (std::size_t i = 0; i < r->vencimentos.size(); ++i) {
                const year_month_day d = r->vencimentos[i].first;
                ImGui::PushID(static_cast<int>(i));
                // The index serves as id, so two entries with equal text would still be told
                // apart.
                if (ImGui::Selectable(entradas[i + 1].c_str(), !todos && d == r->vencimento)) {
                    resposta.vencimento = EscolhaVencimento::na_data(d);
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ui::marcar_na_fila(kFila, "vencimento", caixa);
        fim = caixa.Max.x;
    }
    if (!nota.empty()) {
        nota_de_dados(nota, y0, altura_da_fila, fim, p[26]);
    }
}

}  // namespace

std::string espera_do_mapa(bool binance, std::string_view ativo, std::chrono::system_clock::time_point agora) {
    if (!binance) return {};
    // Of the pauses in force at `agora`, the longest is the one that decides the wait. With none,
    // the text is empty, as for an asset outside Binance.
    const auto pausa = data::pausas_da_binance()->mais_longa(agora);
    if (!pausa) return {};
    std::string t = data::texto_da_pausa(*pausa, agora);
    // Puts a capital at the start of the sentence by overwriting the first byte, which relies on a
    // text that is not empty and begins with a one-byte "a".
    t[0] = 'A';
    return fmt::format("Sem o mapa de {}: {}.", ativo, t);
}

std::string texto_sem_mapa(std::string_view ativo, std::optional<std::string_view> falha,
                           std::optional<std::string_view> nova_tentativa) {
    // The order matters: with no asset chosen the invitation wins, even when a failure is passed
    // along.
    if (ativo.empty()) return "Escolha um ativo para ver o QOR.";
    if (!falha) return fmt::format("Calculando o mapa de {}...", ativo);
    // Copied so its end can be trimmed: "tempo esgotado. " loses the space and the full stop, and
    // the sentence below adds its own without doubling it.
    std::string motivo(*falha);
    while (!motivo.empty() && (motivo.back() == '.' || motivo.back() == ' ')) motivo.pop_back();
    const std::string depois = nova_tentativa ? fmt::format("Nova tentativa {}.", *nova_tentativa)
                                              : std::string("Para tentar de novo, clique em Recarregar, no Ranking.");
    return fmt::format("Sem o mapa de {}. {}. {}", ativo, motivo, depois);
}

RespostaDoDetalhe tela_detalhe(std::span<const std::string> ativos, std::string_view atual,
                               const CalculoDoAtivo* resultado, std::string_view nota, std::string_view falha) {
    RespostaDoDetalhe resposta;
    seletores_do_detalhe(ativos, atual, resultado, nota, resposta);
    ImGui::Dummy({0.0f, ui::pt(4.0f)});
    ImGui::Separator();
    if (resultado == nullptr) {
        ImGui::Dummy({0.0f, ui::pt(24.0f)});
        const ui::Paleta& p = ui::estado_da_ui().paleta;
        // Reached just when there is no result; a failure passed together with a result is not
        // drawn.
        if (!falha.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p[24]));
            ImGui::PushTextWrapPos(0.0f);
            // The length is given because a `string_view` need not end in a zero byte. As an
            // argument, and not as the format, the text may contain "%" without being interpreted.
            ImGui::TextWrapped("%.*s", static_cast<int>(falha.size()), falha.data());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
            marcar_item(std::string(falha));
            return resposta;
        }
        // What stopped the map comes as `falha`: here it is on its way, or no asset is chosen.
        const std::string sem_mapa = texto_sem_mapa(atual);
        ui::rotulo_centrado(sem_mapa, 14.0f, false, p[34]);
        marcar_item(sem_mapa);
        return resposta;
    }
    if (resultado->recado) {
        // The expiry chosen earlier died and the map moved to the next one: information, not a failure.
        const ui::Paleta& p = ui::estado_da_ui().paleta;
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p[34]));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextWrapped("%s", resultado->recado->c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        marcar_item("recado do mapa");
    }
    // Zero sizes take all the room left. EndChild is called whatever BeginChild returns, as ImGui
    // requires, unlike EndCombo above, which belongs inside the `if`.
    if (ImGui::BeginChild("corpo_do_detalhe", {0.0f, 0.0f})) {
        grafico_qor_por_strike(*resultado);
    }
    ImGui::EndChild();
    return resposta;
}

}  // namespace qor::app::telas
