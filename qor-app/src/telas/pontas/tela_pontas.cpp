/*
 * Draws the Pontas tab with Dear ImGui: a simulator and a real instance of the same setup, shown
 * alone or side by side. `painel_de_ajuda` lays out the tab and calls `tela` for each visible
 * instance, which stacks its panels inside `moldura` frames. Requests such as switching on,
 * closing or clearing go back to the caller in an `AcoesDaTela`, while edits of the rules are
 * written straight into the `Carteira`. The exception is an edit that enlarges the tips of a live
 * real instance: it waits in `propostas()` until it is ticked and applied. Ticks and measured
 * widths live in ImGui's storage between frames.
 */
#include "telas/pontas/tela_pontas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/localizador.hpp"
#include "binance/tempo.hpp"
#include "datas.hpp"
#include "fmt.hpp"
#include "pontas/estatisticas.hpp"
#include "pontas/motivo.hpp"
#include "pontas/passo.hpp"
#include "telas/celulas.hpp"
#include "telas/pontas/textos_das_pontas.hpp"
#include "ui/campo_numerico.hpp"
#include "ui/memoria_do_contexto.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::pontas {

namespace {

using ui::pt;

// Filled by position in `cores()`, so changing the order of these members without changing that
// list would swap colours silently.
struct Cores {
    ui::Cor azul, vermelho, ambar, cinza, fraco, texto;
};

// Each panel asks for the colours again when it is drawn, so a change of palette shows at the next
// frame.
Cores cores() {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    return {p[1], p[24], p[26], p[27], p[34], p[33]};
}

constexpr float kCorpo = ui::TAMANHO_DO_CORPO;
constexpr float kPequeno = 12.0f;

// Single-line text; anything that may be longer than the panel goes through `paragrafo`, which
// wraps.
void texto(std::string_view t, ui::Cor c, bool negrito = false, float tamanho = kCorpo) {
    ui::rotulo(t, tamanho, negrito, c);
}

// Wrapped text in one colour, the whole width available.
void paragrafo(std::string_view t, ui::Cor c, float tamanho = kCorpo) {
    ui::TextoEm fonte(tamanho);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::para_imgui(c));
    ImGui::PushTextWrapPos(0.0f);
    // Both ends are passed because a string view need not end in a zero, and the unformatted call
    // keeps a percent sign in the text from being read as a format.
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void na_mesma_linha() { ImGui::SameLine(0.0f, pt(8.0f)); }

// The hover text of the last item, only while the pointer rests on it.
void dica_sob_o_ponteiro(std::string_view t) {
    // Disabled items answer too, so the explanation of a greyed-out button can still be read, such
    // as the one that asks the account while a question is pending.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ui::dica(t);
}

// A panel: a thin rounded border around its content, 6 points inside, the whole width.
template <class F>
void moldura(const char* id, F&& conteudo) {
    const ImGuiStyle& estilo = ImGui::GetStyle();
    const float margem = pt(6.0f);
    ImDrawList* pintor = ImGui::GetWindowDrawList();
    // The corner and the width are taken before anything moves the cursor, because the border is
    // drawn last: its height is known only after the content has been laid out.
    const ImVec2 inicio = ImGui::GetCursorScreenPos();
    const float largura = ImGui::GetContentRegionAvail().x;
    ImGui::PushID(id);
    ImGui::SetCursorScreenPos({inicio.x + margem, inicio.y + margem});
    ImGui::BeginGroup();
    ImGui::PushItemWidth(-1.0f);
    // Claims the width first, so every panel is as wide as the column.
    ImGui::Dummy({largura - 2.0f * margem, 0.0f});
    // Cuts the content at the panel's sides but leaves the bottom open, since the height is still
    // unknown. The last argument intersects it with the clip already in force, so a scrolled panel
    // still stays inside its window.
    ImGui::PushClipRect({inicio.x, inicio.y}, {inicio.x + largura, std::numeric_limits<float>::max()}, true);
    const float antes = ImGui::GetContentRegionAvail().x;
    (void)antes;
    conteudo(largura - 2.0f * margem);
    ImGui::PopClipRect();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    // The group is the last item at this point, so its lower edge plus the margin is the lower
    // edge of the panel.
    const ImVec2 fim{inicio.x + largura, ImGui::GetItemRectMax().y + margem};
    pintor->AddRect(inicio, fim, ImGui::GetColorU32(ImGuiCol_Border), estilo.FrameRounding);
    ImGui::SetCursorScreenPos({inicio.x, fim.y});
    // Moving the cursor alone does not extend the window's content in ImGui; an empty item at the
    // new place does, so the panel counts in the scrolling height.
    ImGui::Dummy({largura, 0.0f});
    ImGui::PopID();
}

// Where a row starts, as `ImGui::SameLine` counts: inside a group it adds the group's offset itself.
float inicio_da_linha() { return ImGui::GetCursorPosX() - ImGui::GetCurrentWindow()->DC.GroupOffset.x; }

// A button at the right end of the current row; rows of them are laid from the right edge leftwards.
bool botao_a_direita(const char* texto_do_botao, float& direita, bool habilitado = true) {
    const ImVec2 tamanho = ImGui::CalcTextSize(texto_do_botao, nullptr, true);
    const float largura = tamanho.x + 2.0f * ImGui::GetStyle().FramePadding.x;
    // `direita` is both input and output: it enters as the free right edge and leaves as the edge
    // for the next item. With an edge at 400, a button 88 wide and a spacing of 8, the button
    // starts at 312 and the next one ends at 304.
    direita -= largura;
    ImGui::SameLine(direita);
    if (!habilitado) ImGui::BeginDisabled();
    const bool clicou = ImGui::Button(texto_do_botao);
    if (!habilitado) ImGui::EndDisabled();
    direita -= ImGui::GetStyle().ItemSpacing.x;
    return clicou;
}

// The grids of (title, value) pairs: 2 pairs a row from `limiar` points of width on, 1 below. A two-pair
// layout whose texts were wider than the panel the last time it was drawn falls back to one pair, so no
// value is cut at the panel's edge.
struct Grade {
    // Title and value pairs on each row; the table has twice as many columns.
    int pares = 1;
    int contados = 0;
    bool aberta = false;
    // Key of the measured width in the window's storage. It is taken before `BeginTable`, which
    // opens an id scope of its own, so the constructor and the destructor use the same key.
    ImGuiID chave = 0;

    Grade(const char* id, float largura, float limiar) {
        chave = ImGui::GetID(id);
        pares = largura >= pt(limiar) ? 2 : 1;
        // The width two pairs needed when last drawn, 0 if never measured. If they needed 640 and
        // the panel has 600, one pair is used. That layout does not overwrite the measure, so the
        // grid stays at one pair until the panel reaches 640 instead of flipping at each frame.
        const float precisou = ImGui::GetStateStorage()->GetFloat(chave, 0.0f);
        if (pares == 2 && precisou > largura) pares = 1;
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(14.0f), pt(3.0f)});
        aberta = ImGui::BeginTable(id, 2 * pares, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoPadOuterX);
        ImGui::PopStyleVar();
    }
    ~Grade() {
        // `EndTable` is due only when `BeginTable` returned true. Being in the destructor, it also
        // covers callers that leave early, and the width is read before the table is closed.
        if (!aberta) return;
        if (pares == 2) {
            if (const ImGuiTable* t = ImGui::GetCurrentTable()) ImGui::GetStateStorage()->SetFloat(chave, t->ColumnsAutoFitWidth);
        }
        ImGui::EndTable();
    }
    // Opens the next pair: the title drawn; the caller draws the value.
    bool par(std::string_view titulo) {
        if (!aberta) return false;
        // A new row starts whenever the count is a multiple of `pares`: with two pairs, before the
        // first, third and fifth. Callers must draw the value only when this returns true, as no
        // cell is open otherwise.
        if (contados % pares == 0) ImGui::TableNextRow();
        ++contados;
        ImGui::TableNextColumn();
        texto(titulo, ui::estado_da_ui().paleta[33]);
        ImGui::TableNextColumn();
        return true;
    }
};


// The close of the candle still forming is the latest price; without one, the last price kept in
// the portfolio stands in.
double preco_agora(const Carteira& c, const VistaDeCandles& v) {
    return v.em_formacao ? v.em_formacao->fechamento : c.ultimo_preco;
}

constexpr const char* kContaNaoLida =
    "A conta ainda não foi lida: a posição e as ordens no livro aparecem depois da primeira leitura.";

// True while the instance is on, holds a trade or has something on the book. Being switched off is
// therefore not enough: this decides whether the waiting reasons are shown and whether clearing
// the scoreboard asks first.
bool real_em_jogo(const Carteira& c) { return c.ligado || c.operacao_aberta() || c.no_livro; }

// ---- the account (real instance) ----

void painel_da_conta(const Carteira& c, const VistaDaConta& conta, AcoesDaTela& acoes, float largura) {
    const Cores k = cores();
    // Measured before the title is drawn, while the cursor is still at the start of the row, and
    // used as the right edge for the note or the button.
    float direita = inicio_da_linha() + largura;
    texto("Na Binance", k.texto, true);
    if (c.ligado) {
        // Reading every second is said only while the account is read: waiting for the limits
        // or the candles, the lines below say what for.
        if (conta.esperando.empty()) {
            const std::string lendo = fmt::format("lendo a cada {}s", 1);
            ImGui::SameLine(direita - ui::medir_texto(lendo, kPequeno).x);
            texto(lendo, k.fraco, false, kPequeno);
        }
    } else {
        // The button exists only while the setup is off and is disabled while a question is
        // pending, so a second one cannot be asked from here on top of it.
        if (botao_a_direita("Perguntar à conta", direita, !conta.perguntando)) acoes.perguntar_a_conta = true;
        marcar_item("real/perguntar_a_conta");
        dica_sob_o_ponteiro("Só lê: saldo, posição e as ordens nossas no livro.");
    }
    if (conta.outro_ambiente) paragrafo(*conta.outro_ambiente, k.ambar);
    // Switched off with something of its own at the exchange, the instance still reads the account:
    // what holds it back is said too, with its live count.
    if (real_em_jogo(c)) {
        for (const std::string& e : conta.esperando) paragrafo("Esperando — " + e, k.ambar);
    }
    // Without a balance the reason is told apart: a question under way, switched on with no answer
    // yet, or switched off and never asked. When the instance is on and waiting for something, the
    // lines above already say so and nothing is added.
    if (!conta.saldo) {
        if (conta.perguntando) {
            paragrafo("Perguntando à conta...", k.fraco);
        } else if (c.ligado) {
            if (conta.esperando.empty()) paragrafo("A conta ainda não respondeu.", k.fraco);
        } else {
            paragrafo("Ninguém perguntou nada à conta ainda: com o setup desligado o app não fala com a Binance. Use o "
                      "botão aqui do lado.",
                      k.fraco);
        }
    } else {
        const data::SaldoFuturos& s = *conta.saldo;
        paragrafo(fmt::format("Saldo {} USDT, livre {}, aberto {}.", core::formatar_numero(s.saldo, 2),
                              core::formatar_numero(s.disponivel, 2), core::formatar_com_sinal(s.pnl_aberto, 2)),
                  k.texto);
        // The same figure, taken to the cent, is compared, shown and offered on the button. Once
        // the field holds it, `capital > b` is false and the warning goes away.
        const double b = saldo_ao_centavo(s.saldo);
        if (c.setup.capital > b) {
            paragrafo(fmt::format("O campo Capital diz {} USDT e a conta tem {}. O tamanho sai do campo, não do "
                                  "saldo: do jeito que está, a Binance recusa por margem.",
                                  core::formatar_numero(c.setup.capital, 2), core::formatar_numero(b, 2)),
                      k.ambar);
            if (ImGui::Button(fmt::format("Pôr {} no Capital", core::formatar_numero(b, 2)).c_str())) acoes.capital_da_conta = b;
            marcar_item("real/por_no_capital");
            dica_sob_o_ponteiro("Só preenche o campo. O tamanho da ponta passa a ser calculado sobre o que a conta tem de verdade.");
        }
    }
    // The position and the orders are a reading's, said with its time; before the first one there is
    // nothing to say about them, and an empty line would read as a flat account.
    if (!conta.lida_em) {
        paragrafo(kContaNaoLida, k.fraco);
    } else {
        texto(fmt::format("Na leitura de {}:", data::texto_dia_mes_hora_segundo(*conta.lida_em)), k.fraco, false, kPequeno);
        const LinhaDaPosicao pos = linha_da_posicao(conta.posicao);
        // Plain text when the position line asks for no colour; otherwise red for a negative one
        // and blue for the rest.
        paragrafo(pos.texto, !pos.colorida ? k.texto : pos.negativa ? k.vermelho : k.azul);
        if (conta.ordens.empty()) {
            paragrafo("Nenhuma ordem nossa no livro.", k.fraco);
        } else {
            for (const data::OrdemAberta& o : conta.ordens) paragrafo(linha_da_ordem(o), k.texto);
        }
    }
    // A weight of 0 hides the line, and above 1200 it turns amber.
    if (conta.peso != 0) {
        texto(linha_do_peso(conta.peso), conta.peso > 1200 ? k.ambar : k.cinza,
              false, kPequeno);
        marcar_item("real/peso_da_api");
        dica_sob_o_ponteiro("Contado pela Binance, não por nós, e inclui o que as outras abas do app gastaram no mesmo minuto. "
                 "Passar do teto bloqueia o IP por alguns minutos.");
    }
    if (conta.pausa) {
        paragrafo(linha_da_pausa(conta.pausa->status, conta.pausa->segundos), k.vermelho);
        marcar_item("real/pausa_da_binance");
        dica_sob_o_ponteiro("Depois de um 429 a Binance bloqueia o IP de quem insiste. O app espera o tempo que ela "
                            "pede antes do próximo pedido assinado, nesta aba e nas outras.");
    }
    if (!c.relato_da_conta.empty()) paragrafo("Não andou — " + c.relato_da_conta, k.vermelho);
}

// ---- the candle and the tips ----

void grade_do_candle(const data::Candle& fechado, const Carteira& c, const VistaDeCandles& v, float largura) {
    const Cores k = cores();
    Grade g("grade_do_candle", largura, 520.0f);
    if (g.par("Candle que fechou")) texto(data::texto_dia_mes_hora(fechado.hora), k.texto, true);
    if (g.par("Amplitude")) {
        // High less low over the close: a high of 101, a low of 99 and a close of 100 give 2%. A
        // close of 0 or less shows 0 instead of dividing by it.
        const double a = fechado.fechamento > 0.0 ? (fechado.maxima - fechado.minima) / fechado.fechamento * 100.0 : 0.0;
        texto(core::formatar_numero(a, 3) + "%", k.texto);
    }
    if (g.par("Máxima (ponta de venda)")) texto(core::formatar_numero(fechado.maxima, 2), k.vermelho);
    if (g.par("Mínima (ponta de compra)")) texto(core::formatar_numero(fechado.minima, 2), k.azul);
    // The remaining pairs need the candle in formation. Leaving here is fine for the table, which
    // the destructor of `g` closes.
    if (!v.em_formacao) return;
    if (g.par("Candle em formação")) texto(data::texto_hora_minuto(v.em_formacao->hora), k.texto);
    if (g.par("Preço agora")) texto(core::formatar_numero(v.em_formacao->fechamento, 2), k.texto, true);
    if (g.par("Tamanho da ponta")) {
        const ValorDoTamanho t = valor_do_tamanho(c, fechado, v.em_formacao->fechamento);
        switch (t.estilo) {
            case ValorDoTamanho::Estilo::Fraco: texto(t.texto, k.fraco); break;
            case ValorDoTamanho::Estilo::Forte: texto(t.texto, k.texto, true); break;
            case ValorDoTamanho::Estilo::Aviso: texto(t.texto, k.ambar, true); break;
        }
        dica_sob_o_ponteiro(t.dica);
    }
}

void painel_do_livro(const Carteira& c, const VistaDeCandles& v, const VistaDaConta& conta, float largura) {
    const Cores k = cores();
    texto("O candle e as ordens", k.texto, true);
    na_mesma_linha();
    texto(fmt::format("BTCUSDT perpétuo · {} min", c.setup.minutos), k.fraco, false, kPequeno);
    if (!v.fluxo_ligado) {
        na_mesma_linha();
        texto("fluxo de candles desligado", k.ambar, false, kPequeno);
    }
    ImGui::Separator();
    // Without a closed candle there is no high or low to place tips at, so neither the grid nor
    // the orders are drawn.
    if (!v.fechado) {
        paragrafo("Esperando os primeiros candles do BTCUSDT perpétuo. O setup precisa de um candle fechado para ter "
                  "pontas.",
                  k.ambar);
        return;
    }
    grade_do_candle(*v.fechado, c, v, largura);
    ImGui::Dummy({0.0f, pt(6.0f)});
    ImGui::Separator();
    std::optional<double> venda, compra;
    // The two instances know their tips from different sources: the real one from the orders read
    // at the exchange, the simulator from its own armed pair. Both end in the same two optionals
    // so the line below is drawn by one piece of code.
    if (c.modo_real) {
        for (const data::OrdemAberta& o : conta.ordens) {
            // A trigger price above 0 is the one shown; otherwise the order's own price is. The
            // first order found for each side wins, and stops or targets are passed over.
            const double p = o.preco_gatilho > 0.0 ? o.preco_gatilho : o.preco;
            if (o.papel == data::PapelOrdem::PontaVenda && !venda) venda = p;
            if (o.papel == data::PapelOrdem::PontaCompra && !compra) compra = p;
        }
    } else if (c.armadas) {
        venda = c.armadas->venda;
        compra = c.armadas->compra;
    }
    const bool sem_par = c.modo_real ? (!venda && !compra) : !c.armadas;
    // The unread account is tested first: before the first reading the order list is empty too,
    // and "no order" would state something not yet known.
    if (c.modo_real && !conta.lida_em) {
        texto(kContaNaoLida, k.fraco);
    } else if (sem_par) {
        // With the trade's stop or target resting, "no order of ours" would contradict the account panel:
        // what is missing then is only the tips.
        const char* sem_ponta = conta.ordens.empty() ? "Nenhuma ordem nossa no livro da Binance."
                                                     : "Nenhuma ponta nossa no livro da Binance.";
        texto(c.modo_real ? sem_ponta : "Nenhuma ordem no livro agora.", k.fraco);
    } else {
        texto(c.modo_real ? "No livro da Binance:" : "No livro:", k.texto, true);
        na_mesma_linha();
        if (venda) {
            texto("venda em " + core::formatar_numero(*venda, 2), k.vermelho);
        } else {
            texto("sem venda", k.fraco);
        }
        na_mesma_linha();
        texto("·", k.fraco);
        na_mesma_linha();
        if (compra) {
            texto("compra em " + core::formatar_numero(*compra, 2), k.azul);
        } else {
            texto("sem compra", k.fraco);
        }
    }
    if (!c.ultimo_recado.empty()) {
        ImGui::Dummy({0.0f, pt(4.0f)});
        paragrafo(c.ultimo_recado, k.ambar);
    }
}

// ---- the setup and the open trade ----

void grade_da_posicao(const Operacao& o, const VistaDeCandles& v, double marcado, float largura) {
    // `marcado` arrives already computed by `painel_do_setup`, so the grid only chooses its
    // colour, with 0 drawn as a gain.
    const Cores k = cores();
    const Aberta& a = o.aberta;
    Grade g("grade_da_posicao", largura, 470.0f);
    if (g.par("Posição")) {
        texto(fmt::format("{} {} BTC", texto_do_lado(a.lado), texto_btc(a.quantidade)),
              a.lado == Lado::Comprado ? k.azul : k.vermelho, true);
    }
    if (g.par("Entrada")) texto(core::formatar_numero(a.preco, 2), k.texto);
    if (g.par("Alvo")) texto(core::formatar_numero(a.alvo, 2), k.azul);
    if (g.par("Stop")) texto(core::formatar_numero(a.stop, 2), k.vermelho);
    // What the stop would cost before fees: an entry at 100.000 with a stop at 99.500 and 0,01 BTC
    // risks 5 USDT.
    if (g.par("Risco")) texto(core::formatar_numero(std::abs(a.preco - a.stop) * a.quantidade, 2) + " USDT", k.texto);
    if (g.par("Em posição há")) texto(fmt::format("{} min", o.minutos(v.agora)), k.texto);
    if (g.par("Marcada a mercado")) texto(core::formatar_com_sinal(marcado, 2) + " USDT", marcado >= 0.0 ? k.azul : k.vermelho, true);
    if (g.par("Veio do candle")) {
        texto(data::texto_dia_mes_hora(o.candle), k.texto);
        dica_sob_o_ponteiro(o.porque);
    }
}

void painel_do_setup(const Carteira& c, const VistaDeCandles& v, AcoesDaTela& acoes, float largura) {
    const Cores k = cores();
    // Read before the title moves the cursor; the right edge for the buttons is counted from this
    // start.
    const float inicio = inicio_da_linha();
    texto("O setup", k.texto, true);
    na_mesma_linha();
    if (c.ligado) {
        texto("ligado", k.azul, false, kPequeno);
        if (c.desde) {
            na_mesma_linha();
            texto("desde " + data::texto_dia_mes_hora(*c.desde), k.fraco, false, kPequeno);
        }
    } else {
        texto("desligado", k.fraco, false, kPequeno);
    }
    float direita = inicio + largura;
    if (c.ligado) {
        // The buttons here only raise a flag. `c.ligado` is not changed while drawing, so the
        // panel keeps its present look until the caller acts on the request.
        if (botao_a_direita("Desligar", direita)) acoes.desligar = true;
        marcar_item(c.modo_real ? "real/desligar" : "simulador/desligar");
    } else if (!c.modo_real) {
        if (botao_a_direita("Ligar", direita)) acoes.ligar = true;
        marcar_item("simulador/ligar");
    } else {
        // Real orders only after an explicit tick, kept in the toolkit's memory and cleared by the click.
        ImGuiStorage* memoria = ImGui::GetStateStorage();
        const ImGuiID chave = ImGui::GetID("manda_ordem_de_verdade");
        bool marcado = memoria->GetBool(chave, false);
        // The button is drawn before the check box because the row is filled from the right, so it
        // uses the tick stored at the previous frame. Clicking it clears the tick before the box
        // is drawn and stored, and the next switching on needs a new one.
        if (botao_a_direita("Ligar", direita, marcado)) {
            acoes.ligar = true;
            marcado = false;
        }
        marcar_item("real/ligar");
        const char* rotulo_da_marca = "manda ordem de verdade";
        // A check box is a square of the frame height, the inner spacing and its label. ImGui
        // places items from their left edge, so this width has to be known to end the box at
        // `direita`.
        const float largura_da_marca = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                                       ImGui::CalcTextSize(rotulo_da_marca).x;
        direita -= largura_da_marca;
        ImGui::SameLine(direita);
        ImGui::Checkbox(rotulo_da_marca, &marcado);
        marcar_item("real/manda_ordem");
        memoria->SetBool(chave, marcado);
    }
    if (c.modo_real && !c.ligado) {
        // Switched off, the real instance still takes its own tips off the book and protects a position one of
        // them opened; it only stops arming new ones.
        paragrafo("Com o setup desligado o app não arma pontas novas: as que ele deixou no livro da Binance são "
                  "canceladas e a posição que uma delas abriu recebe alvo e stop.",
                  k.fraco);
    }
    ImGui::Separator();
    if (const Operacao* o = c.operacao_aberta()) {
        // The open trade is valued at the price of this moment and drawn afresh at each frame, so
        // the figure moves with the candle in formation.
        const double marcado = marcado_a_mercado(c, *o, preco_agora(c, v), v.agora);
        grade_da_posicao(*o, v, marcado, largura);
        ImGui::Dummy({0.0f, pt(4.0f)});
        if (ImGui::Button("Fechar agora a mercado")) acoes.fechar_a_mercado = true;
        marcar_item(c.modo_real ? "real/fechar" : "simulador/fechar");
    } else {
        paragrafo(c.ligado ? "Sem posição. As ordens entram no candle novo."
                           : "Sem posição. Ligue o setup para ele começar a armar as pontas.",
                  k.fraco);
    }
}

// ---- the scoreboard ----

void grade_do_placar(const EstatisticasPontas& e, double empate, const Carteira& c, float largura) {
    const Cores k = cores();
    Grade g("grade_do_placar", largura, 620.0f);
    // Divides by the closed count, so it must not be called with 0 closed trades;
    // `painel_de_resultados` checks that. With 12 winners in 20 the rate is 60%, drawn in blue if
    // the break-even rate is 55% and in red if it is 65%.
    const double acerto = static_cast<double>(e.ganhadoras) / static_cast<double>(e.fechadas) * 100.0;
    if (g.par("Acerto")) texto(core::formatar_numero(acerto, 1) + "%", acerto >= empate ? k.azul : k.vermelho, true);
    if (g.par("Precisa para empatar")) {
        texto(core::formatar_numero(empate, 1) + "%", k.texto);
        dica_sob_o_ponteiro("Com os custos do setup. Sem custo nenhum, a razão alvo/stop pediria menos.");
    }
    if (g.par("Resultado")) {
        texto(core::formatar_com_sinal(e.resultado_liquido, 2) + " USDT", e.resultado_liquido >= 0.0 ? k.azul : k.vermelho, true);
    }
    if (g.par("Sobre o capital")) texto(core::formatar_com_sinal(e.sobre_capital, 2) + "%", k.texto);
    if (g.par("Fator de lucro")) {
        // With no losing trade the factor has no finite value, and words are shown in its place.
        texto(std::isfinite(e.fator_de_lucro) ? core::formatar_numero(e.fator_de_lucro, 2) : std::string("sem perdas"),
              k.texto);
    }
    if (g.par("Expectativa")) texto(core::formatar_com_sinal(e.expectativa, 2) + " USDT", k.texto);
    if (g.par("Rebaixamento")) texto(core::formatar_numero(e.rebaixamento, 2) + " USDT", k.texto);
    if (g.par("Duração média")) texto(core::formatar_numero_enxuto(e.duracao_media, 0, 1) + " min", k.texto);
    if (g.par("Por motivo")) {
        // The array of counts is copied into the container the summary takes; an empty summary is
        // shown as a dash.
        const auto textos = resumo_por_motivo({e.por_motivo.begin(), e.por_motivo.end()});
        texto(textos.empty() ? std::string("—") : fmt::format("{}", fmt::join(textos, " · ")), k.texto);
    }
    if (g.par("Por lado")) {
        const auto [compradas, vendidas] = por_lado(c);
        texto(fmt::format("{} compradas · {} vendidas", compradas, vendidas), k.texto);
    }
    if (g.par("Candles sem execução")) texto(fmt::format("{}", c.candles_sem_execucao), k.texto);
    if (g.par("Candles perdidos")) {
        texto(fmt::format("{}", c.candles_ambiguos), k.texto);
        dica_sob_o_ponteiro("O preço tocou as duas pontas na mesma leitura: o candle não diz qual executou primeiro, e o setup não "
                 "inventa.");
    }
}

// Expects the trades in the order they were recorded, oldest first, and shows them reversed. An
// open trade is listed too, with a dash for its exit and "de pé" as its reason.
void tabela_operacoes_pontas(const std::vector<Operacao>& operacoes, const VistaDeCandles& v) {
    const Cores k = cores();
    const float linha = pt(20.0f);
    // Room for the header and up to 14 rows at 22 points each: 3 trades take 4 × 22 = 88 points,
    // and 40 trades take 15 × 22 = 330 and scroll inside the table.
    const float altura = std::max(pt(22.0f) * static_cast<float>(std::min<std::size_t>(operacoes.size(), 14) + 1),
                                  operacoes.size() > 14 ? pt(200.0f) : 0.0f);
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
    // When the table is not visible nothing was opened, so the function leaves without `EndTable`.
    if (!ImGui::BeginTable("operacoes_pontas", 7, flags, {0.0f, altura})) return;
    constexpr std::pair<const char*, float> kColunas[] = {{"Execução", 110}, {"Lado", 70}, {"Entrada", 80},
                                                          {"Saída", 80},     {"Motivo", 70}, {"Min", 55}};
    // The six fixed columns come from the list and the result takes the remaining width. The
    // header loop below walks the same list, so titles and widths cannot drift apart; the 7 passed
    // to `BeginTable` must follow if a column is added.
    for (const auto& [titulo, minima] : kColunas) ImGui::TableSetupColumn(titulo, ImGuiTableColumnFlags_WidthFixed, pt(minima));
    ImGui::TableSetupColumn("Resultado (USDT)", ImGuiTableColumnFlags_WidthStretch);
    // Keeps the header in place while the trades scroll under it; it has to be set before the
    // first row is opened.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, pt(20.0f));
    for (const auto& [titulo, minima] : kColunas) {
        ImGui::TableNextColumn();
        telas::celula_de_cabecalho_setup(titulo);
    }
    ImGui::TableNextColumn();
    telas::celula_de_cabecalho_setup("Resultado (USDT)");
    ImGuiListClipper clipper;
    // Only the rows in view are submitted, and the clipper finds them from one fixed height. Rows
    // must therefore all be `linha` tall, or the scroll position would no longer match the trades.
    clipper.Begin(static_cast<int>(operacoes.size()), linha);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            // Row 0 takes the last element: with 5 trades, rows 0 to 4 read indices 4 down to 0.
            const Operacao& o = operacoes[operacoes.size() - 1 - static_cast<std::size_t>(i)];  // newest on top
            ImGui::TableNextRow(ImGuiTableRowFlags_None, linha);
            ImGui::TableNextColumn();
            texto(data::texto_dia_mes_hora(o.aberta.quando), k.texto);
            dica_sob_o_ponteiro(fmt::format("{}\nCandle de {}: máxima {}, mínima {}.", o.porque,
                                            data::texto_dia_mes_hora(o.candle), core::formatar_numero(o.maxima, 2),
                                            core::formatar_numero(o.minima, 2)));
            ImGui::TableNextColumn();
            texto(texto_do_lado(o.aberta.lado), o.aberta.lado == Lado::Comprado ? k.azul : k.vermelho);
            ImGui::TableNextColumn();
            texto(core::formatar_numero(o.aberta.preco, 2), k.texto);
            ImGui::TableNextColumn();
            texto(o.preco_saida ? core::formatar_numero(*o.preco_saida, 2) : std::string("—"), k.texto);
            ImGui::TableNextColumn();
            texto(o.motivo ? texto_do_motivo(*o.motivo) : "de pé", k.texto);
            ImGui::TableNextColumn();
            texto(fmt::format("{}", o.minutos(v.agora)), k.texto);
            ImGui::TableNextColumn();
            if (o.resultado) {
                // The mark follows a result flagged as `apurado`. The hover with the fees depends
                // on `taxas` separately, so it appears only when that value is present.
                texto(core::formatar_com_sinal(*o.resultado, 2) + (o.apurado ? " ✓" : ""),
                      *o.resultado >= 0.0 ? k.azul : k.vermelho);
                if (o.taxas) dica_sob_o_ponteiro(fmt::format("Apurado pela Binance: {} USDT de taxa já descontada.", core::formatar_numero(*o.taxas, 4)));
            } else {
                texto("em aberto", k.fraco);
            }
        }
    }
    ImGui::EndTable();
}

void painel_de_resultados(const EstatisticasPontas& e, const Carteira& c, const VistaDeCandles& v, float largura) {
    const Cores k = cores();
    texto("O placar", k.texto, true);
    na_mesma_linha();
    texto(fmt::format("{} fechadas", e.fechadas), k.fraco, false, kPequeno);
    ImGui::Separator();
    if (e.fechadas == 0) {
        paragrafo("Nenhuma operação fechada ainda. O acerto só quer dizer algo depois de algumas dezenas.", k.fraco);
    } else {
        grade_do_placar(e, acerto_para_empatar(c.setup), c, largura);
    }
    // Tests the recorded trades, not the closed ones, so a first trade still open already appears
    // in the table while the scoreboard above says nothing has closed.
    if (!c.operacoes.empty()) {
        ImGui::Dummy({0.0f, pt(8.0f)});
        tabela_operacoes_pontas(c.operacoes, v);
    }
}

// ---- the rules ----

// A parameter edit that would make the tips of the real instance larger while it is on waits for the same
// tick as switching it on: the edited rules, what to say, and the last frame the panel was drawn.
struct PropostaDeTamanho {
    Setup setup;
    Setup base;  // the rules in force when it was made: applying it over other rules would undo those
    std::string texto;
    // Frame number of the last drawing, starting at a value no real frame has. It lets
    // `confirmar_tamanho` see that the panel was away for a frame.
    int quadro = -1;
};

// Keyed by the instance's id scope; a proposal not drawn on the previous frame is dropped.
ui::MemoriaDoContexto<PropostaDeTamanho>& propostas() {
    // One store shared by both instances and kept for the life of the program; entries are told
    // apart by their id, which differs because `tela` opens a different scope for each instance.
    static ui::MemoriaDoContexto<PropostaDeTamanho> memoria;
    return memoria;
}

// Puts `novo` in force, or, when it makes the real tips larger while they are live, holds it as a proposal.
void propor_ou_aplicar(Carteira& c, ImGuiID chave, const Setup& novo, std::string_view o_que, AcoesDaTela& acoes) {
    // Size is judged by the notional of one tip under each set of rules, so any parameter that
    // enlarges it is caught, not just the capital or the risk. An equal or smaller size takes
    // effect at once, as does any edit in the simulator or while switched off.
    const double antes = nocional_da_ponta(c.setup);
    const double depois = nocional_da_ponta(novo);
    if (c.modo_real && c.ligado && depois > antes) {
        // From 1.000 to 1.250 the text says 25%. A present size of 0 has no ratio, so 100% is
        // shown.
        const double cresce = antes > 0.0 ? (depois / antes - 1.0) * 100.0 : 100.0;
        // The rules in force stay untouched and `ajustes_mudaram` is not raised: nothing has
        // changed yet. A second proposal takes the place of the first, since there is one entry
        // for each instance.
        propostas()[chave] = {
            novo,
            c.setup,
            fmt::format("{}: as pontas de verdade crescem {}%. Vale para as próximas ordens na Binance só depois "
                        "da confirmação.",
                        o_que, core::formatar_numero_enxuto(cresce, 0, 1)),
            ImGui::GetFrameCount()};
        return;
    }
    c.setup = novo;
    acoes.ajustes_mudaram = true;
}

// The pending proposal of a larger size, with the tick and the two buttons.
void confirmar_tamanho(Carteira& c, ImGuiID chave, AcoesDaTela& acoes) {
    auto& pendentes = propostas();
    PropostaDeTamanho* proposta = pendentes.achar(chave);
    if (proposta == nullptr) return;
    // A rule changed since (typed, chosen, or the capital taken from the account): the proposal would bring
    // the old value of that rule back with it, so it is dropped and the larger size must be asked again.
    if (proposta->quadro < ImGui::GetFrameCount() - 1 || !c.ligado || c.setup != proposta->base) {
        pendentes.apagar(chave);
        return;
    }
    proposta->quadro = ImGui::GetFrameCount();
    const Cores k = cores();
    paragrafo(proposta->texto, k.ambar);
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    const ImGuiID marca = ImGui::GetID("manda_ordem_de_verdade_tamanho");
    bool marcado = memoria->GetBool(marca, false);
    ImGui::Checkbox("manda ordem de verdade##tamanho", &marcado);
    marcar_item("real/manda_ordem_tamanho");
    ImGui::SameLine();
    // The box is drawn before the button, so ticking it enables "Aplicar" in the same frame.
    ImGui::BeginDisabled(!marcado);
    if (ImGui::Button("Aplicar")) {
        // The rules are copied out before the entry is erased, and `proposta` must not be used
        // after `apagar`. The tick is cleared as well, so the next increase has to be ticked
        // again.
        c.setup = proposta->setup;
        acoes.ajustes_mudaram = true;
        marcado = false;
        pendentes.apagar(chave);
    }
    ImGui::EndDisabled();
    marcar_item("real/aplicar_tamanho");
    ImGui::SameLine();
    if (ImGui::Button("Desfazer")) {
        marcado = false;
        pendentes.apagar(chave);
    }
    marcar_item("real/desfazer_tamanho");
    // Stored after both buttons, so that applying or undoing leaves the cleared value behind and
    // not the one read above.
    memoria->SetBool(marca, marcado);
}

// The scoreboard of a live real instance is cleared only after a confirmation.
void confirmar_apagar(AcoesDaTela& acoes) {
    // The title doubles as the popup's id and has to match the text given to `OpenPopup` in
    // `painel_de_ajustes`, within the same id scope. This is called at each frame and returns at
    // once while the popup is closed; `EndPopup` belongs only to the open case.
    if (!ImGui::BeginPopupModal("Apagar o placar do modo real?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::PushTextWrapPos(pt(380.0f));
    ImGui::TextUnformatted("O setup real está com ordem ou posição na Binance. O placar apaga as operações já "
                           "fechadas e os contadores; o que ainda está na Binance (posição aberta e pontas no livro) "
                           "continua sendo acompanhado. Não tem volta.");
    ImGui::PopTextWrapPos();
    if (ImGui::Button("Apagar")) {
        // The flag is raised here only after the confirmation; closing with "Cancelar" leaves the
        // actions as they were.
        acoes.apagar_placar = true;
        ImGui::CloseCurrentPopup();
    }
    marcar_item("real/confirmar_apagar");
    ImGui::SameLine();
    if (ImGui::Button("Cancelar")) ImGui::CloseCurrentPopup();
    marcar_item("real/cancelar_apagar");
    ImGui::EndPopup();
}

void painel_de_ajustes(Carteira& c, AcoesDaTela& acoes, float largura) {
    const Cores k = cores();
    // A reference, not a copy: the fields below write into the rules in force, and
    // `acoes.ajustes_mudaram` tells the caller that they did.
    Setup& s = c.setup;
    // One id for the pending proposal, taken outside the grid's own id scope.
    const ImGuiID proposta = ImGui::GetID("proposta_de_tamanho");
    float direita = inicio_da_linha() + largura;
    texto("As regras", k.texto, true);
    // The defaults go through the same gate as a typed value, since they may size the tips larger
    // than the present rules do.
    if (botao_a_direita("Voltar ao padrão", direita)) propor_ou_aplicar(c, proposta, Setup{}, "Voltar ao padrão", acoes);
    marcar_item(c.modo_real ? "real/voltar_ao_padrao" : "simulador/voltar_ao_padrao");
    if (botao_a_direita("Apagar o placar", direita)) {
        // A real instance with nothing on, open or on the book clears straight away, as the
        // simulator does; otherwise the click only opens the question.
        if (c.modo_real && real_em_jogo(c)) {
            ImGui::OpenPopup("Apagar o placar do modo real?");
        } else {
            acoes.apagar_placar = true;
        }
    }
    marcar_item(c.modo_real ? "real/apagar_placar" : "simulador/apagar_placar");
    dica_sob_o_ponteiro("Não tem volta: não há como refazer operações decididas ao vivo.");
    confirmar_apagar(acoes);
    ImGui::Separator();
    if (c.ligado) {
        paragrafo("O setup está ligado: mexer aqui muda as decisões daqui para a frente. As operações já gravadas ficam "
                  "como estão — elas foram tomadas com as regras de antes.",
                  k.ambar);
    }
    texto("Tempo gráfico", k.texto);
    for (std::uint32_t m : {1u, 5u, 30u}) {
        na_mesma_linha();
        const std::string r = fmt::format("{} min", m);
        // The size given is that of the text, because a selectable without one would take the
        // whole row. The second test ignores a click on the option already chosen, so no change is
        // reported for it.
        if (ImGui::Selectable(r.c_str(), s.minutos == m, 0, ImGui::CalcTextSize(r.c_str())) && s.minutos != m) {
            s.minutos = m;
            acoes.ajustes_mudaram = true;
        }
        marcar_item((c.modo_real ? "real/" : "simulador/") + r);
    }
    na_mesma_linha();
    ImGui::TextDisabled("|");
    na_mesma_linha();
    texto("Pontas", k.texto);
    constexpr std::pair<const char*, Lados> kLados[] = {
        {"as duas pontas", Lados::AsDuas}, {"só compra", Lados::SoComprado}, {"só venda", Lados::SoVendido}};
    for (const auto& [r, l] : kLados) {
        if (ImGui::GetContentRegionAvail().x > ImGui::CalcTextSize(r).x + pt(16.0f)) na_mesma_linha();
        if (ImGui::Selectable(r, s.lados == l, 0, ImGui::CalcTextSize(r)) && s.lados != l) {
            s.lados = l;
            acoes.ajustes_mudaram = true;
        }
    }
    ImGui::Dummy({0.0f, pt(4.0f)});

    // One editable rule: its label, the number it writes to and the accepted range. A null `campo`
    // stands for the maximum time, the one rule here kept as a whole number, which is edited
    // through `s.minutos_maximos`.
    struct Linha {
        const char* rotulo;
        double* campo;
        double minimo, maximo;
    };
    const Linha linhas[] = {
        {"Alvo (% do preço)", &s.alvo_pct, 0.02, 5},
        {"Stop (% do preço)", &s.stop_pct, 0.02, 10},
        {"Recuo da ordem (%)", &s.recuo_pct, 0, 2},
        {"Furo para executar (%)", &s.furo_pct, 0, 0.5},
        {"Distância mínima da ponta (%)", &s.distancia_minima_pct, 0, 1},
        {"Tempo máximo (min, 0 desliga)", nullptr, 0, 2880},
        {"Risco por operação (%)", &s.risco_pct, 0.1, 20},
        {"Capital (USDT)", &s.capital, 10, 10000000},
        {"Alavancagem máxima (×)", &s.alavancagem_maxima, 1, 20},
        {"Taxa de maker (%)", &s.taxa_maker_pct, 0, 0.5},
        {"Taxa de taker (%)", &s.taxa_taker_pct, 0, 0.5},
        {"Escorregada (%)", &s.escorregada_pct, 0, 0.5},
        {"Funding por 8 h (%)", &s.funding_pct, -0.5, 0.5},
    };
    // Below 760 points one rule is placed on each row, from there on two. Unlike `Grade`, this
    // table does not measure its content.
    const int por_linha = largura < pt(760.0f) ? 1 : 2;
    const bool real_ligado = c.modo_real && c.ligado;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {pt(12.0f), pt(3.0f)});
    if (ImGui::BeginTable("parametros_pontas", 2 * por_linha, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoPadOuterX)) {
        // The labels' columns as wide as the longest label: a fitted width cut "Tempo máximo (min, 0 desliga)".
        float rotulos = 0.0f;
        for (const Linha& l : linhas) rotulos = std::max(rotulos, ImGui::CalcTextSize(l.rotulo).x);
        for (int i = 0; i < por_linha; ++i) {
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, rotulos);
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed);
        }
        int contados = 0;
        for (const Linha& l : linhas) {
            // Thirteen rules in two columns make seven rows, with the last one half filled.
            if (contados % por_linha == 0) ImGui::TableNextRow();
            ++contados;
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            texto(l.rotulo, k.texto);
            ImGui::TableNextColumn();
            // A cell of the real instance is only typed, switched on or not: a drag of the capital moves
            // thousands of USDT per point, and what it sets here sizes the real orders once switched on.
            ui::FormaDoNumero forma;
            forma.minimo = l.minimo;
            forma.maximo = l.maximo;
            // Capital is money and has 2 decimals; the percentages and the leverage have 3. The
            // address of the field tells them apart, so it keeps working if a label is reworded.
            forma.casas = l.campo == &s.capital ? 2 : 3;
            // The drag speed crosses the whole range in 500 steps: for the target, (5 − 0,02) /
            // 500 is about 0,01 a step. A speed of 0 is what the real instance gets.
            forma.arrasto = c.modo_real ? 0.0f : static_cast<float>((l.maximo - l.minimo) / 500.0);
            // While real orders are live the field is asked not to write the value but to hand it
            // back in `proposto`, so the size can be weighed before the rule changes.
            forma.so_propor = real_ligado;
            const ui::RespostaDoNumero r = l.campo ? ui::campo_numerico(l.rotulo, *l.campo, forma, pt(120.0f))
                                                   : ui::campo_inteiro(l.rotulo, s.minutos_maximos, forma, pt(120.0f));
            marcar_item((c.modo_real ? "real/" : "simulador/") + std::string(l.rotulo));
            if (r.mudou) acoes.ajustes_mudaram = true;
            if (r.proposto) {
                // A full copy of the rules with one field changed is needed, because the size of a
                // tip is computed from the whole setup and not from a single number.
                Setup novo = s;
                if (l.campo) {
                    *l.campo = *r.proposto;
                    std::swap(novo, s);  // `novo` holds the edit; `s` is back as it was
                } else {
                    novo.minutos_maximos = std::llround(*r.proposto);
                }
                const std::string antes = l.campo ? ui::texto_do_campo(*l.campo, forma) : "";
                propor_ou_aplicar(c, proposta, novo, fmt::format("{} de {} para {}", l.rotulo, antes,
                                                       ui::texto_do_campo(*r.proposto, forma)),
                                  acoes);
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // Called after the fields, so a proposal made in this frame is shown in this same frame, and a
    // rule changed in this frame has already withdrawn an older one. It uses the id taken at the
    // top, the same one given to `propor_ou_aplicar`.
    confirmar_tamanho(c, proposta, acoes);
    ImGui::Dummy({0.0f, pt(4.0f)});
    {
        ui::TextoEm fonte(kPequeno);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(linha_da_razao(s).c_str());
        ImGui::PopTextWrapPos();
    }
    // Checked after the edits, so the message speaks of the rules as they stand at the end of this
    // frame.
    if (auto erro = s.validar()) paragrafo(*erro, k.vermelho);
}

}  // namespace

// Draws one instance and collects what was asked of it. Both instances use this same function;
// `c.modo_real` decides the title, whether the account panel exists and which controls the other
// panels show.
AcoesDaTela tela(Carteira& c, const VistaDeCandles& v, const VistaDaConta& conta) {
    AcoesDaTela acoes;
    const Cores k = cores();
    // The two instances draw widgets with equal labels. This scope keeps their ids apart, and with
    // them the stored ticks, the measured widths and the pending proposals.
    ImGui::PushID(c.modo_real ? "real" : "simulador");
    texto(c.modo_real ? "Real (ordens na Binance)" : "Simulador (não envia ordem)", k.texto, true, 15.0f);
    if (c.modo_real) {
        na_mesma_linha();
        const char* nome = conta.ambiente == data::Ambiente::Real ? "real"
                           : conta.ambiente == data::Ambiente::Demo ? "demo"
                                                                    : "papel";
        texto(fmt::format("ambiente: {}", nome), conta.ambiente == data::Ambiente::Real ? k.vermelho : k.azul, true);
        moldura("conta", [&](float l) { painel_da_conta(c, conta, acoes, l); });
    }
    ImGui::Dummy({0.0f, pt(6.0f)});
    moldura("livro", [&](float l) { painel_do_livro(c, v, conta, l); });
    ImGui::Dummy({0.0f, pt(12.0f)});
    moldura("setup", [&](float l) { painel_do_setup(c, v, acoes, l); });
    ImGui::Dummy({0.0f, pt(12.0f)});
    // Computed once for each drawing and handed on, so the scoreboard's count and its grid speak
    // of the same trades.
    const EstatisticasPontas e = calcular_estatisticas(c);
    moldura("placar", [&](float l) { painel_de_resultados(e, c, v, l); });
    ImGui::Dummy({0.0f, pt(12.0f)});
    moldura("ajustes", [&](float l) { painel_de_ajustes(c, acoes, l); });
    ImGui::PopID();
    return acoes;
}

namespace {

// A notice that opens at the bottom of the window shortens the tab: when its last line was in view (the
// whole tab fitting, or scrolled to its end), it stays in view above the notice instead of slipping under
// the new bottom edge.
void manter_o_fim_a_vista() {
    ImGuiStorage* memoria = ImGui::GetStateStorage();
    const ImGuiID id_altura = ImGui::GetID("##altura_vista");
    const ImGuiID id_no_fim = ImGui::GetID("##fim_a_vista");
    const float altura = ImGui::GetWindowHeight();
    const float antes = memoria->GetFloat(id_altura, 0.0f);
    // Needs a height from an earlier frame, the end in view at that time and a window that has
    // become shorter. Going from 600 to 560 asks for 40 beyond the present maximum; a window that
    // grows is left alone.
    if (memoria->GetBool(id_no_fim, false) && antes > 0.0f && altura < antes) {
        ImGui::SetScrollY(ImGui::GetScrollMaxY() + (antes - altura));  // clamped to the new end
    }
    memoria->SetFloat(id_altura, altura);
    // One pixel of tolerance covers rounding. When everything fits the maximum is 0, so the end
    // counts as in view. Both values are stored after the test, because it compares with the
    // previous frame.
    memoria->SetBool(id_no_fim, ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f);
}

}  // namespace

// `vista` selects the simulator (0), the real instance (1) or both, and is changed in place by the
// selector. Slot 0 of the result belongs to the simulator and slot 1 to the real instance; an
// instance that is not drawn returns an empty set of actions, which is no request at all.
std::array<AcoesDaTela, 2> painel_de_ajuda(Carteira& simulado, Carteira& real, std::uint8_t& vista,
                                           const VistaDeCandles& candles_simulado, const VistaDeCandles& candles_real,
                                           const VistaDaConta& conta) {
    const Cores k = cores();
    std::array<AcoesDaTela, 2> acoes{};
    texto("Pontas — BTCUSDT perpétuo, nas pontas do candle", k.texto, true, 18.0f);
    paragrafo("A cada candle novo ficam duas ordens limite paradas: venda na máxima do candle que fechou e compra na "
              "mínima. A que executar define o lado; a outra sai. Candle novo com posição de pé não põe ordem — espera "
              "a operação terminar.",
              k.fraco);
    ImGui::Dummy({0.0f, pt(6.0f)});
    texto("Mostrar:", k.texto);
    constexpr const char* kVistas[] = {"Simulador", "Real", "Os dois"};
    for (std::uint8_t i = 0; i < 3; ++i) {
        na_mesma_linha();
        if (ImGui::Selectable(kVistas[i], vista == i, 0, ImGui::CalcTextSize(kVistas[i]))) vista = i;
        marcar_item(std::string("vista/") + kVistas[i]);
    }
    // Shown above the scrolling part and in all three views, so live orders are announced even
    // while only the simulator is on screen.
    if (real.ligado) {
        na_mesma_linha();
        ImGui::TextDisabled("|");
        na_mesma_linha();
        texto("● modo real ligado", k.vermelho, true);
    }
    ImGui::Dummy({0.0f, pt(8.0f)});
    if (!ImGui::BeginChild("instancias_pontas", {0.0f, 0.0f}, false)) {
        // ImGui wants `EndChild` even when `BeginChild` returns false, unlike tables and popups.
        ImGui::EndChild();
        return acoes;
    }
    if (vista == 0) {
        acoes[0] = tela(simulado, candles_simulado, conta);
    } else if (vista == 1) {
        acoes[1] = tela(real, candles_real, conta);
    } else {
        // ImGui measures in pixels and `largura_da_coluna` is given points, hence the division:
        // 1500 pixels at a scale of 1.5 are 1000 points. `pt` takes the answer back to pixels.
        const float coluna = largura_da_coluna(ImGui::GetContentRegionAvail().x / ui::estado_da_ui().escala);
        ImGui::BeginGroup();
        ImGui::PushItemWidth(pt(coluna));
        // Each column is a child window with its own storage, so a tick made in this view is not
        // the one read in the single view. The columns have no scrollbar of their own.
        ImGui::BeginChild("coluna_simulador", {pt(coluna), 0.0f}, false, ImGuiWindowFlags_NoScrollbar);
        acoes[0] = tela(simulado, candles_simulado, conta);
        ImGui::EndChild();
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        ImGui::SameLine(0.0f, pt(12.0f));
        ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
        ImGui::SameLine(0.0f, pt(12.0f));
        ImGui::BeginChild("coluna_real", {pt(coluna), 0.0f}, false, ImGuiWindowFlags_NoScrollbar);
        acoes[1] = tela(real, candles_real, conta);
        ImGui::EndChild();
    }
    // Has to run inside the scrolling child and after its content, because it reads and sets the
    // scroll of the current window.
    manter_o_fim_a_vista();
    ImGui::EndChild();
    return acoes;
}

}  // namespace qor::app::pontas
