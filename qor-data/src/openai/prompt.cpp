/*
 * Fetches the analysis prompt for one origin and ticker over HTTP and turns it into the settings
 * of a chat request. buscar_prompt_ia checks the settings and the address, honours a pause, sends
 * the request, and passes the body to ler_prompt. montar_pedido_ia then combines the prompt with
 * the context's key and default model. The pause record is shared state: it is consulted before
 * sending and updated after a reply. Text taken from the server or the connection is masked of the
 * token before it is returned or logged.
 */
#include "openai/prompt.hpp"

#include <array>

#include "http/cliente.hpp"
#include "http/endereco.hpp"
#include "json/registro.hpp"
#include "json/valor.hpp"
#include "openai/chat.hpp"
#include "utf8.hpp"
#include "valor_enviado.hpp"

namespace qor::data {

// An origin other than Bitcoin maps to "b3".
const char* texto_origem(OrigemIa origem) { return origem == OrigemIa::Bitcoin ? "btc" : "b3"; }

// Drops unwanted bytes instead of refusing the ticker, and keeps letter case: "PETR4 &x=1" becomes
// "PETR4x1". What is left needs no URL escaping, so the caller can append it to the query as it
// is. The result may be empty.
std::string limpar_ticker(std::string_view ticker) {
    std::string r;
    for (char c : ticker) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.';
        if (!ok) continue;
        r += c;
        // The limit counts the characters kept, not those read, so dropped bytes do not use it up.
        if (r.size() == 32) break;
    }
    return r;
}

json::Resultado<Prompt> ler_prompt(std::string_view texto) {
    // The position of a name here is the case number in the switch below, so both must change
    // together.
    static constexpr std::array<std::string_view, 7> kCampos{"prompt_id", "ordem",  "versao",        "modelo",
                                                             "prompt",    "dias",   "intervalo_dias"};
    return json::ler_documento<Prompt>(texto, [](json::Leitor& l) -> json::Resultado<Prompt> {
        Prompt p;
        auto vistos = json::ler_registro(l, "struct Prompt", kCampos, 0, [&](std::size_t i) -> json::Resultado<void> {
            // Passes a reader's failure on, or moves its value into the field. The field is
            // untouched on failure.
            auto guardar = [](auto r, auto& campo) -> json::Resultado<void> {
                if (!r) return std::unexpected(r.error());
                campo = std::move(*r);
                return {};
            };
            switch (i) {
                case 0:
                    return guardar(l.ler_i64(), p.prompt_id);
                case 1:
                    return guardar(l.ler_i64(), p.ordem);
                case 2:
                    return guardar(l.ler_texto(), p.versao);
                case 3:
                    return guardar(l.ler_texto(), p.modelo);
                case 4:
                    return guardar(l.ler_texto(), p.prompt);
                case 5:
                    // The two day counts are read as optional values, unlike the five fields
                    // before them.
                    return guardar(json::ler_opcional<std::int64_t>(l, [](json::Leitor& x) { return x.ler_i64(); }),
                                   p.dias);
                default:
                    return guardar(json::ler_opcional<std::int64_t>(l, [](json::Leitor& x) { return x.ler_i64(); }),
                                   p.intervalo_dias);
            }
        });
        if (!vistos) return std::unexpected(vistos.error());
        return p;
    });
}

std::expected<Prompt, std::string> buscar_prompt_ia(const std::string& acesso, OrigemIa origem,
                                                    std::string_view ticker, const ServicoPrompt& servico) {
    if (servico.base.empty()) {
        return std::unexpected("falta o endereço do serviço de prompts da análise nos Ajustes");
    }
    // The token goes into a header and the base into the URL, so both are checked before either is
    // used. The first defect ends the call with its own text.
    for (auto [campo, valor] : {std::pair{&kAcessoIa, std::string_view(acesso)},
                                std::pair{&kServidorPrompt, std::string_view(servico.base)}}) {
        if (auto defeito = por_que_nao_pode_ir(*campo, valor)) return std::unexpected(std::move(*defeito));
    }
    const std::string pagina =
        std::string("qor-ia-prompt.php?origem=") + texto_origem(origem) + "&ativo=" + limpar_ticker(ticker);
    const std::string url = servico.base + "/" + pagina;
    // This has to come before the request is built, since the request carries the token to this
    // address.
    if (auto ok = http::conferir_endereco_com_segredo(url, "do serviço de prompts"); !ok) return std::unexpected(ok.error());
    // The pause is kept per origin of the base address, so a wait asked for on one ticker also
    // holds back the others.
    const std::string host = http::origem(servico.base);
    // A null pausas turns the pause off, both here and after the reply.
    if (servico.pausas) {
        if (auto recusa = servico.pausas->recusa(host, servico.agora())) return std::unexpected(std::move(*recusa));
    }

    http::OpcoesCliente opcoes;
    opcoes.agente = "QOR/0.1.1";
    opcoes.tempo_total = servico.tempo_total;
    // With redirects off, the Authorization header is not carried on to an address that was not
    // checked above.
    opcoes.seguir_redirecionamentos = false;
    auto cliente = http::Cliente::criar(std::move(opcoes));
    if (!cliente) return std::unexpected("não consegui preparar a conexão: " + cliente.error());

    http::Pedido p;
    p.url = url;
    p.cabecalhos.push_back({"Authorization", "Bearer " + acesso});
    auto resposta = cliente->enviar(p);
    if (!resposta) {
        const auto& f = resposta.error();
        // Timeout and lack of connection have fixed texts; other failures show the transport's
        // description with the token masked.
        if (f.tempo_esgotado()) return std::unexpected("o servidor não respondeu a tempo");
        if (f.sem_conexao()) return std::unexpected("não consegui falar com o servidor; verifique a internet");
        return std::unexpected("falha de conexão: " + sem_segredo(f.descricao, acesso));
    }

    // Noted before the status is looked at, because the early returns below would otherwise skip
    // it for a refused request.
    if (servico.pausas) servico.pausas->anotar(host, resposta->status, resposta->cabecalho("Retry-After"), servico.agora());
    // Everything read from here on comes from the server, which may echo the token anywhere:
    // in an error, in a field of the wrong type that the reader quotes, in the prompt itself.
    const std::string bruto = sem_segredo(resposta->corpo, acesso);
    if (!resposta->sucesso()) {
        // The server's reason is used only when the body is JSON and its "error" member is a text;
        // otherwise the status text is used.
        if (auto v = json::Valor::ler(bruto)) {
            const json::Valor* erro = v->membro("error");
            if (const std::string* texto = erro ? erro->como_texto() : nullptr) {
                // The server's own words, kept short: it is shown in a table cell.
                return std::unexpected("o serviço de prompts recusou o pedido: " +
                                       trecho_do_corpo(sem_segredo(*texto, acesso)));
            }
        }
        // A page of its own (an HTML 404) is no reason to show: the status says what went wrong.
        const std::string motivo = http::texto_status(resposta->status);
        // Cuts the generic opening so that the message does not say twice that the request was
        // refused. The rest of the status text follows the service's name directly.
        constexpr std::string_view kGenerico = "o servidor recusou o pedido ";
        if (motivo.starts_with(kGenerico)) {
            return std::unexpected("o serviço de prompts recusou o pedido " + motivo.substr(kGenerico.size()));
        }
        return std::unexpected("o serviço de prompts recusou o pedido: " + motivo);
    }

    // A body that is not JSON reads as a null, which is no prompt.
    const bool e_json = json::Valor::ler(bruto).has_value();
    auto prompt = ler_prompt(e_json ? std::string_view(bruto) : std::string_view("null"));
    if (!prompt) {
        // The parser's detail goes to the log, and the user gets the fixed text below.
        registrar_detalhe("JSON", sem_segredo("serviço de prompts: " + prompt.error().texto(), acesso));
        return std::unexpected("resposta estranha do servidor: não é um prompt legível");
    }
    // A readable record with a blank prompt counts as the analysis being unavailable, not as a
    // malformed reply.
    if (aparar(prompt->prompt).empty()) {
        return std::unexpected("A análise está indisponível neste momento. Tente mais tarde.");
    }
    // The token written with JSON escapes is plain again once read.
    for (std::string* t : {&prompt->prompt, &prompt->versao, &prompt->modelo}) *t = sem_segredo(*t, acesso);
    return std::move(*prompt);
}

PedidoIa novo_pedido_ia(const ContextoIa& contexto, std::string_view modelo) {
    PedidoIa p;
    p.chave = std::string(aparar(contexto.chave));
    p.modelo = std::string(aparar(modelo));
    return p;
}

// A blank prompt leaves the version alone too, so the request never pairs a new version with an
// old text.
PedidoIa aplicar_prompt(PedidoIa pedido, std::string_view versao, std::string_view prompt) {
    const auto texto = aparar(prompt);
    if (texto.empty()) return pedido;
    pedido.prompt_versao = std::string(aparar(versao));
    pedido.prompt = std::string(texto);
    return pedido;
}

PedidoIa montar_pedido_ia(const ContextoIa& contexto, OrigemIa origem, const Prompt& prompt) {
    std::string_view modelo = prompt.modelo;
    // A model of only blanks counts as missing: "  " with Bitcoin gives modelo_btc. The view
    // points into the arguments until novo_pedido_ia copies it.
    if (aparar(modelo).empty()) modelo = origem == OrigemIa::Bitcoin ? contexto.modelo_btc : contexto.modelo_b3;
    return aplicar_prompt(novo_pedido_ia(contexto, modelo), prompt.versao, prompt.prompt);
}

}  // namespace qor::data
