// The real tips setup in the application: the one way a futures-account request leaves, the
// replies with the step they drive, what is sent at start and at exit, and the actions of the
// Pontas tab. Only the real instance ever reaches the exchange; the simulation sends nothing.
#include <fmt/format.h>

#include <algorithm>

#include "ajustes/pastas.hpp"
#include "aplicativo/aplicativo.hpp"
#include "binance/tempo.hpp"
#include "pontas/conta_real.hpp"
#include "pontas/modo_real.hpp"

namespace qor::app {

using namespace std::chrono;
using data::ComandoFuturos;

namespace {

// Whether the step asks again, at once, for a command that the exchange has just refused: the
// reading that follows every batch would then hammer the exchange in a loop. Such a batch
// waits for the next candle reading, which decides again from the account.
bool repete_o_que_falhou(const std::vector<data::ResultadoComando>& resultados,
                         const std::vector<ComandoFuturos>& comandos) {
    for (const auto& c : comandos) {
        const std::string rotulo = data::rotulo_comando_futuros(c);
        for (const auto& r : resultados) {
            if (r.erro && r.rotulo == rotulo) return true;
        }
    }
    return false;
}

constexpr const char* kVoltouDesligado =
    "O app foi fechado com o setup ligado. No modo real ele volta desligado de propósito: ligue de novo quando "
    "quiser que ele mande ordem.";

}  // namespace

bool Aplicativo::modo_real_em_jogo() const { return pontas::em_jogo(estado_pontas.real); }

void Aplicativo::conferir_modo_real(std::vector<ComandoFuturos> comandos, bool forcar) {
    pontas::Carteira& real = estado_pontas.real;
    const bool pedido = forcar || !comandos.empty();
    if (!real.modo_real || !(real.ligado || pedido || pontas::em_jogo(real))) return;
    if (contas.futuros_pendente) {
        // One request at a time. Commands asked for meanwhile (a switch-off, a close by hand)
        // wait for the reply in flight instead of being lost: the orders they cancel or the
        // position they close must not stay at the exchange because a reading was on its way.
        contas.comandos_em_espera.insert(contas.comandos_em_espera.end(), std::make_move_iterator(comandos.begin()),
                                         std::make_move_iterator(comandos.end()));
        return;
    }
    if (ajustes.binance_ambiente == Ambiente::Papel) {
        real.ultimo_recado =
            "O ambiente da Binance está em papel nos Ajustes: o modo real não manda ordem nenhuma. Escolha Demo ou Real lá.";
        return;
    }
    std::string chave = variavel_de_ambiente(ajustes.binance_chave, "BINANCE_API_KEY");
    std::string segredo = variavel_de_ambiente(ajustes.binance_segredo, "BINANCE_API_SECRET");
    if (chave.empty() || segredo.empty()) {
        real.ultimo_recado = "Falta a chave da API da Binance nos Ajustes para o modo real.";
        return;
    }
    contas.futuros_pendente = true;
    const bool ler_saldo = hora_de_ler_a_conta(contas.saldo_futuros_lido_em, steady_clock::now(), pedido);
    const bool ler_negocios = pedido || real.operacao_aberta() || real.no_livro.has_value();
    enviar_pedido(LerContaDeFuturos{std::move(chave), std::move(segredo), std::move(comandos),
                                    std::int64_t(std::min<std::uint64_t>(real.negocios_desde_ms, INT64_MAX)),
                                    ler_negocios, ler_saldo, ajustes.binance_ambiente});
}

void Aplicativo::receber(SituacaoDeFuturos r) {
    pontas::Carteira& real = estado_pontas.real;
    // A position left without its stop is said where it is seen from any tab, not only in the
    // Pontas tab's account line.
    for (const auto& res : r.resultados) {
        if (res.erro && res.rotulo.starts_with("proteger")) aviso = "Modo real: " + res.rotulo + ": " + *res.erro;
    }
    const std::vector<data::ResultadoComando> resultados = r.resultados;
    if (auto recado = contas.aplicar(std::move(r), ambiente_.relogio(), steady_clock::now())) {
        real.relato_da_conta = std::move(*recado);
    }
    const data::ContaFuturos& conta = contas.situacao_futuros->conta;
    const DataHora agora = data::agora_brasilia(ambiente_.relogio());
    std::vector<ComandoFuturos> comandos;
    const auto& par = estado_pontas.candles_real;
    bool passo = false;
    if (par && par->anterior && par->atual && !encerrando_modo_real_) {
        comandos = real.passo_real(conta, *par->anterior, *par->atual, agora);
        passo = true;
    } else if (pontas::em_jogo(real) || real.ligado || encerrando_modo_real_) {
        // No candle pair at hand (just started, switched off, or closing): the position is
        // still watched and the tips left on the book cancelled, but nothing is armed.
        comandos = pontas::conferir_sem_candles(real, conta, agora);
        passo = true;
    }
    if (passo) gravar_pontas_com_aviso(true);
    if (repete_o_que_falhou(resultados, comandos)) comandos.clear();
    std::vector<ComandoFuturos> todos = std::exchange(contas.comandos_em_espera, {});
    todos.insert(todos.end(), std::make_move_iterator(comandos.begin()), std::make_move_iterator(comandos.end()));
    if (!todos.empty()) conferir_modo_real(std::move(todos), false);
}

void Aplicativo::receber(RecadoDeFuturos r) {
    estado_pontas.real.relato_da_conta = contas.aplicar(std::move(r));
    if (!contas.comandos_em_espera.empty()) conferir_modo_real(std::exchange(contas.comandos_em_espera, {}), false);
}

void Aplicativo::retomar_modo_real() {
    pontas::Carteira& real = estado_pontas.real;
    if (!pontas::em_jogo(real)) return;
    std::vector<ComandoFuturos> comandos;
    if (real.no_livro) {
        // Entries left resting while no app watched them would fill with nobody to protect
        // the position: they go now, and a fill that came first is taken as the setup's own.
        comandos.push_back({ComandoFuturos::CancelarPontas{}});
        if (real.ultimo_recado.starts_with(kVoltouDesligado)) {
            real.ultimo_recado = std::string(kVoltouDesligado) +
                                 " As pontas de entrada que ele deixou no livro da Binance estão sendo canceladas; se "
                                 "uma delas executou, a posição recebe alvo e stop.";
        }
    }
    conferir_modo_real(std::move(comandos), true);
}

void Aplicativo::encerrar_modo_real(milliseconds prazo) {
    pontas::Carteira& real = estado_pontas.real;
    if (!real.no_livro && !contas.futuros_pendente) return;
    // Closing the app with entry tips on the book would leave them to fill unwatched. The
    // reading in flight is taken first (it may have armed them), then the tips are cancelled
    // and what that reading shows is protected, within the time given.
    encerrando_modo_real_ = true;
    const auto fim = steady_clock::now() + prazo;
    bool cancelou = false;
    for (;;) {
        if (!contas.futuros_pendente) {
            if (!real.no_livro || cancelou) break;
            cancelou = true;
            conferir_modo_real({{ComandoFuturos::CancelarPontas{}}}, true);
            if (!contas.futuros_pendente) break;  // refused: paper environment or no key
        }
        auto r = retornos.receber_ate(fim);
        if (!r) break;
        if (auto* s = std::get_if<SituacaoDeFuturos>(&*r)) {
            receber(std::move(*s));
        } else if (auto* f = std::get_if<RecadoDeFuturos>(&*r)) {
            receber(std::move(*f));
        }
    }
    encerrando_modo_real_ = false;
}

}  // namespace qor::app
