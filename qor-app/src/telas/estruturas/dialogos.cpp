/*
 * Draws the confirmation dialogs for sending, zeroing and excluding a structure, and wraps each in
 * the modal host. A `modal_*` function picks the window id and colours, `no_modal` runs the
 * matching `dialogo_*` as the modal's content, and the buttons there write to the caller's slots.
 * Confirming stores a key (the suggestion's index or the structure's `registrada`) and leaves the
 * close flag alone, while cancelling or dismissing only raises that flag. The caller has to read
 * both slots after the call and act on them.
 */
#include "telas/estruturas/dialogos.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "fmt.hpp"
#include "telas/estruturas/estilo.hpp"
#include "telas/estruturas/textos.hpp"
#include "simulador_btc/acompanhamento.hpp"
#include "ui/tema.hpp"

namespace qor::app::telas::estruturas {

namespace {

// Day first, each part padded with zeros: 5 March 2027 becomes "05/03/2027". The casts give the
// format plain integers to pad.
std::string data_completa(std::chrono::year_month_day d) {
    return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                       static_cast<int>(d.year()));
}

// The papel environment sends nothing: the dialog says so, since its title speaks of an account.
void aviso_de_papel(data::Ambiente ambiente, ui::Cor positiva) {
    if (ambiente != data::Ambiente::Papel) return;
    texto_quebrado("O ambiente está em papel: nenhuma ordem sai do app.", Estilo::Forte, positiva);
}

// The confirming button. In the real environment it never takes the keyboard's focus, so neither Enter nor
// Space can send real orders: only a click does.
bool botao_de_confirmar(std::string_view rotulo, data::Ambiente ambiente, bool habilitado,
                        std::optional<ui::Cor> cor = std::nullopt) {
    const bool real = ambiente == data::Ambiente::Real;
    // The push and the pop hang on the same `real` value, so ImGui's flag stack stays balanced and
    // the flag covers this one button, not the cancel button drawn after it.
    if (real) ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    const bool clicado = botao(rotulo, habilitado, {}, cor);
    if (real) ImGui::PopItemFlag();
    return clicado;
}

bool botao_cancelar() { return botao("Cancelar", true); }

void par(Fila& f, std::string_view rotulo, std::string_view valor, ui::Cor cor, bool forte = false) {
    f.texto(rotulo, Estilo::Fraco);
    f.texto(valor, forte ? Estilo::Forte : Estilo::Normal, cor);
}

// An empty value means there is no bound. Otherwise the figure for one unit is scaled by the
// factor: 1500 at 0.01 contracts per unit shows as 15.
std::string ou_ilimitado(const std::optional<double>& v, double fator) {
    return v ? core::formatar_numero(*v * fator, 2) : "ilimitado";
}

}  // namespace

double caixa_das_cotacoes(const std::vector<data::PernaSugerida>& pernas,
                          const std::vector<simulador_btc::CotacaoDaPerna>& cotacoes) {
    // Negative zero is the neutral start of a floating-point sum, since adding any value to it
    // returns that value unchanged, sign of zero included. With no pairs the result is −0, which
    // the send dialog labels as a credit because −0 < 0 is false.
    double caixa = -0.0;
    const std::size_t n = std::min(pernas.size(), cotacoes.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Selling brings money in and buying pays it out. One unit sold at 500 and one bought at
        // 300 give 500 − 300 = 200, a net credit.
        caixa += (pernas[i].vendida ? 1.0 : -1.0) * pernas[i].quantidade * cotacoes[i].preco;
    }
    return caixa;
}

void dialogo_enviar_estrutura(const EnvioDoDialogo& envio, ui::Cor positiva, ui::Cor negativa,
                              const data::EstruturaSugerida& estrutura, std::size_t indice,
                              const std::vector<simulador_btc::CotacaoDaPerna>& cotacoes, double caixa,
                              SlotsDoDialogo<std::size_t> slots) {
    const bool real = envio.ambiente == data::Ambiente::Real;
    texto_quebrado(real ? "Enviar para a conta REAL da Binance" : "Enviar para a conta demo da Binance",
                   Estilo::Titulo, real ? negativa : positiva);
    texto_quebrado(estrutura.estrutura + " · " + data_completa(estrutura.vencimento), Estilo::Fraco);
    aviso_de_papel(envio.ambiente, positiva);
    espaco(8.0f);
    // Leg quantities, `caixa` and the extremes are all per unit of the structure; every figure
    // shown is multiplied by this factor once.
    const double k = envio.contratos;
    if (Grade g("pernas_do_envio", std::to_string(indice), 5); g) {
        g.cabecalho({"", "Código", "Contratos", "Preço", "Caixa"});
        // A leg without a quote, or a quote without a leg, gets no row, the same pairing that
        // `caixa_das_cotacoes` uses.
        const std::size_t n = std::min(estrutura.pernas.size(), cotacoes.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto& perna = estrutura.pernas[i];
            // A sold leg of quantity 2 at 0.01 contracts per unit is 0.02 contracts; at a price of
            // 500 its cash cell shows +10.
            const double contratos = perna.quantidade * k;
            const double preco = cotacoes[i].preco;
            g.linha();
            g.celula(perna.vendida ? "vender" : "comprar", Estilo::Forte, perna.vendida ? negativa : positiva);
            g.celula(perna.simbolo);
            g.celula(core::formatar_numero(contratos, 2));
            g.celula(core::formatar_numero(preco, 1));
            g.celula(core::formatar_numero((perna.vendida ? 1.0 : -1.0) * contratos * preco, 2));
        }
    }
    // Computed from the per-unit legs and per-unit cash. Scaling `caixa` before this call would
    // count the factor twice, because the results are multiplied by `k` when shown.
    const auto extremos = simulador_btc::lucro_e_perda_maximos(estrutura.pernas, caixa);
    espaco(8.0f);
    {
        Fila f("resumo do envio");
        // The word and the colour carry the sign, so the amount is shown as a magnitude: −12.5
        // reads as a debit of 12.5. Exactly zero counts as a credit.
        const bool debito = caixa < 0.0;
        par(f, debito ? "débito" : "crédito", core::formatar_numero(std::fabs(caixa * k), 2), debito ? negativa : positiva);
        f.espaco(8.0f);
        par(f, "ganho máx", ou_ilimitado(extremos.lucro_maximo, k), positiva);
        f.espaco(8.0f);
        par(f, "perda máx", ou_ilimitado(extremos.perda_maxima, k), negativa);
    }
    espaco(8.0f);
    texto_quebrado("As pernas saem uma a uma, LIMIT com validade FOK, as compradas primeiro. Se alguma não casar, "
                   "desmonto o que entrou.",
                   Estilo::Fraco);
    espaco(8.0f);
    // Only the index is recorded here. The dialog doesn't close itself on confirmation; the caller
    // decides that from the slot.
    if (botao_de_confirmar(fmt::format("Confirmar ({})", nome_do_ambiente(envio.ambiente)), envio.ambiente, true)) {
        slots.confirmado = indice;
    }
    ImGui::SameLine();
    if (botao_cancelar()) slots.fechar = true;
}

void dialogo_zerar_estrutura(data::Ambiente ambiente, ui::Cor positiva, ui::Cor negativa,
                             const simulador_btc::Acompanhada& estrutura,
                             const std::expected<std::vector<simulador_btc::PernaOrdem>, std::string>& pernas,
                             const std::vector<data::SerieCripto>& linhas, SlotsDoDialogo<core::DataHora> slots) {
    const bool real = ambiente == data::Ambiente::Real;
    texto_quebrado(real ? "Zerar na conta REAL da Binance" : "Zerar na conta demo da Binance", Estilo::Titulo,
                   real ? negativa : positiva);
    texto_quebrado(estrutura.nome + " · " + data_completa(estrutura.vencimento), Estilo::Fraco);
    aviso_de_papel(ambiente, positiva);
    espaco(8.0f);
    // On an error the reason takes the place of the table, result and order notice, and the
    // confirm button below is disabled by the same condition, so no confirmation can be stored
    // without legs.
    if (!pernas) {
        texto_quebrado(pernas.error(), Estilo::Normal, negativa);
    } else {
        if (Grade g("pernas_da_zeragem", texto_data_hora_chave(estrutura.registrada), 5); g) {
            g.cabecalho({"", "Código", "Contratos", "Preço", "Caixa"});
            double total = 0.0;
            for (const auto& p : *pernas) {
                // These quantities are already in contracts, so unlike in the send dialog no
                // factor is applied. Selling 0.02 at 400 adds 8 to the total, and buying the same
                // would take 8 away.
                const double caixa = (p.vende ? 1.0 : -1.0) * p.quantidade * p.preco;
                total += caixa;
                g.linha();
                g.celula(p.vende ? "vender" : "comprar", Estilo::Forte, p.vende ? negativa : positiva);
                g.celula(p.simbolo);
                g.celula(core::formatar_numero(p.quantidade, 2));
                g.celula(core::formatar_numero(p.preco, 1));
                g.celula(core::formatar_numero(caixa, 2));
            }
            g.linha();
            g.celula("");
            g.celula("caixa de zerar", Estilo::Fraco);
            g.celula("");
            g.celula("");
            g.celula(core::formatar_numero(total, 2), Estilo::Forte);
        }
        // This row is left out when no result can be computed; the legs and the confirm button
        // don't depend on it.
        if (const auto r = simulador_btc::resultado_se_zerar_agora(estrutura, linhas)) {
            espaco(4.0f);
            Fila f("resultado da zeragem");
            par(f, "resultado real se zerar agora", core::formatar_numero(*r, 2), *r >= 0.0 ? positiva : negativa, true);
        }
        texto_quebrado("As ordens saem uma a uma, LIMIT com validade FOK, a ponta vendida recomprada primeiro. O "
                       "acompanhamento em papel segue até o vencimento.",
                       Estilo::Fraco);
    }
    espaco(8.0f);
    if (botao_de_confirmar(fmt::format("Zerar ({})", nome_do_ambiente(ambiente)), ambiente, pernas.has_value())) {
        // `registrada` identifies the structure to the caller, as the table's key and the modal's
        // window id also do.
        slots.confirmado = estrutura.registrada;
    }
    ImGui::SameLine();
    if (botao_cancelar()) slots.fechar = true;
}

void dialogo_excluir_estrutura(const simulador_btc::Acompanhada& estrutura, ui::Cor negativa,
                               SlotsDoDialogo<core::DataHora> slots) {
    texto_quebrado("Excluir do simulador", Estilo::Titulo);
    texto_quebrado(estrutura.nome + " · " + data_completa(estrutura.vencimento), Estilo::Fraco);
    espaco(8.0f);
    texto_quebrado("Sai da lista e do placar, e não volta. O que já foi medido nela se perde.", Estilo::Fraco);
    espaco(8.0f);
    // Uses the plain button, without the focus rule of `botao_de_confirmar`, because excluding
    // sends no order in any environment.
    if (botao("Excluir", true, {}, negativa)) slots.confirmado = estrutura.registrada;
    ImGui::SameLine();
    if (botao_cancelar()) slots.fechar = true;
}

namespace {

// The host's dismissal (veil or Escape) closes like "Cancelar".
template <class F>
void no_modal(const modal::AmbienteModal& ambiente, std::string id, float largura, F&& conteudo, bool& fechar) {
    const ui::Paleta& p = ui::estado_da_ui().paleta;
    // Set when the content itself asks to close, so that this route reaches the caller even if
    // `mostrar` doesn't report it in its own return value.
    bool fechou_por_dentro = false;
    const bool fechou = modal::mostrar(
        {std::move(id), "", largura + 56.0f, std::nullopt}, p,
        [&](modal::Conteudo& c) {
            // A fresh flag for each run of the content. It stands in for the caller's close slot,
            // so a cancel also passes through `c.fechar` and the host learns that it must close.
            bool f = false;
            conteudo(p, f);
            if (f) {
                fechou_por_dentro = true;
                c.fechar = true;
            }
        },
        ambiente);
    // The caller's flag is only ever raised here, never lowered; resetting it is up to the caller.
    if (fechou || fechou_por_dentro) fechar = true;
}

}  // namespace

void modal_enviar_estrutura(const modal::AmbienteModal& ambiente, const EnvioDoDialogo& envio,
                            const data::EstruturaSugerida& estrutura, std::size_t indice,
                            const std::vector<simulador_btc::CotacaoDaPerna>& cotacoes, double caixa,
                            SlotsDoDialogo<std::size_t> slots) {
    // The index in the id keeps the windows of different suggestions apart. The inner slots pair
    // the local flag `f` with the caller's own confirmation slot, so a confirmation is written
    // straight through while closing takes the route in `no_modal`.
    no_modal(
        ambiente, "confirmar_envio" + std::to_string(indice), kLarguraEnviar,
        [&](const ui::Paleta& p, bool& f) {
            dialogo_enviar_estrutura(envio, p[1], p[24], estrutura, indice, cotacoes, caixa, {f, slots.confirmado});
        },
        slots.fechar);
}

void modal_zerar_estrutura(const modal::AmbienteModal& ambiente, data::Ambiente ambiente_binance,
                           const simulador_btc::Acompanhada& estrutura,
                           const std::expected<std::vector<simulador_btc::PernaOrdem>, std::string>& pernas,
                           const std::vector<data::SerieCripto>& linhas, SlotsDoDialogo<core::DataHora> slots) {
    // `ambiente` is the modal host's environment and `ambiente_binance` the account's; the second
    // one decides the title and the focus rule of the confirm button.
    no_modal(
        ambiente, "zerar" + texto_data_hora_chave(estrutura.registrada), kLarguraZerar,
        [&](const ui::Paleta& p, bool& f) {
            dialogo_zerar_estrutura(ambiente_binance, p[1], p[24], estrutura, pernas, linhas, {f, slots.confirmado});
        },
        slots.fechar);
}

void modal_excluir_estrutura(const modal::AmbienteModal& ambiente, const simulador_btc::Acompanhada& estrutura,
                             SlotsDoDialogo<core::DataHora> slots) {
    // The content never consults an account environment, so only the negative colour is passed on.
    no_modal(
        ambiente, "excluir" + texto_data_hora_chave(estrutura.registrada), kLarguraExcluir,
        [&](const ui::Paleta& p, bool& f) { dialogo_excluir_estrutura(estrutura, p[24], {f, slots.confirmado}); },
        slots.fechar);
}

}  // namespace qor::app::telas::estruturas
