// The structures sent to Binance, each set against the book and the account's positions, on
// the "Posições" tab: what it holds, what closing it would give, what the run cost, what
// failed, and whether the account disagrees. Draws only; the user's acts go to `AcoesPosicoes`.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binance/registros.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "simulador_btc/carteira.hpp"
#include "telas/estruturas/tela_posicoes.hpp"

namespace qor::app::telas::estruturas {

// One fill of the sending run as the grid shows it.
struct LinhaEnviada {
    bool comprou = false;
    std::string simbolo;
    std::string contratos;  // two decimals
    std::string entrada;    // the fill's price, one decimal
    std::string agora;      // what closing it would get at the book, one decimal; "—" off the chain
    std::string na_conta;   // the account's quantity, two decimals; "—" when it holds none
    bool desconhecida = false;  // an order whose outcome the exchange never told: "?" contracts

    bool operator==(const LinhaEnviada&) const = default;
};

// An order of unknown outcome of either run, with its "Conferir" button.
struct DuvidaNaTela {
    std::string id_cliente;
    std::string texto;          // "compra X: ordem … de estado desconhecido"
    bool em_conferencia = false;  // being looked up now: the button waits

    bool operator==(const DuvidaNaTela&) const = default;
};

// What one block says, worked out apart from the drawing.
struct BlocoEnviado {
    std::string nome;
    std::string vencimento;  // "%d/%m"
    bool de_pe = false;      // a position is still open
    std::string estado;      // "de pé", "zerada", "encerrada", or "estado desconhecido" when flat but
                             // an order of unknown outcome may hold a position
    // De pé: what closing now would give; else the closed result.
    std::optional<double> resultado;
    std::string prazo;          // the time left to expiry, only de pé
    std::string hora_do_envio;  // the sending run's start at UTC−3
    bool zerar_habilitado = false;
    std::vector<LinhaEnviada> linhas;
    std::vector<DuvidaNaTela> duvidas;
    std::string caixa;  // the sending run's cash
    std::string papel;  // the structure's paper premium
    std::string taxas;  // the fees of every order of both runs
    std::vector<std::string> falhas;
    std::optional<std::string> diferenca_da_conta;  // "Posição diferente da conta — …"
    // Something to check against the account (a leg open or in doubt) and no reading of the
    // account of the run's environment to check it with: "conta ainda não lida".
    bool conta_nao_lida = false;
};

// `posicoes`, the account reading (null before one; an empty reading is an account without
// positions, which disagrees with every open leg), are compared only when the account was read
// in the environment the structure was sent in (`mesmo_ambiente`): a demo account says nothing
// about a real position, nor the reverse. An order of unknown outcome whose symbol the account
// holds is reported too. `enviando`: a job runs, so "Zerar" waits. `em_conferencia`: the client ids
// being looked up again now (null: none).
BlocoEnviado bloco_enviado(const simulador_btc::Acompanhada& estrutura, const std::vector<data::SerieCripto>& linhas,
                           const std::vector<data::PosicaoOpcao>* posicoes, bool mesmo_ambiente,
                           core::DataHora agora, bool enviando,
                           const std::set<std::string>* em_conferencia = nullptr);

// Draws one framed block per structure with a sending run, in the given order, and the zero
// dialog after the block of the structure whose zeroing is pending.
void estruturas_enviadas_na_conta(const EnviadasNaConta& e, AcoesPosicoes& acoes);

}  // namespace qor::app::telas::estruturas
