#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "servidor_falso.hpp"

namespace qor::teste {

// One trade of a fake aggregated-trades archive.
struct NegocioFalso {
    double preco = 0.0;
    std::int64_t ms = 0;  // exchange time, milliseconds since 1970-01-01 UTC
    double quantidade = 0.01;
    bool comprador_maker = false;
};

// The archive's CSV text, one trade a line ("\n"), with the exchange's header line when asked.
std::string csv_de_negocios(std::span<const NegocioFalso> negocios, bool cabecalho = true);

// A day of `quantos` trades spread over the UTC day `dia`, the price walking from
// `preco_inicial` in steps of up to 5 points (always above zero); the same seed gives the
// same text.
std::string dia_de_negocios(std::chrono::year_month_day dia, std::size_t quantos, double preco_inicial,
                            std::uint64_t semente);

// The same day as the exchange publishes it: the CSV inside a ZIP.
std::string zip_do_dia(const std::string& csv);

// The archive's path on the exchange's data server for that market and day.
std::string caminho_do_acervo(bool perp, std::chrono::year_month_day dia);

// Scripts `servidor` to serve `corpo` with `status` at that day's address. A day never
// published is answered 404 by the fake already.
void publicar_dia(ServidorFalso& servidor, bool perp, std::chrono::year_month_day dia, std::string corpo,
                  int status = 200);

}  // namespace qor::teste
