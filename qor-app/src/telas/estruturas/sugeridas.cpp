/*
 * Draws the suggested structures and reports what the user asked for in `RespostaDasSugestoes`,
 * without sending or discarding anything itself. Each frame prices every structure again from the
 * chain rows and gives the same quotes and premium to the card and to its send dialog, so both
 * show the same numbers. A structure is known by its index in the suggestion list, which ties
 * together the context's flags, the pending dialog and the answer.
 */
#include "telas/estruturas/sugeridas.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "fmt.hpp"
#include "simulador_btc/payoff.hpp"
#include "telas/estruturas/dialogos.hpp"
#include "telas/estruturas/estilo.hpp"
#include "telas/estruturas/tela_posicoes.hpp"
#include "telas/estruturas/textos.hpp"
#include "ui/tema.hpp"
#include "ui/textos.hpp"

namespace qor::app::telas::estruturas {

namespace {

// Two digits each, day first: 5 March gives "05/03".
std::string dia_e_mes(std::chrono::year_month_day d) {
    return fmt::format("{:02}/{:02}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()));
}

void linha_de_erro(const std::string& erro, const ui::Paleta& p, RespostaDasSugestoes& resposta) {
    {
        // The braces end the frame before the space below, which would otherwise fall inside the
        // border; the row, declared later, closes first.
        const Grupo grupo;
        Fila f("erro da sugestão");
        f.texto("Não deu: " + erro, Estilo::Normal, p[24]);
        f.a_direita(largura_do_botao("Fechar"));
        f.antes_do_botao();
        ImGui::PushID("erro_da_sugestao");
        if (botao("Fechar", true)) resposta.descartar = true;
        ImGui::PopID();
    }
    espaco(8.0f);
}

// Draws one card from top to bottom: name and premium, legs, extremes, reasoning, then the send
// button. `n` is the net premium worked out by the caller, and `i` keeps the ids and the row names
// of the cards apart.
void painel_da_estrutura(const data::EstruturaSugerida& e, std::size_t i,
                         const std::vector<simulador_btc::CotacaoDaPerna>& cotacoes, double n,
                         const ContextoDeEnvio& envio, const ui::Paleta& p, RespostaDasSugestoes& resposta) {
    const ui::Cor call = p[1];
    const ui::Cor put = p[24];
    {
        Fila f("sugestão " + std::to_string(i));
        f.texto(e.estrutura, Estilo::Forte);
        f.texto(dia_e_mes(e.vencimento), Estilo::Normal, call);
        if (!e.vies.empty()) f.texto(e.vies, Estilo::Fraco);
        const auto caixa = texto_do_caixa(n);
        f.texto(caixa.texto, Estilo::Normal, caixa.credito ? call : put);
        // Every card, whatever button it carries, says what an AI suggestion is not.
        constexpr std::string_view kLegenda = "não é sinal validado";
        float largura = medida(kLegenda, Estilo::Fraco).x;
        // `a_direita` needs the width of the whole block before any of it is drawn. The first card
        // also carries "Fechar", which discards the whole list, so its room is added there alone.
        if (i == 0) largura += ImGui::GetStyle().ItemSpacing.x + largura_do_botao("Fechar");
        f.a_direita(largura);
        f.texto(kLegenda, Estilo::Fraco);
        if (i == 0) {
            f.antes_do_botao();
            if (botao("Fechar", true)) resposta.descartar = true;
        }
    }
    if (Grade g("pernas_sugeridas", std::to_string(i), 7); g) {
        g.cabecalho({"", "Código", "Strike", "Qtd", "Preço", "IV", "Delta"});
        // Legs and quotes are paired by position; with 3 legs and 2 quotes, two rows are drawn and
        // no index runs past either list.
        const std::size_t k = std::min(e.pernas.size(), cotacoes.size());
        for (std::size_t j = 0; j < k; ++j) {
            const auto& perna = e.pernas[j];
            g.linha();
            g.celula(perna.vendida ? "vender" : "comprar", Estilo::Forte, perna.vendida ? put : call);
            g.celula(perna.simbolo);
            g.celula(core::formatar_numero(perna.strike, 0));
            g.celula(core::formatar_numero(perna.quantidade, 0));
            g.celula(core::formatar_numero(cotacoes[j].preco, 1));
            // Volatility arrives as a fraction, so 0.55 is shown as 55 percent.
            g.celula(core::formatar_numero(cotacoes[j].iv * 100.0, 2) + "%");
            g.celula(core::formatar_numero_enxuto(cotacoes[j].delta, 3, 3));
        }
    }
    {
        const auto extremos = simulador_btc::lucro_e_perda_maximos(e.pernas, n);
        Fila f("extremos da sugestão " + std::to_string(i));
        f.texto("ganho máx", Estilo::Fraco);
        // An empty extreme means the result has no bound on that side, hence the word in place of
        // a number.
        f.texto(extremos.lucro_maximo ? core::formatar_numero(*extremos.lucro_maximo, 1) : "ilimitado", Estilo::Normal,
                call);
        f.espaco(8.0f);
        f.texto("perda máx", Estilo::Fraco);
        f.texto(extremos.perda_maxima ? core::formatar_numero(*extremos.perda_maxima, 1) : "ilimitado", Estilo::Normal,
                put);
    }
    if (!e.motivo.empty()) texto_quebrado(e.motivo, Estilo::Fraco);
    if (!e.risco.empty()) texto_quebrado(e.risco, Estilo::Fraco);
    // On paper no order goes to the exchange, so the card ends before the button.
    if (envio.ambiente == data::Ambiente::Papel) return;
    espaco(4.0f);
    // A flag list shorter than the suggestions counts as not sent for the rest, and the size test
    // keeps the index in range.
    const bool enviada = i < envio.ja_enviadas.size() && envio.ja_enviadas[i];
    // A running job blocks the button on every card, so a second send cannot be asked for from
    // here meanwhile.
    const bool habilitado = !simulador_btc::enviando(envio.andamento) && envio.tem_chave && !enviada;
    Fila f("envio da sugestão " + std::to_string(i));
    f.antes_do_botao();
    // Cards share the same button label; the index makes each id distinct.
    ImGui::PushID(static_cast<int>(i));
    if (botao(fmt::format("Enviar ordens ({})", nome_do_ambiente(envio.ambiente)), habilitado,
              enviada ? "Já enviada: a posição está na aba Posições" : "")) {
        resposta.abrir_confirmacao = i;
    }
    ImGui::PopID();
    // Having been sent outranks the missing key. While a job runs and neither applies, the button
    // is just disabled with no note.
    if (enviada) {
        f.texto("já enviada à Binance", Estilo::Fraco);
    } else if (!envio.tem_chave) {
        f.texto("falta a chave da Binance nos Ajustes", Estilo::Fraco);
    }
}

}  // namespace

// A failed analysis gives one error line and a finished one gives the cards; other states draw
// nothing, not even the job panel.
void area_das_sugestoes(const EstadoAnaliseCripto& estado, const std::vector<data::SerieCripto>& linhas,
                        const ContextoDeEnvio& envio, const modal::AmbienteModal& ambiente_modal,
                        RespostaDasSugestoes& resposta) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    if (const auto* falhou = std::get_if<ia::Falhou>(&estado)) {
        linha_de_erro(falhou->texto, p, resposta);
        return;
    }
    const auto* pronta = std::get_if<ia::Pronta>(&estado);
    if (!pronta) return;
    if (texto_situacao_ordem(envio.andamento)) resposta.fechar = true;
    for (std::size_t i = 0; i < pronta->estruturas.size(); ++i) {
        const auto& e = pronta->estruturas[i];
        const auto cotacoes = simulador_btc::precificar_pernas_sugeridas(e.pernas, linhas);
        const double n = caixa_das_cotacoes(e.pernas, cotacoes);
        {
            const Grupo grupo;
            painel_da_estrutura(e, i, cotacoes, n, envio, p, resposta);
        }
        // An empty pending index equals no `i`, so no dialog is drawn then. The card's button
        // merely sets `abrir_confirmacao`; the dialog appears once the caller hands that index
        // back in the context. It comes after the card's frame has closed.
        if (envio.confirmacao_pendente == i) {
            std::optional<std::size_t> confirmado;
            modal_enviar_estrutura(ambiente_modal, {envio.ambiente, envio.contratos_por_perna}, e, i, cotacoes, n,
                                   {resposta.fechar, confirmado});
            // Copied only when the dialog confirmed, so a later pass cannot clear an answer
            // already given.
            if (confirmado) resposta.enviar = confirmado;
        }
        espaco(2.0f);
    }
    if (!pronta->estruturas.empty()) espaco(8.0f);
}

}  // namespace qor::app::telas::estruturas
