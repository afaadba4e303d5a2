/*
 * Finds the orders of a structure that are still in doubt and settles them one at a time. Both
 * public functions walk the opening run before the closing one, and forward orders before
 * undoings, with the same test of doubt. The first copies out what a look-up needs; the second
 * searches again by client id when the answer arrives, so it holds no pointer from one call to the
 * next.
 */
#include "simulador_btc/conferencia.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "fmt.hpp"

namespace qor::app::simulador_btc {

namespace {

// The statuses of an order that is over: nothing more can trade on it.
bool terminada(std::string_view situacao) {
    return situacao == "FILLED" || situacao == "PARTIALLY_FILLED" || situacao == "EXPIRED" ||
           situacao == "CANCELED" || situacao == "CANCELLED" || situacao == "REJECTED" ||
           situacao == data::kSituacaoInexistente;
}

std::string resumo(const Preenchimento& p) {
    if (executada(p)) {
        return fmt::format("{} executada, {} contratos a {}", p.simbolo, core::formatar_numero(p.quantidade, 2),
                           core::formatar_numero(p.preco, 1));
    }
    if (p.situacao == data::kSituacaoInexistente) return fmt::format("{} não chegou à Binance", p.simbolo);
    return fmt::format("{} não executada ({})", p.simbolo, p.situacao);
}

}  // namespace

std::vector<OrdemEmDuvida> ordens_em_duvida(const Acompanhada& a) {
    std::vector<OrdemEmDuvida> r;
    for (const auto* envio : {a.execucao ? &*a.execucao : nullptr, a.zeragem ? &*a.zeragem : nullptr}) {
        if (!envio) continue;
        for (const auto* lista : {&envio->pernas, &envio->desmontadas}) {
            for (const auto& p : *lista) {
                // The environment goes with each order because the two runs each carry their own.
                if (de_estado_desconhecido(p)) r.push_back({p.simbolo, p.id_cliente, p.comprada, p.preco, envio->ambiente});
            }
        }
    }
    return r;
}

std::expected<std::string, std::string> aplicar_conferencia(Acompanhada& a, std::string_view id_cliente,
                                                            const Preenchimento& achada) {
    Envio* dono = nullptr;
    Preenchimento* ordem = nullptr;
    for (auto* envio : {a.execucao ? &*a.execucao : nullptr, a.zeragem ? &*a.zeragem : nullptr}) {
        // The `break` below leaves only the inner loop; testing `ordem` here keeps a match in the
        // opening run from being replaced by one in the closing run.
        if (!envio || ordem) continue;
        for (auto* lista : {&envio->pernas, &envio->desmontadas}) {
            // Both conditions are needed: an order already settled is not overwritten by a second
            // answer with its id.
            auto it = std::ranges::find_if(
                *lista, [&](const Preenchimento& p) { return de_estado_desconhecido(p) && p.id_cliente == id_cliente; });
            if (it != lista->end()) {
                dono = envio;
                ordem = &*it;
                break;
            }
        }
    }
    if (!ordem) {
        return std::unexpected(fmt::format("a ordem {} não está mais em dúvida nesta estrutura", id_cliente));
    }
    if (!terminada(achada.situacao)) {
        return std::unexpected(fmt::format("a Binance ainda não deu a ordem {} por encerrada ({}); confira de novo daqui a "
                                           "pouco",
                                           id_cliente, achada.situacao));
    }
    // Merged in a copy, since the fields kept from the record must be read before `*ordem` is
    // overwritten.
    Preenchimento nova = achada;
    // The order is the one the run sent: its side and client id are the record's, whatever the reply spells.
    nova.comprada = ordem->comprada;
    nova.id_cliente = ordem->id_cliente;
    if (nova.simbolo.empty()) nova.simbolo = ordem->simbolo;
    *ordem = std::move(nova);
    const std::string nota = resumo(*ordem);
    const std::string texto = fmt::format("Conferida depois na Binance: {}.", nota);
    // Earlier failure text is kept and the note added after it. A run that had none gets the note
    // alone, so `falha` being set does not by itself mean that the run failed.
    dono->falha = dono->falha ? *dono->falha + " " + texto : texto;
    return nota;
}

}  // namespace qor::app::simulador_btc
