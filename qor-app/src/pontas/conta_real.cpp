#include "pontas/conta_real.hpp"

#include "binance/tempo.hpp"
#include "coletores.hpp"
#include "pontas/partes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::app::pontas {

std::uint32_t alavancagem_inteira(double x) {
    return std::uint32_t(
        std::clamp<std::int64_t>(data::arredondar_saturado(x), 0, std::numeric_limits<std::uint32_t>::max()));
}

OrdensNossas ordens_nossas(const std::vector<data::OrdemAberta>& ordens) {
    OrdensNossas n;
    for (const auto& o : ordens) {
        if (!o.papel) continue;
        switch (*o.papel) {
        case data::PapelOrdem::PontaCompra:
            n.ponta_compra = true;
            break;
        case data::PapelOrdem::PontaVenda:
            n.ponta_venda = true;
            break;
        case data::PapelOrdem::Alvo:
            n.alvo = true;
            break;
        case data::PapelOrdem::Stop:
            n.stop = true;
            break;
        }
    }
    return n;
}

std::optional<EntradaNaConta> entrada_da_ponta(const std::vector<data::NegocioFuturos>& negocios, data::Lado lado,
                                               std::optional<double> ponta, const std::vector<std::int64_t>& ids,
                                               std::uint64_t desde_ms) {
    const bool compra = lado == data::Lado::Comprado;
    EntradaNaConta e;
    double valor = 0.0;
    bool achou = false;
    for (const auto& n : negocios) {
        if (n.hora_ms < desde_ms || n.comprador != compra) continue;
        const bool dela = std::ranges::find(ids, n.id_ordem) != ids.end();
        const bool no_preco = ponta && n.maker && std::abs(n.preco - *ponta) <= folga_de_preco(*ponta);
        if (!dela && !no_preco) continue;
        if (!achou || n.hora_ms < e.inicio_ms) e.inicio_ms = n.hora_ms;
        achou = true;
        e.quantidade += n.quantidade;
        e.taxas += n.comissao;
        valor += n.quantidade * n.preco;
    }
    if (!achou || !(e.quantidade > 0.0)) return std::nullopt;
    e.preco = valor / e.quantidade;
    return e;
}

SaidaNaConta apurar_saida(const std::vector<data::NegocioFuturos>& negocios, std::uint64_t inicio_ms, data::Lado lado,
                          double preco_entrada, double preco_marca, double ultimo_preco,
                          const std::vector<std::int64_t>* so_estas) {
    SaidaNaConta s;
    double quantidade = 0.0;
    double valor = 0.0;
    bool todos_maker = true;
    for (const auto& n : negocios) {
        if (!s.ultimo_ms || n.hora_ms > *s.ultimo_ms) s.ultimo_ms = n.hora_ms;
    }
    auto desde_a_entrada = data::filtrar_a_partir_de(negocios, inicio_ms);
    if (so_estas) {
        std::erase_if(desde_a_entrada, [&](const data::NegocioFuturos* n) {
            return std::ranges::find(*so_estas, n->id_ordem) == so_estas->end();
        });
    }
    for (const auto* n : desde_a_entrada) {
        s.taxas += n->comissao;
        s.pnl += n->pnl_realizado;
    }
    // The closing side is the one whose buyer flag differs from the position's (1 for a long).
    const std::uint8_t lado_da_posicao = lado == data::Lado::Comprado ? 1 : 0;
    for (const auto* n : data::filtrar_outro_lado(desde_a_entrada, lado_da_posicao)) {
        s.negocios_de_saida = true;
        quantidade += n->quantidade;
        valor += n->quantidade * n->preco;
        todos_maker = todos_maker && n->maker;
    }
    if (s.negocios_de_saida) {
        s.todos_maker = todos_maker;
        s.quantidade = quantidade;
        s.preco = quantidade > 0.0 ? valor / quantidade : preco_entrada;
    } else if (std::isnan(preco_marca)) {
        s.preco = ultimo_preco;
    } else if (std::isnan(ultimo_preco)) {
        s.preco = preco_marca;
    } else {
        s.preco = std::max(preco_marca, ultimo_preco);
    }
    return s;
}

std::uint64_t ms_unix_de_brasilia(std::chrono::local_time<std::chrono::nanoseconds> quando) {
    // The exchange reads its time windows as unsigned: before 1970 is the start of its time.
    const std::int64_t ms = data::brasilia_em_ms(quando);
    return ms < 0 ? 0 : std::uint64_t(ms);
}

}  // namespace qor::app::pontas
