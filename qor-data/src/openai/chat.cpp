/*
 * Sends one chat request to the AI service and returns the text of the first choice, or an error
 * fit for the user. `pedir_chat` runs the steps in order: check the settings and the address,
 * honour a running pause, post the body, record the answer for later pauses, then judge the status
 * and dig out the content. Refusals are sorted into kinds by `recusa_do_status` and worded by
 * `erro_da_ia`, while details for diagnosis go to `registrar_detalhe`. Text from the server is
 * masked with `sem_segredo` before it reaches an error, a diagnostic line or the caller. The one
 * state shared between requests is the pause table in `ServicoChat`.
 */
#include "openai/chat.hpp"

#include <optional>

#include <fmt/format.h>

#include "http/cliente.hpp"
#include "http/endereco.hpp"
#include "json/escritor.hpp"
#include "json/valor.hpp"
#include "utf8.hpp"
#include "valor_enviado.hpp"

namespace qor::data {

namespace {

const char* texto_recusa(RecusaIa recusa) {
    switch (recusa) {
        case RecusaIa::LimiteDeUso:
            return "a IA está limitando o volume de pedidos";
        case RecusaIa::ContaBloqueada:
            return "a IA desta conta está bloqueada por segurança; fale com o suporte";
        case RecusaIa::Indisponivel:
            return "a IA está indisponível neste momento; o suporte já foi avisado";
        case RecusaIa::ChaveInvalida:
            return "a chave da IA não vale mais; confira a chave nos Ajustes";
        case RecusaIa::Recusado:
            return "a IA recusou o pedido";
    }
    return "";
}

// Valid UTF-8, each bad byte replaced by U+FFFD.
std::string utf8_limpo(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // A length of 0 marks a byte that starts no valid sequence. Stepping over just that byte
        // keeps the loop moving and lets a valid character right after it survive.
        const std::size_t n = sequencia_utf8(s, i);
        if (n == 0) {
            r += "\xEF\xBF\xBD";
            ++i;
        } else {
            r.append(s.substr(i, n));
            i += n;
        }
    }
    return r;
}

}  // namespace

// Cleaning has to come first: the counting loop advances by `sequencia_utf8`, which would return 0
// on a bad byte and leave the loop standing still. Swapping a line feed for a blank replaces one
// ASCII byte with another, so the text stays valid.
std::string trecho_do_corpo(std::string_view corpo) {
    const std::string limpo = utf8_limpo(corpo);
    std::string t(aparar(limpo));
    for (char& c : t) {
        if (c == '\n') c = ' ';
    }
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < t.size(); i += sequencia_utf8(t, i)) {
        // On the 301st character `i` is its first byte, so the cut falls between characters. A
        // text of exactly 300 is left whole, without the dots.
        if (++caracteres > 300) {
            t.resize(i);
            t += "...";
            break;
        }
    }
    return t;
}

std::string sem_segredo(std::string_view texto, std::string_view segredo) {
    std::string r(texto);
    // An empty secret matches at every position, and the loop below would keep inserting asterisks
    // without end.
    if (segredo.empty()) return r;
    // The search resumes after the three asterisks just written, so a secret made of asterisks
    // cannot match its own replacement and loop forever.
    for (std::size_t i = r.find(segredo); i != std::string::npos; i = r.find(segredo, i + 3)) {
        r.replace(i, segredo.size(), "***");
    }
    return r;
}

// The excerpt goes only to the diagnostic output; the returned error carries the fixed sentence.
// The body must already be masked, as `pedir_chat` does, because no key is known here.
ErroDados erro_resposta_sem_conteudo(std::string_view corpo) {
    registrar_detalhe("IA", "resposta sem conteúdo: " + trecho_do_corpo(corpo));
    return ErroDados::formato(kFonteIa, "resposta sem conteúdo");
}

namespace {

std::optional<std::string> motivo_da_recusa(int status, std::string_view corpo) {
    // The service's error object names its reason in `code`: the ones a user can act on are said in Portuguese,
    // any other as the service names it.
    if (auto v = json::Valor::ler(corpo)) {
        const json::Valor* erro = v->membro("error");
        const json::Valor* codigo = erro ? erro->membro("code") : nullptr;
        // A `code` that is missing, empty or not a text gives no reason, and the status is looked
        // at instead.
        if (const std::string* c = codigo ? codigo->como_texto() : nullptr; c && !c->empty()) {
            if (*c == "model_not_found") return "o modelo não existe";
            if (*c == "context_length_exceeded") return "o texto passou do tamanho que o modelo aceita";
            // Only a short identifier-like code may reach the user's message; free text, capitals,
            // blanks or markup fail the test. A code that fails falls through to the 404 check.
            if (c->size() <= 60 && c->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.-") == std::string::npos) {
                return *c;
            }
        }
    }
    // No reason of its own (an HTML page): an address that is not there is worth saying.
    if (status == 404) return "endereço não encontrado no servidor";
    return std::nullopt;
}

}  // namespace

ErroDados erro_da_ia(RecusaIa recusa, int status, std::string_view corpo) {
    // The service explains itself in English: that goes to the diagnostic output, the user reads ours.
    std::string texto = fmt::format("{} (HTTP {})", texto_recusa(recusa), status);
    // Only the general refusal needs a reason; the other kinds already say it in their fixed text.
    // A 404 with code `model_not_found` reads "a IA recusou o pedido: o modelo não existe (HTTP
    // 404)".
    if (recusa == RecusaIa::Recusado) {
        registrar_detalhe("IA", fmt::format("HTTP {}: {}", status, trecho_do_corpo(corpo)));
        if (auto motivo = motivo_da_recusa(status, corpo)) {
            texto = fmt::format("{}: {} (HTTP {})", texto_recusa(recusa), *motivo, status);
        }
    }
    return ErroDados::Mensagem{std::move(texto), recusa};
}

RecusaIa recusa_do_status(int status, std::string_view corpo) {
    if (status == 401 || status == 403) return RecusaIa::ChaveInvalida;
    if (status != 429) return RecusaIa::Recusado;
    // The codes are searched for in the raw text, so this works even when the body is not valid
    // JSON. Order decides when several appear: the project limit wins over the other two. A 429
    // with none of them is an ordinary usage limit, the one kind for which `pedir_chat` passes on
    // the wait.
    if (corpo.find("project_spend_limit_exceeded") != std::string_view::npos) return RecusaIa::ContaBloqueada;
    if (corpo.find("credit_balance_exhausted") != std::string_view::npos ||
        corpo.find("organization_spend_limit_exceeded") != std::string_view::npos) {
        return RecusaIa::Indisponivel;
    }
    return RecusaIa::LimiteDeUso;
}

// The members are written by hand in byte order, `content` before `role` and `messages`, `model`,
// `response_format` at the top, so a new one must be inserted at its sorted place.
std::string corpo_do_chat(const PedidoIa& pedido, std::string_view sistema, std::string_view usuario) {
    json::Escritor e{json::Escritor::Estilo::Compacto};
    e.abrir_objeto();
    e.chave("messages");
    e.abrir_lista();
    for (const auto& [papel, texto] : {std::pair{"system", sistema}, std::pair{"user", usuario}}) {
        e.abrir_objeto();
        e.chave("content");
        e.texto(texto);
        e.chave("role");
        e.texto(papel);
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.chave("model");
    e.texto(pedido.modelo.empty() ? std::string_view(kModeloPadrao) : std::string_view(pedido.modelo));
    e.chave("response_format");
    e.abrir_objeto();
    e.chave("type");
    // Demands a JSON object as the reply, which is what `ler_estruturas` needs to parse the
    // content.
    e.texto("json_object");
    e.fechar_objeto();
    e.fechar_objeto();
    return std::move(e).texto();
}

std::expected<std::string, ErroDados> pedir_chat(const PedidoIa& pedido, std::string_view sistema,
                                                 std::string_view usuario, const ServicoChat& servico) {
    if (pedido.chave.empty()) {
        return std::unexpected(
            ErroDados::formato(kFonteIa, "não há chave da IA para a análise; informe a chave nos Ajustes"));
    }
    // The three values that come from settings are checked before they enter a header, the body or
    // the address; the first defect ends the request.
    for (auto [campo, valor] : {std::pair{&kChaveIa, std::string_view(pedido.chave)},
                                std::pair{&kModeloIa, std::string_view(pedido.modelo)},
                                std::pair{&kServidorChat, std::string_view(servico.base)}}) {
        if (auto defeito = por_que_nao_pode_ir(*campo, valor)) return std::unexpected(ErroDados::Mensagem{*defeito});
    }
    const std::string url = servico.base + "/v1/chat/completions";
    // Must run before the key is attached to a request for this address.
    if (auto ok = http::conferir_endereco_com_segredo(url, "da IA"); !ok) {
        return std::unexpected(ErroDados::busca(kFonteIa, ok.error()));
    }
    // The pause is looked up and recorded under this same string; using different forms in the two
    // places would make a recorded pause go unnoticed.
    const std::string host = http::origem(servico.base);
    if (servico.pausas) {
        if (auto recusa = servico.pausas->recusa(host, servico.agora())) {
            return std::unexpected(ErroDados::Mensagem{std::move(*recusa), RecusaIa::LimiteDeUso});
        }
    }
    std::string corpo = corpo_do_chat(pedido, sistema, usuario);

    http::OpcoesCliente opcoes;
    opcoes.agente = "qor";
    opcoes.tempo_conexao = servico.tempo_conexao;
    opcoes.tempo_total = servico.tempo_total;
    // With redirects off, a 3xx answer comes back as it is and ends as an ordinary refusal.
    opcoes.seguir_redirecionamentos = false;
    auto cliente = http::Cliente::criar(std::move(opcoes));
    if (!cliente) return std::unexpected(ErroDados::busca(kFonteIa, cliente.error()));

    http::Pedido p;
    p.metodo = http::Metodo::Post;
    p.url = url;
    p.cabecalhos.push_back({"Authorization", "Bearer " + pedido.chave});
    p.corpo = std::move(corpo);
    auto resposta = cliente->enviar(p);
    // The transport's own description is masked too, since it is shown in the error.
    if (!resposta) return std::unexpected(ErroDados::busca(kFonteIa, sem_segredo(resposta.error().descricao, pedido.chave)));

    // Done for successes and failures alike, ahead of the early returns below, so a 429 is
    // recorded before its error leaves.
    if (servico.pausas) servico.pausas->anotar(host, resposta->status, resposta->cabecalho("Retry-After"), servico.agora());
    // Everything read from here on comes from the server, which may echo the key anywhere.
    const std::string bruto = sem_segredo(resposta->corpo, pedido.chave);
    if (!resposta->sucesso()) {
        auto erro = erro_da_ia(recusa_do_status(resposta->status, bruto), resposta->status, bruto);
        // The wait a usage limit asks for goes with the refusal: the job that asks again honours it.
        if (auto* m = std::get_if<ErroDados::Mensagem>(&erro.valor); m && m->recusa == RecusaIa::LimiteDeUso) {
            if (auto ra = resposta->cabecalho("Retry-After")) m->retry_after = std::string(*ra);
        }
        return std::unexpected(std::move(erro));
    }
    auto valor = json::Valor::ler(bruto);
    if (!valor) {
        // Masked again as a whole because the line also contains the parser's error text.
        registrar_detalhe("JSON", sem_segredo(fmt::format("resposta da IA: {} — {}", valor.error().texto(),
                                                          trecho_do_corpo(bruto)),
                                              pedido.chave));
        return std::unexpected(ErroDados::formato(kFonteIa, "resposta da IA ilegível"));
    }
    // Each level may be missing or of another type, and all those cases end in the same error. An
    // empty `content` is still a text and is returned; judging it is left to the caller.
    const json::Valor* escolhas = valor->membro("choices");
    const auto* lista = escolhas ? escolhas->como_lista() : nullptr;
    if (!lista || lista->empty()) return std::unexpected(erro_resposta_sem_conteudo(bruto));
    const json::Valor* mensagem = lista->front().membro("message");
    const json::Valor* conteudo = mensagem ? mensagem->membro("content") : nullptr;
    const std::string* texto = conteudo ? conteudo->como_texto() : nullptr;
    if (!texto) return std::unexpected(erro_resposta_sem_conteudo(bruto));
    // The key written with JSON escapes is plain again once read.
    return sem_segredo(*texto, pedido.chave);
}

}  // namespace qor::data
