// The crypto markets in the frame: the chain kept fresh, the live snapshot on the option tabs, their replies
// and the "Opções" tab.
#include "aplicativo/cripto.hpp"

#include "aplicativo/aplicativo.hpp"
#include "binance/tempo.hpp"
#include "fmt.hpp"
#include "telas/cadeia_de_opcoes.hpp"
#include "telas/tela_opcoes.hpp"

namespace qor::app {

using namespace std::chrono;

bool cadeia_vencida(std::optional<steady_clock::time_point> ultima, steady_clock::time_point agora) {
    if (!ultima) return true;
    if (agora < *ultima) return false;
    // The cast drops the fraction: 59.9 s counts as 59 and is not due, 60.0 s is.
    return duration_cast<seconds>(agora - *ultima) >= seconds{60};
}

bool retrato_vencido(std::optional<steady_clock::time_point> ultimo, steady_clock::time_point agora) {
    if (!ultimo) return true;
    if (agora < *ultimo) return false;
    // Compared without rounding: 899 ms is too early, 900 ms is due. It matches the repaint asked
    // for by `manter_retrato_de_opcoes`.
    return agora - *ultimo >= nanoseconds{900'000'000};
}

std::vector<std::string> linhas_do_retrato(const std::optional<RetratoDeOpcoes>& r, Mercado m) {
    if (!r) return {"Ligando no fluxo de opções da " + std::string(nome_do_mercado(m)) + "..."};
    return {telas::texto_do_fluxo(r->vivo, r->erro) + " · " + core::formatar_numero(double(r->series.size()), 0) + " séries · índice US$ " +
            core::formatar_numero(r->indice, 2)};
}

std::optional<RetratoDeOpcoes> retrato_da_aba(const std::optional<RetratoDeOpcoes>& vivo,
                                              const std::optional<RetratoDeOpcoes>& cadeia) {
    if (vivo && !vivo->series.empty()) return vivo;
    // With no chain to fall back on, the live snapshot goes out as it is, without rows or absent,
    // so its error can still be shown.
    if (!cadeia) return vivo;
    RetratoDeOpcoes r = *cadeia;
    r.vivo = false;
    r.erro = vivo ? vivo->erro : std::nullopt;
    // A live index of zero counts as none. With a chain at 60000, a live snapshot without rows at
    // 60500 shows 60500, while one at 0 keeps 60000.
    if (vivo && vivo->indice > 0.0) r.indice = vivo->indice;
    return r;
}

bool aba_com_retrato(Aba aba) { return aba == Aba::Opcoes || aba == Aba::Simulador || aba == Aba::Posicoes; }

// The chain load with a visible wait. Setting the timer here also keeps `manter_cadeia_cripto`
// from asking again for the next 60 seconds.
void Aplicativo::pedir_cadeia_cripto() {
    ultima_cadeia = steady_clock::now();
    aviso.reset();
    esperar({tipo_de<CarregarCripto>(), DeFundo::Nao, true},
            std::string("Baixando as opções de BTC da ") + (mercado == Mercado::Deribit ? "Deribit" : "Binance") + "...");
    enviar_pedido(CarregarCripto{mercado == Mercado::Deribit});
}

void Aplicativo::receber(CriptoCarregada r) {
    // A reply that arrives after a move to B3 is dropped whole, or it would replace B3's source
    // summary and start a calculation from it.
    if (mercado == Mercado::B3) return;
    resumo_fonte = {std::move(r.resumo.rotulo), std::move(r.resumo.fonte), std::move(r.resumo.selic), r.resumo.taxa};
    cripto.cadeia = RetratoDeOpcoes{std::move(r.linhas), std::nullopt, r.indice, false};
    // A wait for the chain goes on as the wait for the map it asks for, which ends it.
    if (status && pedido_aguardado && pedido_aguardado->tipo == tipo_de<CarregarCripto>()) {
        pedido_aguardado = OrigemDoPedido{tipo_de<CalcularAtivo>(), DeFundo::Nao, ativo_escolhido == "BTC", ativo_escolhido};
    }
    enviar_pedido(CalcularAtivo{retrato_ajustes(ajustes), ativo_escolhido, escolha_vencimento});
}

// Refreshes the chain quietly, with no wait shown. While a status is up nothing is sent and the
// timer is left alone, so an overdue refresh goes out on the first frame after the status clears.
void Aplicativo::manter_cadeia_cripto(JanelaDoQuadro& janela) {
    if (!mercado_cripto(mercado)) return;
    if (cadeia_vencida(ultima_cadeia, steady_clock::now()) && !status) {
        ultima_cadeia = steady_clock::now();
        enviar_pedido(CarregarCripto{mercado == Mercado::Deribit});
    }
    // Without input there may be no new frame to run the test above, so one is asked for; the
    // refresh may then go out a few seconds past the 60.
    if (auto* r = janela.repintura()) r->repintar_depois(seconds{5});
}

void Aplicativo::manter_retrato_de_opcoes(JanelaDoQuadro& janela) {
    if (!mercado_cripto(mercado) || !aba_com_retrato(aba)) return;
    const auto agora = steady_clock::now();
    if (retrato_vencido(cripto.ultimo_retrato, agora)) {
        // Counted from the request, not from its reply, so that the frames drawn while waiting do
        // not each send another.
        cripto.ultimo_retrato = agora;
        enviar_pedido(LerRetratoDeOpcoes{mercado == Mercado::Deribit});
    }
    if (auto* r = janela.repintura()) r->repintar_depois(milliseconds{900});
}

void Aplicativo::receber(RetratoDeOpcoes retrato) {
    // A snapshot asked for on a crypto market that the user has since left belongs to no screen.
    if (!mercado_cripto(mercado)) return;
    // A snapshot without rows also replaces the last one; `retrato_da_aba` then shows the chain
    // instead.
    cripto.retrato = std::move(retrato);
}

// Clearing the timer along with the data makes the next snapshot due at once. Until it comes,
// `seguir_analise_cripto` has no prices and drops new suggestions.
void Aplicativo::esquecer_mercado_cripto() {
    cripto.retrato.reset();
    cripto.cadeia.reset();
    cripto.ultimo_retrato.reset();
}

void Aplicativo::soltar_fluxos_de_opcoes() {
    enviar_pedido(LerRetratoDeOpcoes{.deribit = false, .soltar = true});
}

// Draws the tab first and then carries out what the user did on it, as told by the returned value.
// The screen gets pointers to `mostrado` and to the suggestions' state, so both must outlive the
// call.
void Aplicativo::aba_opcoes(JanelaDoQuadro& janela) {
    const auto agora = data::em_utc(system_clock::now());
    telas::EstadoDaSugestao sugestao{.analisando = std::holds_alternative<ia::Rodando>(sugestoes.estado),
                                     .resultado = &sugestoes.estado,
                                     .envio = contexto_de_envio(),
                                     .modal = {janela.repintura(), true}};
    const auto mostrado = retrato_da_aba(cripto.retrato, cripto.cadeia);
    const auto r = telas::tela_opcoes(mostrado ? &*mostrado : nullptr, cripto.vencimento_das_opcoes, agora, sugestao);
    if (r.vencimento) cripto.vencimento_das_opcoes = *r.vencimento;
    if (r.descartar) descartar_sugestoes();
    if (r.sugerir) pedir_sugestao_de_estrutura();
    if (r.abrir_confirmacao) {
        const auto* pronta = std::get_if<ia::Pronta>(&sugestoes.estado);
        // The state is looked up again and the index checked, since only a finished analysis has
        // structures: with three of them, 0 to 2 open the confirmation and 3 is ignored.
        if (pronta && *r.abrir_confirmacao < pronta->estruturas.size()) {
            sugestoes.envio_a_confirmar = EnvioAConfirmar{*r.abrir_confirmacao, pronta->estruturas[*r.abrir_confirmacao]};
        }
    }
    if (r.fechar) fechar_envio_das_sugestoes();
    if (r.enviar) confirmar_envio_da_sugestao(*r.enviar);
}

}  // namespace qor::app
