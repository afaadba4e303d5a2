// "Conferir" of an order of unknown outcome on the positions tab: the look-up asked of the
// worker, and what its answer changes in the structure's runs.
#include <fmt/format.h>

#include <algorithm>

#include "ajustes/pastas.hpp"
#include "aplicativo/aplicativo.hpp"
#include "aplicativo/estruturas.hpp"
#include "simulador_btc/conferencia.hpp"

namespace qor::app {

using simulador_btc::Carteira;
using simulador_btc::DataHora;

// Puts the answer to a look-up into the list it is handed. A refusal gives false with a text
// saying why; success gives true and no text. The structure and the order are searched for again
// here, because the list may have changed between the question and its answer.
Anexacao anexar_conferencia(Carteira& carteira, DataHora registrada, std::string_view id_cliente,
                            data::Ambiente ambiente, const data::Preenchimento& achada) {
    simulador_btc::Acompanhada* a = carteira.achar(registrada);
    // A structure no longer in the list gives an empty vector, so that case and an order no longer
    // in doubt both end in the refusal below.
    const auto duvidas = a ? simulador_btc::ordens_em_duvida(*a) : std::vector<simulador_btc::OrdemEmDuvida>{};
    const auto o = std::ranges::find(duvidas, id_cliente, &simulador_btc::OrdemEmDuvida::id_cliente);
    if (o == duvidas.end()) {
        return {false, fmt::format("A ordem {} não está mais em dúvida em nenhuma estrutura; não mudei nada.", id_cliente)};
    }
    // An answer from another account says nothing about this order.
    if (o->ambiente != ambiente) {
        return {false, fmt::format("A resposta sobre a ordem {} veio do ambiente {}, não do {} em que ela foi enviada; "
                                   "não mudei nada.",
                                   id_cliente, texto_ambiente(ambiente), texto_ambiente(o->ambiente))};
    }
    // `a` cannot be null here: with no structure the search finds nothing and has already
    // returned.
    auto r = simulador_btc::aplicar_conferencia(*a, id_cliente, achada);
    if (!r) return {false, fmt::format("A ordem {} segue de estado desconhecido: {}.", id_cliente, r.error())};
    return {true, std::nullopt};
}

// Checks everything that could make the look-up useless before asking for it. Except for a look-up
// already on its way, which is ignored silently, each refusal leaves a notice and sends nothing.
void Aplicativo::conferir_ordem_em_duvida(DataHora registrada, const std::string& id_cliente) {
    // Both tests are needed: when a switch of exchange fails to save, `trocar_carteira_btc` keeps
    // the Deribit list in memory although the market is already Binance.
    if (mercado != Mercado::Binance || estruturas_btc.carteira.deribit) {
        aviso = "Conferir ordens só existe na Binance: escolha o mercado Binance; não consultei nada.";
        return;
    }
    // Never two look-ups of one order at once.
    if (envios.em_conferencia.contains(id_cliente)) return;
    const simulador_btc::Acompanhada* a = estruturas_btc.carteira.achar(registrada);
    if (!a) {
        aviso = "Essa estrutura não está mais na lista; não consultei nada.";
        return;
    }
    const auto duvidas = simulador_btc::ordens_em_duvida(*a);
    const auto o = std::ranges::find(duvidas, id_cliente, &simulador_btc::OrdemEmDuvida::id_cliente);
    if (o == duvidas.end()) {
        aviso = "Essa ordem já foi conferida; não consultei nada.";
        return;
    }
    // The order lives in the account it was sent to: the other environment has no record of it and
    // would answer "no such order", which must never read as "not executed".
    if (o->ambiente != ajustes.binance_ambiente) {
        aviso = fmt::format("Esta ordem foi enviada no ambiente {}; para conferi-la, volte a esse ambiente nos "
                            "Ajustes. Não consultei nada.",
                            texto_ambiente(o->ambiente));
        return;
    }
    if (!chaves_binance(ajustes)) {
        aviso = "Para conferir a ordem na Binance, ponha a chave e o segredo da API nos Ajustes; não consultei nada.";
        return;
    }
    // The structure's `registrada`, the order's id and its environment come back in the reply, and
    // `anexar_conferencia` finds and checks the order by them. The side goes inverted: true for a
    // sold order.
    ConferirOrdemDeOpcao pedido{variavel_de_ambiente(ajustes.binance_chave, "BINANCE_API_KEY"),
                                variavel_de_ambiente(ajustes.binance_segredo, "BINANCE_API_SECRET"),
                                o->ambiente,
                                registrada,
                                o->simbolo,
                                o->id_cliente,
                                !o->comprada,
                                o->preco};
    if (!pedidos.enviar(std::move(pedido))) {
        aviso = "Não consegui pedir a conferência: o trabalho de fundo parou. Reabra o QOR.";
        return;
    }
    // Marked only once the request was accepted. Marked before a failed send, the id would have no
    // reply to remove it, and later tries would be ignored without a word.
    envios.em_conferencia.insert(id_cliente);
}

// The mark goes first, whatever the answer, so that an order still in doubt can be looked up
// again.
void Aplicativo::receber(OrdemDeOpcaoConferida r) {
    envios.em_conferencia.erase(r.id_cliente);
    if (const auto* erro = std::get_if<std::string>(&r.resultado)) {
        aviso = fmt::format("Não consegui conferir a ordem {} na Binance: {}. Ela segue de estado desconhecido; "
                            "nada foi enviado.",
                            r.id_cliente, *erro);
        return;
    }
    const auto& achada = std::get<data::Preenchimento>(r.resultado);
    // The user may have moved to Deribit while the answer was on its way, so the change is handed
    // over as a function instead of being made on the list shown. The lambda holds `r` and
    // `achada` by reference and is valid only during this call.
    if (auto texto = mudar_lista_da_binance(
            [&](Carteira& c) { return anexar_conferencia(c, r.registrada, r.id_cliente, r.ambiente, achada); })) {
        aviso = std::move(texto);
    }
}

}  // namespace qor::app
