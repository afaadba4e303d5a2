/*
 * Turns account readings, orders, the setup and the current price into the sentences the Pontas
 * tab shows, plus a few plain numbers. No state is kept: each function works from its arguments
 * alone, and the amounts pass through the same small formatters, so BTC has three decimals and
 * USDT two. The longest path is the tip size, where the quantity comes from the strategy's own
 * sizing and a zero is explained here by testing the smallest lot against the risk budget.
 */
#include "telas/pontas/textos_das_pontas.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "binance/tempo.hpp"
#include "fmt.hpp"
#include "pontas/passo.hpp"

namespace qor::app::pontas {

using namespace std::chrono;

std::string texto_btc(double q) { return core::formatar_numero(q, 3); }

namespace {

std::string usdt(double x) { return core::formatar_numero(x, 2); }
std::string com_sinal(double x) { return core::formatar_com_sinal(x, 2); }
// A parameter as typed: up to 3 decimals, none when whole.
std::string parametro(double x) { return core::formatar_numero_enxuto(x, 0, 3); }

}  // namespace

// Floor, not rounding, so the figure never exceeds the real balance: 10.239 becomes 1023 cents,
// then 10.23.
double saldo_ao_centavo(double saldo) { return std::floor(saldo * 100.0) / 100.0; }

LinhaDaPosicao linha_da_posicao(const std::optional<data::PosicaoFuturos>& p) {
    // No reading and a quantity of exactly 0 give the same line. Past this point the sign of the
    // quantity is the side, which is why the amount is printed without it.
    if (!p || p->quantidade == 0.0) return {"Posição: zerada.", false, false};
    const char* lado = p->quantidade > 0.0 ? "comprado" : "vendido";
    return {fmt::format("Posição: {} {} BTC a {} ({} USDT).", lado, texto_btc(std::abs(p->quantidade)),
                        usdt(p->preco_entrada), com_sinal(p->pnl_aberto)),
            true, p->pnl_aberto < 0.0};
}

std::string linha_do_peso(int peso) {
    return fmt::format("Peso da API neste minuto: {} de {}.", core::formatar_numero(peso, 0), core::formatar_numero(2400, 0));
}

std::string linha_da_pausa(int status, std::int64_t segundos) {
    if (status == 418) {
        return fmt::format("A Binance bloqueou o IP por excesso de pedidos (HTTP 418): o app não manda ordem nem lê a "
                           "conta por mais {} s.",
                           core::formatar_numero(double(segundos), 0));
    }
    return fmt::format("A Binance pediu pausa (HTTP {}): o app não manda ordem nem lê a conta por mais {} s.", status,
                       core::formatar_numero(double(segundos), 0));
}

std::string linha_da_ordem(const data::OrdemAberta& o) {
    const char* papel = "ordem";
    // An order with no role keeps the plain word "ordem".
    if (o.papel) {
        switch (*o.papel) {
            case data::PapelOrdem::PontaCompra: papel = "ponta de compra"; break;
            case data::PapelOrdem::PontaVenda: papel = "ponta de venda"; break;
            case data::PapelOrdem::Alvo: papel = "alvo"; break;
            case data::PapelOrdem::Stop: papel = "stop"; break;
        }
    }
    const double preco = o.preco_gatilho > 0.0 ? o.preco_gatilho : o.preco;
    return fmt::format("No livro: {} {} a {} ({} BTC).", papel, o.tipo, usdt(preco), texto_btc(o.quantidade));
}

std::string linha_da_razao(const Setup& s) {
    const double razao = s.alvo_pct > 0.0 ? s.stop_pct / s.alvo_pct : 0.0;
    // `c` is what a stopped trade loses, in percent: the stop, a maker entry, a taker exit and
    // slippage. `d` adds what a winner keeps after two maker fees, so c / d is the break-even hit
    // rate. Target 0.25, stop 0.69, fees 0.02 and 0.05, slippage 0.02: c = 0.78, d = 0.21 + 0.78 =
    // 0.99, giving 78.8%; without costs 0.69 / 0.94 gives 73.4%.
    const double c = s.stop_pct + s.taxa_maker_pct + s.taxa_taker_pct + s.escorregada_pct;
    const double d = s.alvo_pct - 2.0 * s.taxa_maker_pct + c;
    const double com_custos = d > 0.0 ? c / d * 100.0 : 100.0;
    const double sem = s.alvo_pct + s.stop_pct > 0.0 ? s.stop_pct / (s.alvo_pct + s.stop_pct) * 100.0 : 100.0;
    return fmt::format(
        "Razão de {} para 1: precisa de {}% de acerto para empatar com os custos, e de {}% sem custo nenhum.",
        core::formatar_numero(razao, 2), core::formatar_numero(com_custos, 1), core::formatar_numero(sem, 1));
}

// Takes out a 24 gap and halves the rest: 1000 gives 488. At 600 the half would be 288, so the
// floor of 320 applies and the two columns need more than the space available.
float largura_da_coluna(float disponivel) { return std::max((disponivel - 24.0f) * 0.5f, 320.0f); }

ValorDoTamanho valor_do_tamanho(const Carteira& c, const data::Candle& fechado, double p) {
    const Setup& s = c.setup;
    auto [q, texto] = tamanho_da_ponta(c, fechado, p);
    // A text from the sizing means there is no size to judge; it becomes the hover text under a
    // dash.
    if (!texto.empty()) return {"—", texto, ValorDoTamanho::Estilo::Fraco};
    if (q > 0.0) {
        // At a price of 100000, 0.01 BTC is 1000 USDT of notional; with 5× the margin is 200, and
        // a 0.69% stop risks 6.90.
        const double nocional = p * q;
        const auto vezes = std::max<std::int64_t>(data::arredondar_saturado(s.alavancagem_maxima), 1);
        return {fmt::format("{} BTC", texto_btc(q)),
                fmt::format("{} USDT de nocional, margem de {} a {}×. Risco de {} USDT por stop, que é {}% do capital "
                            "do setup.",
                            usdt(nocional), usdt(nocional / std::max(s.alavancagem_maxima, 1.0)), vezes,
                            usdt(nocional * s.stop_pct / 100.0),
                            core::formatar_numero(nocional * s.stop_pct / std::max(s.capital, 1e-9), 1)),
                ValorDoTamanho::Estilo::Forte};
    }
    // Quantity 0 without a text: compare what the 0.001 lot loses at the stop (`r`) with the risk
    // budget (`b`). At 100000 with a 0.69% stop r is 0.69; 0.5% of 100 USDT is 0.50, so risk is
    // the reason. When the budget does cover the lot, leverage is named instead.
    const double r = p * s.stop_pct / 100.0 * 0.001;
    const double b = s.risco_pct * s.capital / 100.0;
    std::string razao, dica;
    if (r > b) {
        razao = "o risco não paga";
        dica = fmt::format(
            "O lote mínimo de {} BTC arrisca {} USDT neste stop, e {}% de {} USDT dá {}. Precisa de {}% de risco por "
            "operação, ou de mais capital.",
            texto_btc(0.001), usdt(r), parametro(s.risco_pct), usdt(s.capital), usdt(b),
            core::formatar_numero(r / std::max(s.capital, 1e-9) * 100.0, 1));
    } else {
        razao = "a alavancagem não deixa";
        dica = fmt::format(
            "O lote mínimo de {} BTC são {} USDT de nocional, e {} USDT a {}× dão {}. Precisa de {}× de alavancagem "
            "máxima, ou de mais capital.",
            texto_btc(0.001), usdt(p * 0.001), usdt(s.capital), parametro(s.alavancagem_maxima),
            usdt(s.capital * s.alavancagem_maxima), core::formatar_numero(p * 0.001 / std::max(s.capital, 1e-9), 1));
    }
    return {"não cabe: " + razao, dica, ValorDoTamanho::Estilo::Aviso};
}

double marcado_a_mercado(const Carteira& c, const Operacao& o, double preco, DataHora agora) {
    const double e = c.setup.escorregada_pct / 100.0;
    // Slippage worsens the exit on both sides: with 0.02% at 100000 a long sells at 99980 and a
    // short buys back at 100020.
    const double saida = o.aberta.lado == Lado::Comprado ? preco * (1.0 - e) : preco * (1.0 + e);
    return o.aberta.resultado(saida, Motivo::Mao, agora, c.setup);
}

}  // namespace qor::app::pontas
