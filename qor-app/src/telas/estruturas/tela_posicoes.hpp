// The "Posições" tab: the Binance options account of the environment in the settings, the progress or outcome
// of the last send or zero job, and every structure sent to Binance set against the account's positions.
// Draws only; the central panel carries out the returned actions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binance/registros.hpp"
#include "binance_ordens/ambiente.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "mapa.hpp"
#include "modal/modal.hpp"
#include "simulador_btc/andamento.hpp"
#include "simulador_btc/carteira.hpp"

namespace qor::app::telas::estruturas {

// An order of unknown outcome to look up again at Binance: its structure and its client id.
struct PedidoDeConferencia {
    core::DataHora registrada{};
    std::string id_cliente;

    bool operator==(const PedidoDeConferencia&) const = default;
};

struct AcoesPosicoes {
    std::optional<core::DataHora> pedir_zerar;       // "Zerar" of a sent structure
    std::optional<PedidoDeConferencia> conferir;     // "Conferir" of an order of unknown outcome
    std::optional<core::DataHora> zerar_confirmado;  // the zero dialog confirmed
    std::uint8_t filtro_posicoes = 0;                // the status filter after this frame
    bool atualizar = false;                          // "Atualizar"
    bool fechar = false;                             // the job panel's "Fechar", or the zero dialog closed
};

// What the central panel gives the tab each frame.
struct EstadoPosicoes {
    std::optional<std::string> conta_vista;           // "conta vista às {}", absent before the first reading
    const std::vector<data::PosicaoOpcao>* posicoes;  // of the reading shown; null before one
    simulador_btc::EstadoAndamento andamento;         // a copy taken under its lock
    const data::ContaOpcoes* conta = nullptr;         // the reading, only when taken in `ambiente`
    std::optional<core::DataHora> zerar_pendente;
    data::Ambiente ambiente = data::Ambiente::Papel;  // the settings' environment
    std::uint8_t filtro_posicoes = 0;
    // Client ids of the orders being looked up again now: their "Conferir" waits.
    const std::set<std::string>* em_conferencia = nullptr;
};

// What the blocks of the sent structures are drawn from, in the tab's scroll area.
struct EnviadasNaConta {
    const std::vector<const simulador_btc::Acompanhada*>& estruturas;  // filtered, newest first
    const std::vector<data::SerieCripto>& linhas;
    const std::vector<data::PosicaoOpcao>* posicoes;  // of the account reading shown; null before one
    core::DataHora agora;
    const simulador_btc::EstadoAndamento& andamento;
    std::optional<core::DataHora> zerar_pendente;
    data::Ambiente ambiente;
    const modal::AmbienteModal& ambiente_modal;
    const std::set<std::string>* em_conferencia = nullptr;
};
// Draws one block per sent structure (with the zero dialog of the pending one) and reports in `acoes`.
using DesenharEnviadas = std::function<void(const EnviadasNaConta&, AcoesPosicoes& acoes)>;

// `linhas`: the rows of the last live snapshot (empty before the first); `agora`: UTC; `blocos` draws the sent
// structures' blocks.
AcoesPosicoes tela_posicoes_binance(const EstadoPosicoes& estado, const simulador_btc::Carteira& carteira,
                                    const std::vector<data::SerieCripto>& linhas, core::DataHora agora,
                                    const DesenharEnviadas& blocos, const modal::AmbienteModal& ambiente_modal = {});

// The job panel: nothing while idle; a framed box with the progress, or the outcome and "Fechar". True in the
// frame "Fechar" is clicked.
bool texto_situacao_ordem(const simulador_btc::EstadoAndamento& andamento);

// The outcome line of a finished run and whether it reads as a success (blue) or not (red).
struct TextoDoResultado {
    std::string texto;
    bool sucesso = false;
};
TextoDoResultado texto_do_envio_concluido(const simulador_btc::Envio& envio);

// The structures sent to Binance (with `execucao`), newest first, kept by the filter: 0 those still holding
// a position, 1 those that hold none, 2 all.
std::vector<const simulador_btc::Acompanhada*> estruturas_enviadas_filtradas(
    const std::vector<simulador_btc::Acompanhada>& lista, std::uint8_t filtro);

}  // namespace qor::app::telas::estruturas
