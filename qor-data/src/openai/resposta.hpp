#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "erro_dados.hpp"
#include "json/valor.hpp"
#include "openai/analise_ia.hpp"

namespace qor::data {

// The plan of a B3 analysis from the reply's content. Keeps only the levels and triggers
// whose horizon fits the instant (in session: "hoje" and "resto de hoje"; outside: the
// others). A reply that is not a usable plan is refused whole with a fixed text.
std::expected<AnaliseIa, ErroDados> ler_resposta_analise(std::string_view resposta, std::string_view modelo,
                                                         const MercadoParaAnalise& dados);

// One price of a reply: a number, or a text holding one with "," or "." as decimal
// mark; it must be finite and above 0. `rotulo` names the item ("ponto", "gatilho").
// `valor` is null when the key is absent.
std::expected<double, ErroDados> ler_preco_json(const json::Valor* valor, std::string_view rotulo);

// Whether the instant lies within a B3 session: a trading day from 10:00:00 to 18:00:00.
bool em_pregao(std::chrono::local_time<std::chrono::nanoseconds> instante);

}  // namespace qor::data
