/*
 * Sends HTTP requests through libcurl and turns each outcome into a reply or a typed failure.
 * `Cliente::criar` checks the options once; after that both `enviar` (body in memory, with the
 * shortcuts over it) and `baixar` (body in a file) go through `executar`. That method sets up a
 * fresh handle per call and passes one `Coleta` to both callbacks, which fill it while the
 * transfer runs; the body callback also notes there why it stopped the transfer. An HTTP error
 * status is still a reply, not a failure.
 */
#include "http/cliente.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "falhas_de_servico.hpp"
#include "textos_de_falha.hpp"

namespace qor::data::http {

namespace {

CURLcode iniciar_biblioteca() {
    static std::once_flag uma_vez;
    static CURLcode resultado = CURLE_OK;
    std::call_once(uma_vez, [] { resultado = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return resultado;
}

// A NUL counts as one: the transfer takes a header as a C text and would send it cut there.
bool tem_quebra_de_linha(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// A line break in a name or value would start another header line, and a colon in the name would
// move the point where the name ends. Both the client's own headers and each request's pass
// through here.
bool cabecalhos_validos(const std::vector<Cabecalho>& cabecalhos) {
    return std::none_of(cabecalhos.begin(), cabecalhos.end(), [](const Cabecalho& c) {
        return c.nome.empty() || tem_quebra_de_linha(c.nome) || tem_quebra_de_linha(c.valor) ||
               c.nome.find(':') != std::string::npos;
    });
}

bool igual_sem_caixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto baixa = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (baixa(a[i]) != baixa(b[i])) {
            return false;
        }
    }
    return true;
}

// Line endings are cut only from the end, where libcurl leaves them on a header line: "
// text/html\r\n" gives "text/html". The result points into `s` and copies nothing.
std::string_view aparar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// The state of one transfer, reached by the callbacks through libcurl's user pointer. The two
// reasons kept here let `executar` tell a stop of its own from a network failure.
struct Coleta {
    Resposta resposta;
    std::size_t limite = kLimiteCorpoPadrao;
    bool passou_do_limite = false;
    std::FILE* arquivo = nullptr;  // the body goes here instead of `resposta.corpo`
    std::size_t gravados = 0;
    std::optional<std::string> falha_de_gravacao;
};

// Called once for each piece of the body. What is already held never passes the limit, so the
// subtraction cannot wrap, while adding the two sizes could. With a limit of 10 and 8 held, a
// piece of 2 is taken and a piece of 3 stops the transfer.
size_t ao_receber_corpo(char* dados, size_t tamanho, size_t n, void* usuario) {
    auto* coleta = static_cast<Coleta*>(usuario);
    const std::size_t bytes = tamanho * n;
    const std::size_t ja = coleta->arquivo ? coleta->gravados : coleta->resposta.corpo.size();
    if (bytes > coleta->limite - ja) {
        // Anything but the size handed in makes libcurl abort the transfer.
        coleta->passou_do_limite = true;
        return 0;
    }
    if (coleta->arquivo) {
        // A short write, as on a full disk, also stops the transfer; the system's text is saved at
        // once because later calls may change `errno`.
        if (std::fwrite(dados, 1, bytes, coleta->arquivo) != bytes) {
            coleta->falha_de_gravacao = std::strerror(errno);
            return 0;
        }
        coleta->gravados += bytes;
        return bytes;
    }
    coleta->resposta.corpo.append(dados, bytes);
    return bytes;
}

bool comeca_com_https(std::string_view url) {
    return url.size() >= 8 && igual_sem_caixa(url.substr(0, 8), "https://");
}

// Called once per complete header line, which is not NUL-terminated, hence the view built from its
// length. Lines without a colon, such as the blank one that ends the headers, are passed over.
// Returning the full size lets the transfer go on.
size_t ao_receber_cabecalho(char* dados, size_t tamanho, size_t n, void* usuario) {
    auto* coleta = static_cast<Coleta*>(usuario);
    const std::string_view linha(dados, tamanho * n);
    if (linha.starts_with("HTTP/")) {
        // A new reply starts (after a redirect or an interim 1xx): only the last one counts.
        coleta->resposta.cabecalhos.clear();
        return tamanho * n;
    }
    const auto dois_pontos = linha.find(':');
    if (dois_pontos != std::string_view::npos) {
        coleta->resposta.cabecalhos.push_back(
            {std::string(aparar(linha.substr(0, dois_pontos))), std::string(aparar(linha.substr(dois_pontos + 1)))});
    }
    return tamanho * n;
}

struct LiberaCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// When a name comes more than once the first one wins. The view points into this reply and is
// valid only while its headers are unchanged.
std::optional<std::string_view> Resposta::cabecalho(std::string_view nome) const {
    for (const auto& c : cabecalhos) {
        if (igual_sem_caixa(c.nome, nome)) {
            return std::string_view(c.valor);
        }
    }
    return std::nullopt;
}

std::expected<Cliente, std::string> Cliente::criar(OpcoesCliente opcoes) {
    if (const auto r = iniciar_biblioteca(); r != CURLE_OK) {
        return std::unexpected(std::string(curl_easy_strerror(r)));
    }
    std::unique_ptr<CURL, LiberaCurl> teste(curl_easy_init());
    if (!teste) {
        return std::unexpected(std::string("não consegui iniciar a biblioteca HTTP"));
    }
    if (tem_quebra_de_linha(opcoes.agente) || !cabecalhos_validos(opcoes.cabecalhos)) {
        return std::unexpected(std::string("cabeçalho HTTP inválido"));
    }
    // Zero is refused because libcurl would not take it as a limit: it means the built-in default
    // for connecting and no limit at all for the whole transfer.
    if ((opcoes.tempo_conexao && opcoes.tempo_conexao->count() <= 0) ||
        (opcoes.tempo_total && opcoes.tempo_total->count() <= 0)) {
        return std::unexpected(std::string("tempo limite HTTP inválido"));
    }
    return Cliente(std::move(opcoes));
}

std::expected<Resposta, Falha> Cliente::enviar(const Pedido& pedido) const { return executar(pedido, nullptr); }

// The file is opened, and emptied, before the request, so a path that cannot be written fails
// without touching the network. The body of an error reply is written to it as well, so the caller
// has to look at the status; nothing here deletes the file after a failure.
std::expected<Resposta, Falha> Cliente::baixar(std::string url, const std::filesystem::path& destino) const {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> arquivo(std::fopen(destino.c_str(), "wb"), &std::fclose);
    if (!arquivo) {
        return std::unexpected(
            Falha{Falha::Tipo::Gravacao, fmt::format("{}: {}", destino.string(), std::strerror(errno))});
    }
    auto r = executar(Pedido{Metodo::Get, std::move(url), {}, {}, std::nullopt}, arquivo.get());
    // Closed by hand because the last buffered bytes are written here and that may fail, which the
    // smart pointer's own close would hide. `release` keeps it from being closed twice, and a
    // transfer that had already failed keeps its own reason.
    if (std::fclose(arquivo.release()) != 0 && r) {
        return std::unexpected(
            Falha{Falha::Tipo::Gravacao, fmt::format("{}: {}", destino.string(), std::strerror(errno))});
    }
    return r;
}

// With `destino` null the body is collected in the reply; otherwise it goes to that file, which
// stays the caller's to close, and `corpo` comes back empty.
std::expected<Resposta, Falha> Cliente::executar(const Pedido& pedido, std::FILE* destino) const {
    auto transporte = [](std::string d) { return std::unexpected(Falha{Falha::Tipo::Transporte, std::move(d)}); };
    if (!cabecalhos_validos(pedido.cabecalhos)) {
        return transporte("cabeçalho HTTP inválido");
    }
    std::unique_ptr<CURL, LiberaCurl> h(curl_easy_init());
    if (!h) {
        return transporte("não consegui preparar o pedido HTTP");
    }
    CURL* c = h.get();
    const std::string url = url_com_consulta(pedido.url, pedido.consulta);
    char erro[CURL_ERROR_SIZE] = {};
    Coleta coleta;
    coleta.limite = opcoes_.limite_corpo;
    coleta.arquivo = destino;

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A reply asked for over TLS must not be handed over in the clear by a redirect.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, comeca_com_https(url) ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, opcoes_.seguir_redirecionamentos ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!opcoes_.certificados_confiaveis.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, opcoes_.certificados_confiaveis.c_str());
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ao_receber_corpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &coleta);
    // The limit is first cut to the largest `curl_off_t`, since a bigger one would turn negative.
    // A reply that announces no length is still held by the count in `ao_receber_corpo`.
    if (pedido.metodo != Metodo::Head) {
        // Refused before any byte when the reply announces a longer body (a HEAD reply announces
        // the size of a body it does not send).
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                         curl_off_t(std::min<std::size_t>(opcoes_.limite_corpo, std::size_t(std::numeric_limits<curl_off_t>::max()))));
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ao_receber_cabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &coleta);
    if (!opcoes_.agente.empty()) {
        curl_easy_setopt(c, CURLOPT_USERAGENT, opcoes_.agente.c_str());
    }
    if (opcoes_.tempo_conexao) {
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(opcoes_.tempo_conexao->count()));
    }
    if (opcoes_.tempo_total) {
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(opcoes_.tempo_total->count()));
    }

    // libcurl keeps only the pointer to this list, so it must live until the transfer ends.
    std::unique_ptr<curl_slist, LiberaLista> lista;
    bool tem_tipo = false;
    auto juntar = [&](const Cabecalho& cab) {
        tem_tipo = tem_tipo || igual_sem_caixa(cab.nome, "Content-Type");
        const std::string linha = cab.nome + ": " + cab.valor;
        lista.reset(curl_slist_append(lista.release(), linha.c_str()));
    };
    // The client's headers come first and the request's are added after them; a name present in
    // both is sent twice, not replaced.
    for (const auto& cab : opcoes_.cabecalhos) {
        juntar(cab);
    }
    for (const auto& cab : pedido.cabecalhos) {
        juntar(cab);
    }

    // PUT and DELETE replace just the verb, which stays in force when the body options below
    // switch the handle to a POST-style transfer.
    switch (pedido.metodo) {
        case Metodo::Get:
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
            break;
        case Metodo::Head:
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
            break;
        case Metodo::Post:
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            break;
        case Metodo::Put:
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
            break;
        case Metodo::Delete:
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
    }
    // A POST without a body still gets an empty one, or libcurl would try to read the data from
    // its read callback. `vazio` is static because the body pointer is not copied and must outlast
    // this block. The explicit size lets a body contain NUL bytes.
    if (pedido.corpo || pedido.metodo == Metodo::Post) {
        static const std::string vazio;
        const std::string& corpo = pedido.corpo ? *pedido.corpo : vazio;
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
        if (!tem_tipo) {
            juntar({"Content-Type", "application/json"});
        }
        // No "100-continue" round trip for large bodies.
        lista.reset(curl_slist_append(lista.release(), "Expect:"));
    }
    if (lista) {
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());
    }

    const CURLcode r = curl_easy_perform(c);
    // Tested before `r`: when a callback stops the transfer libcurl reports just a write error,
    // which would hide the real reason.
    if (coleta.falha_de_gravacao) {
        return std::unexpected(Falha{Falha::Tipo::Gravacao, std::move(*coleta.falha_de_gravacao)});
    }
    if (coleta.passou_do_limite || r == CURLE_FILESIZE_EXCEEDED) {
        return transporte("resposta maior que o limite de " + texto_de_tamanho(opcoes_.limite_corpo));
    }
    if (r == CURLE_UNSUPPORTED_PROTOCOL && comeca_com_https(url)) {
        // Only a redirect can lead an https request to another protocol.
        return transporte("redirecionamento de https para outro protocolo recusado");
    }
    if (r != CURLE_OK) {
        // The user reads the Portuguese text; libcurl's own words (which may name the address) go to the
        // diagnostic output and stay in the failure for whoever wants them.
        std::string detalhe = erro[0] != '\0' ? std::string(erro) : std::string(curl_easy_strerror(r));
        long numero_do_sistema = 0;
        curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &numero_do_sistema);
        registrar_detalhe("HTTP", detalhe);
        auto tipo = Falha::Tipo::Transporte;
        // Timeouts and failures to reach the host get their own types; whatever else went wrong
        // stays `Transporte`.
        if (r == CURLE_OPERATION_TIMEDOUT) {
            tipo = Falha::Tipo::TempoEsgotado;
        } else if (r == CURLE_COULDNT_CONNECT || r == CURLE_COULDNT_RESOLVE_HOST || r == CURLE_COULDNT_RESOLVE_PROXY) {
            tipo = Falha::Tipo::SemConexao;
        }
        return std::unexpected(
            Falha{tipo, texto_da_falha_http(int(r), int(numero_do_sistema)), std::move(detalhe)});
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    coleta.resposta.status = int(status);
    // The move is spelled out because a member of a local is not moved on return by itself;
    // without it the whole body would be copied.
    return std::move(coleta.resposta);
}

std::expected<Resposta, Falha> Cliente::get(std::string url) const {
    return enviar(Pedido{Metodo::Get, std::move(url), {}, {}, std::nullopt});
}

std::expected<Resposta, Falha> Cliente::head(std::string url) const {
    return enviar(Pedido{Metodo::Head, std::move(url), {}, {}, std::nullopt});
}

std::expected<Resposta, Falha> Cliente::post_json(std::string url, std::string corpo) const {
    return enviar(Pedido{Metodo::Post, std::move(url), {}, {}, std::move(corpo)});
}

std::string_view frase_de_status(int status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return "<unknown status code>";
    }
}

// A larger unit is used only for an exact multiple, so no rounding occurs: 2097152 gives "2 MiB",
// 1572864 gives "1536 KiB" and 1500 gives "1500 bytes". The lower bounds keep zero, a multiple of
// everything, at "0 bytes".
std::string texto_de_tamanho(std::size_t bytes) {
    constexpr std::size_t kib = 1024;
    constexpr std::size_t mib = kib * kib;
    if (bytes >= mib && bytes % mib == 0) {
        return fmt::format("{} MiB", bytes / mib);
    }
    if (bytes >= kib && bytes % kib == 0) {
        return fmt::format("{} KiB", bytes / kib);
    }
    return fmt::format("{} bytes", bytes);
}

std::string texto_status(int status) { return texto_do_status_http(status); }

std::string url_com_consulta(std::string_view url, const std::vector<std::pair<std::string, std::string>>& consulta) {
    std::string r(url);
    if (consulta.empty()) {
        return r;
    }
    // Every byte outside ASCII letters, digits and "-._~" becomes a percent code, so text in UTF-8
    // is escaped byte by byte: "ã" becomes "%C3%A3" and a space "%20". The loop takes unsigned
    // bytes, since a negative `char` would not format as two hex digits.
    auto escapar = [&r](std::string_view s) {
        for (const unsigned char ch : s) {
            const bool livre = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                               ch == '-' || ch == '.' || ch == '_' || ch == '~';
            if (livre) {
                r.push_back(char(ch));
            } else {
                r += fmt::format("%{:02X}", ch);
            }
        }
    };
    // An address that already has a query is continued: "/x?a=1" with the pair ("b", "c d") gives
    // "/x?a=1&b=c%20d".
    char separador = r.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [nome, valor] : consulta) {
        r.push_back(separador);
        separador = '&';
        escapar(nome);
        r.push_back('=');
        escapar(valor);
    }
    return r;
}

}  // namespace qor::data::http
