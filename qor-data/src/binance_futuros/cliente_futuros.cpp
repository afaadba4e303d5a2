#include "binance_futuros/cliente_futuros.hpp"

#include <fmt/format.h>

#include <atomic>
#include <charconv>


namespace qor::data {

namespace {

std::atomic<std::uint32_t> g_peso_usado{0};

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
    ServicoAssinado s;
    s.real = hosts.futuros;
    s.demo = hosts.futuros_teste;
    return s;
}

std::expected<ClienteFuturos, ErroDados> ClienteFuturos::novo(Ambiente ambiente, std::string_view chave,
                                                               std::string_view segredo, ServicoAssinado servico) {
    if (ambiente == Ambiente::Papel) {
        return std::unexpected(ErroDados::Recusado{0, "o ambiente está em papel: nenhuma ordem de futuro sai do app"});
    }
    auto chaves = chaves_aparadas(chave, segredo);
    if (!chaves) return std::unexpected(std::move(chaves.error()));
    auto http = cliente_http_binance(servico);
    if (!http) return std::unexpected(std::move(http.error()));
    return ClienteFuturos{std::move(*chaves), std::move(*http), ambiente, std::move(servico)};
}

std::string ClienteFuturos::base_futuros() const { return servico.host(ambiente) + "/fapi"; }

std::expected<json::Valor, ErroDados> ClienteFuturos::pedido_assinado(http::Metodo metodo, std::string_view caminho,
                                                                      const Parametros& parametros) const {
    const std::uint64_t ms = milissegundos_utc(servico.agora());
    auto r = enviar_assinado(http, base_futuros(), chaves, metodo, caminho, parametros, ms);
    if (!r) return std::unexpected(std::move(r.error()));
    if (auto valor = r->cabecalho("x-mbx-used-weight-1m")) {
        if (auto peso = ler_peso(*valor)) g_peso_usado.store(*peso, std::memory_order_relaxed);
    }
    json::Valor corpo = corpo_json(r->corpo);
    if (r->sucesso()) return corpo;
    return std::unexpected(recusa_de_futuros(r->status, corpo, r->corpo));
}

std::uint32_t peso_usado() { return g_peso_usado.load(std::memory_order_relaxed); }

std::optional<std::uint32_t> ler_peso(std::string_view valor) {
    if (!valor.empty() && valor.front() == '+') valor.remove_prefix(1);
    if (valor.empty()) return std::nullopt;
    for (char c : valor) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t v = 0;
    const auto r = std::from_chars(valor.data(), valor.data() + valor.size(), v);
    if (r.ec != std::errc{} || r.ptr != valor.data() + valor.size()) return std::nullopt;
    return v;
}

ErroDados::Recusado recusa_de_futuros(int status, const json::Valor& corpo, std::string_view texto) {
    ErroDados::Recusado r = recusa_da_binance(status, corpo, texto);
    const std::string* msg = texto_do(corpo.membro("msg"));
    if (!msg) return r;  // the start of the body, whatever the code
    if (const char* nosso = texto_do_codigo(r.codigo)) r.mensagem = fmt::format("{} (Binance {}: {})", nosso, r.codigo, *msg);
    return r;
}

}  // namespace qor::data
