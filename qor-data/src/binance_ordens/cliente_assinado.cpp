#include "binance_ordens/cliente_assinado.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "http/endereco.hpp"

namespace qor::data {

namespace {

using std::chrono::milliseconds;

std::atomic<std::uint32_t> g_peso_usado{0};

constexpr std::int64_t kBackendSemResposta = -1007;
constexpr std::int64_t kRespostaInesperada = -1006;

// How long after a first "no such order" the look-up of an order of unclear outcome asks again.
constexpr milliseconds kEsperaAntesDeDarPorAusente{2000};

// A 2xx reply that tells how an order ended: a JSON map with its status (an algo order's "algoStatus").
bool diz_o_desfecho(const json::Valor& corpo) {
    return corpo.como_objeto() && (texto_do(corpo.membro("status")) || texto_do(corpo.membro("algoStatus")));
}

}  // namespace

std::expected<ClienteAssinado, ErroDados> ClienteAssinado::novo(Ambiente ambiente, std::string_view chave,
                                                                 std::string_view segredo, ServicoAssinado servico,
                                                                 std::string prefixo, std::string_view texto_papel) {
    if (ambiente == Ambiente::Papel) return std::unexpected(ErroDados::Recusado{0, std::string(texto_papel)});
    auto chaves = chaves_aparadas(chave, segredo);
    if (!chaves) return std::unexpected(std::move(chaves.error()));
    // The key header and the signed query never travel in the clear to another machine.
    if (auto ok = http::conferir_endereco_com_segredo(servico.host(ambiente) + prefixo, "da Binance"); !ok) {
        return std::unexpected(ErroDados::Recusado{0, std::move(ok.error())});
    }
    auto http = cliente_http_binance(servico);
    if (!http) return std::unexpected(std::move(http.error()));
    ClienteAssinado c{std::move(*chaves), std::move(*http), ambiente, std::move(servico), std::move(prefixo)};
    return c;
}

std::string ClienteAssinado::base() const { return servico.host(ambiente) + prefixo; }

std::expected<http::Resposta, ErroDados> ClienteAssinado::enviar(http::Metodo metodo, std::string_view caminho,
                                                                 const Parametros& parametros) const {
    const std::string& host = servico.host(ambiente);
    if (servico.pausas) {
        const auto agora = servico.agora();
        if (auto p = servico.pausas->pausa(host, agora)) {
            const auto resta = std::chrono::ceil<milliseconds>(p->ate - agora);
            if (resta > servico.espera_maxima) {
                return std::unexpected(ErroDados::Recusado{p->status, texto_da_pausa(*p, agora)});
            }
            if (servico.esperar) servico.esperar(resta);
        }
    }
    // The timestamp is read after any wait, so a request is never sent with an old one.
    const std::uint64_t ms = milissegundos_utc(servico.agora());
    auto r = enviar_assinado(http, base(), chaves, metodo, caminho, parametros, ms);
    if (!r) return r;
    if (conta_peso) {
        if (auto valor = r->cabecalho("x-mbx-used-weight-1m")) {
            if (auto peso = ler_peso(*valor)) g_peso_usado.store(*peso, std::memory_order_relaxed);
        }
    }
    if (servico.pausas) servico.pausas->anotar(host, r->status, r->cabecalho("Retry-After"), servico.agora());
    return r;
}

std::expected<json::Valor, ErroDados> ClienteAssinado::pedido_assinado(http::Metodo metodo, std::string_view caminho,
                                                                       const Parametros& parametros) const {
    auto r = enviar(metodo, caminho, parametros);
    if (!r) return std::unexpected(std::move(r.error()));
    json::Valor corpo = corpo_json(r->corpo);
    if (r->sucesso()) return corpo;
    return std::unexpected(recusa(r->status, corpo, r->corpo));
}

std::expected<json::Valor, ErroDados> ClienteAssinado::consultar_ordem(std::string_view caminho,
                                                                       const Parametros& consulta,
                                                                       std::optional<milliseconds> prazo_dado) const {
    const milliseconds prazo = prazo_dado.value_or(servico.prazo_da_consulta);
    milliseconds esperado{0};
    milliseconds passo{1000};
    const auto inicio = servico.agora();
    for (;;) {
        auto r = pedido_assinado(http::Metodo::Get, caminho, consulta);
        // Only an order with its status answers: a map without one (a proxy's "success", an
        // empty object) tells nothing of how the order ended.
        if (r && diz_o_desfecho(*r)) return r;
        if (!r && ordem_inexistente(r.error())) return r;
        const std::string detalhe = r ? std::string("a resposta não é uma ordem") : r.error().texto();
        // Counted both by the waits made and by the clock, so a slow exchange cannot stretch it.
        const auto gasto = std::max(esperado, std::chrono::duration_cast<milliseconds>(servico.agora() - inicio));
        if (gasto >= prazo) {
            return std::unexpected(ErroDados::Mensagem{
                fmt::format("a consulta falhou até o fim do prazo ({})", detalhe)});
        }
        const milliseconds espera = std::min(passo, prazo - gasto);
        if (servico.esperar) servico.esperar(espera);
        esperado += espera;
        passo = std::min(passo * 2, milliseconds{15000});
    }
}

std::expected<json::Valor, ErroDados> ClienteAssinado::consultar_ordem_incerta(
    std::string_view caminho, const Parametros& consulta, std::chrono::system_clock::time_point inicio) const {
    auto achada = consultar_ordem(caminho, consulta);
    if (achada || !ordem_inexistente(achada.error())) return achada;
    // An order can reach the books a moment after the reply that said its fate is unknown: one
    // "no such order" read straight away is no proof. It is asked once more, after a short wait,
    // within what is left of the look-up's time.
    const auto gasto = std::chrono::duration_cast<milliseconds>(servico.agora() - inicio);
    const milliseconds resta = servico.prazo_da_consulta - gasto;
    if (resta <= milliseconds{0}) return achada;
    const milliseconds espera = std::min(kEsperaAntesDeDarPorAusente, resta);
    if (servico.esperar) servico.esperar(espera);
    return consultar_ordem(caminho, consulta, std::max(resta - espera, milliseconds{0}));
}

std::expected<json::Valor, ErroDados> ClienteAssinado::enviar_ordem(std::string_view caminho,
                                                                    const Parametros& parametros,
                                                                    const Parametros& consulta,
                                                                    std::string_view id) const {
    const auto inicio = servico.agora();
    auto r = enviar(http::Metodo::Post, caminho, parametros);
    std::optional<ErroDados> primeira;
    std::string sem_resposta;  // what the exchange left unsaid, in words that never say "refused"
    if (!r) {
        // Refused unsent during a pause: nothing reached the exchange.
        if (!r.error().e<ErroDados::Busca>()) return std::unexpected(std::move(r.error()));
        primeira = std::move(r.error());
        sem_resposta = "a resposta não chegou";
    } else {
        json::Valor corpo = corpo_json(r->corpo);
        if (r->sucesso()) {
            if (diz_o_desfecho(corpo)) return corpo;
        } else {
            ErroDados::Recusado recusada = recusa(r->status, corpo, r->corpo);
            // A 5xx is "execution status unknown" whatever code its body carries.
            if (r->status < 500 && recusada.codigo != kBackendSemResposta && recusada.codigo != kRespostaInesperada) {
                return std::unexpected(std::move(recusada));
            }
            sem_resposta = recusada.codigo == r->status ? fmt::format("HTTP {}", r->status)
                                                        : fmt::format("HTTP {}, código {}", r->status, recusada.codigo);
            primeira = ErroDados{std::move(recusada)};
        }
    }
    auto achada = consultar_ordem_incerta(caminho, consulta, inicio);
    if (achada) return achada;
    if (ordem_inexistente(achada.error())) {
        if (primeira && ausente_segue_incerta) {
            return std::unexpected(ErroDados::Mensagem{fmt::format(
                "{} ({}: {}; a consulta ainda não a acha, e ela pode chegar ao livro depois): {}", kSemResposta, id,
                sem_resposta, kEstadoDesconhecido)});
        }
        if (primeira) return std::unexpected(std::move(*primeira));
        return std::unexpected(std::move(achada.error()));
    }
    if (ausente_segue_incerta) {
        return std::unexpected(ErroDados::Mensagem{fmt::format(
            "{} ({}: {}; {}): {}", kSemResposta, id, primeira ? sem_resposta : "resposta sem a situação da ordem",
            achada.error().texto(), kEstadoDesconhecido)});
    }
    const std::string antes = primeira ? primeira->texto() : std::string("resposta sem a situação da ordem");
    return std::unexpected(ErroDados::Mensagem{fmt::format("a ordem {} ficou sem desfecho claro ({}) e {}: {}", id,
                                                           antes, achada.error().texto(), kEstadoDesconhecido)});
}

bool desfecho_desconhecido(const ErroDados& erro) {
    const auto* m = erro.como<ErroDados::Mensagem>();
    return m && m->texto.find(kEstadoDesconhecido) != std::string::npos;
}

bool ordem_inexistente(const ErroDados& erro) {
    const auto* r = erro.como<ErroDados::Recusado>();
    return r && (r->codigo == kOrdemNaoEncontrada || r->codigo == kOrdemNaoExiste);
}

std::uint32_t peso_usado() { return g_peso_usado.load(std::memory_order_relaxed); }

}  // namespace qor::data
