#pragma once

// What the Pontas tab writes, as plain functions of the records and views: tested without a window.

#include <optional>
#include <string>

#include "binance_futuros/conta.hpp"
#include "pontas/carteira.hpp"

namespace qor::app::pontas {

// The balance rounded down to the cent.
double saldo_ao_centavo(double saldo);

// "Posição: comprado 0.01 BTC a 100000.00 (+1.50 USDT)." / "Posição: zerada."; `negativa` when the
// unrealized result is below 0.
struct LinhaDaPosicao {
    std::string texto;
    bool colorida = false;
    bool negativa = false;
};
LinhaDaPosicao linha_da_posicao(const std::optional<data::PosicaoFuturos>& posicao);

// "No livro: stop STOP_MARKET a 99310.00 (0.1 BTC)." (the trigger price when the order has one).
std::string linha_da_ordem(const data::OrdemAberta& ordem);

// What the account panel says while the exchange keeps the signed requests paused: "A Binance
// pediu pausa (HTTP 429): o app não manda ordem nem lê a conta por mais 12 s." (418: the ban).
std::string linha_da_pausa(int status, std::int64_t segundos);

// "Peso da API neste minuto: 1.430 de 2.400.": the weight the exchange counted in this minute, against its ceiling.
std::string linha_do_peso(int peso);

// "Razão de 2.76 para 1: precisa de 78.8% de acerto para empatar com os custos, e de 73.4% sem custo nenhum."
std::string linha_da_razao(const Setup& setup);

// Width of each column when both instances are shown side by side.
float largura_da_coluna(float disponivel);

// The value of "Tamanho da ponta": its text, its hover text, and whether it is the warning form.
struct ValorDoTamanho {
    std::string texto;
    std::string dica;
    enum class Estilo { Fraco, Forte, Aviso } estilo = Estilo::Fraco;
};
ValorDoTamanho valor_do_tamanho(const Carteira& carteira, const data::Candle& fechado, double preco);

// What closing the open trade at market now would give: `preco` moved against the position by the
// slippage, taker fee, funding up to `agora`.
double marcado_a_mercado(const Carteira& carteira, const Operacao& aberta, double preco, DataHora agora);

// A quantity of BTC at the exchange's lot step of 0.001, in the Brazilian form: "0,144".
std::string texto_btc(double q);

}  // namespace qor::app::pontas
