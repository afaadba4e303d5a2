/*
 * Draws the list of followed structures in immediate mode, one pass per frame, and hands what the
 * user clicked back in an AcoesSimulador instead of changing the portfolio. The entry function
 * draws the header first because its combo may change the filter, and the list below is then cut
 * with the value already updated. Each kept structure becomes a framed block of rows and a leg
 * table, with its figures worked out in textos.cpp and simulador_btc. The delete dialog comes last
 * and depends on a pending moment that the caller keeps between frames.
 */
#include "telas/estruturas/tela_simulador.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "fmt.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "simulador_btc/payoff.hpp"
#include "telas/estruturas/dialogos.hpp"
#include "telas/estruturas/estilo.hpp"
#include "telas/estruturas/textos.hpp"
#include "ui/tema.hpp"
#include "ui/widgets.hpp"

namespace qor::app::telas::estruturas {

namespace {

// Zero takes the same palette entry as a gain, whereas resumo_das_liquidadas counts a result as
// "no azul" when it is above zero. NaN falls to the loss colour.
ui::Cor cor_do_sinal(double v, const ui::Paleta& p) { return v >= 0.0 ? p[1] : p[24]; }

// The summary covers the whole portfolio whatever the filter, so it does not change when the combo
// does. The combo works directly on `r.filtro_simulador`, which must therefore hold the caller's
// filter before this call.
void cabecalho(const simulador_btc::Carteira& carteira, AcoesSimulador& r, const ui::Paleta& p) {
    Fila f("cabeçalho do simulador");
    f.texto("Estruturas sugeridas", Estilo::Titulo);
    const auto resumo = resumo_das_liquidadas(carteira);
    // With nothing settled yet, "0/0 no azul" and a sum of zero would say nothing, so the summary
    // is left out.
    if (resumo.liquidadas > 0) {
        f.espaco(12.0f);
        f.texto(fmt::format("{}/{} no azul", resumo.no_azul, resumo.liquidadas), Estilo::Fraco);
        f.texto(core::formatar_numero(resumo.soma, 1), Estilo::Normal, resumo.soma >= 0.0 ? p[1] : p[24]);
    }
    f.a_direita(ui::pt(190.0f));
    f.antes_do_botao();
    ui::combo_filtro_de_situacao("mostrar_simulador", r.filtro_simulador);
}

// One structure's block: title row, leg table, extremes, texts and, if sent, the execution row.
// The registration moment serves both as the toolkit id and as the key a delete request carries,
// so two structures sharing a moment would share both.
void bloco(const simulador_btc::Acompanhada& a, const std::vector<data::SerieCripto>& linhas, core::DataHora agora,
           AcoesSimulador& r, const ui::Paleta& p) {
    const std::string chave = texto_data_hora_chave(a.registrada);
    // Scopes every widget id below to this structure; without it the delete buttons of different
    // blocks could collide. It has to be matched by the PopID at the end, so an early return in
    // between would leave the id stack unbalanced.
    ImGui::PushID(chave.c_str());
    {
        // The braces destroy this row object before the leg table starts.
        Fila f("estrutura " + chave);
        f.texto(a.nome, Estilo::Forte);
        if (!a.vies.empty()) f.texto(a.vies, Estilo::Fraco);
        const auto caixa = texto_do_caixa(a.caixa);
        f.texto(caixa.texto, Estilo::Normal, caixa.credito ? p[1] : p[24]);
        f.espaco(12.0f);
        // Settled structures show the stored result; open ones are priced again on each frame from
        // the rows of `linhas`.
        if (a.liquidacao) {
            f.texto("liquidou a", Estilo::PequenoFraco);
            f.texto(core::formatar_numero(a.liquidacao->preco, 2), Estilo::Normal);
            f.texto("resultado", Estilo::PequenoFraco);
            f.texto(core::formatar_numero(a.liquidacao->resultado, 1), Estilo::Forte,
                    cor_do_sinal(a.liquidacao->resultado, p));
        } else {
            f.texto("desmontando agora", Estilo::PequenoFraco);
            // No value means that at least one leg has no row, so a dash is shown rather than a
            // partial sum.
            if (const auto v = valor_desmontando(a, linhas)) {
                f.texto(core::formatar_numero(*v, 1), Estilo::Forte, cor_do_sinal(*v, p));
            } else {
                f.texto("—", Estilo::Fraco);
            }
            f.texto(texto_do_vencimento(a.vencimento, agora), Estilo::PequenoFraco);
        }
        // From the right end: the delete button, then the registration time to its left.
        const std::string hora = hora_em_brasilia(a.registrada);
        // The right-aligned group needs its width before it is drawn: text, one item spacing and
        // the button. A widget added to this end of the row must be added here too.
        const float largura = medida(hora, Estilo::PequenoFraco).x + ImGui::GetStyle().ItemSpacing.x +
                              largura_da_lixeira();
        f.a_direita(largura);
        f.texto(hora, Estilo::PequenoFraco);
        f.antes_do_botao();
        // A structure with an execution record cannot be deleted from here: the button is disabled
        // and its tooltip gives the reason.
        const bool enviada = a.execucao.has_value();
        if (botao_de_lixeira(!enviada, enviada ? "Enviada à Binance: não pode ser excluída" : "Excluir do simulador")) {
            r.pedir_exclusao = a.registrada;
        }
    }
    if (Grade g("pernas_simulador", chave, 6); g) {
        g.cabecalho({"", "Código", "Strike", "Qtd", "Entrada", "Saída"});
        for (const auto& perna : a.pernas) {
            g.linha();
            g.celula(perna.comprada ? "comprar" : "vender", Estilo::Forte, perna.comprada ? p[1] : p[24]);
            g.celula(perna.simbolo);
            g.celula(core::formatar_numero(perna.strike, 0));
            g.celula(core::formatar_numero(perna.quantidade, 0));
            g.celula(core::formatar_numero(perna.preco, 1));
            g.celula(saida_da_perna(a, perna, linhas));
        }
    }
    {
        // An absent extreme means that side has no bound, hence "ilimitado" instead of a number.
        const auto extremos = simulador_btc::lucro_e_perda_da_estrutura(a);
        Fila f("extremos " + chave);
        f.texto("spot na entrada", Estilo::PequenoFraco);
        f.texto(core::formatar_numero(a.spot, 2), Estilo::Normal);
        f.espaco(8.0f);
        f.texto("ganho máx", Estilo::PequenoFraco);
        f.texto(extremos.lucro_maximo ? core::formatar_numero(*extremos.lucro_maximo, 1) : "ilimitado", Estilo::Normal,
                p[1]);
        f.espaco(8.0f);
        f.texto("perda máx", Estilo::PequenoFraco);
        f.texto(extremos.perda_maxima ? core::formatar_numero(*extremos.perda_maxima, 1) : "ilimitado", Estilo::Normal,
                p[24]);
    }
    if (!a.motivo.empty()) texto_quebrado(a.motivo, Estilo::PequenoFraco);
    if (!a.risco.empty()) texto_quebrado(a.risco, Estilo::PequenoFraco);
    if (a.execucao) {
        espaco(2.0f);
        // Sets the cash of the actual fills beside the paper cash of the same structure, both with
        // two decimals so that small differences show. Fees stand apart and include those of
        // unwound legs.
        const auto& e = *a.execucao;
        Fila f("execução " + chave);
        f.texto(fmt::format("enviada ({})", nome_do_ambiente(e.ambiente)), Estilo::Forte,
                e.ambiente == data::Ambiente::Real ? p[24] : p[1]);
        f.texto("caixa", Estilo::PequenoFraco);
        f.texto(core::formatar_numero(simulador_btc::soma_preenchidas(e), 2), Estilo::Normal);
        f.texto("vs. papel", Estilo::PequenoFraco);
        f.texto(core::formatar_numero(a.caixa, 2), Estilo::Normal);
        f.texto("taxas", Estilo::PequenoFraco);
        f.texto(core::formatar_numero(taxas_do_envio(e), 2), Estilo::Normal);
    }
    ImGui::PopID();
}

}  // namespace

// Returns a fresh set of actions each frame; apart from the filter, which starts from the caller's
// value, each field stays empty or false unless something happened in this frame. The caller has
// to keep the filter and the pending deletion and pass them in again.
AcoesSimulador tela_estruturas_sugeridas(const simulador_btc::Carteira& carteira,
                                         const std::vector<data::SerieCripto>& linhas, core::DataHora agora,
                                         std::uint8_t filtro_simulador, std::optional<core::DataHora> excluir_pendente,
                                         const modal::AmbienteModal& ambiente_modal) {
    AcoesSimulador r;
    r.filtro_simulador = filtro_simulador;
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    cabecalho(carteira, r, p);
    espaco(4.0f);
    // The changed spacing is meant for the separator alone, so it is popped straight after.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, ui::pt(6.0f)});
    ImGui::Separator();
    ImGui::PopStyleVar();
    if (carteira.estruturas.empty()) {
        // An empty portfolio and a filter that hides everything get different messages, so the
        // user can tell that changing the filter would help.
        espaco(24.0f);
        centrado("Nenhuma estrutura sugerida ainda.");
    } else if (const auto kept = estruturas_filtradas(carteira.estruturas, r.filtro_simulador); kept.empty()) {
        espaco(24.0f);
        centrado(fmt::format("Nenhuma estrutura: {}.", ui::nome_do_filtro_de_situacao(r.filtro_simulador)));
    } else {
        // Dear ImGui requires EndChild even when BeginChild returns false, which is why it stands
        // outside the if.
        if (ImGui::BeginChild("##rolagem_do_simulador", {0.0f, 0.0f})) {
            for (const auto* a : kept) {
                {
                    // The inner braces end the Grupo before the gap is added, leaving the gap
                    // between frames and not inside one.
                    const Grupo grupo;
                    bloco(*a, linhas, agora, r, p);
                }
                espaco(2.0f);
            }
        }
        ImGui::EndChild();
    }
    if (excluir_pendente) {
        // The structure is looked up again each frame. If it is no longer in the portfolio, no
        // dialog is drawn and no action is reported.
        if (const auto* a = carteira.achar(*excluir_pendente)) {
            std::optional<core::DataHora> confirmado;
            modal_excluir_estrutura(ambiente_modal, *a, {r.fechar_dialogo, confirmado});
            if (confirmado) r.confirmar_exclusao = confirmado;
        }
    }
    return r;
}

}  // namespace qor::app::telas::estruturas
