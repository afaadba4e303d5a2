/*
 * Builds the client for Yahoo chart requests, turns symbols into the service's names and sends
 * each GET under a shared pause. A request first asks the pause register whether it may go; the
 * status and Retry-After of a reply are then noted there, which can hold back later requests. The
 * register is keyed by the service's base address and read with the service's own clock.
 */
#include "yahoo/cliente.hpp"

#include <fmt/format.h>

#include <thread>

#include "caches/candles.hpp"

namespace qor::data {

void ClienteYahoo::pausar(std::chrono::milliseconds d) const {
    if (servico.pausar) {
        servico.pausar(d);
    } else {
        std::this_thread::sleep_for(d);
    }
}

std::expected<ClienteYahoo, ErroDados> cliente_yahoo(ServicoYahoo servico) {
    auto http = http::Cliente::criar({kAgenteYahoo, servico.conexao, servico.total, {}});
    if (!http) {
        return std::unexpected(ErroDados::busca("(cliente http)", http.error()));
    }
    // `servico` is moved only here, after its time-outs were read above.
    return ClienteYahoo{std::move(*http), std::move(servico)};
}

namespace {

constexpr std::string_view kIndice = "%5EBVSP";

std::expected<void, ErroDados> conferir_simbolo(std::string_view simbolo) {
    // The same rule as the cache file names: letters and digits, an index's leading "^".
    if (!simbolo_de_cache_valido(simbolo)) {
        return std::unexpected(ErroDados::Mensagem{fmt::format("símbolo inválido para o Yahoo: \"{}\"", simbolo)});
    }
    return {};
}

// Expects a symbol already checked, as only a leading "^" is escaped: "PETR4" gives "PETR4.SA" and
// "^ABC" gives "%5EABC.SA".
std::string com_sufixo(std::string_view simbolo) {
    std::string t;
    if (simbolo.starts_with('^')) {
        t = "%5E";
        simbolo.remove_prefix(1);
    }
    t += simbolo;
    t += ".SA";
    return t;
}

}  // namespace

std::expected<std::string, ErroDados> ticker_yahoo(std::string_view simbolo) {
    if (auto ok = conferir_simbolo(simbolo); !ok) return std::unexpected(std::move(ok.error()));
    if (simbolo == "IBOV11") return std::string(kIndice);
    return com_sufixo(simbolo);
}

std::expected<std::string, ErroDados> ticker_yahoo_diario(std::string_view simbolo) {
    if (auto ok = conferir_simbolo(simbolo); !ok) return std::unexpected(std::move(ok.error()));
    // Here "^BVSP" gives "%5EBVSP"; in `ticker_yahoo` it takes the suffix and gives "%5EBVSP.SA".
    if (simbolo == "IBOV11" || simbolo == "^BVSP") return std::string(kIndice);
    return com_sufixo(simbolo);
}

std::optional<std::chrono::milliseconds> pausa_do_yahoo(const ServicoYahoo& servico) {
    if (!servico.pausas) return std::nullopt;
    const auto agora = servico.agora();
    const auto p = servico.pausas->pausa(servico.base, agora);
    if (!p) return std::nullopt;
    // Rounded up, so 1.2 ms left gives 2 ms and a caller that waits this long does not wake before
    // the pause ends.
    return std::chrono::ceil<std::chrono::milliseconds>(p->ate - agora);
}

std::expected<std::string, ErroDados> pedir_yahoo(const ClienteYahoo& cliente, const std::string& url) {
    if (cliente.servico.pausas) {
        if (auto recusa = cliente.servico.pausas->recusa(cliente.servico.base, cliente.servico.agora())) {
            return std::unexpected(ErroDados::busca(url, std::move(*recusa)));
        }
    }
    auto resposta = cliente.http.get(url);
    if (!resposta) {
        return std::unexpected(ErroDados::busca(url, resposta.error().descricao));
    }
    // Noted before the success check, or a refusal would return without being recorded. The clock
    // is read again because the request itself took time.
    if (cliente.servico.pausas) {
        cliente.servico.pausas->anotar(cliente.servico.base, resposta->status, resposta->cabecalho("Retry-After"),
                                       cliente.servico.agora());
    }
    if (!resposta->sucesso()) {
        return std::unexpected(ErroDados::busca(url, http::texto_status(resposta->status)));
    }
    return std::move(resposta->corpo);
}

}  // namespace qor::data
