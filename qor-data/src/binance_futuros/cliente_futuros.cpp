/*
 * Sets up the shared signed-request client for the futures API and words its refusals. `novo`
 * builds the client with the futures prefix and then installs `recusa_de_futuros`, which starts
 * from the general Binance reading of a refusal and swaps in a text of the app's own for the codes
 * it knows.
 */
#include "binance_futuros/cliente_futuros.hpp"




namespace qor::data {

namespace {

// Null means the code has no text here, and the exchange's message then stays in place.
const char* texto_do_codigo(std::int64_t codigo) {
    switch (codigo) {
        case -1021:
            return "o relógio do computador está fora de hora para a Binance: acerte a hora do Windows e tente de novo";
        case -2015:
            return "a chave não vale para isto: confira se ela tem permissão de futuros e se este IP está na lista "
                   "branca";
        case -2019: return "margem insuficiente na conta de futuros para esta ordem";
        case -2021: return "o gatilho do stop já estaria disparado ao preço de agora";
        case -2022: return "`reduceOnly` recusada: não há posição para reduzir";
        case -4061:
            return "a conta está em modo hedge e este setup supõe o unidirecional: mude o modo de posição na Binance";
        case -4120:
            return "ordem de gatilho mandada para o endpoint antigo: ela tem de ir pelo de algo (isto é falha do app, "
                   "não da conta)";
        case -4131: return "o livro está sem contraparte para esta ordem agora";
        case -4164: return "a ordem não alcança o nocional mínimo que a Binance exige no símbolo";
        default: return nullptr;
    }
}

}  // namespace

ServicoAssinado servico_futuros_binance(const ServicosCripto& hosts) {
    // Only the hosts are set; whatever else the struct holds keeps its default.
    ServicoAssinado s;
    s.real = hosts.futuros;
    s.demo = hosts.futuros_teste;
    return s;
}

std::expected<ClienteFuturos, ErroDados> ClienteFuturos::novo(Ambiente ambiente, std::string_view chave,
                                                               std::string_view segredo, ServicoAssinado servico) {
    auto c = ClienteAssinado::novo(ambiente, chave, segredo, std::move(servico), "/fapi",
                                   "o ambiente está em papel: nenhuma ordem de futuro sai do app");
    if (!c) return std::unexpected(std::move(c.error()));
    // Set before the client is handed out, so the caller's first request already works with them.
    c->recusa = recusa_de_futuros;
    c->conta_peso = true;
    c->ausente_segue_incerta = true;
    return ClienteFuturos{std::move(*c)};
}

ErroDados::Recusado recusa_de_futuros(int status, const json::Valor& corpo, std::string_view texto) {
    // Only the message may be replaced. The code stays as read, because callers compare it to tell
    // one refusal from another, such as an order that no longer exists.
    ErroDados::Recusado r = recusa_da_binance(status, corpo, texto);
    // The exchange's words are in the diagnostic output already; the user reads the app's own.
    if (const char* nosso = texto_do_codigo(r.codigo)) r.mensagem = nosso;
    return r;
}

}  // namespace qor::data
