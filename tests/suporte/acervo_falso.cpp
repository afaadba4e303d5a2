/*
 * Produces a synthetic day of BTCUSDT aggregated trades and serves it from the fake server.
 * dia_de_negocios walks a seeded price and has csv_de_negocios turn the trades into text; a caller
 * then zips that text with zip_do_dia and hands the bytes to publicar_dia. Nothing is kept between
 * calls, and the body is served as given, so a test can swap in its own at any stage.
 */
#include "acervo_falso.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "zip_falso.hpp"

namespace qor::teste {

using namespace std::chrono;

std::string csv_de_negocios(std::span<const NegocioFalso> negocios, bool cabecalho) {
    std::string s;
    s.reserve(negocios.size() * 64 + 100);
    if (cabecalho) s += "agg_trade_id,price,quantity,first_trade_id,last_trade_id,transact_time,is_buyer_maker\n";
    std::uint64_t id = 1000;
    for (const NegocioFalso& n : negocios) {
        // The trade id ranges of successive rows join without gaps: id 1000 covers 3000 to 3002,
        // id 1001 covers 3003 to 3005.
        fmt::format_to(std::back_inserter(s), "{},{},{},{},{},{},{}\n", id, n.preco, n.quantidade, id * 3, id * 3 + 2,
                       n.ms, n.comprador_maker ? "true" : "false");
        ++id;
    }
    return s;
}

std::string dia_de_negocios(year_month_day dia, std::size_t quantos, double preco_inicial, std::uint64_t semente) {
    std::mt19937_64 gerador(semente);
    std::uniform_int_distribution<int> passo(-50, 50);
    const std::int64_t inicio = duration_cast<milliseconds>(sys_days{dia}.time_since_epoch()).count();
    // Integer division keeps the last trade inside the day: 1000 trades sit 86,400 ms apart, the
    // last at 86,313,600 ms. Zero trades skip the division and leave only the CSV header.
    const std::int64_t espaco = quantos > 0 ? std::int64_t(86'400'000 / quantos) : 0;
    std::vector<NegocioFalso> negocios;
    negocios.reserve(quantos);
    double preco = preco_inicial;
    for (std::size_t i = 0; i < quantos; ++i) {
        // Whole tenths, as the exchange's tick gives them.
        preco = std::max(0.1, preco + passo(gerador) / 10.0);
        preco = std::round(preco * 10.0) / 10.0;
        negocios.push_back({preco, inicio + std::int64_t(i) * espaco, 0.001 * double(1 + i % 50), i % 2 == 0});
    }
    return csv_de_negocios(negocios);
}

std::string zip_do_dia(const std::string& csv) {
    return montar_zip({{"BTCUSDT-aggTrades.csv", csv, true}});
}

std::string caminho_do_acervo(bool perp, year_month_day dia) {
    return fmt::format("/data/{}/daily/aggTrades/BTCUSDT/BTCUSDT-aggTrades-{:04}-{:02}-{:02}.zip",
                       perp ? "futures/um" : "spot", int(dia.year()), unsigned(dia.month()), unsigned(dia.day()));
}

void publicar_dia(ServidorFalso& servidor, bool perp, year_month_day dia, std::string corpo, int status) {
    servidor.responder("GET", caminho_do_acervo(perp, dia), RespostaFalsa{status, {}, std::move(corpo)});
}

}  // namespace qor::teste
