#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "erro_dados.hpp"
#include "json/valor.hpp"
#include "openai/analise_ia.hpp"

namespace qor::data {

// The value of legs at expiry at the asset price `preco`, plus the cash `caixa`: over the
// legs, the intrinsic value times the quantity, added for a bought leg and subtracted for a
// sold one; an intrinsic value that is not a number counts as 0. The one payoff every
// structure and followed plan is settled with.
double valor_no_vencimento(const std::vector<PernaSugerida>& pernas, double caixa, double preco);

// The structures of a reply: "estruturas" with 1 to 4 of them, or the whole document as
// one structure. Every leg must name a row of `cadeia` (the series sent with the request)
// and takes its prices and greeks from it. A reply that breaks a rule is refused whole.
std::expected<std::vector<EstruturaSugerida>, ErroDados> ler_estruturas(std::string_view resposta,
                                                                        std::string_view modelo,
                                                                        const std::vector<LinhaCadeiaIa>& cadeia);

// One structure; its legs are read, and may refuse it, before its texts.
std::expected<EstruturaSugerida, ErroDados> ler_estrutura(const json::Valor& valor, std::string_view modelo,
                                                          const std::vector<LinhaCadeiaIa>& cadeia);

// Every element in order; the first refusal is the result.
std::expected<std::vector<EstruturaSugerida>, ErroDados> ler_lista_estruturas(
    const json::Valor::Lista& lista, std::string_view modelo, const std::vector<LinhaCadeiaIa>& cadeia);

// Trimmed, then cut to its first `maximo` characters (not bytes).
std::string aparar_e_cortar(std::string_view texto, std::size_t maximo);

}  // namespace qor::data
