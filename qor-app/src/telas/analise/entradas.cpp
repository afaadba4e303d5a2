/*
 * Lays out the cards that show what a plan proposes for each side of the price. `blocos_do_plano`
 * walks the blocks and places them side by side or stacked, and `mostrar_em_bloco` fills one card
 * with a header row, a row of fields and the entry sentence for each trigger of that side. Heights
 * travel back up: a card reports its own content height, the caller gets the tallest, and a height
 * passed in as `nivelar` pads the shorter cards. Rows are told the size of an item before it is
 * drawn, so measuring and drawing must use the same text and font size.
 */
#include "telas/analise/entradas.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include <fmt/format.h>

#include "fmt.hpp"
#include "telas/analise/estado.hpp"
#include "telas/analise/pecas.hpp"
#include "telas/analise/regras_do_painel.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::analise {

namespace {

void cabecalho_do_lado(FilaQuebravel& fila, bool acima, std::string_view titulo, ui::Cor cor) {
    fila.antes(ui::pt(ImVec2{18.0f, 18.0f}));
    seta_do_lado(acima, cor);
    fila.antes(ui::medir_texto(titulo, 15.0f, true));
    ui::rotulo(titulo, 15.0f, true, cor);
}

// Only the first trigger's row carries the arrow, the side's title and the vertical rule; later
// triggers start directly with their structure, since they sit in the same card.
void cabecalho_do_gatilho(std::size_t indice, bool acima, std::string_view titulo, ui::Cor cor, const ui::Paleta& p,
                          const ia::GatilhoGravado& g, const ia::Acompanhada& a) {
    FilaQuebravel fila(26.0f, 6.0f);
    if (indice == 0) {
        cabecalho_do_lado(fila, acima, titulo, cor);
        fila.espaco(-2.0f);  // 4 points before the rule instead of the row's 6
        fila.antes(ui::pt(ImVec2{1.0f, 22.0f}));
        // The rectangle goes straight to the draw list and takes no room in the layout, so its
        // corner is read first and the `Dummy` reserves the space.
        const ImVec2 a0 = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 22.0f}));
        ImGui::GetWindowDrawList()->AddRectFilled(a0, {a0.x + ui::pt(1.0f), a0.y + ui::pt(22.0f)},
                                                  ui::para_imgui(p[papel::borda]));
        fila.espaco(-2.0f);
    }
    const std::string estrutura = estrutura_do_gatilho(g);
    fila.antes(ui::medir_texto(estrutura, 20.0f));
    ui::rotulo(estrutura, 20.0f, false, p[papel::texto]);
    // The hover test refers to the item drawn last, so it has to stay directly after its label.
    if (ImGui::IsItemHovered()) ui::dica(dica_da_estrutura(g));
    const SituacaoDoGatilho s = situacao_do_gatilho(a, g);
    fila.antes(tamanho_da_moldura_tingida(s.texto));
    moldura_tingida(s.texto, p[s.cor]);
    if (ImGui::IsItemHovered()) ui::dica(s.dica);
    fila.fim();
}

// The expiry is read from the first leg alone, while the strikes come from all legs. A trigger
// without legs shows a dash in both fields, and a missing invalidation level does the same.
void campos_do_gatilho(const ia::GatilhoGravado& g, const ui::Paleta& p) {
    const auto reais = [](double v) { return "R$ " + core::formatar_numero(v, 2); };
    std::vector<std::string> vencimento{"—"};
    if (!g.pernas.empty()) {
        const ia::Data d = g.pernas.front().vencimento;
        vencimento[0] = fmt::format("{:02}/{:02}/{}", unsigned(d.day()), unsigned(d.month()), int(d.year()));
    }
    std::vector<std::string> strikes = textos_precos(g.pernas);
    if (strikes.empty()) strikes = {"—"};
    const std::pair<const char*, std::vector<std::string>> campos[] = {
        {"Gatilho", {reais(g.nivel)}},
        {"Invalidação", {g.invalida_em ? reais(*g.invalida_em) : "—"}},
        {"Strike", strikes},
        {"Vencimento", vencimento},
    };
    float altura = 0.0f;
    for (const auto& [legenda, valores] : campos) altura = std::max(altura, tamanho_do_campo(legenda, valores).y);
    // The measured height is in pixels and the row takes points, hence the division: 60 pixels at
    // a scale of 1.5 become 40 points.
    FilaQuebravel fila(altura / ui::pt(1.0f), 28.0f);
    for (const auto& [legenda, valores] : campos) {
        const ImVec2 t = tamanho_do_campo(legenda, valores);
        fila.antes({t.x, altura});  // the fields stand at the row's top, not centred
        campo_com_valores(legenda, valores, p);
    }
    fila.fim();
}

}  // namespace

float mostrar_em_bloco(const ia::Acompanhada& a, bool acima, std::string_view titulo, ui::Cor cor, float nivelar,
                       const ui::Paleta& p, float largura) {
    float propria = 0.0f;
    Moldura m(p[papel::cartao], p[papel::borda], 8.0f, {16.0f, 12.0f, 16.0f, 12.0f}, largura);
    const float inicio = ImGui::GetCursorScreenPos().y;
    const auto gatilhos = gatilhos_do_cartao(a, acima);
    if (gatilhos.empty()) {
        FilaQuebravel fila(18.0f, 6.0f);
        cabecalho_do_lado(fila, acima, titulo, cor);
        fila.fim();
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 8.0f}));
        texto_quebrado("O plano não propôs entrada para este lado.", 14.0f, false, p[papel::texto_fraco]);
    }
    for (std::size_t i = 0; i < gatilhos.size(); ++i) {
        const ia::GatilhoGravado& g = *gatilhos[i];
        // The index keeps widget ids apart when two triggers draw the same texts.
        ImGui::PushID(static_cast<int>(i));
        if (i > 0) {
            ImGui::Dummy(ui::pt(ImVec2{1.0f, 8.0f}));
            separador(6.0f, p[papel::borda]);
        }
        cabecalho_do_gatilho(i, acima, titulo, cor, p, g, a);
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 8.0f}));
        separador(6.0f, p[papel::borda]);
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 6.0f}));
        campos_do_gatilho(g, p);
        ImGui::Dummy(ui::pt(ImVec2{1.0f, 8.0f}));
        texto_quebrado(frase_de_entrada(a, g), 13.0f, false, p[papel::texto]);
        if (ImGui::IsItemHovered() && !g.porque.empty()) ui::dica(g.porque);
        ImGui::PopID();
    }
    // Measured to the last item's bottom edge, so a levelled card ends exactly where the taller one does.
    const float fim = ImGui::GetItemRectMax().y;
    propria = fim - inicio;
    if (propria < nivelar) {
        // Goes back to the last item's bottom edge, dropping the item spacing ImGui has already
        // added, and then fills the difference: own height 180 and `nivelar` 200 give a filler of
        // 20 pixels, rounded to 1/32 of a pixel.
        ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, fim});
        ImGui::Dummy({1.0f, std::round((nivelar - propria) * 32.0f) / 32.0f});
    }
    // The height before the filler is returned, so feeding the tallest value back in as `nivelar`
    // does not make the cards grow.
    return propria;
}

float blocos_do_plano(const ia::Acompanhada& a, std::span<const BlocoDoPlano> blocos, float espaco, float largura,
                      float nivelar, const ui::Paleta& p) {
    float maior = 0.0f;
    const bool lado_a_lado = largura > 0.0f;
    for (std::size_t i = 0; i < blocos.size(); ++i) {
        const BlocoDoPlano& b = blocos[i];
        ImGui::PushID(static_cast<int>(i));
        if (lado_a_lado) {
            if (i > 0) ImGui::SameLine(0.0f, ui::pt(espaco));
            // The group makes the whole card one item, so that the next `SameLine` continues to
            // the right of the card and not of its last text.
            ImGui::BeginGroup();
            maior = std::max(maior, mostrar_em_bloco(a, b.acima, b.titulo, b.cor, nivelar, p, largura));
            ImGui::EndGroup();
        } else {
            // `ItemSpacing` is in pixels, so it is turned into points before the subtraction
            // because `pt` scales the result again; 12 points with a spacing of 4 at scale 1 give
            // a spacer of 8.
            if (i > 0) ImGui::Dummy(ui::pt(ImVec2{1.0f, espaco - ImGui::GetStyle().ItemSpacing.y / ui::pt(1.0f)}));
            maior = std::max(maior, mostrar_em_bloco(a, b.acima, b.titulo, b.cor, 0.0f, p));
        }
        ImGui::PopID();
    }
    return maior;
}

}  // namespace qor::app::telas::analise
