/*
 * Draws the settings window with ImGui and tells the caller what to do about it. A call of
 * tela_de_ajustes builds a TelaDeAjustes for one frame; desenhar copies the settings, draws the
 * tab strip and the chosen tab, then compares the edited settings with the copy to decide what to
 * report. Tabs nest cards (secao), rows (linha) and controls, which edit the caller's Ajustes in
 * place. Saving, recomputing, testing the connection, exporting and importing are only requested,
 * through AcoesAjustes. What must outlast a frame sits in the caller's objects, ImGui's state
 * storage or the store of refusals.
 */
#include "ajustes/tela_de_ajustes.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "ajustes/pastas.hpp"
#include "ui/localizador.hpp"
#include "ui/memoria_do_contexto.hpp"
#include "fmt.hpp"
#include "numero_digitado.hpp"
#include "ui/campo_numerico.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"
#include "utf8.hpp"
#include "valor_enviado.hpp"

namespace qor::app {

namespace {

using ui::Cor;
using ui::Paleta;
using ui::pt;

constexpr Cor kBranco{255, 255, 255, 255};

// Floating-point fields equal bit for bit become 0 in both copies, so the record comparison that follows
// sees them equal; any other difference stays a difference.
template <typename T>
void igualar_bits(T& a, T& b) {
    // NaN is the case that matters: it is unequal to itself under ==, so a NaN that nobody touched
    // would count as a change on every frame. Its bytes do compare equal, and zero then takes its
    // place in both copies.
    if (std::memcmp(&a, &b, sizeof(T)) == 0) {
        a = T{};
        b = T{};
    }
}

// When only one side has a value nothing is touched, and == then sees the two differ; two empty
// ones already compare equal.
void igualar_bits(std::optional<double>& a, std::optional<double>& b) {
    if (a && b) igualar_bits(*a, *b);
}

// Why each text field last refused what it was given, kept until the field takes a value.
ui::MemoriaDoContexto<data::DefeitoDoValor>& recusas_dos_textos() {
    // Static because TelaDeAjustes is built anew for each frame: a refusal noted in one frame must
    // still be found in the next. texto keys it by the field's ImGui id.
    static ui::MemoriaDoContexto<data::DefeitoDoValor> memoria;
    return memoria;
}

// Takes a fraction: 0.1475 gives 14,75%.
std::string percentual(double fracao) {
    return core::formatar_numero(100.0 * fracao, 2) + "%";
}

// Lives for one frame. The flags below start false, are raised by the controls as they are drawn
// and are read at the end of desenhar, so a control drawn after that reading would go unreported.
// a_, aba_ and t_ refer to the caller's objects, which must outlive the call.
class TelaDeAjustes {
public:
    TelaDeAjustes(Ajustes& a, AbaAjustes& aba, const TextosDosAjustes& t) : a_(a), aba_(aba), t_(t) {}
    AcoesAjustes desenhar();

private:
    void faixa_de_abas(float largura);
    void secao(const char* cabecalho, float largura, const std::function<void(float)>& corpo);
    void linha(const char* titulo, std::string_view explicacao, std::optional<Cor> cor_da_explicacao, float w,
               const std::function<void(float)>& controle);
    void texto_fraco(std::string_view texto) const;
    bool alternar(const char* id, const char* esquerda, const char* direita, bool direita_em_vigor, float c);
    template <typename E, std::size_t N>
    void lista(const char* id, E& valor, const std::pair<E, const char*> (&opcoes)[N], float c);
    void aba_calculo(float w);
    void aba_aparencia(float w);
    void aba_ordens(float w);
    void aba_conta(float w);
    void linha_da_taxa(float c, ImGuiID informando);
    ui::RespostaDoNumero campo_da_taxa(double& v, bool so_propor, float c);
    ui::RespostaDoNumero campo(const char* id, double& v, const ui::FormaDoNumero& forma, float largura,
                               bool do_calculo);
    void texto(const char* id, const char* dica, std::string& valor, float largura, bool senha,
               const data::CampoEnviado& campo);

    Ajustes& a_;
    AbaAjustes& aba_;
    const TextosDosAjustes& t_;
    // Copied at the start of desenhar and fixed from there on, so one frame is drawn in one
    // palette even when the theme is switched halfway.
    Paleta p_{};
    AcoesAjustes acoes_;
    bool editando_calculo_ = false;  // a drag of the computation is under way this frame
    bool terminou_calculo_ = false;  // and this frame it ended after changing the value
    bool digitando_ = false;         // a text field has the keyboard: what it holds is not whole yet
    bool terminou_texto_ = false;    // a text field was left (or Enter) after a change this frame
};

void TelaDeAjustes::texto_fraco(std::string_view texto) const {
    ui::TextoEm t(12.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p_[34]));
    ImGui::TextUnformatted(texto.data(), texto.data() + texto.size());
    ImGui::PopStyleColor();
}

void TelaDeAjustes::faixa_de_abas(float largura) {
    static constexpr const char* kRotulos[] = {"Cálculo", "Aparência", "Ordens", "Conta"};
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    float x = inicio.x;
    float altura = 0.0f;
    float barra_x0 = x;
    float barra_x1 = x;
    // The index is both the position in kRotulos and the value of AbaAjustes, so the labels and
    // the enumerators must keep the same order.
    for (int i = 0; i < 4; ++i) {
        const bool escolhida = static_cast<int>(aba_) == i;
        const ImVec2 tam = ui::medir_texto(kRotulos[i], 14.0f, escolhida);
        std::uint8_t clicada = 255;
        const ImRect onde{{x, inicio.y}, {x + std::max(tam.x, 1.0f), inicio.y + std::max(tam.y, 1.0f)}};
        ui::rotulo_clicavel(onde, kRotulos[i], static_cast<std::uint8_t>(i), clicada, 14.0f,
                            escolhida ? p_[1] : p_[34], escolhida);
        // desenhar switches on aba_ after the strip is drawn, so the new tab's content shows in
        // this same frame. escolhida was worked out before the click, so the label's own style
        // follows on the next one.
        if (clicada == i) aba_ = static_cast<AbaAjustes>(i);
        marcar_item(std::string("aba ") + kRotulos[i]);
        if (escolhida) {
            barra_x0 = x;
            barra_x1 = x + tam.x;
        }
        altura = std::max(altura, tam.y);
        x += tam.x + pt(24.0f);
    }
    const float linha_y = inicio.y + altura + pt(6.0f);
    pintor->AddRectFilled({inicio.x, linha_y}, {inicio.x + largura, linha_y + pt(1.0f)}, ui::para_imgui(p_[32]));
    pintor->AddRectFilled({barra_x0, linha_y - pt(1.0f)}, {barra_x1, linha_y + pt(1.0f)}, ui::para_imgui(p_[0]));
    // The bars were painted at absolute positions, which the layout knows nothing of. The Dummy
    // reserves their width and the space under them, and gives ImGui a real item after the cursor
    // was moved.
    ImGui::SetCursorScreenPos({inicio.x, linha_y + pt(1.0f)});
    ImGui::Dummy({largura, pt(10.0f)});
}

// corpo gets the inner width, the card's less 10 points on each side. It runs before this method
// returns, so callers can capture their locals by reference. A null cabecalho leaves out the
// heading and the space around it.
void TelaDeAjustes::secao(const char* cabecalho, float largura, const std::function<void(float)>& corpo) {
    if (cabecalho != nullptr) {
        ImGui::Dummy({0.0f, pt(6.0f)});
        texto_fraco(cabecalho);
        ImGui::Dummy({0.0f, pt(2.0f)});
    }
    // The card: drawn behind its content once the content's height is known.
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float mx = pt(10.0f);
    const float my = pt(8.0f);
    // Channel 1 takes the content and channel 0 the background, so the merge puts the background
    // underneath although it is painted last. ImGui does not allow nested splits of one draw list,
    // so corpo must not split this one or hold another secao.
    pintor->ChannelsSplit(2);
    pintor->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos({inicio.x + mx, inicio.y + my});
    ImGui::BeginGroup();
    corpo(largura - 2.0f * mx);
    ImGui::EndGroup();
    const float fim = ImGui::GetItemRectMax().y + my;
    pintor->ChannelsSetCurrent(0);
    pintor->AddRectFilled(inicio, {inicio.x + largura, fim}, ui::para_imgui(p_[31]), pt(6.0f));
    pintor->AddRect(inicio, {inicio.x + largura, fim}, ui::para_imgui(p_[32]), pt(6.0f), 0, pt(1.0f));
    pintor->ChannelsMerge();
    // The group ended at the content, without the margins. Going back to the corner and laying a
    // Dummy of the card's full size makes the layout count them too.
    ImGui::SetCursorScreenPos(inicio);
    ImGui::Dummy({largura, fim - inicio.y});
    ImGui::Dummy({0.0f, pt(10.0f)});
}

void TelaDeAjustes::linha(const char* titulo, std::string_view explicacao, std::optional<Cor> cor_da_explicacao,
                          float w, const std::function<void(float)>& controle) {
    // The control gets half the row, up to 280 points, and the label the rest less a gap of 16. A
    // row of 760 points gives c = 280 and l = 464; one of 400 gives 200 and 184.
    const float c = std::min(w / 2.0f, pt(280.0f));
    const float l = std::max(w - c - pt(16.0f), pt(80.0f));
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    // The title becomes part of the ids of the controls inside, so rows with different titles can
    // reuse a control id.
    ImGui::PushID(titulo);
    ImGui::BeginGroup();
    ImGui::Dummy({l, pt(4.0f)});
    {
        ui::TextoEm t(14.0f, true);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p_[33]));
        ImGui::TextUnformatted(titulo);
        ImGui::PopStyleColor();
    }
    if (!explicacao.empty()) {
        ui::TextoEm t(12.5f);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(cor_da_explicacao.value_or(p_[34])));
        // TextWrapped respects a wrap position already pushed. Without this one the explanation
        // would wrap at the window's edge and run under the control.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + l);
        // Passed with its length because a view need not end in a zero, and as an argument because
        // the text can hold percent signs, as the one about the rate does, which must not be read
        // as a format.
        ImGui::TextWrapped("%.*s", static_cast<int>(explicacao.size()), explicacao.data());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ImGui::Dummy({l, pt(4.0f)});
    ImGui::EndGroup();
    const float fim_rotulo = ImGui::GetItemRectMax().y;
    ImGui::SetCursorScreenPos({inicio.x + l + pt(16.0f), inicio.y});
    ImGui::BeginGroup();
    ImGui::PushItemWidth(c);
    controle(c);
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    const float fim_controle = ImGui::GetItemRectMax().y;
    ImGui::PopID();
    // The next row starts below the taller of the two columns.
    ImGui::SetCursorScreenPos({inicio.x, std::max(fim_rotulo, fim_controle)});
    ImGui::Dummy({w, 0.0f});
}

// Changes nothing itself: true means that the half not in force was clicked, and the caller does
// the switch. A click on the half already in force is ignored.
bool TelaDeAjustes::alternar(const char* id, const char* esquerda, const char* direita, bool direita_em_vigor,
                             float c) {
    bool escolheu_a_outra = false;
    // c already carries the interface scale, while the button style takes plain measures, like the
    // 28 and 13 below, so the scale is divided out. At scale 1, c = 280 gives (280 - 4) / 2 = 138;
    // at 1.5, c = 420 gives (420 - 6) / 2 / 1.5, again 138.
    const float largura = (c - pt(4.0f)) / 2.0f / ui::estado_da_ui().escala;
    ImGui::PushID(id);
    for (int i = 0; i < 2; ++i) {
        // True for the right half when the flag is set and for the left half when it is not, so
        // exactly one of the two is in force.
        const bool em_vigor = (i == 1) == direita_em_vigor;
        ui::EstiloBotao e;
        e.largura = largura;
        e.altura = 28.0f;
        e.tamanho_do_texto = 13.0f;
        if (em_vigor) {
            e.fundo = p_[0];
            e.fundo_sob_o_ponteiro = p_[0];
            e.cor_do_texto = kBranco;
        } else {
            e.fundo = p_[31];
            e.fundo_sob_o_ponteiro = ui::escalar(p_[32], 0.5f);
            e.cor_do_texto = p_[33];
            e.borda = ui::escalar(p_[32], 0.5f);
        }
        if (i == 1) ImGui::SameLine(0.0f, pt(4.0f));
        const char* texto = i == 0 ? esquerda : direita;
        const ui::RespostaDoControle r = ui::botao_de_dialogo(texto, e);
        marcar_item(texto);
        if (r.clicado && !em_vigor) escolheu_a_outra = true;
    }
    ImGui::PopID();
    return escolheu_a_outra;
}

template <typename E, std::size_t N>
void TelaDeAjustes::lista(const char* id, E& valor, const std::pair<E, const char*> (&opcoes)[N], float c) {
    // A value found in none of the options shows as an empty label and is left as it is until the
    // user picks one.
    const char* atual = "";
    for (const auto& [v, rotulo] : opcoes)
        if (v == valor) atual = rotulo;
    const std::string ident = std::string("##") + id;
    if (ui::abrir_combo(ident.c_str(), atual, c)) {
        for (const auto& [v, rotulo] : opcoes) {
            // Written in place with no report; desenhar notices the new value by comparing with
            // its copy.
            if (ImGui::Selectable(rotulo, v == valor)) valor = v;
            marcar_item(rotulo);
        }
        ImGui::EndCombo();
    }
    marcar_item(id);
}

// do_calculo marks a number that the market's computation uses. Only those raise the drag flags,
// so dragging one holds recalcular back until the release.
ui::RespostaDoNumero TelaDeAjustes::campo(const char* id, double& v, const ui::FormaDoNumero& forma, float largura,
                                          bool do_calculo) {
    const ui::RespostaDoNumero r = ui::campo_numerico(id, v, forma, largura);
    marcar_item(id);
    if (do_calculo && r.arrastando) editando_calculo_ = true;
    if (do_calculo && r.terminou_arrasto) terminou_calculo_ = true;
    return r;
}

// A single-line text field (a key, an address): what it holds is saved when it is left or on Enter, never a
// half-typed key at each keystroke.
void TelaDeAjustes::texto(const char* id, const char* dica, std::string& valor, float largura, bool senha,
                          const data::CampoEnviado& campo) {
    const std::string ident = std::string("##") + id;
    // Taken before ImGui writes into valor, so that a refused edit can be undone whole and an
    // accepted one told from an idle frame.
    const std::string antes = valor;
    ImGui::SetNextItemWidth(largura);
    ImGui::InputTextWithHint(ident.c_str(), dica, &valor, senha ? ImGuiInputTextFlags_Password : 0);
    // This and the two queries below speak of the last item drawn, so they must stay right after
    // the input.
    const ImGuiID chave = ImGui::GetItemID();
    if (ImGui::IsItemActive()) digitando_ = true;
    if (ImGui::IsItemDeactivatedAfterEdit()) terminou_texto_ = true;
    marcar_item(id);
    // A value that could not go in a request (a pasted line break, megabytes of text) is undone at once and
    // the field let go, so that what it shows is what is kept; the line under it says why until the next edit.
    const auto defeito = data::defeito_do_valor(campo, valor);
    if (defeito != data::DefeitoDoValor::Nenhum) {
        valor = antes;
        recusas_dos_textos()[chave] = defeito;
        // While active, an ImGui input shows its own editing buffer and not valor, so restoring
        // valor alone would leave the refused text on the screen.
        if (ImGui::GetActiveID() == chave) ImGui::ClearActiveID();
    } else if (valor != antes) {
        recusas_dos_textos().apagar(chave);
    }
    if (const auto* recusa = recusas_dos_textos().achar(chave)) {
        const std::string texto = data::texto_do_defeito(campo, *recusa);
        ui::nota_de_recusa(texto, largura);
        marcar_item(std::string(id) + " recusado");
    }
}

ui::RespostaDoNumero TelaDeAjustes::campo_da_taxa(double& v, bool so_propor, float c) {
    // Kept as a fraction, shown and typed as a percentage; typed only: a drag would move the rate of every
    // price on the screen by accident.
    ui::FormaDoNumero forma;
    // The limits are on the kept fraction, where 1.0 is 100%. A typed 12,8 is kept as 0.128, and
    // the text beside the field shows its yearly equivalent, exp(0.128) - 1, about 13.66%.
    forma.minimo = 0.0;
    forma.maximo = 1.0;
    forma.escala = 100.0;
    forma.casas = 4;  // a typed continuous rate keeps its decimals
    forma.sufixo = "%";
    forma.so_propor = so_propor;
    const ui::RespostaDoNumero r = campo("taxa_manual", v, forma, c / 2.0f, true);
    ImGui::SameLine(0.0f, pt(6.0f));
    texto_fraco(texto_taxa_ao_ano(v));
    return r;
}

// "Informar" asks for the rate: the field opens for typing, empty (or from the last rate read), and the
// market is computed with a manual rate only once the user confirms one. Leaving it empty, or Escape,
// goes back to the Selic of the day.
void TelaDeAjustes::linha_da_taxa(float c, ImGuiID chave) {
    // There are three states: Selic (no taxa_manual, flag false), asking (no taxa_manual, flag
    // true) and manual (taxa_manual set). The flag sits in the ImGui window's storage because this
    // object ends with the frame. A manual rate overrides a stored flag, and the last line writes
    // the outcome back on every pass.
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    bool informando = !a_.taxa_manual && memoria->GetBool(chave, false);
    if (alternar("taxa", "Selic do dia", "Informar", a_.taxa_manual.has_value() || informando, c)) {
        // alternar reports only the half not in force, so from manual or asking the click was on
        // the Selic, and otherwise on "Informar".
        if (a_.taxa_manual || informando) {
            a_.taxa_manual.reset();
            informando = false;
        } else {
            informando = true;
            // The id must be the one campo_da_taxa gives its field, or the typing would not open
            // there. With a source known it starts from the last rate as a percentage, 0.1475 as
            // 14.75; with none, t_.taxa is no rate that was read, so it starts empty.
            ui::abrir_digitacao("taxa_manual",
                                t_.fonte_da_taxa.empty() ? std::string() : core::numero_para_editar(100.0 * t_.taxa, 4));
        }
    }
    if (a_.taxa_manual) {
        ImGui::Dummy({0.0f, pt(6.0f)});
        campo_da_taxa(*a_.taxa_manual, false, c);
    } else if (informando) {
        ImGui::Dummy({0.0f, pt(6.0f)});
        // A local copy, so nothing the field writes while it is open reaches the settings; only
        // r.proposto is carried into taxa_manual.
        double em_digitacao = t_.taxa;
        const ui::RespostaDoNumero r = campo_da_taxa(em_digitacao, true, c);
        // While the field is being edited, or was refused for a reason other than being empty,
        // neither branch applies and the question stays open.
        if (r.proposto) {
            a_.taxa_manual = *r.proposto;
            informando = false;
        } else if (!r.editando && (!r.recusado || r.recusa == ui::Recusa::Vazio)) {
            // Escape, or the field left empty: no rate was given, the Selic of the day stays.
            informando = false;
        }
    }
    memoria->SetBool(chave, informando);
}

void TelaDeAjustes::aba_calculo(float largura) {
    static constexpr std::pair<BaseOi, const char*> kBases[] = {
        {BaseOi::Total, "Total (coberto + trava + descoberto)"},
        {BaseOi::DescobertoTrava, "Descoberto + trava"},
        {BaseOi::Descoberto, "Só descoberto"},
    };
    static constexpr std::pair<Convencao, const char*> kConvencoes[] = {
        {Convencao::Classica, "Clássica (+ call, − put)"},
        {Convencao::Invertida, "Invertida (− call, + put)"},
    };
    secao("Entra na conta do QOR", largura, [&](float w) {
        linha("Base da posição em aberto", "Quais contratos somam no gamma de cada série.", {}, w,
              [&](float c) { lista("base_oi", a_.base_oi, kBases, c); });
        divisoria_de_ajuste(p_, w);
        linha("Convenção de sinal", "De que lado entra o gamma das calls e o das puts.", {}, w,
              [&](float c) { lista("convencao", a_.convencao, kConvencoes, c); });
        divisoria_de_ajuste(p_, w);
        linha("Mínimo em aberto por série", "Série com menos contratos em aberto que isso fica fora da conta.", {}, w,
              [&](float c) {
                  ui::FormaDoNumero forma;
                  forma.minimo = 0.0;
                  forma.maximo = 1e9;
                  forma.casas_minimas = 0;
                  forma.arrasto = 50.0f;
                  campo("min_oi", a_.min_oi, forma, c / 2.0f, true);
                  ImGui::SameLine(0.0f, pt(6.0f));
                  texto_fraco("contratos");
              });
        divisoria_de_ajuste(p_, w);
        // Worked out before linha pushes the row's title, since the same text inside the row would
        // give another id. Passing it on lets the explanation and linha_da_taxa read the same
        // flag, so the typing hint shows while the rate is being asked for.
        const ImGuiID informando = ImGui::GetID("informando_taxa");
        const bool pedindo = !a_.taxa_manual && ImGui::GetStateStorage()->GetBool(informando, false);
        linha("Taxa livre de risco",
              explicacao_da_taxa(a_.taxa_manual.has_value() || pedindo, t_.taxa, t_.fonte_da_taxa), {}, w,
              [&](float c) { linha_da_taxa(c, informando); });
    });
}

void TelaDeAjustes::aba_aparencia(float largura) {
    secao(nullptr, largura, [&](float w) {
        linha("Tema", "", {}, w, [&](float c) {
            // The click was on the theme not in use, so negating the flag is enough.
            if (alternar("tema", "Claro", "Escuro", a_.tema_escuro, c)) a_.tema_escuro = !a_.tema_escuro;
        });
        divisoria_de_ajuste(p_, w);
        linha("Tamanho da letra", "Vale para todas as telas.", {}, w, [&](float c) {
            if (ui::botao_de_acao(p_, "−", ui::VarianteDeAcao::Secundaria).clicado) a_.escala = escala_menos(a_.escala);
            marcar_item("escala −");
            ImGui::SameLine(0.0f, pt(4.0f));
            // A size that is no number (from the file) is shown and stepped from the zoom in use.
            const float mostrada = std::isfinite(a_.escala) ? a_.escala : ui::limitar_escala(a_.escala);
            // The box's width does not depend on the text, so the "+" button stays in place when
            // 95% becomes 100%. The text is painted over the Dummy, centred by its measured size.
            const ImVec2 caixa{std::max(c - pt(84.0f), pt(40.0f)), pt(30.0f)};
            const ImVec2 inicio = ImGui::GetCursorScreenPos();
            ImGui::Dummy(caixa);
            const std::string texto = fmt::format("{}%", static_cast<long>(std::lround(100.0f * mostrada)));
            const ImVec2 tam = ui::medir_texto(texto, 14.0f, true);
            ui::escrever(ImGui::GetWindowDrawList(),
                         {inicio.x + (caixa.x - tam.x) / 2.0f, inicio.y + (caixa.y - tam.y) / 2.0f}, p_[33], texto,
                         14.0f, true);
            marcar_item("escala texto " + texto);
            ImGui::SameLine(0.0f, pt(4.0f));
            if (ui::botao_de_acao(p_, "+", ui::VarianteDeAcao::Secundaria).clicado) a_.escala = escala_mais(a_.escala);
            marcar_item("escala +");
            // Snaps to steps of 0.05 whenever this tab is drawn: 1.03 becomes round(20.6) / 20 =
            // 1.05. A value already on a step comes out the same, so an idle frame changes
            // nothing. One that is not finite is left alone until a button turns it into a number.
            if (std::isfinite(a_.escala)) a_.escala = std::round(20.0f * a_.escala) / 20.0f;
        });
    });
}

void TelaDeAjustes::aba_ordens(float largura) {
    static constexpr std::pair<Ambiente, const char*> kAmbientes[] = {
        {Ambiente::Papel, "Papel (não envia ordem)"},
        {Ambiente::Demo, "Demo (testnet da Binance)"},
        {Ambiente::Real, "Real (dinheiro de verdade)"},
    };
    secao("Ordens na Binance", largura, [&](float w) {
        // Read before the list can change it, so the warning and its colour follow a new choice on
        // the next frame.
        const bool real = a_.binance_ambiente == Ambiente::Real;
        linha("Ambiente", real ? "As ordens valem dinheiro de verdade." : "Para onde as ordens são mandadas.",
              real ? std::optional<Cor>(p_[24]) : std::nullopt, w,
              [&](float c) { lista("binance_ambiente", a_.binance_ambiente, kAmbientes, c); });
        // Leaves only this card's lambda; the cards for the AI and the order size are still drawn.
        // The list above has already written the choice, so leaving Papel brings up the key rows
        // in the same frame.
        if (a_.binance_ambiente == Ambiente::Papel) return;
        divisoria_de_ajuste(p_, w);
        // The secret never touches config.toml; the user is told where it really is, the
        // plain file of a system without a credential store included.
        linha("Chave e segredo",
              fmt::format("A chave fica neste computador, no config.toml; o segredo, {}. Crie a chave só com permissão "
                          "de opções, sem saque e com restrição de IP.",
                          t_.cofre),
              {}, w, [&](float c) {
                  // The hint names the environment variable that stands in while the field is
                  // blank.
                  texto("binance_chave", "BINANCE_API_KEY", a_.binance_chave, c, true, data::kChaveBinance);
                  // ImGui adds ItemSpacing.y after the field and again after the Dummy, so one of
                  // them is taken off. With pt(4) = 6 and a spacing of 4 the Dummy is 2 high and
                  // the gap is 4 + 2 + 4 = 10.
                  ImGui::Dummy({0.0f, pt(4.0f) - ImGui::GetStyle().ItemSpacing.y});
                  texto("binance_segredo", "BINANCE_API_SECRET", a_.binance_segredo, c, true, data::kSegredoBinance);
              });
        divisoria_de_ajuste(p_, w);
        linha("Conexão", t_.conexao.empty() ? std::string_view("Confere se a chave abre a conta de opções.") : t_.conexao,
              {}, w, [&](float) {
                  // A field of nothing but white space counts as empty and falls back to the
                  // environment, so the button can appear with both fields blank.
                  const bool chaves = !variavel_de_ambiente(a_.binance_chave, "BINANCE_API_KEY").empty() &&
                                      !variavel_de_ambiente(a_.binance_segredo, "BINANCE_API_SECRET").empty();
                  if (chaves) {
                      if (ui::botao_de_acao(p_, "Testar conexão", ui::VarianteDeAcao::Secundaria).clicado)
                          acoes_.testar_conexao = true;
                      marcar_item("Testar conexão");
                  } else {
                      texto_fraco("Preencha a chave e o segredo.");
                      marcar_item("Preencha a chave e o segredo.");
                  }
              });
    });
    secao("Análise da IA", largura, [&](float w) {
        // Like the Binance secret, the key and the token live in the credential store.
        linha("Chave e acesso",
              fmt::format("A chave do serviço de IA e o acesso ao serviço de prompts ficam {}, nunca no config.toml "
                          "nem no arquivo exportado.",
                          t_.cofre),
              {}, w, [&](float c) {
                  texto("ia_chave", kVariavelChaveIa, a_.ia_chave, c, true, data::kChaveIa);
                  ImGui::Dummy({0.0f, pt(4.0f) - ImGui::GetStyle().ItemSpacing.y});
                  texto("ia_acesso", kVariavelAcessoIa, a_.ia_acesso, c, true, data::kAcessoIa);
              });
        divisoria_de_ajuste(p_, w);
        linha("Modelos", "O modelo das análises da B3 e o do Bitcoin, quando o serviço de prompts não escolhe outro.", {},
              w, [&](float c) {
                  texto("ia_modelo_b3", "", a_.ia_modelo_b3, c, false, data::kModeloB3);
                  ImGui::Dummy({0.0f, pt(4.0f) - ImGui::GetStyle().ItemSpacing.y});
                  texto("ia_modelo_btc", "", a_.ia_modelo_btc, c, false, data::kModeloBtc);
              });
        divisoria_de_ajuste(p_, w);
        linha("Servidores", "O endereço do serviço de IA e o do serviço de prompts (terminado em /APIApp).", {}, w,
              [&](float c) {
                  texto("ia_servidor_chat", "", a_.ia_servidor_chat, c, false, data::kServidorChat);
                  ImGui::Dummy({0.0f, pt(4.0f) - ImGui::GetStyle().ItemSpacing.y});
                  texto("ia_servidor_prompt", "https://.../APIApp", a_.ia_servidor_prompt, c, false, data::kServidorPrompt);
              });
    });
    secao("Tamanho da ordem", largura, [&](float w) {
        // minimo feeds both the sentence and the field's limit, so the two agree. valor points
        // into a_, so the field edits the settings themselves.
        struct Tamanho {
            const char* titulo;
            const char* explicacao;
            double* valor;
            double minimo;
        };
        const Tamanho tamanhos[] = {
            {"Binance", "Contratos por perna, de 1 BTC. Mínimo {}.", &a_.contratos_por_perna, 0.01},
            {"Deribit",
             "Contratos por perna, de 1 BTC. Mínimo {}. A Deribit só lê por enquanto; o campo vale para quando o envio "
             "existir.",
             &a_.contratos_por_perna_deribit, 0.1},
        };
        bool primeiro = true;
        for (const Tamanho& t : tamanhos) {
            if (!primeiro) divisoria_de_ajuste(p_, w);
            primeiro = false;
            // A size from the file outside its range is brought into it by the field, which says what it kept.
            double& v = *t.valor;
            // The pattern is picked at run time, hence fmt::runtime, and the compiler does not
            // check it: each explicacao can have only one {}, for the minimum. The formatted
            // string is a temporary that lives until linha returns, long enough for the view it is
            // passed as.
            linha(t.titulo, fmt::format(fmt::runtime(t.explicacao), core::formatar_numero(t.minimo, 2)), {}, w,
                  [&](float c) {
                      const std::string id = std::string("contratos ") + t.titulo;
                      ui::FormaDoNumero forma;
                      forma.minimo = t.minimo;
                      forma.maximo = 10.0;
                      // The false keeps order sizes out of the drag flags, as the market's
                      // computation does not use them.
                      campo(id.c_str(), v, forma, c / 2.0f, false);
                  });
        }
    });
}

void TelaDeAjustes::aba_conta(float largura) {
    secao("Levar para outro computador", largura, [&](float w) {
        ImGui::Dummy({0.0f, pt(4.0f)});
        {
            ui::TextoEm t(12.5f);
            ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p_[34]));
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
            // The literal is itself the format here, so a percent sign added to it would have to
            // be doubled.
            ImGui::TextWrapped(
                "Um arquivo leva os ajustes destas abas, as carteiras dos simuladores e as análises da IA. Ficam de "
                "fora o cache, que se refaz sozinho, as chaves da Binance e a chave e o token da IA, que se digitam de "
                "novo.");
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
        }
        ImGui::Dummy({0.0f, pt(8.0f)});
        // The buttons only raise a request. The work is the caller's, and the text it puts in
        // t_.resultado is shown below them.
        if (ui::botao_de_acao(p_, "Exportar", ui::VarianteDeAcao::Primaria).clicado) acoes_.exportar = true;
        marcar_item("Exportar");
        ImGui::SameLine(0.0f, pt(8.0f));
        if (ui::botao_de_acao(p_, "Importar", ui::VarianteDeAcao::Secundaria).clicado) acoes_.importar = true;
        marcar_item("Importar");
        if (!t_.resultado.empty()) {
            ImGui::Dummy({0.0f, pt(6.0f)});
            ui::TextoEm t(12.5f);
            ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(p_[33]));
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
            ImGui::TextWrapped("%s", t_.resultado.c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
            marcar_item("resultado");
        }
        ImGui::Dummy({0.0f, pt(4.0f)});
    });
}

AcoesAjustes TelaDeAjustes::desenhar() {
    // The controls edit a_ in place, so this copy has to be taken before the first of them is
    // drawn; it is what the frame's changes are measured against.
    const Ajustes antes = a_;
    p_ = ui::estado_da_ui().paleta;
    // ImGui wants EndChild whatever BeginChild returns, so the result is not tested.
    ImGui::BeginChild("##ajustes", {0.0f, 0.0f}, false);
    const float largura = std::min(ImGui::GetContentRegionAvail().x, pt(780.0f));
    {
        ui::TextoEm t(20.0f, true);
        ImGui::TextUnformatted("Ajustes");
    }
    ImGui::Dummy({0.0f, pt(10.0f)});
    faixa_de_abas(largura);
    switch (aba_) {
    case AbaAjustes::Calculo:
        aba_calculo(largura);
        break;
    case AbaAjustes::Aparencia:
        aba_aparencia(largura);
        break;
    case AbaAjustes::Ordens:
        aba_ordens(largura);
        break;
    case AbaAjustes::Conta:
        aba_conta(largura);
        break;
    }
    ImGui::EndChild();

    const bool mudou = !mesmos_ajustes(a_, antes);
    // Keystrokes are held back while a text field is active. On the frame it is left, the text
    // usually equals antes already, having changed on earlier frames, so terminou_texto_ has to
    // count by itself. Drags are not held back here, only in recalcular.
    acoes_.alterou = (mudou && !digitando_) || terminou_texto_;
    // A drag reloads the market once, when it ends, not on every frame it moves the value.
    acoes_.recalcular = (!mesmos_do_calculo(a_, antes) && !editando_calculo_) || terminou_calculo_;
    return acoes_;
}

}  // namespace

AcoesAjustes tela_de_ajustes(Ajustes& ajustes, AbaAjustes& aba, const TextosDosAjustes& textos) {
    return TelaDeAjustes(ajustes, aba, textos).desenhar();
}

// A manual rate, or one being asked for, goes first, then the lack of a source. Otherwise the
// continuous rate comes with its yearly equivalent: 0.14 gives 14,00% and exp(0.14) - 1, which is
// 15,03%.
std::string explicacao_da_taxa(bool manual, double taxa, std::string_view fonte) {
    if (manual) return "Contínua ao ano, como o modelo usa. Digite em %, ex.: 12,8.";
    // No session has brought a rate yet: a 0,00% here would read as a rate in use.
    if (fonte.empty()) return "Nenhuma taxa lida ainda: a Selic vem com o pregão da B3. Para digitar uma, clique em Informar.";
    return fmt::format("{} contínua ({} a.a.), {}.", percentual(taxa), percentual(std::exp(taxa) - 1.0), fonte);
}

// Turns a continuous rate into the effective yearly one: 0.10 gives exp(0.10) - 1 = 0.1052, shown
// as 10,52% a.a.
std::string texto_taxa_ao_ano(double taxa) {
    return percentual(std::exp(taxa) - 1.0) + " a.a.";
}

bool mesmos_do_calculo(const Ajustes& a, const Ajustes& b) {
    // Only what the market's computation reads: the AI's key, models and addresses, the Binance
    // key and the order sizes are read when a request is made, and reload nothing.
    Ajustes x = b;
    // x starts as b and takes from a just the fields that count, so the others are equal by
    // construction. A new setting that the computation reads must be copied here too, or changing
    // it would not raise recalcular.
    x.base_oi = a.base_oi;
    x.convencao = a.convencao;
    x.min_oi = a.min_oi;
    x.taxa_manual = a.taxa_manual;
    x.escala = a.escala;
    return mesmos_ajustes(x, b);
}

bool mesmos_ajustes(const Ajustes& a, const Ajustes& b) {
    // Works on copies because igualar_bits overwrites both of its arguments. A floating-point
    // field added to the settings needs its own line below, or an untouched NaN in it would read
    // as a change.
    Ajustes x = a;
    Ajustes y = b;
    igualar_bits(x.min_oi, y.min_oi);
    igualar_bits(x.taxa_manual, y.taxa_manual);
    igualar_bits(x.escala, y.escala);
    igualar_bits(x.contratos_por_perna, y.contratos_por_perna);
    igualar_bits(x.contratos_por_perna_deribit, y.contratos_por_perna_deribit);
    igualar_bits(x.ranking.perto_pct, y.ranking.perto_pct);
    return x == y;
}

// Steps up by 0.05 to at most 1.8 and never lowers: 1.0 gives 1.05, 1.78 gives 1.8, and 2.0 stays
// 2.0 because of the outer max. A size that is not finite goes through limitar_escala first.
float escala_mais(float escala) {
    if (!std::isfinite(escala)) escala = ui::limitar_escala(escala);
    return std::max(escala, std::min(escala + 0.05f, 1.8f));
}

// Steps down by 0.05 to no less than 0.8 and never raises: 0.82 gives 0.8 and 0.5 stays 0.5. A
// size above the upper limit still steps down, 2.0 to 1.95.
float escala_menos(float escala) {
    if (!std::isfinite(escala)) escala = ui::limitar_escala(escala);
    return std::min(escala, std::max(escala - 0.05f, 0.8f));
}

void divisoria_de_ajuste(const ui::Paleta& p, float largura) {
    ImGui::Dummy({0.0f, pt(4.0f)});
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    // Zero or less asks for all the width left in the window.
    if (largura <= 0.0f) largura = ImGui::GetContentRegionAvail().x;
    ImGui::GetWindowDrawList()->AddRectFilled(inicio, {inicio.x + largura, inicio.y + pt(1.0f)},
                                              ui::para_imgui(ui::escalar(p[32], 0.6f)));
    ImGui::Dummy({largura, pt(1.0f)});
    ImGui::Dummy({0.0f, pt(4.0f)});
}

}  // namespace qor::app
