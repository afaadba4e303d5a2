#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "b3/pregao.hpp"
#include "worker/mensagens.hpp"
#include "worker/saida.hpp"
#include "worker/servicos.hpp"

namespace qor::app {

// Where the user can type the rate instead of waiting for the central bank.
inline constexpr const char* kOndeInformarTaxa =
    "Dá para informar a taxa em Ajustes › Cálculo › Taxa livre de risco › Informar.";
// The status line while the central bank is asked; it says at once how to go on without it.
inline constexpr const char* kBuscandoSelic =
    "Buscando a taxa Selic no Banco Central (até 20 s)... Dá para informar a taxa em Ajustes › Cálculo.";

// The text of a session load that has no rate: what the central bank did, and where to type the rate.
std::string texto_sem_selic(const data::ErroDados& erro);

// The B3 requests of "qor-worker", one at a time. Posts its progress texts and results
// itself and returns the error text of a request that failed (the caller posts it as
// `Erro`). Only a successful session load replaces `pregao_carregado`.
std::optional<std::string> atender_b3(Pedido pedido, std::shared_ptr<const data::Pregao>& pregao_carregado,
                                      const Saida& saida, const ServicosWorker& servicos = {});

// The closes of the nearest earlier published session, trying at most 6 trading days
// before `dia`.
struct FechamentoAnterior {
    std::unordered_map<std::string, double> fechamentos;
    std::chrono::year_month_day dia{};  // empty when none was found
    std::optional<std::string> aviso;   // why the change stays blank
};
FechamentoAnterior fechamento_anterior(std::chrono::year_month_day dia, const std::filesystem::path& pasta_cache,
                                       const data::ServicosB3& servicos = {});

}  // namespace qor::app
