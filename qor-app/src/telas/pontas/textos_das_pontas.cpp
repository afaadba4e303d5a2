#include "telas/pontas/textos_das_pontas.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "binance/tempo.hpp"
#include "fmt.hpp"
#include "numero_curto.hpp"
#include "pontas/passo.hpp"

namespace qor::app::pontas {

using namespace std::chrono;

std::string curto(double x) { return core::texto_numero(x); }

double saldo_ao_centavo(double saldo) { return std::floor(saldo * 100.0) / 100.0; }

LinhaDaPosicao linha_da_posicao(const std::optional<data::PosicaoFuturos>& p) {
    if (!p || p->quantidade == 0.0) return {"Posição: zerada.", false, false};
    const char* lado = p->quantidade > 0.0 ? "comprado" : "vendido";
    return {fmt::format("Posição: {} {} BTC a {:.2f} ({:+.2f} USDT).", lado, curto(std::abs(p->quantidade)),
                        p->preco_entrada, p->pnl_aberto),
            true, p->pnl_aberto < 0.0};
}

std::string linha_da_ordem(const data::OrdemAberta& o) {
    const char* papel = "ordem";
    if (o.papel) {
        switch (*o.papel) {
            case data::PapelOrdem::PontaCompra: papel = "ponta de compra"; break;
            case data::PapelOrdem::PontaVenda: papel = "ponta de venda"; break;
            case data::PapelOrdem::Alvo: papel = "alvo"; break;
            case data::PapelOrdem::Stop: papel = "stop"; break;
        }
    }
    const double preco = o.preco_gatilho > 0.0 ? o.preco_gatilho : o.preco;
    return fmt::format("No livro: {} {} a {:.2f} ({} BTC).", papel, o.tipo, preco, curto(o.quantidade));
}

std::string linha_da_razao(const Setup& s) {
    const double razao = s.alvo_pct > 0.0 ? s.stop_pct / s.alvo_pct : 0.0;
    const double c = s.stop_pct + s.taxa_maker_pct + s.taxa_taker_pct + s.escorregada_pct;
    const double d = s.alvo_pct - 2.0 * s.taxa_maker_pct + c;
    const double com_custos = d > 0.0 ? c / d * 100.0 : 100.0;
    const double sem = s.alvo_pct + s.stop_pct > 0.0 ? s.stop_pct / (s.alvo_pct + s.stop_pct) * 100.0 : 100.0;
    return fmt::format(
        "Razão de {:.2f} para 1: precisa de {:.1f}% de acerto para empatar com os custos, e de {:.1f}% sem custo "
        "nenhum.",
        razao, com_custos, sem);
}

float largura_da_coluna(float disponivel) { return std::max((disponivel - 24.0f) * 0.5f, 320.0f); }

ValorDoTamanho valor_do_tamanho(const Carteira& c, const data::Candle& fechado, double p) {
    const Setup& s = c.setup;
    auto [q, texto] = tamanho_da_ponta(c, fechado, p);
    if (!texto.empty()) return {"—", texto, ValorDoTamanho::Estilo::Fraco};
    if (q > 0.0) {
        const double nocional = p * q;
        const auto vezes = std::max<std::int64_t>(data::arredondar_saturado(s.alavancagem_maxima), 1);
        return {fmt::format("{} BTC", curto(q)),
                fmt::format("{:.2f} USDT de nocional, margem de {:.2f} a {}×. Risco de {:.2f} USDT por stop, que é "
                            "{:.1f}% do capital do setup.",
                            nocional, nocional / std::max(s.alavancagem_maxima, 1.0), vezes,
                            nocional * s.stop_pct / 100.0, nocional * s.stop_pct / std::max(s.capital, 1e-9)),
                ValorDoTamanho::Estilo::Forte};
    }
    const double r = p * s.stop_pct / 100.0 * 0.001;
    const double b = s.risco_pct * s.capital / 100.0;
    std::string razao, dica;
    if (r > b) {
        razao = "o risco não paga";
        dica = fmt::format(
            "O lote mínimo de {} BTC arrisca {:.2f} USDT neste stop, e {}% de {} USDT dá {:.2f}. Precisa de {:.1f}% de "
            "risco por operação, ou de mais capital.",
            curto(0.001), r, curto(s.risco_pct), core::formatar_numero(s.capital, 2), b,
            r / std::max(s.capital, 1e-9) * 100.0);
    } else {
        razao = "a alavancagem não deixa";
        dica = fmt::format(
            "O lote mínimo de {} BTC são {:.2f} USDT de nocional, e {} USDT a {}× dão {:.2f}. Precisa de {:.1f}× de "
            "alavancagem máxima, ou de mais capital.",
            curto(0.001), p * 0.001, core::formatar_numero(s.capital, 2), curto(s.alavancagem_maxima),
            s.capital * s.alavancagem_maxima, p * 0.001 / std::max(s.capital, 1e-9));
    }
    return {"não cabe: " + razao, dica, ValorDoTamanho::Estilo::Aviso};
}

double marcado_a_mercado(const Carteira& c, const Operacao& o, double preco, DataHora agora) {
    const double e = c.setup.escorregada_pct / 100.0;
    const double saida = o.aberta.lado == Lado::Comprado ? preco * (1.0 - e) : preco * (1.0 + e);
    return o.aberta.resultado(saida, Motivo::Mao, agora, c.setup);
}

}  // namespace qor::app::pontas
