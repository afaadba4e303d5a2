/*
 * Points the whole host table at one server; the stream addresses come from the same base as the
 * REST ones.
 */
#include "binance/servicos.hpp"

namespace qor::data {

namespace {

std::string como_websocket(const std::string& base) {
    if (base.starts_with("https://")) return "wss://" + base.substr(8);
    if (base.starts_with("http://")) return "ws://" + base.substr(7);
    return base;
}

}  // namespace

ServicosCripto ServicosCripto::todos_em(const std::string& base) {
    ServicosCripto s;
    s.opcoes = base;
    s.opcoes_teste = base;
    s.futuros = base;
    s.futuros_teste = base;
    s.spot = base;
    s.arquivo = base;
    s.deribit = base;
    s.fluxo_spot = como_websocket(base);
    s.fluxo_futuros = como_websocket(base);
    return s;
}

}  // namespace qor::data
