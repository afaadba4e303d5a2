#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binance/registros.hpp"
#include "binance_ordens/assinatura.hpp"
#include "worker/mensagens.hpp"

namespace qor::app {

// The Binance account readings the window keeps: the options account with its positions
// (the positions tab) and the last futures-account reading (the real tips setup).
struct ContasBinance {
    std::optional<data::ContaOpcoes> conta_opcoes;
    std::vector<data::PosicaoOpcao> posicoes_opcoes;
    std::optional<std::chrono::system_clock::time_point> conta_lida_em;  // UTC
    // The environment the options account was read in: a reading is shown and compared only under it.
    Ambiente ambiente = Ambiente::Papel;
    std::optional<SituacaoDeFuturos> situacao_futuros;  // kept whole
    std::optional<std::chrono::system_clock::time_point> futuros_lidos_em;  // UTC, when it came back
    std::optional<std::chrono::steady_clock::time_point> saldo_futuros_lido_em;
    bool futuros_pendente = false;  // a futures-account request is on its way
    // Commands asked for while a request was on its way; they go out after its reply.
    std::vector<data::ComandoFuturos> comandos_em_espera;
    // The environment those commands were decided for: they go there and nowhere else.
    std::optional<Ambiente> ambiente_em_espera;
    // The keys the futures request on its way was signed with, and per environment the keys
    // its last futures reading answered to. The settings hold one pair, the current
    // environment's: what is still due in an environment the settings left goes with the keys
    // that environment took. In memory only, never written anywhere.
    std::optional<std::pair<Ambiente, data::ChavesApi>> chaves_do_pedido;
    std::map<Ambiente, data::ChavesApi> chaves_que_valeram;
    // The request on its way carries a close at market: a reply without that close's result
    // (the request failed before its commands ran) means the close never went out.
    bool fechamento_no_pedido = false;
    // Until when the futures symbol's limits are not asked again, after reads that failed.
    std::optional<std::chrono::steady_clock::time_point> limites_de_novo_ate;
    // The real setup's account message is a failed request's: a reading that comes back ends it.
    bool relato_de_falha = false;

    // `agora` is the system clock (UTC) and `monotonico` the steady one, both read by the caller.
    void aplicar(PosicoesDeOpcoes r, std::chrono::system_clock::time_point agora);
    // Keeps the reading (with the last balance known) and gives the real setup's new account
    // message when commands ran; a plain reading leaves the message of the last commands, and
    // clears (an empty message) that of a request that failed.
    std::optional<std::string> aplicar(SituacaoDeFuturos r, std::chrono::system_clock::time_point agora,
                                       std::chrono::steady_clock::time_point monotonico);
    // Gives the failure's text, the real setup's new account message.
    std::string aplicar(RecadoDeFuturos r, std::chrono::steady_clock::time_point monotonico);
};

// The options-account reading taken under `atual`; none (every pointer null) before the first, when
// every reading failed, or when it came from another environment (its positions would be another
// account's).
struct LeituraDaConta {
    const data::ContaOpcoes* conta = nullptr;
    const std::vector<data::PosicaoOpcao>* posicoes = nullptr;
    std::optional<std::chrono::system_clock::time_point> lida_em;
};
LeituraDaConta leitura_no_ambiente(const ContasBinance& contas, Ambiente atual);

// Whether the options account is read now: always when forced or never read yet, else once
// at least 30 whole seconds have passed (a clock that reads earlier counts as not passed).
bool hora_de_ler_a_conta(std::optional<std::chrono::steady_clock::time_point> ultima,
                         std::chrono::steady_clock::time_point agora, bool forcar);

// The options-account request of the settings: the key and secret each from the settings, or
// from BINANCE_API_KEY / BINANCE_API_SECRET when the setting is empty; nothing when
// `chaves_binance` says no (`papel`, or a key or secret missing everywhere).
std::optional<LerContaDeOpcoes> pedido_de_conta_de_opcoes(const Ajustes& ajustes);

// "{ambiente}: margem {margem} {moeda}, livre {livre} · {operar}".
std::string resumo_da_conta_opcoes(const data::ContaOpcoes& conta, Ambiente ambiente);

// The account line after commands ran: empty when none said anything, else the time of day
// at UTC−3 ("%H:%M:%S"), " — ", and "{rótulo}: {texto}" of each command that carries a
// text, joined by " | ".
std::string recado_dos_comandos(const std::vector<data::ResultadoComando>& resultados,
                                std::chrono::system_clock::time_point agora);

}  // namespace qor::app
