/*
 * Draws the tab of a futures setup that follows the gamma map: a heading, then a scrolling area
 * with four framed panels for the map, the position, the recorded operations and the rules.
 * `cabecalho` runs the whole screen once a frame and hands its panels the same `Carteira` and
 * clock. Button clicks are not carried out here but come back as flags in `AcoesDoFuturos`; the
 * rules are the exception, edited in place and reported by `ajustes_mudaram`. The grids remember
 * their measured widths in ImGui's state storage, which lets a later frame choose how many columns
 * fit.
 */
#include "telas/futuros/tela_futuros.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "fmt.hpp"
#include "setups/comum.hpp"
#include "telas/celulas.hpp"
#include "telas/futuros/textos.hpp"
#include "ui/campo_numerico.hpp"
#include "ui/grupo.hpp"
#include "ui/tabela.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::futuros {

namespace {

using core::formatar_numero;

constexpr float kTitulo = 20.0f;
constexpr float kLinha = 20.0f;

// The palette's entries this tab names.
constexpr std::size_t kAzul = 1;
constexpr std::size_t kVermelho = 24;
constexpr std::size_t kAmbar = 26;
constexpr std::size_t kCinza = 27;
constexpr std::size_t kTexto = 33;

ui::Cor fraco() { return ui::estado_da_ui().visuais.texto_fraco; }

using ui::texto;
using ui::texto_em;

// `f` has to be a named local: a temporary would be destroyed at the end of its own statement,
// before the text is drawn.
void forte(std::string_view t, std::optional<ui::Cor> c = std::nullopt) {
    const ui::TextoEm f(ui::TAMANHO_DO_CORPO, true);
    if (c) {
        texto_em(t, *c);
    } else {
        texto(t);
    }
}

void quebrado(std::string_view t, std::optional<ui::Cor> c = std::nullopt) {
    // A wrap position of 0 wraps at the right edge of the window or table column. Both pushes are
    // undone here, the colour under the same condition that pushed it, so ImGui's stacks stay
    // balanced.
    ImGui::PushTextWrapPos(0.0f);
    if (c) ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imvec4(*c));
    texto(t);
    if (c) ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

void dica(std::string_view t) {
    // The hover test concerns the last item submitted, so this must be called right after the
    // widget it explains. The inner call is qualified because the bare name would call this same
    // function again.
    if (!t.empty() && ImGui::IsItemHovered()) ui::dica(t);
}

// The colours a `Tom` can ask for by name. The caller supplies them, so the same drawing code
// serves grids with different colour pairs; the plain, strong and weak tones need none.
struct CoresDoTom {
    ui::Cor azul;
    ui::Cor vermelho;
    ui::Cor ambar;
};

void valor_no_tom(std::string_view t, Tom tom, const CoresDoTom& c) {
    switch (tom) {
        case Tom::Normal: texto(t); break;
        case Tom::Forte: forte(t); break;
        case Tom::Fraco: texto_em(t, fraco()); break;
        case Tom::Azul: texto_em(t, c.azul); break;
        case Tom::Vermelho: texto_em(t, c.vermelho); break;
        case Tom::Ambar: texto_em(t, c.ambar); break;
    }
}

// Label and value pairs laid in a grid of `colunas` columns.
void pares_na_grade(std::span<const ParDaGrade> pares, const CoresDoTom& c) {
    // Each pair fills two cells and the table starts a new row by itself when the columns run out,
    // so the grid must have an even number of columns. The hover text comes after the value and
    // therefore belongs to the value, not to the label.
    for (const ParDaGrade& par : pares) {
        ImGui::TableNextColumn();
        texto(par.rotulo);
        ImGui::TableNextColumn();
        valor_no_tom(par.valor, par.tom, c);
        dica(par.dica);
    }
}

// The memory key of the width a grid needed when laid in `colunas` columns.
ImGuiID chave_da_largura(ImGuiID grade, int colunas) {
    // The grid's id seeds the hash of the column count, so one grid keeps a separate width for
    // each of its layouts and two grids never share an entry by having the same count.
    return ImHashData(&colunas, sizeof colunas, grade);
}

// A grid of label and value pairs without borders or stripes, `colunas` columns (pairs side by side) at most:
// fewer pairs a row when the width the grid needed with more, on an earlier frame, does not fit the width
// left (a small window), rather than cutting the last column. `entre_colunas` and `entre_linhas` points of space.
bool abrir_grade(const char* id, int colunas, float entre_colunas, float entre_linhas) {
    // BeginTable derives the table's id from the same string at the same point of the ID stack, so
    // this matches the `t->ID` under which `fechar_grade` stores the width.
    const ImGuiID grade = ImGui::GetID(id);
    const float livre = ImGui::GetContentRegionAvail().x;
    // A layout not yet measured reads as 0 and is tried. If 6 columns needed 700 pixels and 500
    // are left, 4 is tried next; 2 is accepted whatever its width. The widths of the wider layouts
    // stay stored, so the grid returns to them once there is room. Stepping by two keeps each
    // label beside its value.
    while (colunas > 2) {
        const float precisou = ImGui::GetStateStorage()->GetFloat(chave_da_largura(grade, colunas), 0.0f);
        if (precisou <= livre) break;
        colunas -= 2;
    }
    // Cell padding applies on both sides of a cell, so half the wanted space on each gives the
    // full space between neighbours.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(ui::pt(entre_colunas * 0.5f), ui::pt(entre_linhas * 0.5f)));
    const bool aberta = ImGui::BeginTable(id, colunas, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings);
    // EndTable may not be called when BeginTable returned false, so the padding is popped here in
    // that case. When this returns true, the caller must finish with `fechar_grade`, which pops it
    // instead.
    if (!aberta) ImGui::PopStyleVar();
    return aberta;
}

void fechar_grade() {
    // A grid's first frame in a layout has not measured its cells yet.
    if (const ImGuiTable* t = ImGui::GetCurrentTable(); t != nullptr && !t->IsInitializing) {
        // Stored under the column count really used, so the next `abrir_grade` compares like with
        // like. It has to happen before EndTable, after which this table is no longer the current
        // one.
        ImGui::GetStateStorage()->SetFloat(chave_da_largura(t->ID, t->ColumnsCount), t->ColumnsAutoFitWidth);
    }
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

// Width of a button showing `t`.
float largura_do_botao(std::string_view t) {
    // The text plus the frame padding on both sides, which is the size ImGui::Button gives itself;
    // the positions in `botoes_a_direita` rely on the two agreeing.
    return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// Buttons (text, hover text) ending at the right edge of the current line, the last one rightmost; true for
// each clicked.
void botoes_a_direita(std::span<const std::pair<const char*, const char*>> botoes, std::span<bool> clicados) {
    const float entre = ImGui::GetStyle().ItemSpacing.x;
    // The visible right edge: in a frame wider than the view (a small window) the content region runs past it.
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The clip edge is in screen coordinates; taking off the window's position and adding its
    // scroll gives the offset that SameLine expects.
    float x = std::min(ImGui::GetContentRegionMax().x, w->InnerClipRect.Max.x - w->Pos.x + w->Scroll.x);
    // The total is taken off first to find the left start. Widths 80 and 60 with 8 between them
    // and an edge at 500 start at 352; the second button then starts at 440 and ends at 500.
    for (std::size_t i = 0; i < botoes.size(); ++i) x -= largura_do_botao(botoes[i].first) + (i > 0 ? entre : 0.0f);
    for (std::size_t i = 0; i < botoes.size(); ++i) {
        ImGui::SameLine(x);
        // Each entry is overwritten, clicked or not, so `clicados` must be at least as long as
        // `botoes`.
        clicados[i] = ImGui::Button(botoes[i].first);
        marcar_item(botoes[i].first);
        dica(botoes[i].second);
        x += largura_do_botao(botoes[i].first) + entre;
    }
}

constexpr float kLarguraDoCampo = 130.0f;

// A rule's number: typed with a comma or dragged by (maximum − minimum)/500 per point, at most 3 decimals.
bool campo_real(const char* id, double& v, double minimo, double maximo) {
    ui::FormaDoNumero forma;
    forma.minimo = minimo;
    forma.maximo = maximo;
    forma.casas = 3;
    // The speed follows the range: 0.05 to 3 moves about 0.006 a point, while the capital's 100 to
    // 10,000,000 moves about 20,000.
    forma.arrasto = static_cast<float>((maximo - minimo) / 500.0);
    const bool mudou = ui::campo_numerico(id, v, forma, ui::pt(kLarguraDoCampo)).mudou;
    marcar_item(id);
    return mudou;
}

bool campo_inteiro(const char* id, std::uint64_t& v, std::uint64_t minimo, std::uint64_t maximo) {
    ui::FormaDoNumero forma;
    forma.minimo = static_cast<double>(minimo);
    forma.maximo = static_cast<double>(maximo);
    // A fixed whole unit per point here, since dividing a small range by 500 would give steps
    // below one.
    forma.arrasto = 1.0f;
    const bool mudou = ui::campo_inteiro(id, v, forma, ui::pt(kLarguraDoCampo)).mudou;
    marcar_item(id);
    return mudou;
}

// Leaves the cursor in the value's cell, so the field must be the next thing submitted. Aligning
// to the frame padding puts the label on the same baseline as the framed field beside it.
void rotulo_da_grade(const char* t) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    texto(t);
    ImGui::TableNextColumn();
}

}  // namespace

// Fills cells only: it must run between `abrir_grade` and `fechar_grade`. `primeira` is used
// wherever a pair asks for the blue tone and `segunda` for the red one, while amber comes from the
// current palette.
void grade_do_mapa(const Mapa& mapa, ui::Cor primeira, ui::Cor segunda) {
    const auto pares = pares_do_mapa(mapa);
    pares_na_grade(pares, CoresDoTom{primeira, segunda, ui::estado_da_ui().paleta[kAmbar]});
}

void grade_do_placar(const EstatisticasFuturos& e, ui::Cor azul, ui::Cor vermelho, ui::Cor ambar,
                     const Carteira& carteira) {
    const auto pares = pares_do_placar(e, carteira);
    pares_na_grade(pares, CoresDoTom{azul, vermelho, ambar});
}

void tabela_operacoes_futuros(const std::vector<Operacao>& operacoes, ui::Cor azul, ui::Cor vermelho, ui::Cor ambar,
                              DataHora agora) {
    // Built on the first call and kept, as the columns do not depend on the arguments. The last
    // one has width 0 and so counts by its minimum of 100 in the sum below; the others are at
    // least 100 wide.
    static const std::array<ui::ColunaDaTabela, 8> colunas = [] {
        std::array<ui::ColunaDaTabela, 8> c{};
        for (std::size_t i = 0; i < c.size(); ++i) {
            const bool ultima = i + 1 == c.size();
            c[i] = {kColunasDasOperacoes[i], ultima ? 0.0f : std::max(100.0f, kMinimasDasOperacoes[i]), 100.0f};
        }
        return c;
    }();
    ui::LayoutDaTabela layout;
    layout.altura_do_cabecalho = kLinha;
    layout.altura_da_linha = kLinha;
    // One line for the header plus one per operation, up to 14: 3 operations give 88 points, and
    // 14 or more give 330.
    layout.altura = 22.0f * static_cast<float>(std::min<std::size_t>(operacoes.size(), 14) + 1);
    // Narrower than every column at its least width (a small window beside the menu): the table scrolls
    // sideways instead of cutting the result.
    float minima = 0.0f;
    for (const auto& c : colunas) minima += std::max(c.largura, c.minima) + 2.0f * layout.margem_da_celula;
    layout.rolagem_horizontal = ImGui::GetContentRegionAvail().x < ui::pt(minima);
    // The sideways scroll bar takes its height from the rows, so the table grows by as much. The
    // style's size is in pixels and the layout in points, hence the division.
    if (layout.rolagem_horizontal) layout.altura += ImGui::GetStyle().ScrollbarSize / ui::pt(1.0f);
    ui::Tabela tabela("operacoes_futuros", colunas, layout);
    tabela.cabecalho([&](std::size_t i) {
        ui::centrar_na_linha(kLinha, ImGui::GetTextLineHeight());
        telas::celula_de_cabecalho_setup(colunas[i].titulo);
    });
    const CoresDoTom cores{azul, vermelho, ambar};
    tabela.corpo(operacoes.size(), [&](std::size_t linha) {
        // Reads the list backwards, the last operation in the top row: with 5 operations row 0
        // shows index 4 and row 4 shows index 0.
        const Operacao& o = operacoes[operacoes.size() - 1 - linha];
        // The stripes go by the shown row, not by the operation's index, so the top row keeps its
        // tint as operations are added.
        if (linha % 2 == 0) {
            ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ui::para_imgui(ui::estado_da_ui().visuais.fundo_fraco));
        }
        // The cells go into the columns in the order they come, so that order has to follow
        // `kColunasDasOperacoes`.
        for (const CelulaDaOperacao& c : celulas_da_operacao(o, agora)) {
            ImGui::TableNextColumn();
            ui::centrar_na_linha(kLinha, ImGui::GetTextLineHeight());
            valor_no_tom(c.texto, c.tom, cores);
            dica(c.dica);
        }
    });
}

void tabela_de_operacoes(const Carteira& carteira, const ui::Paleta& p, DataHora agora) {
    ImGui::PushItemWidth(-1.0f);
    forte("O placar");
    ImGui::Separator();
    const EstatisticasFuturos e = estatisticas_das_operacoes(carteira);
    if (carteira.operacoes.empty()) {
        quebrado("Nenhuma operação gravada ainda. Com o setup ligado, a primeira aparece quando o spot encostar numa "
                 "parede (ou furar uma, no regime que amplifica).",
                 fraco());
        // This early exit needs its own pop; without it the item width pushed at the top would
        // stay on ImGui's stack.
        ImGui::PopItemWidth();
        return;
    }
    if (abrir_grade("grade_placar", 6, 20.0f, 4.0f)) {
        grade_do_placar(e, p[kAzul], p[kVermelho], p[kAmbar], carteira);
        fechar_grade();
    }
    ImGui::Dummy(ImVec2(0.0f, ui::pt(6.0f)));
    tabela_operacoes_futuros(carteira.operacoes, p[kAzul], p[kVermelho], p[kAmbar], agora);
    ImGui::PopItemWidth();
}

void painel_de_situacao(const Carteira& carteira, DataHora agora, bool cadeia_chegando, const ui::Paleta& p) {
    forte("O mapa de gamma");
    if (carteira.ultimo_mapa) {
        ImGui::SameLine();
        texto_em(texto_visto_ha(*carteira.ultimo_mapa, agora), fraco());
    }
    ImGui::Separator();
    if (!carteira.ultimo_mapa) {
        const char* t = cadeia_chegando ? "Esperando o primeiro cálculo do QOR do BTC."
                                        : "Sem cadeia de opções chegando: o setup não tem mapa para ler.";
        // With no map, the text tells a first calculation still awaited from an option chain that
        // is not arriving. Returning here is what allows the map to be dereferenced below.
        texto_em(t, p[kAmbar]);
        marcar_item(t);
        return;
    }
    // At most two pairs a row, or one when the panel is too narrow for the width measured earlier.
    if (abrir_grade("grade_mapa", 4, 24.0f, 4.0f)) {
        grade_do_mapa(*carteira.ultimo_mapa, p[kAzul], p[kVermelho]);
        fechar_grade();
    }
}

void painel_da_posicao(const Carteira& carteira, DataHora agora, const ui::Paleta& p, AcoesDoFuturos& acoes) {
    ImGui::AlignTextToFramePadding();
    forte("O setup");
    ImGui::SameLine();
    // The fonts lack the hollow circle: both marks are drawn, centred on the word that follows them.
    const ui::Cor cor_da_marca = carteira.ligado ? p[kAzul] : fraco();
    const float raio = ImGui::GetTextLineHeight() * 0.28f;
    // Taken before the Dummy reserves the mark's place, because the cursor moves on once an item
    // is submitted.
    const float x = ImGui::GetCursorScreenPos().x;
    ImGui::Dummy(ImVec2(2.0f * raio, 1.0f));
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    texto_em(carteira.ligado ? "ligado" : "desligado", cor_da_marca);
    // The item rectangle is that of the word just drawn, which is why the circle comes after it:
    // the word's vertical middle is not known sooner.
    const ImVec2 centro{x + raio, (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f};
    if (carteira.ligado) {
        ImGui::GetWindowDrawList()->AddCircleFilled(centro, raio, ui::para_imgui(cor_da_marca));
    } else {
        // Half a pixel less radius, as the 1.2 stroke straddles the line and would otherwise make
        // the hollow mark look larger than the filled one.
        ImGui::GetWindowDrawList()->AddCircle(centro, raio - 0.5f, ui::para_imgui(cor_da_marca), 0, 1.2f);
    }
    if (carteira.desde) {
        ImGui::SameLine();
        texto_em(texto_medindo_desde(*carteira.desde), fraco());
    }
    const std::pair<const char*, const char*> ligar{
        "Ligar", "A partir daqui, toda decisão do setup é gravada com o retrato do mapa que a justificou."};
    const std::pair<const char*, const char*> desligar{
        "Desligar", "Para de decidir. A posição de pé é fechada a mercado: posição sem ninguém olhando o mapa não é "
                    "medição."};
    const std::pair<const char*, const char*> apagar{
        "Apagar placar", "Joga fora as operações gravadas. Elas não voltam: não há QOR do passado para refazê-las."};
    std::vector<std::pair<const char*, const char*>> botoes;
    // Erasing is offered only when there is something to erase, so the list holds one or two
    // buttons, with the on/off button last in both cases.
    if (!carteira.operacoes.empty()) botoes.push_back(apagar);
    botoes.push_back(carteira.ligado ? desligar : ligar);
    bool clicados[2] = {false, false};
    botoes_a_direita(botoes, std::span<bool>(clicados, botoes.size()));
    // The last index is the on/off button for either length. The conditional yields the chosen
    // flag itself, so the assignment sets `desligar` or `ligar` in `acoes`.
    if (clicados[botoes.size() - 1]) (carteira.ligado ? acoes.desligar : acoes.ligar) = true;
    // The size is tested as well because, with a single button, index 0 is the on/off button and
    // not the erasing one.
    if (botoes.size() == 2 && clicados[0]) acoes.apagar_placar = true;
    ImGui::Separator();

    if (!carteira.ultimo_recado.empty()) {
        quebrado(carteira.ultimo_recado, carteira.ligado ? p[kTexto] : p[kCinza]);
    }
    // Null when no position is open; everything after the early return relies on it being set.
    const Operacao* o = carteira.aberta();
    if (o == nullptr) {
        texto_em("Sem posição agora.", fraco());
        marcar_item("Sem posição agora.");
        return;
    }
    const Aberta& a = o->aberta;
    ImGui::Dummy(ImVec2(0.0f, ui::pt(4.0f)));
    const ui::Cor cor_do_lado = a.lado == Lado::Comprado ? p[kAzul] : p[kVermelho];
    const std::string partes[] = {
        fmt::format("{} BTC", formatar_numero(a.quantidade, 3)), fmt::format("entrada {}", formatar_numero(a.preco, 2)),
        fmt::format("stop {}", formatar_numero(a.stop, 0)),      fmt::format("alvo {}", formatar_numero(a.alvo, 0)),
        fmt::format("há {} min", minutos(*o, agora)),
    };
    forte(fmt::format("Posição: {} ({})", setups::texto_do_lado(a.lado), texto_da_tese(a.tese)), cor_do_lado);
    // A wrapping row: each label goes to the next line when it no longer fits.
    const float direita = ImGui::GetContentRegionMax().x + ImGui::GetWindowPos().x;
    for (const std::string& t : partes) {
        const float largura = ImGui::CalcTextSize(t.c_str()).x;
        ImGui::SameLine();
        if (ImGui::GetCursorScreenPos().x + largura > direita) ImGui::NewLine();
        texto(t);
    }
    // Without a marked value neither the result nor the closing button is drawn. The sign picks
    // the colour, zero counting as a gain.
    if (auto marcada = marcacao_a_mercado(carteira, agora)) {
        ImGui::AlignTextToFramePadding();
        texto_em(fmt::format("Marcada a mercado: {} USDT", formatar_numero(*marcada, 2)),
                 *marcada >= 0.0 ? p[kAzul] : p[kVermelho]);
        dica("Resultado de fechar agora, com taxa, escorregada e funding.");
        ImGui::SameLine();
        if (ImGui::Button("Fechar à mão")) acoes.fechar_a_mao = true;
        marcar_item("Fechar à mão");
        dica("Fecha a mercado e grava o motivo como \"à mão\".");
    }
    quebrado(o->porque, fraco());
}

// `s` is the setup being used, not a copy: an edit takes effect as soon as the widget writes it.
// `ligado` only brings up the warning and does not lock the fields.
void painel_de_ajustes(Setup& s, bool ligado, const ui::Paleta& p, AcoesDoFuturos& acoes) {
    ImGui::AlignTextToFramePadding();
    forte("As regras");
    const std::pair<const char*, const char*> padrao[] = {{"Voltar ao padrão", ""}};
    bool voltar = false;
    botoes_a_direita(padrao, std::span<bool>(&voltar, 1));
    if (voltar) {
        // Replaces the whole setup, so rules without a field in this panel return to their
        // defaults too.
        s = Setup{};
        acoes.ajustes_mudaram = true;
    }
    ImGui::Separator();
    if (ligado) {
        quebrado("O setup está ligado: mexer aqui muda as decisões daqui para a frente. As operações já gravadas "
                 "ficam como estão — elas foram tomadas com as regras de antes.",
                 p[kAmbar]);
    }
    bool mudou = false;
    // `|=` evaluates the widget call even when `mudou` is already true. A short-circuiting `||`
    // would skip drawing the remaining fields in the frame of a change.
    mudou |= ImGui::Checkbox("Tese da faixa (regime amortece)", &s.faixa);
    dica("Encostou na parede, entra contra o movimento, com alvo no centro do mapa.");
    ImGui::SameLine();
    mudou |= ImGui::Checkbox("Tese do rompimento (regime amplifica)", &s.rompimento);
    dica("Furou a parede, entra a favor do movimento.");
    ImGui::Dummy(ImVec2(0.0f, ui::pt(4.0f)));
    if (abrir_grade("grade_ajustes", 4, 24.0f, 6.0f)) {
        rotulo_da_grade("Gatilho da faixa (% do spot)");
        mudou |= campo_real("gatilho_pct", s.gatilho_pct, 0.05, 3.0);
        rotulo_da_grade("Furo do rompimento (%)");
        mudou |= campo_real("furo_pct", s.furo_pct, 0.05, 3.0);

        rotulo_da_grade("Stop além da parede (%)");
        mudou |= campo_real("stop_pct", s.stop_pct, 0.1, 5.0);
        rotulo_da_grade("Alvo da faixa");
        // The three choices share one cell, so each one after the first needs SameLine to stay on
        // its row.
        for (const Alvo a : {Alvo::Virada, Alvo::MeioDaFaixa, Alvo::ParedeOposta}) {
            if (a != Alvo::Virada) ImGui::SameLine();
            const char* t = texto_do_alvo(a);
            // A toggle: the current choice is drawn pressed.
            const bool atual = s.alvo == a;
            if (atual) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            const bool clicado = ImGui::Button(t);
            if (atual) ImGui::PopStyleColor();
            marcar_item(t);
            // Clicking the choice already in force is not reported as a change.
            if (clicado && s.alvo != a) {
                s.alvo = a;
                mudou = true;
            }
        }

        rotulo_da_grade("Alvo do rompimento (× risco)");
        mudou |= campo_real("alvo_r", s.alvo_r, 0.5, 10.0);
        rotulo_da_grade("Faixa mínima entre paredes (%)");
        mudou |= campo_real("faixa_minima_pct", s.faixa_minima_pct, 0.0, 10.0);

        rotulo_da_grade("Parede pode andar até (%)");
        mudou |= campo_real("tolerancia_parede_pct", s.tolerancia_parede_pct, 0.1, 10.0);
        rotulo_da_grade("Fechar se o regime virar");
        // The text after "##" gives the checkbox its id without being shown; the visible label is
        // already in the cell to the left.
        mudou |= ImGui::Checkbox("##fechar_se_regime_virar", &s.fechar_se_regime_virar);

        rotulo_da_grade("Tempo máximo (min, 0 desliga)");
        // Zero is within the range because it is the value that turns the limit off. The upper
        // bounds here and in the waiting time are 48 and 24 hours.
        mudou |= campo_inteiro("minutos_maximos", s.minutos_maximos, 0, 2880);
        rotulo_da_grade("Espera entre operações (min)");
        mudou |= campo_inteiro("espera_minutos", s.espera_minutos, 0, 1440);

        rotulo_da_grade("Risco por operação (%)");
        mudou |= campo_real("risco_pct", s.risco_pct, 0.1, 20.0);
        rotulo_da_grade("Capital (USDT)");
        mudou |= campo_real("capital", s.capital, 100.0, 10'000'000.0);

        rotulo_da_grade("Alavancagem máxima (×)");
        mudou |= campo_real("alavancagem_maxima", s.alavancagem_maxima, 1.0, 20.0);
        rotulo_da_grade("Taxa por lado (%)");
        mudou |= campo_real("taxa_pct", s.taxa_pct, 0.0, 0.5);

        rotulo_da_grade("Escorregada (%)");
        mudou |= campo_real("escorregada_pct", s.escorregada_pct, 0.0, 0.5);
        rotulo_da_grade("Funding por 8 h (%)");
        // The only range here that goes below zero: funding on a perpetual contract can be
        // received as well as paid.
        mudou |= campo_real("funding_pct", s.funding_pct, -0.5, 0.5);
        fechar_grade();
    }
    // Checked after the fields, so the message speaks of the values as edited in this frame. It
    // only informs: the values stay in `s`, and the change is still reported below.
    if (auto erro = validar(s)) texto_em(*erro, p[kVermelho]);
    if (mudou) acoes.ajustes_mudaram = true;
}

// The entry point of the tab, called once a frame. The returned flags describe this frame only, so
// the caller must act on them before calling again.
AcoesDoFuturos cabecalho(Carteira& carteira, DataHora agora, bool cadeia_chegando) {
    AcoesDoFuturos acoes;
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    ui::rotulo("Futuros — BTCUSDT perpétuo, pelo QOR", kTitulo, true, p[kTexto]);
    quebrado("O sinal vem do mapa de gamma das opções, não do preço: as duas paredes, a virada e o regime. Cada "
             "decisão é gravada no instante em que acontece, com o retrato do mapa que a justificou. Nada aqui manda "
             "ordem.",
             fraco());
    ImGui::Dummy(ImVec2(0.0f, ui::pt(8.0f)));
    if (ImGui::BeginChild("futuros_rolagem", ImVec2(0.0f, 0.0f), false)) {
        // ImGui adds its own spacing after each item, so one such spacing is taken off the 12
        // points to keep the gap from growing by it.
        const auto espaco = [] { ImGui::Dummy(ImVec2(0.0f, ui::pt(12.0f) - ImGui::GetStyle().ItemSpacing.y)); };
        ui::grupo_com_moldura("situacao", [&] { painel_de_situacao(carteira, agora, cadeia_chegando, p); });
        espaco();
        ui::grupo_com_moldura("posicao", [&] { painel_da_posicao(carteira, agora, p, acoes); });
        espaco();
        ui::grupo_com_moldura("operacoes", [&] { tabela_de_operacoes(carteira, p, agora); });
        espaco();
        // Drawn last, so a rule edited here reaches whatever the panels above read from the setup
        // only on the next frame.
        ui::grupo_com_moldura("ajustes", [&] { painel_de_ajustes(carteira.setup, carteira.ligado, p, acoes); });
    }
    // EndChild is due whatever BeginChild returned, unlike EndTable, so it stays outside the `if`.
    ImGui::EndChild();
    return acoes;
}

}  // namespace qor::app::futuros
