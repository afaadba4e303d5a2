// The three confirmations before acting on a structure: sending a suggested one to Binance, zeroing a sent
// one there, and excluding a followed one from the simulator. Each shows what is about to happen and writes
// the user's decision into its opener's two slots (a close flag, a confirmation); none acts by itself.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "binance/registros.hpp"
#include "binance_ordens/ambiente.hpp"
#include "modal/modal.hpp"
#include "openai/analise_ia.hpp"
#include "simulador_btc/carteira.hpp"
#include "simulador_btc/envio_de_pernas.hpp"
#include "simulador_btc/payoff.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::estruturas {

inline constexpr float kLarguraEnviar = 520.0f;
inline constexpr float kLarguraZerar = 520.0f;
inline constexpr float kLarguraExcluir = 420.0f;

// Where a dialog leaves the user's decision.
template <class T>
struct SlotsDoDialogo {
    bool& fechar;
    std::optional<T>& confirmado;
};

struct EnvioDoDialogo {
    data::Ambiente ambiente = data::Ambiente::Papel;
    double contratos = 0.01;  // contracts per unit of leg quantity
};

// The send confirmation's content. `cotacoes` pairs with the legs up to the shorter list; `caixa` is the net
// premium of one unit at those quotes.
void dialogo_enviar_estrutura(const EnvioDoDialogo& envio, ui::Cor positiva, ui::Cor negativa,
                              const data::EstruturaSugerida& estrutura, std::size_t indice,
                              const std::vector<simulador_btc::CotacaoDaPerna>& cotacoes, double caixa,
                              SlotsDoDialogo<std::size_t> slots);

// The zero confirmation's content: the legs that would close the position, or why they could not be built
// (then it cannot be confirmed).
void dialogo_zerar_estrutura(data::Ambiente ambiente, ui::Cor positiva, ui::Cor negativa,
                             const simulador_btc::Acompanhada& estrutura,
                             const std::expected<std::vector<simulador_btc::PernaOrdem>, std::string>& pernas,
                             const std::vector<data::SerieCripto>& linhas, SlotsDoDialogo<core::DataHora> slots);

// The exclude confirmation's content.
void dialogo_excluir_estrutura(const simulador_btc::Acompanhada& estrutura, ui::Cor negativa,
                               SlotsDoDialogo<core::DataHora> slots);

// The dialogs inside the modal host, with their window ids ("confirmar_envio" and the index; "zerar" or
// "excluir" and the structure's moment). A dismissal of the modal (the veil, Escape) sets the close flag.
void modal_enviar_estrutura(const modal::AmbienteModal& ambiente, const EnvioDoDialogo& envio,
                            const data::EstruturaSugerida& estrutura, std::size_t indice,
                            const std::vector<simulador_btc::CotacaoDaPerna>& cotacoes, double caixa,
                            SlotsDoDialogo<std::size_t> slots);
void modal_zerar_estrutura(const modal::AmbienteModal& ambiente, data::Ambiente ambiente_binance,
                           const simulador_btc::Acompanhada& estrutura,
                           const std::expected<std::vector<simulador_btc::PernaOrdem>, std::string>& pernas,
                           const std::vector<data::SerieCripto>& linhas, SlotsDoDialogo<core::DataHora> slots);
void modal_excluir_estrutura(const modal::AmbienteModal& ambiente, const simulador_btc::Acompanhada& estrutura,
                             SlotsDoDialogo<core::DataHora> slots);

// The net premium of one unit: Σ (+1 sold, −1 bought) × quantity × the paired quote's price, from −0.
double caixa_das_cotacoes(const std::vector<data::PernaSugerida>& pernas,
                          const std::vector<simulador_btc::CotacaoDaPerna>& cotacoes);

}  // namespace qor::app::telas::estruturas
