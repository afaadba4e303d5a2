/*
 * Draws the positions tab and returns the user's acts in one `AcoesPosicoes`, which the header
 * fills first and the structure blocks may add to. `tela_posicoes_binance` runs the order: header,
 * account line, job panel, then the filtered structures, handed to a drawing callback inside a
 * scrolling area. The job panel and its outcome text stand apart from the tab, and the suggestions
 * area uses the panel too.
 */
#include "telas/estruturas/tela_posicoes.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "fmt.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "simulador_btc/payoff.hpp"
#include "telas/estruturas/estilo.hpp"
#include "telas/estruturas/textos.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::estruturas {

namespace {

void cabecalho(const EstadoPosicoes& e, AcoesPosicoes& r, const ui::Paleta& p) {
    Fila f("cabeçalho das posições");
    f.texto("Posições na Binance", Estilo::Titulo);
    // The real environment takes the colour used here for losses and failures, so it stands out
    // from the others.
    f.texto(nome_do_ambiente(e.ambiente), Estilo::Forte, e.ambiente == data::Ambiente::Real ? p[24] : p[1]);
    const float espaco_x = ImGui::GetStyle().ItemSpacing.x;
    // Must add up exactly what is drawn after `a_direita`: 190 points for the filter, a spacing
    // and the button, plus the reading's time and one more spacing when there is one. A new item
    // in this block needs its width added here.
    float largura = ui::pt(190.0f) + espaco_x + largura_do_botao("Atualizar");
    if (e.conta_vista) largura += medida(*e.conta_vista, Estilo::Fraco).x + espaco_x;
    // From the right end: "Atualizar", the reading's time, the filter.
    f.a_direita(largura);
    f.antes_do_botao();
    // Writes straight into the answer, which already holds the current filter, so a new choice
    // filters the list in this same frame.
    ui::combo_filtro_de_situacao("mostrar_posicoes", r.filtro_posicoes);
    if (e.conta_vista) f.texto(*e.conta_vista, Estilo::Fraco);
    f.antes_do_botao();
    if (botao("Atualizar", true)) r.atualizar = true;
}

void linha_da_conta(const EstadoPosicoes& e, const ui::Paleta& p) {
    // Without a reading there are no figures to show; one dim line tells paper, where none is
    // expected, from an account not yet queried.
    if (!e.conta) {
        texto(e.ambiente == data::Ambiente::Papel ? "O ambiente está em papel: nenhuma ordem sai do app."
                                                  : "Conta ainda não consultada.",
              Estilo::Fraco);
        return;
    }
    const auto& c = *e.conta;
    Fila f("conta");
    f.texto("margem", Estilo::Fraco);
    f.texto(fmt::format("{} {}", core::formatar_numero(c.saldo, 2), c.moeda), Estilo::Normal);
    f.texto("livre", Estilo::Fraco);
    f.texto(core::formatar_numero(c.disponivel, 2), Estilo::Normal);
    f.texto("em aberto", Estilo::Fraco);
    // An open result of exactly zero takes the gain colour.
    f.texto(core::formatar_numero(c.pnl_aberto, 2), Estilo::Normal, c.pnl_aberto >= 0.0 ? p[1] : p[24]);
}

}  // namespace

// Tests in order of weight: a recorded failure gives its own text, then any leg not filled whole
// gives the generic failure, and just what passes both gets the summary with cash and fees.
TextoDoResultado texto_do_envio_concluido(const simulador_btc::Envio& envio) {
    if (envio.falha) return {*envio.falha, false};
    // Starts false for a run without legs, which the loop alone would pass as a success.
    bool todas = !envio.pernas.empty();
    // The panel reads a success only when every forward order filled whole.
    for (const auto& p : envio.pernas) todas = todas && p.situacao == "FILLED" && p.quantidade > 0.0;
    if (!todas) return {"As ordens não saíram todas.", false};
    // Fees count the forward legs and the orders in `desmontadas`: two legs at 0.30 and one of
    // those at 0.10 show 0.70.
    double taxas = 0.0;
    for (const auto& p : envio.pernas) taxas += p.taxa;
    for (const auto& p : envio.desmontadas) taxas += p.taxa;
    return {fmt::format("{} no {}: caixa {}, taxas {}",
                        envio.proposito == simulador_btc::Proposito::Zerar ? "Estrutura zerada" : "Estrutura montada",
                        nome_do_ambiente(envio.ambiente),
                        core::formatar_numero(simulador_btc::soma_preenchidas(envio), 2),
                        core::formatar_numero(taxas, 2)),
            true};
}

// Idle draws nothing and returns false. While sending there is a message but no button, so a
// running job cannot be dismissed here. Otherwise it returns true in the frame "Fechar" is
// clicked, and the caller has to clear the state, or the panel is drawn again.
bool texto_situacao_ordem(const simulador_btc::EstadoAndamento& andamento) {
    namespace an = simulador_btc::andamento;
    if (std::holds_alternative<an::Parado>(andamento)) return false;
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    bool fechar = false;
    {
        const Grupo grupo;
        if (std::holds_alternative<an::Enviando>(andamento)) {
            Fila f("andamento");
            f.texto("Mandando as pernas para a Binance...", Estilo::Normal);
        } else {
            std::string t;
            ui::Cor c = p[24];
            if (const auto* pronto = std::get_if<an::Concluido>(&andamento)) {
                const auto r = texto_do_envio_concluido(pronto->envio);
                t = r.texto;
                c = r.sucesso ? p[1] : p[24];
            } else if (const auto* falhou = std::get_if<an::Falhou>(&andamento)) {
                t = "Não enviei: " + falhou->texto;
            }
            // The outcome wraps before the button, so a long failure never hides it.
            const float botao_x = largura_do_botao("Fechar");
            const float direita = ImGui::GetContentRegionMaxAbs().x;
            // Kept before the text is drawn, so the button lines up with the first line even when
            // the outcome wraps over several.
            const ImVec2 topo = ImGui::GetCursorScreenPos();
            // `texto_quebrado` respects a wrap position already set, so this one holds; the edge
            // is converted from screen to window coordinates as it does there.
            ImGui::PushTextWrapPos(direita - botao_x - ImGui::GetStyle().ItemSpacing.x - ImGui::GetWindowPos().x +
                                   ImGui::GetScrollX());
            texto_quebrado(t, Estilo::Normal, c);
            ImGui::PopTextWrapPos();
            ImGui::SameLine();
            ImGui::SetCursorScreenPos({direita - botao_x, topo.y});
            fechar = botao("Fechar", true);
        }
    }
    espaco(4.0f);
    return fechar;
}

// Filter 0 keeps the open structures, 1 the resolved ones, and any other value both. Those without
// a sending run are left out, and the order is from the end of the list to its start. The pointers
// aim into `lista`, so they hold only while it is neither changed nor destroyed.
std::vector<const simulador_btc::Acompanhada*> estruturas_enviadas_filtradas(
    const std::vector<simulador_btc::Acompanhada>& lista, std::uint8_t filtro) {
    std::vector<const simulador_btc::Acompanhada*> r;
    for (auto it = lista.rbegin(); it != lista.rend(); ++it) {
        if (!it->execucao) continue;
        // An order of unknown outcome may hold a position: such a structure is not resolved.
        const bool aberta = !simulador_btc::posicao_aberta(*it).empty() ||
                            !simulador_btc::ordens_de_estado_desconhecido(*it).empty();
        if (filtro == 0 && !aberta) continue;
        if (filtro == 1 && aberta) continue;
        r.push_back(&*it);
    }
    return r;
}

AcoesPosicoes tela_posicoes_binance(const EstadoPosicoes& estado, const simulador_btc::Carteira& carteira,
                                    const std::vector<data::SerieCripto>& linhas, core::DataHora agora,
                                    const DesenharEnviadas& blocos, const modal::AmbienteModal& ambiente_modal) {
    AcoesPosicoes r;
    // Starts from the current filter, so a frame without a choice returns the same one instead of
    // a default.
    r.filtro_posicoes = estado.filtro_posicoes;
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    cabecalho(estado, r, p);
    linha_da_conta(estado, p);
    espaco(4.0f);
    // The wider vertical spacing is meant for the separator alone and is popped right after it.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, ui::pt(6.0f)});
    ImGui::Separator();
    ImGui::PopStyleVar();
    // Comes before the early returns below, so the outcome of a job is seen even with no structure
    // to list.
    if (texto_situacao_ordem(estado.andamento)) r.fechar = true;
    // Looked up before filtering, to tell an account where nothing was ever sent from a filter
    // that hides everything.
    const bool alguma = std::any_of(carteira.estruturas.begin(), carteira.estruturas.end(),
                                    [](const auto& a) { return a.execucao.has_value(); });
    if (!alguma) {
        espaco(24.0f);
        centrado("Nenhuma estrutura enviada à Binance ainda.");
        return r;
    }
    const auto enviadas = estruturas_enviadas_filtradas(carteira.estruturas, r.filtro_posicoes);
    if (enviadas.empty()) {
        espaco(24.0f);
        centrado(fmt::format("Nenhuma estrutura: {}.", ui::nome_do_filtro_de_situacao(r.filtro_posicoes)));
        return r;
    }
    if (ImGui::BeginChild("##rolagem_das_posicoes", {0.0f, 0.0f})) {
        if (blocos) blocos({enviadas, linhas, estado.posicoes, agora, estado.andamento,
                            estado.zerar_pendente, estado.ambiente, ambiente_modal, estado.em_conferencia},
                           r);
    }
    // ImGui requires `EndChild` whatever `BeginChild` returned, so it stays outside the condition.
    ImGui::EndChild();
    return r;
}

}  // namespace qor::app::telas::estruturas
