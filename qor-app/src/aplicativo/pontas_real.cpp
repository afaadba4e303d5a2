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

// The step's commands short of one the exchange has just refused, and of all that come after
// it: the reading that follows every batch would otherwise hammer the exchange in a loop, and a
// list cut in the middle keeps its order (a cancel meant to follow a close never goes alone).
// What was cut waits for the next candle reading, which decides again from the account;
// what comes before it (a stop for a position that just opened) goes now.
// Returns what was held back.
std::vector<ComandoFuturos> sem_o_que_falhou(const std::vector<data::ResultadoComando>& resultados,
                                             std::vector<ComandoFuturos>& comandos) {
    const auto falhou = [&](const ComandoFuturos& c) {
        const std::string rotulo = data::rotulo_comando_futuros(c);
        return std::ranges::any_of(resultados, [&](const auto& r) { return r.erro && r.rotulo == rotulo; });
    };
    // A look-up the exchange just refused (it does not know the order yet) waits for the next
    // reading, and only it: what comes after it still goes.
    std::erase_if(comandos, [&](const ComandoFuturos& c) { return c.consulta() && falhou(c); });
    for (auto it = comandos.begin(); it != comandos.end(); ++it) {
        if (falhou(*it)) {
            std::vector<ComandoFuturos> adiados(std::make_move_iterator(it), std::make_move_iterator(comandos.end()));
            comandos.erase(it, comandos.end());
            return adiados;
        }
    }
    return {};
}

constexpr const char* kVoltouDesligado =
    "O app foi fechado com o setup ligado. No modo real ele volta desligado de propósito: ligue de novo quando "
    "quiser que ele mande ordem.";

}  // namespace

std::string recado_de_chaves_de_outro_ambiente(const pontas::Carteira& real, Ambiente onde, Ambiente dos_ajustes) {
    const char* em_jogo = pontas::o_que_esta_em_jogo(real);
    if (!em_jogo) {
        // Nothing of the setup is kept there: the commands were not sent, and nothing is said to rest there.
        return fmt::format("Nada foi enviado à conta {} da Binance: a chave nos Ajustes é a da conta {}, e o app não "
                           "assina pedido de {} com ela. O app não guardou nenhuma ordem nem operação do setup na "
                           "conta {}.",
                           texto_ambiente(onde), texto_ambiente(dos_ajustes), texto_ambiente(onde),
                           texto_ambiente(onde));
    }
    return fmt::format(
        "O setup tem {} na conta {} da Binance, e a chave nos Ajustes é a da conta {}: o app não assina pedido de {} "
        "com ela. Ponha nos Ajustes a chave e o segredo de {} (ou volte o ambiente para {}) para ele ler a conta e "
        "cancelar ou proteger o que ficou lá.",
        em_jogo, texto_ambiente(onde),
        texto_ambiente(dos_ajustes), texto_ambiente(onde), texto_ambiente(onde), texto_ambiente(onde));
}

std::optional<std::string> aviso_de_outro_ambiente(const pontas::Carteira& real, Ambiente dos_ajustes,
                                                   bool tem_as_chaves) {
    if (!real.ambiente || *real.ambiente == dos_ajustes || !pontas::em_jogo(real)) return std::nullopt;
    if (!tem_as_chaves) return recado_de_chaves_de_outro_ambiente(real, *real.ambiente, dos_ajustes);
    return fmt::format(
        "Ainda há {} do setup na conta {} da Binance (os Ajustes estão em {}): sigo lendo essa conta e cancelando ou "
        "protegendo o que ficou lá, com a chave que valeu nela, até não sobrar nada do setup lá.",
        real.operacao_aberta() ? "uma operação aberta" : "ordens", texto_ambiente(*real.ambiente),
        texto_ambiente(dos_ajustes));
}

bool Aplicativo::modo_real_em_jogo() const { return pontas::em_jogo(estado_pontas.real); }

namespace {

// The environment the real instance acts in: the one its consent was given under while it is
// on or has something of its own at the exchange; the settings' otherwise.
Ambiente ambiente_do_modo_real(const pontas::Carteira& real, Ambiente dos_ajustes) {
    if (real.ambiente && (real.ligado || pontas::em_jogo(real))) return *real.ambiente;
    return dos_ajustes;
}

}  // namespace

void Aplicativo::conferir_modo_real(std::vector<ComandoFuturos> comandos, bool forcar) {
    pontas::Carteira& real = estado_pontas.real;
    const bool pedido = forcar || !comandos.empty();
    if (!real.modo_real || !(real.ligado || pedido || pontas::em_jogo(real))) return;
    const Ambiente atual = ajustes.binance_ambiente;
    // Switched on before the environment was kept: the first environment it sends to is its own.
    if (real.ligado && !real.ambiente && atual != Ambiente::Papel) real.ambiente = atual;
    if (real.ligado && real.ambiente && *real.ambiente != atual) {
        // The consent was given for the other environment. The instance goes off and asks for
        // it again; its tips are cancelled where they rest, and nothing that enters a position
        // goes anywhere.
        const Ambiente antigo = *real.ambiente;
        real.ligado = false;
        real.ultimo_recado = fmt::format(
            "O ambiente da Binance mudou de {} para {} nos Ajustes: o modo real foi desligado e as pontas dele no "
            "livro de {} estão sendo canceladas. Para ele mandar ordem em {}, ligue de novo e confirme.",
            texto_ambiente(antigo), texto_ambiente(atual), texto_ambiente(antigo), texto_ambiente(atual));
        std::erase_if(comandos, [](const ComandoFuturos& c) {
            return std::holds_alternative<ComandoFuturos::ArmarPontas>(c.valor) ||
                   std::holds_alternative<ComandoFuturos::Alavancagem>(c.valor);
        });
        if (antigo != Ambiente::Papel) comandos.insert(comandos.begin(), {ComandoFuturos::CancelarPontas{}});
        gravar_pontas_com_aviso(true);
        if (antigo != Ambiente::Papel) enviar_lote_de_futuros(std::move(comandos), true, antigo);
        return;
    }
    Ambiente destino = ambiente_do_modo_real(real, atual);
    // Commands (a switch-off, a close by hand) were decided for where the instance's orders
    // live, even when the switch-off has just left it with nothing there to watch.
    if (!comandos.empty() && real.ambiente) destino = *real.ambiente;
    // Its open trade or its tips live in the other environment: they are still read and cancelled
    // or protected there, with the keys that environment last took, until nothing of the
    // instance is left there. `enviar_lote_de_futuros` refuses when no such keys are known.
    enviar_lote_de_futuros(std::move(comandos), pedido, destino);
}

void Aplicativo::enviar_lote_de_futuros(std::vector<ComandoFuturos> comandos, bool pedido, Ambiente destino) {
    pontas::Carteira& real = estado_pontas.real;
    if (contas.futuros_pendente) {
        // One request at a time. Commands asked for meanwhile (a switch-off, a close by hand)
        // wait for the reply in flight instead of being lost: the orders they cancel or the
        // position they close must not stay at the exchange because a reading was on its way.
        // They keep their environment; commands for another one than those waiting are dropped.
        if (comandos.empty()) return;
        if (contas.ambiente_em_espera && *contas.ambiente_em_espera != destino) return;
        contas.ambiente_em_espera = destino;
        contas.comandos_em_espera.insert(contas.comandos_em_espera.end(), std::make_move_iterator(comandos.begin()),
                                         std::make_move_iterator(comandos.end()));
        return;
    }
    if (destino == Ambiente::Papel) {
        real.ultimo_recado =
            "O ambiente da Binance está em papel nos Ajustes: o modo real não manda ordem nenhuma. Escolha Demo ou Real lá.";
        return;
    }
    std::string chave = variavel_de_ambiente(ajustes.binance_chave, "BINANCE_API_KEY");
    std::string segredo = variavel_de_ambiente(ajustes.binance_segredo, "BINANCE_API_SECRET");
    // Commands still due in the environment the settings left (its tips to cancel, its trade to
    // close) are signed with the keys it last answered to: the settings' keys are now the other
    // account's, and that account's refusal would leave the orders where they are.
    if (destino != ajustes.binance_ambiente) {
        auto it = contas.chaves_que_valeram.find(destino);
        if (it == contas.chaves_que_valeram.end()) {
            // The settings' keys are another account's: a request of this environment is never
            // signed with them.
            real.ultimo_recado = recado_de_chaves_de_outro_ambiente(real, destino, ajustes.binance_ambiente);
            return;
        }
        chave = it->second.chave;
        segredo = it->second.segredo;
    }
    if (chave.empty() || segredo.empty()) {
        real.ultimo_recado = "Falta a chave da API da Binance nos Ajustes para o modo real.";
        return;
    }
    if (real.ambiente && destino == *real.ambiente) {
        auto consultas = pontas::consultas_sem_resposta(real, comandos);
        comandos.insert(comandos.begin(), std::make_move_iterator(consultas.begin()),
                        std::make_move_iterator(consultas.end()));
    }
    contas.futuros_pendente = true;
    contas.chaves_do_pedido = std::pair{destino, data::ChavesApi{chave, segredo}};
    contas.fechamento_no_pedido = std::ranges::any_of(
        comandos, [](const ComandoFuturos& c) { return std::holds_alternative<ComandoFuturos::FecharAMercado>(c.valor); });
    const bool ler_saldo = hora_de_ler_a_conta(contas.saldo_futuros_lido_em, steady_clock::now(), pedido);
    // Orders of ours listed at the last reading may have filled since, counted as resting or
    // not (a tip whose cancel failed), and so may those sent without an answer: their fills are
    // read to be booked and protected. So are those of an exit a look-up found after its trade
    // ended (a stop that became an order), which keeps the instance in play: until a reading reads
    // them, the user is not told what it took of his.
    const bool ler_negocios = pedido || pontas::em_jogo(real);
    enviar_pedido(LerContaDeFuturos{std::move(chave), std::move(segredo), std::move(comandos),
                                    std::int64_t(std::min<std::uint64_t>(real.negocios_desde_ms, INT64_MAX)),
                                    ler_negocios, ler_saldo, destino});
}

// Sends the commands that waited for the reply, to the environment they were decided for,
// with those of the step when the step decided for the same one.
void Aplicativo::soltar_comandos_em_espera(std::vector<ComandoFuturos> do_passo, Ambiente do_passo_em) {
    std::vector<ComandoFuturos> todos = std::exchange(contas.comandos_em_espera, {});
    const std::optional<Ambiente> em = std::exchange(contas.ambiente_em_espera, std::nullopt);
    if (todos.empty()) {
        if (!do_passo.empty()) conferir_modo_real(std::move(do_passo), false);
        return;
    }
    if (*em == do_passo_em) {
        todos.insert(todos.end(), std::make_move_iterator(do_passo.begin()), std::make_move_iterator(do_passo.end()));
    }
    enviar_lote_de_futuros(std::move(todos), true, *em);
}

void Aplicativo::receber(SituacaoDeFuturos r) {
    pontas::Carteira& real = estado_pontas.real;
    // A position left without its stop is said where it is seen from any tab, not only in the
    // Pontas tab's account line.
    for (const auto& res : r.resultados) {
        if (res.erro && res.rotulo.starts_with("proteger")) aviso = "Modo real: " + res.rotulo + ": " + *res.erro;
    }
    contas.fechamento_no_pedido = false;
    // Where the instance acted when this batch came back: a look-up in it may end the last thing
    // of the instance's in that account (a target found filled), and the reading that came with
    // it is still the one that tells what that did there.
    const Ambiente de_acao_antes = ambiente_do_modo_real(real, ajustes.binance_ambiente);
    if (auto a = pontas::anotar_resultados(real, r.resultados)) aviso = std::move(*a);
    const std::vector<data::ResultadoComando> resultados = r.resultados;
    const Ambiente lida_em = r.ambiente;
    if (auto recado = contas.aplicar(std::move(r), ambiente_.relogio(), steady_clock::now())) {
        real.relato_da_conta = std::move(*recado);
    }
    // Only a reading of the environment the instance acts in drives it: another account's
    // position and orders say nothing about its own.
    const Ambiente de_acao = ambiente_do_modo_real(real, ajustes.binance_ambiente);
    std::vector<ComandoFuturos> comandos;
    if (lida_em != de_acao && lida_em != de_acao_antes) {
        real.relato_da_conta = fmt::format("A leitura de {} ficou de fora: o modo real age em {}.",
                                           texto_ambiente(lida_em), texto_ambiente(de_acao));
        // What the batch's commands did is kept all the same: an id learned from them is not lost
        // to a restart.
        if (!resultados.empty()) gravar_pontas_com_aviso(true);
        soltar_comandos_em_espera({}, de_acao);
        return;
    }
    const data::ContaFuturos& conta = contas.situacao_futuros->conta;
    const DataHora agora = data::agora_brasilia(ambiente_.relogio());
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
    const auto fecha = [](const std::vector<ComandoFuturos>& v) {
        return std::ranges::any_of(
            v, [](const ComandoFuturos& c) { return std::holds_alternative<ComandoFuturos::FecharAMercado>(c.valor); });
    };
    const bool fechava = fecha(comandos);
    // The part a stop held back leaves bare is said: the tab's line would otherwise tell of a
    // protection being put back that waits for the next reading.
    real.ultimo_recado += pontas::protecao_adiada(real, conta, sem_o_que_falhou(resultados, comandos));
    // A close held back waits for the next reading, which asks it again: it is not pending.
    if (fechava && !fecha(comandos)) real.motivo_pedido.reset();
    soltar_comandos_em_espera(std::move(comandos), lida_em);
}

void Aplicativo::receber(RecadoDeFuturos r) {
    const bool com_fechamento = std::exchange(contas.fechamento_no_pedido, false);
    std::vector<data::ResultadoComando> resultados = r.resultados;
    const bool fechamento_visto = std::ranges::any_of(resultados, [](const auto& x) { return x.rotulo.starts_with("fechar "); });
    if (com_fechamento && !fechamento_visto) {
        // The request failed before its commands ran (the client, the symbol's limits): the close
        // is as refused as one the exchange turned down.
        resultados.push_back({"fechar a mercado", {}, r.texto});
    }
    if (auto a = pontas::anotar_resultados(estado_pontas.real, resultados)) aviso = std::move(*a);
    pontas::Carteira& real = estado_pontas.real;
    const bool nada_saiu = r.resultados.empty();
    const bool recusado = std::ranges::any_of(r.resultados, [](const data::ResultadoComando& x) { return x.erro.has_value(); });
    if ((nada_saiu || recusado) && contas.comandos_em_espera.empty() && !real.ligado &&
        real.ultimo_recado.starts_with("Desligando")) {
        // The switch-off's batch never left (and none waits to go), or the exchange refused it: the
        // tab must not go on saying it is cancelling and closing. What stays pending is what the
        // readings that go on will do once one gets through.
        const std::string o_que = nada_saiu && r.limites_de_novo_em
                                      ? "nada foi enviado à Binance: sem os limites do BTCUSDT."
                                  : nada_saiu ? "nada foi enviado à Binance (o motivo está na linha da conta)."
                                              : "a Binance não fez o que foi pedido (o motivo está na linha da conta).";
        real.ultimo_recado = fmt::format(
            "Desligado, mas {} {}{}", o_que,
            real.operacao_aberta() ? "A posição não foi zerada e segue com o stop do setup: peça \"Fechar agora a "
                                     "mercado\" quando quiser. "
                                   : "",
            pontas::em_jogo(real) ? "As ordens do setup que ficaram no livro são canceladas na primeira leitura da conta "
                                    "que der certo; o app segue tentando."
                                  : "");
    }
    // The orders the commands placed (their ids, the exits of the open trade) and those left
    // without an answer are kept now, though the reading failed: the app closed before the next
    // reading would otherwise forget them, and book their fills as the user's.
    if (!resultados.empty()) gravar_pontas_com_aviso(true);
    real.relato_da_conta = contas.aplicar(std::move(r), steady_clock::now());
    soltar_comandos_em_espera({}, ajustes.binance_ambiente);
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
