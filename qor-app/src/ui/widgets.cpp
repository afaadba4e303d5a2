/*
 * Draws the shared controls by hand on the window's draw list, while an invisible ImGui button
 * supplies the interaction. A button first calls sentir, which places the item and returns hover,
 * press and click, then picks colours from that response and paints fill, border, icon and text
 * over the same rectangle. botao_colorido and botao_de_acao only fill an EstiloBotao and hand it
 * to botao_de_dialogo. Sizes given in points become pixels through pt, so the zoom and theme in
 * estado_da_ui must be set beforehand. The other functions cover combos, chart levels and hover
 * labels, tooltips and table cells.
 */
#include "ui/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "fmt.hpp"
#include "ui/conferencia.hpp"
#include "ui/icones.hpp"
#include "ui/tema.hpp"

namespace qor::app::ui {
namespace {

constexpr std::uint8_t ICONE_FECHAR = 15;

// The hover fill of a solid coloured button: RGB × 0.86 and alpha × 0.86 + 35.7, each + 0.5, truncated, ≤ 255.
Cor escurecer_para_o_ponteiro(Cor c) {
    // A channel of 255 becomes 219.3, then 219.8, and is cut to 219. An alpha of 255 comes out at
    // 255 again, while a translucent 100 rises to 122, so a faint fill grows more solid under the
    // pointer.
    const auto canal = [](float v) { return static_cast<std::uint8_t>(std::min(v + 0.5f, 255.0f)); };
    return {canal(c.r * 0.86f), canal(c.g * 0.86f), canal(c.b * 0.86f), canal(c.a * 0.86f + 35.7f)};
}

constexpr Cor BRANCO{255, 255, 255, 255};

// An invisible button of `tamanho` pixels that tells hover, press and click; a disabled one only hovers.
RespostaDoControle sentir(const char* id, ImVec2 tamanho, bool habilitado) {
    RespostaDoControle r;
    // InvisibleButton does not accept a zero size, which a layout with no width left can produce.
    // Only the sensitive area is raised to one pixel; callers still paint with their own size.
    tamanho.x = std::max(tamanho.x, 1.0f);
    tamanho.y = std::max(tamanho.y, 1.0f);
    if (!habilitado) {
        ImGui::BeginDisabled();
    }
    r.clicado = ImGui::InvisibleButton(id, tamanho) && habilitado;
    // These queries refer to the last submitted item, so they must stay right after the button.
    // Without the flag, ImGui reports a disabled item as not hovered.
    r.sobre = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    r.pressionado = habilitado && ImGui::IsItemActive();
    // ImGui sets NavDisableHighlight while the mouse is in use, so a button focused by a click
    // does not show the focus ring.
    r.focado = habilitado && ImGui::IsItemFocused() && !ImGui::GetCurrentContext()->NavDisableHighlight;
    if (!habilitado) {
        ImGui::EndDisabled();
    }
    return r;
}

ImVec2 centro(ImVec2 a, ImVec2 b) {
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}

void icone_no_centro(ImDrawList* pintor, ImVec2 c, float lado, std::uint8_t icone, Cor cor) {
    // `c` is in pixels but `lado` is in points, so only the side is scaled.
    const float meio = pt(lado) / 2.0f;
    desenhar_icone(pintor, {c.x - meio, c.y - meio}, {c.x + meio, c.y + meio}, icone, cor);
}

}  // namespace

float largura_disponivel() {
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    const float ate_a_janela = ImGui::GetContentRegionAvail().x;
    // The wrap position and GetCursorPosX are both relative to the window, so they can be
    // subtracted. With a wrap at 400, the cursor at 100 and 500 pixels left in the window, the
    // result is 300.
    if (w->DC.TextWrapPos > 0.0f) return std::max(0.0f, std::min(ate_a_janela, w->DC.TextWrapPos - ImGui::GetCursorPosX()));
    return std::max(0.0f, ate_a_janela);
}

RespostaDoControle botao_de_dialogo(std::string_view texto, const EstiloBotao& e) {
    // The identifier comes from the text, so two buttons with the same text in one ID scope would
    // collide; the caller must separate them with PushID.
    const std::string id = std::string(texto) + "##botao";
    // Read before sentir, because submitting the button moves the cursor on.
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const ImVec2 tamanho = pt(ImVec2(e.largura, e.altura));
    const RespostaDoControle r = sentir(id.c_str(), tamanho, e.habilitado);
    const ImVec2 fim{inicio.x + tamanho.x, inicio.y + tamanho.y};

    Cor fundo = e.fundo;
    Cor cor_do_texto = e.cor_do_texto;
    float u = 1.0f;
    const Cor texto_ativo = (e.texto_sob_o_ponteiro && r.sobre) ? *e.texto_sob_o_ponteiro : e.cor_do_texto;
    // Pressed is tested before hover because a held button is normally hovered too. If the pointer
    // is dragged off while holding, the pressed fill stays but the text returns to its normal
    // colour. The highlighted look applies only to a disabled button, and only a disabled button
    // without it is faded through `u`.
    if (e.habilitado && r.pressionado) {
        fundo = e.fundo_pressionado.value_or(e.fundo_sob_o_ponteiro);
        cor_do_texto = texto_ativo;
    } else if (e.habilitado && r.sobre) {
        fundo = e.fundo_sob_o_ponteiro;
        cor_do_texto = texto_ativo;
    } else if (!e.habilitado && e.destacado) {
        fundo = e.fundo_destacado;
        cor_do_texto = e.texto_destacado;
    } else if (!e.habilitado) {
        u = 0.45f;
    }

    ImDrawList* pintor = ImGui::GetWindowDrawList();
    pintor->AddRectFilled(inicio, fim, para_imgui(escalar(fundo, u)), pt(6.0f));
    if (e.borda) {
        pintor->AddRect(inicio, fim, para_imgui(escalar(*e.borda, u)), pt(6.0f), 0, pt(1.0f));
    }
    // The ring runs 2 points outside the button, and its radius of 8 is the button's 6 plus those
    // 2, so the corners stay parallel. It is painted beyond the item's own area, so neighbours
    // need that much room.
    if (r.focado) {
        const float d = pt(2.0f);
        pintor->AddRect({inicio.x - d, inicio.y - d}, {fim.x + d, fim.y + d},
                        para_imgui(cor(estado_da_ui().tema_escuro)[17]), pt(8.0f), 0, pt(2.0f));
    }

    const Cor texto_final = escalar(cor_do_texto, u);
    const ImVec2 medida = medir_texto(texto, e.tamanho_do_texto);
    const bool com_icone = e.icone != SEM_ICONE;
    const float lado_do_icone = pt(e.tamanho_do_texto + 3.0f);
    const float vao = pt(8.0f);
    // Icon, gap and text are centred as one block. At zoom 1, a 14-point text 75 pixels wide with
    // a 17-pixel icon and an 8-pixel gap takes 100, so in a button 200 wide the icon starts at 50
    // and the text at 75.
    const float largura_do_conteudo = medida.x + (com_icone ? lado_do_icone + vao : 0.0f);
    const ImVec2 meio = centro(inicio, fim);
    float x = meio.x - largura_do_conteudo / 2.0f;
    if (com_icone) {
        // A custom icon colour counts only while the button is enabled; otherwise the icon follows
        // the text, including its fading.
        const Cor cor_do_icone = (e.cor_do_icone && e.habilitado) ? *e.cor_do_icone : texto_final;
        desenhar_icone(pintor, {x, meio.y - lado_do_icone / 2.0f}, {x + lado_do_icone, meio.y + lado_do_icone / 2.0f},
                       e.icone, cor_do_icone);
        x += lado_do_icone + vao;
    }
    escrever(pintor, {x, meio.y - medida.y / 2.0f}, texto_final, texto, e.tamanho_do_texto);
    return r;
}

RespostaDoControle botao_colorido(std::uint8_t icone, std::string_view texto, float altura, Cor c, bool habilitado) {
    EstiloBotao e;
    // largura_disponivel answers in pixels while the style wants points, which botao_de_dialogo
    // scales again: 600 pixels at zoom 1.5 become 400 points and are drawn as 600 pixels.
    e.largura = largura_disponivel() / estado_da_ui().escala;
    e.altura = altura;
    e.tamanho_do_texto = 15.0f;
    e.fundo = c;
    e.fundo_sob_o_ponteiro = escurecer_para_o_ponteiro(c);
    e.cor_do_texto = BRANCO;
    e.icone = icone;
    e.habilitado = habilitado;
    return botao_de_dialogo(texto, e);
}

RespostaDoControle botao_de_acao(const Paleta& p, std::string_view texto, VarianteDeAcao variante) {
    EstiloBotao e;
    // The text is measured in pixels, brought back to points and given 14 points of room on each
    // side: 120 pixels at zoom 2 make 60 + 28 = 88 points. The size measured here must match
    // `tamanho_do_texto` below.
    e.largura = medir_texto(texto, 13.0f).x / estado_da_ui().escala + 28.0f;
    e.altura = 30.0f;
    e.tamanho_do_texto = 13.0f;
    switch (variante) {
    case VarianteDeAcao::Primaria:
        e.fundo = p[0];
        e.fundo_sob_o_ponteiro = escurecer_para_o_ponteiro(p[0]);
        e.cor_do_texto = BRANCO;
        break;
    case VarianteDeAcao::Secundaria:
        e.fundo = p[31];
        e.fundo_sob_o_ponteiro = escalar(p[32], 0.5f);
        e.cor_do_texto = p[33];
        e.borda = p[32];
        break;
    case VarianteDeAcao::Perigo:
        e.fundo = p[30];
        e.fundo_sob_o_ponteiro = escalar(p[24], 0.1f);
        e.cor_do_texto = p[24];
        e.borda = escalar(p[24], 0.55f);
        break;
    }
    const RespostaDoControle r = botao_de_dialogo(texto, e);
    if (r.sobre) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    return r;
}

namespace {

// A square icon button of side `lado` pixels: the response and the square it took.
struct QuadradoSensivel {
    RespostaDoControle r;
    ImVec2 inicio;
    ImVec2 fim;
};

// Notes the corner before sentir moves the cursor, so the caller can paint exactly over the
// sensitive square.
QuadradoSensivel quadrado_sensivel(const char* id, float lado) {
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const RespostaDoControle r = sentir(id, {lado, lado}, true);
    return {r, inicio, {inicio.x + lado, inicio.y + lado}};
}

}  // namespace

RespostaDoControle botao_com_icone(const char* id, std::uint8_t icone, const Paleta& p) {
    // GetFrameHeight is already in pixels at the current zoom, so it must not go through pt.
    const auto [r, inicio, fim] = quadrado_sensivel(id, ImGui::GetFrameHeight());
    const auto estado = r.pressionado ? EstadoDoControle::Pressionado
                                      : (r.sobre ? EstadoDoControle::SobOPonteiro : EstadoDoControle::EmRepouso);
    const VisualDoControle& v = estado_da_ui().visuais.controles[static_cast<int>(estado)];
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    pintor->AddRectFilled(inicio, fim, para_imgui(v.fundo), pt(5.0f));
    pintor->AddRect(inicio, fim, para_imgui(v.borda), pt(5.0f), 0, pt(1.0f));
    icone_no_centro(pintor, centro(inicio, fim), 16.0f, icone, r.sobre ? p[33] : p[34]);
    return r;
}

RespostaDoControle botao_pequeno_com_icone(const char* id, std::uint8_t icone, const Paleta& p) {
    const auto [r, inicio, fim] = quadrado_sensivel(id, pt(26.0f));
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    if (r.sobre) {
        pintor->AddRectFilled(inicio, fim, para_imgui(p[31]), pt(6.0f));
    }
    icone_no_centro(pintor, centro(inicio, fim), 16.0f, icone, r.sobre ? p[33] : p[20]);
    return r;
}

RespostaDoControle botao_fechar(const char* id, const Paleta& p) {
    const auto [r, inicio, fim] = quadrado_sensivel(id, pt(30.0f));
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    if (r.sobre) {
        pintor->AddRectFilled(inicio, fim, para_imgui(p[31]), pt(8.0f));
    }
    pintor->AddRect(inicio, fim, para_imgui(p[32]), pt(8.0f), 0, pt(1.0f));
    icone_no_centro(pintor, centro(inicio, fim), 18.0f, ICONE_FECHAR, r.sobre ? p[33] : p[34]);
    return r;
}

float largura_do_combo(std::span<const std::string_view> textos) {
    float maior = 0.0f;
    // Measures with the font in force now, so the combo has to be opened under that same font.
    // With a widest text of 100, padding of 10 and a frame height of 24, the result is 100 + 20 +
    // 24 + 1 = 145; an empty list leaves just the last three parts.
    for (const std::string_view t : textos) {
        maior = std::max(maior, ImGui::CalcTextSize(t.data(), t.data() + t.size()).x);
    }
    // One pixel more: the closed combo cuts a text that reaches its arrow button exactly.
    return maior + 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight() + 1.0f;
}

bool abrir_combo(const char* id, std::string_view previa, float largura) {
    // BeginCombo needs a null-terminated string, which a string_view does not guarantee.
    const std::string texto(previa);
    ImGui::SetNextItemWidth(largura);
    conferir_combo(texto, largura);
    // When this returns true the caller must finish with ImGui::EndCombo, and must not call it
    // otherwise.
    return ImGui::BeginCombo(id, texto.c_str());
}

const char* nome_do_filtro_de_situacao(std::uint8_t filtro) {
    switch (filtro) {
    case 0:
        return "Somente abertas";
    case 1:
        return "Somente resolvidas";
    // Values above 2 also read as "Todas", so an unexpected number still shows a valid preview,
    // although no entry of the list is then marked as selected.
    default:
        return "Todas";
    }
}

bool combo_filtro_de_situacao(const char* id_texto, std::uint8_t& filtro) {
    const std::string id = std::string("##") + id_texto;
    bool mudou = false;
    if (abrir_combo(id.c_str(), nome_do_filtro_de_situacao(filtro), pt(190.0f))) {
        for (std::uint8_t v = 0; v < QUANTIDADE_DE_FILTROS_DE_SITUACAO; ++v) {
            // Selectable is evaluated first so that each entry is drawn; picking the value already
            // in force closes the list without reporting a change.
            if (ImGui::Selectable(nome_do_filtro_de_situacao(v), v == filtro) && v != filtro) {
                filtro = v;
                mudou = true;
            }
        }
        ImGui::EndCombo();
    }
    return mudou;
}

RespostaDoControle rotulo_clicavel(ImRect retangulo, std::string_view texto, std::uint8_t item, std::uint8_t& selecao,
                                   float tamanho, std::optional<Cor> cor, bool negrito) {
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    const ImVec2 medida = medir_texto(texto, tamanho, negrito);
    const Cor cor_do_texto = cor.value_or(estado_da_ui().paleta[33]);
    // Centres the text in the height: between 100 and 130, a text 16 high starts at (230 - 16) / 2
    // = 107.
    escrever(pintor, {retangulo.Min.x, (retangulo.Min.y + retangulo.Max.y - medida.y) / 2.0f}, cor_do_texto, texto,
             tamanho, negrito);
    RespostaDoControle r;
    // 255 marks a plain label: the text is already painted, no button is created and the response
    // stays all false.
    if (item == 255) {
        return r;
    }
    const ImVec2 antes = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(retangulo.Min);
    // The item number tells apart labels that share the "##rotulo" name, so it must be unique
    // within the surrounding ID scope.
    ImGui::PushID(item);
    r = sentir("##rotulo", retangulo.GetSize(), true);
    ImGui::PopID();
    ImGui::SetCursorScreenPos(antes);
    if (r.sobre) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    if (r.clicado) {
        selecao = item;
    }
    return r;
}

// Each level needs both its flag and a value in the map; a missing one is skipped without touching
// the chart. The labels show the value with 2 decimals, but the line is placed at the unrounded
// one.
void desenhar_linha_de_nivel(Grafico& grafico, const core::MapaGamma& mapa, const Paleta& p,
                             std::optional<FaixaDoGrafico> faixa_x, bool paredes, bool virada) {
    if (paredes && mapa.parede_call) {
        grafico.linha_horizontal("parede (wall) call " + core::formatar_numero(*mapa.parede_call, 2), *mapa.parede_call,
                                 p[0], 2.0f, {}, faixa_x);
    }
    if (paredes && mapa.parede_put) {
        // A put wall on the call wall would hide under it: dashes let both show.
        const bool sobre_a_call = mapa.parede_call && std::fabs(*mapa.parede_put - *mapa.parede_call) < 1e-9;
        grafico.linha_horizontal("parede (wall) put " + core::formatar_numero(*mapa.parede_put, 2), *mapa.parede_put,
                                 p[24], 2.0f, sobre_a_call ? Traco{10.0f, 10.0f} : Traco{}, faixa_x);
    }
    if (virada && mapa.virada) {
        grafico.linha_horizontal("virada (flip) " + core::formatar_numero(*mapa.virada, 2), *mapa.virada, p[26], 2.0f,
                                 Traco{5.0f, 5.0f}, faixa_x);
    }
}

std::optional<std::string> rotulo_do_ponto(PontoDoGrafico ponteiro, double pixels_por_unidade_y,
                                           std::span<const ItemSobOCursor> itens) {
    // Converts 6 pixels to chart units: at 2 pixels per unit the margin is 3, so an item from 10
    // to 20 answers from 7 to 23. The scale must be positive, or the margin would shrink the
    // extent.
    const double t = 6.0 / pixels_por_unidade_y;
    for (const ItemSobOCursor& item : itens) {
        // The tolerance in x is in chart units, not pixels. Halfway between two items one unit
        // apart both can match, and the earlier one in `itens` wins.
        if (std::fabs(item.x - ponteiro.x) <= 0.5 && ponteiro.y >= item.y_min - t && ponteiro.y <= item.y_max + t) {
            return item.rotulo;
        }
    }
    return std::nullopt;
}

std::optional<std::string> rotulo_do_ponto_sob_o_cursor(const Grafico& grafico, std::span<const ItemSobOCursor> itens) {
    const auto ponteiro = grafico.ponteiro();
    if (!ponteiro) {
        return std::nullopt;
    }
    return rotulo_do_ponto(*ponteiro, grafico.pixels_por_unidade_y(), itens);
}

void dica(std::string_view texto) {
    ImGui::BeginTooltip();
    // The wrap position is measured from the tooltip window's left edge, so it has to be pushed
    // after BeginTooltip and popped before EndTooltip.
    ImGui::PushTextWrapPos(pt(LARGURA_DA_DICA));
    ImGui::TextUnformatted(texto.data(), texto.data() + texto.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void girador(Cor c) {
    const float r = pt(7.0f);
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    // Reserves the square in the layout, since the arc itself is only painted; the corner was read
    // before because this moves the cursor.
    ImGui::Dummy({2.0f * r, 2.0f * r});
    const ImVec2 centro{inicio.x + r, inicio.y + r};
    // Turns at 6 radians per second, a little over one second per turn. The remainder is taken in
    // double before narrowing, so the motion stays smooth after long running times.
    const float a0 = static_cast<float>(std::fmod(ImGui::GetTime() * 6.0, 2.0 * std::numbers::pi));
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    // The radius gives up 1.5 points so that the 2-point stroke, 1 on each side, stays inside the
    // square. The arc spans 4.5 radians, about 258 degrees, leaving a gap that makes the turning
    // visible.
    pintor->PathArcTo(centro, r - pt(1.5f), a0, a0 + 4.5f, 16);
    pintor->PathStroke(para_imgui(c), false, pt(2.0f));
}

void balao_do_ponteiro(const char* id, std::string_view texto) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    ImGui::SetNextWindowPos({m.x + pt(16.0f), m.y + pt(10.0f)});
    const ImGuiWindowFlags flags = ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoDecoration |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoInputs;
    // Pushed before Begin, which reads the padding for the new window.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pt(ImVec2(8.0f, 6.0f)));
    if (ImGui::Begin(id, nullptr, flags)) {
        ImGui::TextUnformatted(texto.data(), texto.data() + texto.size());
    }
    // End is required whatever Begin returned, so it stays outside the condition.
    ImGui::End();
    ImGui::PopStyleVar();
}

namespace {

// One line of a cell at the cursor's line: from the cursor, or ending `margem` pixels before the cell's right edge.
void linha_de_texto(const TextoDaCelula& t, bool a_direita, float margem) {
    if (a_direita) {
        // With the cursor at 100, 200 pixels available and a margin of 10, the line ends at 290,
        // so a text 50 wide starts at 240.
        const float direita = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - margem;
        const float largura = medir_texto(t.texto, t.tamanho, t.negrito).x;
        ImGui::SetCursorScreenPos({direita - largura, ImGui::GetCursorScreenPos().y});
    }
    rotulo(t.texto, t.tamanho, t.negrito, t.cor);
}

}  // namespace

void rotulos_na_celula(float altura_da_celula, const TextoDaCelula& principal,
                       const std::optional<TextoDaCelula>& segunda, bool alinhar_a_direita, float margem_a_direita) {
    // Works in points and takes the font sizes as line heights: a cell of 40 with texts of 14 and
    // 12 leaves 14, so 7 go above.
    float livre = altura_da_celula - principal.tamanho;
    if (segunda) {
        livre -= segunda->tamanho;
    }
    // Texts taller than the cell start at its top instead of above it; the offset is rounded to
    // 1/32 of a point.
    const float acima = std::round(std::max(livre / 2.0f, 0.0f) * 32.0f) / 32.0f;
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({inicio.x, inicio.y + pt(acima)});
    // Removes the vertical gap ImGui would put between the two lines, which the centring above
    // does not count.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    const float margem = pt(margem_a_direita);
    linha_de_texto(principal, alinhar_a_direita, margem);
    if (segunda) {
        linha_de_texto(*segunda, alinhar_a_direita, margem);
    }
    ImGui::PopStyleVar();
}

void celula_de_tabela(float altura_da_celula, const TextoDaCelula& principal, const TextoDaCelula& segunda,
                      float margem_a_direita) {
    const float topo = ImGui::GetCursorScreenPos().y;
    const float direita = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - pt(margem_a_direita);
    const float altura = pt(altura_da_celula);
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    // The second text against the right side of its box, so that the values of every row line up on their
    // last digit whatever the width of the text beside them.
    if (!segunda.texto.empty()) {
        const ImVec2 medida = medir_texto(segunda.texto, segunda.tamanho, segunda.negrito);
        escrever(pintor, {direita - medida.x, topo + (altura - medida.y) / 2.0f}, segunda.cor, segunda.texto,
                 segunda.tamanho, segunda.negrito);
    }
    const ImVec2 medida = medir_texto(principal.texto, principal.tamanho, principal.negrito);
    // Space for the box is kept even when `segunda` is empty, so main values line up across rows.
    // With the right edge at 300, zoom 1 and a text 40 wide, it starts at 300 - 56 - 6 - 40 = 198.
    // Nothing clips `segunda`, so it should fit within 56 points.
    const float x = direita - pt(56.0f) - pt(6.0f) - medida.x;
    escrever(pintor, {x, topo + (altura - medida.y) / 2.0f}, principal.cor, principal.texto, principal.tamanho,
             principal.negrito);
}

}  // namespace qor::app::ui
