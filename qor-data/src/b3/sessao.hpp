#pragma once

#include <chrono>
#include <expected>
#include <functional>

#include "b3/pregao.hpp"
#include "b3/servicos.hpp"
#include "erro_dados.hpp"

namespace qor::data {

// Told the date of each trading day found unpublished, before the day before it is tried.
using AoPularDia = std::function<void(std::chrono::year_month_day)>;

// The latest session at or before `data` that B3 has published, trying at most `tentativas`
// trading days (0 counts as 1). After the last attempt: `SemDados` with the last date tried.
std::expected<Pregao, ErroDados> buscar_dia_b3(std::chrono::year_month_day data, unsigned tentativas,
                                               const OpcoesPregao& opcoes, const AoPularDia& ao_pular);

// The files of one day through the day cache, built into a session. `SemDados` means that
// a file of that day is not published.
std::expected<Pregao, ErroDados> montar_dia_b3(std::chrono::year_month_day data, const OpcoesPregao& opcoes);

// Publication probe: true when B3 answers the open-positions address of the date with a
// JSON document. A probe that runs out of time counts as not published here; the session load
// does not take it as an unpublished day unless the open-positions table said so too.
std::expected<bool, ErroDados> buscar_posicoes_b3(std::chrono::year_month_day data, const ServicosB3& servicos = {});

}  // namespace qor::data
