/*
 * Turns error numbers, libcurl codes, HTTP statuses and connection failures into Portuguese
 * sentences. One group of functions gives the bare cause; `texto_da_busca` then puts such a cause
 * behind the name of the service, which it works out from the address asked. The two stages are
 * tied by wording: the "(HTTP " written by `texto_do_status_http` is what tells `texto_da_busca`
 * that the service answered. Raw details go to standard error through `registrar_detalhe`, and
 * nothing is kept between calls.
 */
#include "textos_de_falha.hpp"
#include "falhas_de_servico.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

namespace qor::data {

namespace {

// Null means there is no text for the number, and each caller has its own way on from there:
// `texto_do_sistema` asks the standard library, `texto_da_falha_http` uses a general sentence. The
// results are string literals, so the pointers stay valid.
const char* texto_conhecido(int numero) {
    switch (numero) {
        case ENOENT: return "arquivo ou programa não encontrado";
        case EACCES:
        case EPERM: return "sem permissão de acesso";
        case ENOSPC: return "o disco está cheio";
        case EDQUOT: return "a cota de disco acabou";
        case EROFS: return "o disco só permite leitura";
        case EEXIST: return "já existe um arquivo com esse nome";
        case ENOTDIR: return "um trecho do caminho não é uma pasta";
        case EISDIR: return "o caminho é uma pasta, não um arquivo";
        case ENOTEMPTY: return "a pasta não está vazia";
        case EMFILE:
        case ENFILE: return "arquivos abertos demais";
        case ENOMEM: return "memória insuficiente";
        case EIO: return "erro de leitura ou gravação no disco";
        case ECONNREFUSED: return "o servidor recusou a conexão";
        case ETIMEDOUT: return "o servidor não respondeu a tempo";
        case ECONNRESET: return "a conexão foi interrompida pelo servidor";
        case ECONNABORTED: return "a conexão foi interrompida";
        case EPIPE: return "a conexão foi fechada do outro lado";
        case ENETUNREACH:
        case ENETDOWN: return "sem conexão com a rede";
        case EHOSTUNREACH: return "o servidor não pode ser alcançado pela rede";
        case EADDRNOTAVAIL: return "endereço de rede indisponível";
        case ENOTCONN: return "a conexão foi fechada";
        case ENETRESET: return "a conexão caiu por uma falha na rede";
        case EHOSTDOWN: return "o servidor está fora do ar";
        case ESHUTDOWN: return "a conexão foi encerrada";
        default: return nullptr;
    }
}

}  // namespace

std::string texto_do_sistema(int numero) {
    if (const char* t = texto_conhecido(numero)) return t;
    return std::error_code(numero, std::generic_category()).message();
}

std::string texto_do_sistema(const std::error_code& erro) {
    // Only these two categories carry numbers that can be looked up as `errno` values. In another
    // category the value 2 need not mean ENOENT, so its own message is used instead.
    if (erro.category() == std::generic_category() || erro.category() == std::system_category()) {
        return texto_do_sistema(erro.value());
    }
    return erro.message();
}

// The system's number refines only a failed connection and a failed send or receive; for the other
// codes the libcurl code alone decides.
std::string texto_da_falha_http(int codigo_curl, int numero_do_sistema) {
    switch (static_cast<CURLcode>(codigo_curl)) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "sem conexão: o endereço do servidor não foi encontrado (DNS)";
        // With ECONNREFUSED this tells a refusal, with ETIMEDOUT a time-out; 0 or another number
        // ends in the general sentence.
        case CURLE_COULDNT_CONNECT:
            if (numero_do_sistema == ECONNREFUSED) return "o servidor recusou a conexão";
            if (numero_do_sistema == ETIMEDOUT) return "o servidor não respondeu a tempo";
            return "sem conexão com o servidor";
        case CURLE_OPERATION_TIMEDOUT: return "o servidor não respondeu a tempo";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_USE_SSL_FAILED: return "falha na conexão segura (TLS)";
        case CURLE_PEER_FAILED_VERIFICATION:
            return "falha na conexão segura (TLS): o certificado do servidor não foi aceito";
        case CURLE_GOT_NOTHING: return "o servidor fechou a conexão sem responder";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            // ECONNRESET, for example, gives "a conexão foi interrompida pelo servidor". The
            // number 0 has no text, so it falls to the sentence below.
            if (const char* t = texto_conhecido(numero_do_sistema)) return t;
            return "a conexão caiu no meio do pedido";
        case CURLE_PARTIAL_FILE: return "a resposta chegou incompleta";
        case CURLE_URL_MALFORMAT: return "endereço inválido";
        case CURLE_UNSUPPORTED_PROTOCOL: return "endereço com protocolo não suportado";
        case CURLE_TOO_MANY_REDIRECTS: return "redirecionamentos demais";
        case CURLE_OUT_OF_MEMORY: return "memória insuficiente";
        case CURLE_WRITE_ERROR: return "a resposta não pôde ser guardada";
        // The code stays in the text, since it is the only trace of which failure this was.
        default: return fmt::format("falha de rede (código {} do cliente HTTP)", codigo_curl);
    }
}

std::string texto_da_falha_de_conexao(FalhaDeConexao tipo) {
    // There is no default label, so a compiler that checks switches can point out a new enumerator
    // without a text. `Outra` leaves the switch for the general sentence.
    switch (tipo) {
        case FalhaDeConexao::NomeNaoEncontrado: return "sem conexão: o endereço do servidor não foi encontrado (DNS)";
        case FalhaDeConexao::Tls: return "falha na conexão segura (TLS)";
        case FalhaDeConexao::Encerrada: return "o servidor encerrou a conexão";
        case FalhaDeConexao::Outra: break;
    }
    return "falha na conexão";
}

std::string texto_do_status_http(int status) {
    const char* descricao = nullptr;
    switch (status) {
        case 400: descricao = "o servidor recusou o pedido"; break;
        case 401: descricao = "acesso negado: a chave ou o token não foram aceitos"; break;
        case 403: descricao = "acesso proibido pelo servidor"; break;
        case 404: descricao = "endereço não encontrado no servidor"; break;
        case 408: descricao = "o servidor cansou de esperar o pedido"; break;
        case 418: descricao = "pedidos bloqueados por excesso"; break;
        case 429: descricao = "limite de pedidos atingido"; break;
        case 500: descricao = "erro interno do servidor"; break;
        case 502: descricao = "o servidor de passagem recebeu uma resposta inválida"; break;
        case 503: descricao = "serviço indisponível no momento"; break;
        case 504: descricao = "o servidor de passagem não recebeu resposta a tempo"; break;
        default:
            // Each test has only a lower bound, so they must run from the highest down: 505 gives
            // "erro no servidor", 410 "o servidor recusou o pedido", 302 the redirect text, and
            // 204 the last one.
            if (status >= 500) descricao = "erro no servidor";
            else if (status >= 400) descricao = "o servidor recusou o pedido";
            else if (status >= 300) descricao = "o servidor mandou buscar em outro endereço";
            else descricao = "resposta inesperada do servidor";
    }
    // Keep the form "(HTTP 404)": `texto_da_busca` searches for its opening to choose between
    // "respondeu com erro" and "não respondeu".
    return fmt::format("{} (HTTP {})", descricao, status);
}

namespace {

struct Servico {
    // Starts with its article for the services known here, because it is the subject of the final
    // sentence.
    std::string nome;
    std::string para;  // what was asked, as it follows "para"; empty when the address does not say
};

// The text between `depois` and the next '/', '?' or the end.
std::string_view trecho_apos(std::string_view alvo, std::string_view depois) {
    const auto i = alvo.find(depois);
    // An empty result is no error: `data_do_endereco` turns it into an empty day, and the sentence
    // then leaves out its "para" part.
    if (i == std::string_view::npos) return {};
    auto resto = alvo.substr(i + depois.size());
    // An '&' ends the text too. With none of the three present, the count is npos and the whole
    // rest is taken. The view points into `alvo` and must not outlive it.
    return resto.substr(0, resto.find_first_of("/?&"));
}

// How a file's address writes its day: COTAHIST names day-month-year, the JSON publications year-month-day,
// the BDI table in ISO form.
enum class FormaDaData { DiaMesAno, AnoMesDia, Iso };

// The day an address names, as "10/03/2025"; empty when the text is not in the form given.
std::string data_do_endereco(std::string_view t, FormaDaData forma) {
    const auto digitos = [](std::string_view s) {
        // The test for empty is needed because a search in empty text also returns npos, which
        // would pass as all digits.
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    switch (forma) {
        case FormaDaData::Iso:
            // The size comes first, since `t[4]` and `t[7]` would otherwise read past the end.
            // "2025-03-10" is put together from offsets 8, 5 and 0 as "10/03/2025"; text after the
            // tenth character is ignored.
            if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && digitos(t.substr(0, 4)) && digitos(t.substr(5, 2)) &&
                digitos(t.substr(8, 2))) {
                return fmt::format("{}/{}/{}", t.substr(8, 2), t.substr(5, 2), t.substr(0, 4));
            }
            return {};
        case FormaDaData::DiaMesAno:
            // Only the first eight characters count, so a file extension may follow:
            // "10032025.ZIP" gives "10", "03" and "2025".
            if (t.size() >= 8 && digitos(t.substr(0, 8))) {
                return fmt::format("{}/{}/{}", t.substr(0, 2), t.substr(2, 2), t.substr(4, 4));
            }
            return {};
        case FormaDaData::AnoMesDia:
            // Same length, other order: "20250310" has its day at offset 6, its month at 4 and its
            // year at 0.
            if (t.size() >= 8 && digitos(t.substr(0, 8))) {
                return fmt::format("{}/{}/{}", t.substr(6, 2), t.substr(4, 2), t.substr(0, 4));
            }
            return {};
    }
    return {};
}

std::string para_o_pregao(std::string_view data, FormaDaData forma) {
    const std::string d = data_do_endereco(data, forma);
    // Without a readable day the whole phrase is dropped, so no sentence ends in a bare "o pregão
    // de".
    return d.empty() ? std::string() : "o pregão de " + d;
}

// Finds the service by fragments of the address, and the first match wins. A new fragment that
// could also occur in another service's address has to be placed with that order in mind.
Servico servico_do_endereco(std::string_view alvo) {
    // A bare path is the signed exchange client's, which never shows the address it signed.
    const bool caminho = alvo.starts_with('/');
    // Text that is neither a path nor a full address is taken as a name already fit to show and
    // returned unchanged.
    if (!caminho && alvo.find("://") == std::string_view::npos) return {std::string(alvo), {}};
    if (alvo.find("/v8/finance/chart/") != std::string_view::npos) {
        std::string simbolo(trecho_apos(alvo, "/v8/finance/chart/"));
        // "ABCD4.SA" becomes "ABCD4". The suffix test ensures there are three characters to cut.
        if (simbolo.ends_with(".SA")) simbolo.resize(simbolo.size() - 3);
        return {"o serviço de candles", simbolo};
    }
    if (alvo.find("/COTAHIST_") != std::string_view::npos) {
        // The marker here has an added "D", so another file name with "/COTAHIST_" still names the
        // service but gives no day.
        return {"a B3 (cotações do dia)", para_o_pregao(trecho_apos(alvo, "/COTAHIST_D"), FormaDaData::DiaMesAno)};
    }
    if (alvo.find("/Posicoes/") != std::string_view::npos) {
        return {"a B3 (posições em aberto)", para_o_pregao(trecho_apos(alvo, "/json/"), FormaDaData::AnoMesDia)};
    }
    if (alvo.find("/bdi/") != std::string_view::npos) {
        return {"a B3 (tabela de posições em aberto)",
                para_o_pregao(trecho_apos(alvo, "/OpenPositionsEquities/"), FormaDaData::Iso)};
    }
    if (alvo.find("bcdata.sgs") != std::string_view::npos) return {"o Banco Central (Selic)", {}};
    if (alvo.find("/v1/chat/completions") != std::string_view::npos) return {"a IA", {}};
    if (alvo.find("qor-ia-prompt") != std::string_view::npos) return {"o serviço de prompts", {}};
    if (alvo.find("aggTrades") != std::string_view::npos) return {"o arquivo de negócios da Binance", {}};
    if (alvo.find("/eapi/") != std::string_view::npos) return {"a Binance (opções)", {}};
    if (alvo.find("/fapi/") != std::string_view::npos) return {"a Binance (futuros)", {}};
    if (alvo.find("/api/v3/") != std::string_view::npos) return {"a Binance (mercado à vista)", {}};
    if (alvo.find("/api/v2/") != std::string_view::npos) return {"a Deribit", {}};
    // No fragment matched: a bare path still belongs to the exchange client, while a full address
    // could be anyone's.
    return {caminho ? "a Binance" : "o servidor", {}};
}

}  // namespace

// Builds the full notice. A 404 for the day file of 10 March 2025 reads "a B3 (cotações do dia)
// respondeu com erro para o pregão de 10/03/2025: endereço não encontrado no servidor (HTTP 404)".
std::string texto_da_busca(std::string_view alvo, std::string_view detalhe) {
    // Written before any return, because a recognised address does not appear in the sentence
    // returned.
    registrar_detalhe("HTTP", fmt::format("falha ao buscar {}: {}", alvo, detalhe));
    // This value is a marker, not an address. The client itself could not be prepared, so no
    // service can be said to have answered or not.
    if (alvo == "(cliente http)") return fmt::format("não consegui preparar a conexão: {}", detalhe);
    const Servico s = servico_do_endereco(alvo);
    // A status is an answer, and so is a body that is not what was asked; anything else means the service never
    // answered.
    const bool respondeu = detalhe.find("(HTTP ") != std::string_view::npos || detalhe.starts_with("a resposta não é");
    const char* como = respondeu ? "respondeu com erro" : "não respondeu";
    if (s.para.empty()) return fmt::format("{} {}: {}", s.nome, como, detalhe);
    return fmt::format("{} {} para {}: {}", s.nome, como, s.para, detalhe);
}

std::string texto_da_pausa(std::string_view servico, int status, std::chrono::seconds resta) {
    // The pronoun follows the article in `servico`: "o " gives "ele", anything else "ela". The
    // name must therefore come with its article.
    const char* pronome = servico.starts_with("o ") ? "ele" : "ela";
    return fmt::format("{} pediu pausa (HTTP {}) e o app não manda nada a {} por mais {} s", servico, status, pronome,
                       resta.count());
}

std::string texto_da_recusa(std::string_view servico, std::int64_t codigo, std::string_view palavras,
                            const char* nosso) {
    registrar_detalhe("recusa", fmt::format("{} ({}): {}", servico, codigo, palavras));
    // A text given by the caller replaces the general one entirely; null asks for the general one.
    // Either way the service's code and words appear only in the diagnostic output.
    if (nosso) return nosso;
    return fmt::format("{} recusou o pedido", servico);
}

void registrar_detalhe(const char* onde, const std::string& detalhe) {
    if (detalhe.empty()) return;
    // The detail is passed as an argument, not as the format, so a '%' in it is printed as it is.
    // `onde` must not be null.
    std::fprintf(stderr, "QOR: %s: %s\n", onde, detalhe.c_str());
}

}  // namespace qor::data
