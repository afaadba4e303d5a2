/*
 * Builds, signs and sends requests to Binance, and turns the replies and their numbers into
 * checked values. For a signed call, trimmed keys and ordered parameters become one query text,
 * its HMAC is appended, and the same text goes out in the URL; transport failures pass through a
 * filter that strips the address before they become errors. The public path instead asks the
 * per-host pauses first and records each reply's status there. The readers below report missing or
 * unreadable input as an empty result or a stated default, and the two price helpers snap values
 * to a step and print them for a query.
 */
#include "binance_ordens/assinatura.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "falhas_de_servico.hpp"
#include "utf8.hpp"

namespace qor::data {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The 24 characters hold the longest 64-bit value, which has 20 digits, so the conversion cannot
// run out of room and its error code is not looked at.
void anexar_numero(std::string& s, std::uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

void tirar_todos(std::string& texto, std::string_view trecho) {
    // An empty snippet would be found at the same place forever while erasing nothing;
    // `texto_erro_http` passes one whenever its caller gives no address.
    if (trecho.empty()) return;
    for (auto i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i)) {
        texto.erase(i, trecho.size());
    }
}

}  // namespace

std::string assinar_hmac_sha256(std::string_view segredo, std::string_view mensagem) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    HMAC(EVP_sha256(), segredo.data(), static_cast<int>(segredo.size()),
         reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(), digest, &tamanho);
    // Two hex digits per byte, high half first: the 32 bytes of SHA-256 give 64 characters, and a
    // byte 0xAF becomes "af".
    std::string hex(std::size_t(tamanho) * 2, '0');
    for (unsigned int i = 0; i < tamanho; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::uint64_t milissegundos_utc(std::chrono::system_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return ms < 0 ? 0 : std::uint64_t(ms);
}

// The pairs keep the caller's order. For symbol=X and side=BUY at 1000 ms the result is
// "symbol=X&side=BUY&recvWindow=5000&timestamp=1000"; with no pairs it starts at "recvWindow",
// without a leading "&".
std::string consulta_para_assinar(const Parametros& parametros, std::uint64_t ms) {
    std::string q;
    q.reserve(160);
    for (const auto& [chave, valor] : parametros) {
        if (!q.empty()) q += '&';
        q += chave;
        q += '=';
        q += valor;
    }
    if (!q.empty()) q += '&';
    // Ties the constant to the literal written on the next line: changing one alone stops the
    // build.
    static_assert(kJanelaDeRecepcaoMs == 5000);
    q += "recvWindow=5000&timestamp=";
    anexar_numero(q, ms);
    return q;
}

std::string consulta_assinada(const Parametros& parametros, std::uint64_t ms, std::string_view segredo) {
    std::string q = consulta_para_assinar(parametros, ms);
    // Computed before "&signature=" is appended, because the signature covers only the text in
    // front of it.
    const std::string assinatura = assinar_hmac_sha256(segredo, q);
    q += "&signature=";
    q += assinatura;
    return q;
}

ErroDados texto_erro_http(std::string alvo, std::string_view descricao, std::string_view endereco) {
    std::string d(descricao);
    // The whole address first, then its parts: libcurl may quote any of them.
    tirar_todos(d, endereco);
    if (const auto q = endereco.find('?'); q != std::string_view::npos) {
        tirar_todos(d, endereco.substr(q + 1));
        tirar_todos(d, endereco.substr(0, q));
    }
    // Whatever is left of a signature never reaches a message.
    for (auto i = d.find("signature="); i != std::string::npos; i = d.find("signature=")) {
        // A signature ends at a space, "&" or a quote; with none of these the rest of the text
        // goes. Each pass removes at least the word "signature=", so the loop ends.
        auto fim = d.find_first_of(" &\"'", i);
        d.erase(i, fim == std::string::npos ? std::string::npos : fim - i);
    }
    return ErroDados::busca(std::move(alvo), std::move(d));
}

std::expected<http::Cliente, ErroDados> cliente_http_binance(const ServicoAssinado& servico) {
    http::OpcoesCliente opcoes;
    opcoes.agente = kAgenteCripto;
    opcoes.tempo_conexao = servico.conexao;
    opcoes.tempo_total = servico.total;
    opcoes.seguir_redirecionamentos = false;
    auto c = http::Cliente::criar(std::move(opcoes));
    if (!c) return std::unexpected(texto_erro_http("(cliente http)", c.error()));
    return std::move(*c);
}

std::expected<ChavesApi, ErroDados> chaves_aparadas(std::string_view chave, std::string_view segredo) {
    const std::string_view k = aparar(chave);
    const std::string_view s = aparar(segredo);
    if (k.empty() || s.empty()) {
        return std::unexpected(ErroDados::Recusado{0, "falta a chave ou o segredo da API da Binance nos Ajustes"});
    }
    return ChavesApi{std::string(k), std::string(s)};
}

// The pause is checked before a client is even built, so a paused host costs no connection.
std::expected<json::Valor, ErroDados> obter_informacao_publica(const ServicoAssinado& servico, const std::string& host,
                                                               std::string_view caminho) {
    const std::string url = host + std::string(caminho);
    if (servico.pausas) {
        if (auto recusa = servico.pausas->recusa(host, servico.agora())) {
            return std::unexpected(ErroDados::busca(url, std::move(*recusa)));
        }
    }
    auto http = cliente_http_binance(servico);
    if (!http) return std::unexpected(std::move(http.error()));
    auto r = http->get(url);
    if (!r) return std::unexpected(texto_erro_http(url, r.error().descricao));
    // Recorded before the status is judged, so that a refusal such as 429 reaches the pauses too;
    // returning first would lose it.
    if (servico.pausas) servico.pausas->anotar(host, r->status, r->cabecalho("Retry-After"), servico.agora());
    if (!r->sucesso()) return std::unexpected(ErroDados::busca(url, http::texto_status(r->status)));
    auto info = json::Valor::ler(r->corpo);
    if (!info) {
        registrar_detalhe("JSON", info.error().texto());
        return std::unexpected(ErroDados::busca(url, "a resposta não é um JSON legível"));
    }
    return std::move(*info);
}

std::expected<http::Resposta, ErroDados> enviar_assinado(const http::Cliente& http, std::string_view base,
                                                         const ChavesApi& chaves, http::Metodo metodo,
                                                         std::string_view caminho, const Parametros& parametros,
                                                         std::uint64_t ms) {
    std::string url;
    url.reserve(base.size() + caminho.size() + 256);
    url += base;
    url += caminho;
    url += '?';
    // The signed text goes into the URL byte for byte. Reordering, escaping or adding a parameter
    // after this point would make the signature no longer match.
    url += consulta_assinada(parametros, ms, chaves.segredo);

    http::Pedido pedido;
    pedido.metodo = metodo;
    pedido.url = url;
    pedido.cabecalhos.push_back({"X-MBX-APIKEY", chaves.chave});
    if (metodo == http::Metodo::Post) {
        // Everything travels in the query; the empty body must not claim to be JSON.
        pedido.cabecalhos.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    }
    auto r = http.enviar(pedido);
    // The full URL is passed only so that it can be cut out of the description; the error itself
    // names just the path.
    if (!r) return std::unexpected(texto_erro_http(std::string(caminho), r.error().descricao, url));
    return std::move(*r);
}

json::Valor corpo_json(std::string_view corpo) {
    auto v = json::Valor::ler(corpo);
    return v ? std::move(*v) : json::Valor{};
}

// The HTTP status is the starting code and an integer "code" replaces it: status 400 with code -5
// reports -5, and without a code 400.
ErroDados::Recusado recusa_da_binance(int status, const json::Valor& corpo, std::string_view texto) {
    ErroDados::Recusado r{status, {}};
    if (auto codigo = inteiro_i64(corpo.membro("code"))) r.codigo = *codigo;
    const auto* msg = texto_do(corpo.membro("msg"));
    r.mensagem = texto_da_recusa("a Binance", r.codigo, msg ? *msg : cortar_texto(texto, 200));
    return r;
}

std::optional<std::uint32_t> ler_peso(std::string_view valor) {
    // `std::from_chars` does not accept a leading "+", so it is dropped here: "+12" reads as 12,
    // while a lone "+" gives nothing.
    if (!valor.empty() && valor.front() == '+') valor.remove_prefix(1);
    if (valor.empty()) return std::nullopt;
    for (char c : valor) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t v = 0;
    const auto r = std::from_chars(valor.data(), valor.data() + valor.size(), v);
    // Digits alone do not suffice: "4294967296" passes the loop above but overflows 32 bits and is
    // turned down here.
    if (r.ec != std::errc{} || r.ptr != valor.data() + valor.size()) return std::nullopt;
    return v;
}

std::size_t casas_decimais(std::string_view texto) {
    const auto ponto = texto.find('.');
    if (ponto == std::string_view::npos) return 0;
    std::string_view resto = texto.substr(ponto + 1);
    while (!resto.empty() && resto.back() == '0') resto.remove_suffix(1);
    return resto.size();
}

std::optional<double> ler_decimal(std::string_view texto) {
    double v = 0.0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    // The end pointer rejects leftovers, as in "1.5x", and the finite test is needed because
    // `std::from_chars` also reads "inf" and "nan".
    if (texto.empty() || r.ec != std::errc{} || r.ptr != texto.data() + texto.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<double> numero_finito(const json::Valor& valor) {
    if (auto n = valor.como_numero()) {
        if (std::isfinite(*n)) return *n;
        return std::nullopt;
    }
    if (const auto* t = valor.como_texto()) return ler_decimal(*t);
    return std::nullopt;
}

// A result of 0 can mean a missing member, an unreadable one or a true zero; a caller that must
// tell them apart needs `numero_finito`.
double decimal_ou_zero(const json::Valor* valor) {
    if (!valor) return 0.0;
    return numero_finito(*valor).value_or(0.0);
}

// The parsed value may be held as signed or unsigned, so both are tried; an unsigned one above
// 9223372036854775807 gives nothing rather than wrapping to a negative.
std::optional<std::int64_t> inteiro_i64(const json::Valor* valor) {
    if (!valor) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&valor->dado())) return *i;
    if (const auto* u = std::get_if<std::uint64_t>(&valor->dado())) {
        if (*u <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::int64_t(*u);
    }
    return std::nullopt;
}

std::optional<std::int64_t> id_em_numero_ou_texto(const json::Valor* valor) {
    if (auto i = inteiro_i64(valor)) return i;
    const std::string* t = valor ? valor->como_texto() : nullptr;
    if (!t || t->empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto r = std::from_chars(t->data(), t->data() + t->size(), v);
    if (r.ec != std::errc{} || r.ptr != t->data() + t->size()) return std::nullopt;
    return v;
}

const std::string* texto_do(const json::Valor* valor) { return valor ? valor->como_texto() : nullptr; }

std::string texto_fixo(double valor, std::size_t casas) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, int(casas));
    // A double can have 309 digits before the point, so the buffer overflows only with about 90
    // decimals or more; the fall-back then writes six decimals whatever `casas` says.
    if (r.ec != std::errc{}) return std::to_string(valor);
    std::string s(buf, r.ptr);
    // Drops the sign of a value that rounded to zero: -0.004 with two decimals prints "-0.00" and
    // becomes "0.00", while "-0.01" keeps its sign.
    if (s == "-0" || (s.starts_with("-0.") && s.find_first_not_of("0.", 1) == std::string::npos)) s.erase(0, 1);
    return s;
}

double arredondar_ao_passo(double valor, double passo, bool para_cima) {
    if (!std::isfinite(valor) || !std::isfinite(passo) || !(passo > 0.0)) return valor;
    const double q = valor / passo;
    const double r = std::round(q);  // halves away from zero
    double n = 0.0;
    // Absorbs binary division error: 0.3 / 0.1 comes out just under 3, and a plain floor would
    // lose a whole step. A real remainder, such as 0.37 / 0.1 = 3.7, goes to 3 or 4 steps by
    // direction.
    if (std::fabs(q - r) < 1e-6) {
        n = r;
    } else {
        n = para_cima ? std::ceil(q) : std::floor(q);
    }
    // The product can still carry a binary tail, as 0.1 * 3 does; `texto_fixo` with the step's
    // decimals removes it from the printed text.
    return passo * n;
}

}  // namespace qor::data
