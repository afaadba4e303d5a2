#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "b3/candidatos/simulador.hpp"
#include "b3/pregao.hpp"
#include "worker/mensagens.hpp"
#include "worker/saida.hpp"
#include "worker/servicos.hpp"

namespace qor::app {

// The two requests of the daily candidate list on "qor-worker". Each posts its progress
// texts and its result itself and returns the error text of a failure (posted as `Erro`).

// Kind 12: the levels of the loaded session, the 5-minute bars of its liquid assets, the
// price near 16:30 and the rules. `pregao` is the loaded session, or none.
std::optional<std::string> montar_lista_do_dia(const MontarListaDoDia& pedido, const data::Pregao* pregao,
                                               const Saida& saida, const ServicosWorker& servicos = {});

// Kind 17: closes each open operation at the first weekday with published closes in the
// seven days after its signal; one whose window has passed without any is closed without
// a trade, so it cannot stay open forever.
std::optional<std::string> conferir_fechamentos(ConferirFechamentos pedido, const Saida& saida,
                                                const ServicosWorker& servicos = {});

// The closes of the days read by one request: a day B3 has not published maps to none.
using CacheDeFechamentos = std::map<std::chrono::year_month_day, std::optional<simulador::Fechamentos>>;

// The closes of a day through the request's cache (each day fetched at most once): the
// closes, none when the day is not published, or the error text.
std::expected<const simulador::Fechamentos*, std::string> fechamentos_de(CacheDeFechamentos& cache,
                                                                          std::chrono::year_month_day dia,
                                                                          const std::filesystem::path& pasta_cache,
                                                                          const data::ServicosB3& servicos);

}  // namespace qor::app
