#include "http/endereco.hpp"

#include <algorithm>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <curl/curl.h>

#include <fmt/format.h>

namespace qor::data::http {

namespace {

struct LiberarUrl {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// One part of the address; empty when the address has none.
std::string parte(CURLU* u, CURLUPart qual) {
    char* valor = nullptr;
    if (curl_url_get(u, qual, &valor, 0) != CURLUE_OK || !valor) return {};
    std::string r(valor);
    curl_free(valor);
    return r;
}

std::string minusculas(std::string s) {
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

}  // namespace

std::expected<Endereco, std::string> ler_endereco(std::string_view url) {
    std::unique_ptr<CURLU, LiberarUrl> u(curl_url());
    if (!u) return std::unexpected("sem memória para ler o endereço");
    const std::string texto(url);
    if (texto.find('\0') != std::string::npos) return std::unexpected("endereço inválido");
    if (const CURLUcode c = curl_url_set(u.get(), CURLUPART_URL, texto.c_str(), 0); c != CURLUE_OK) {
        return std::unexpected(std::string("endereço inválido: ") + curl_url_strerror(c));
    }
    Endereco e;
    e.esquema = minusculas(parte(u.get(), CURLUPART_SCHEME));
    e.host = minusculas(parte(u.get(), CURLUPART_HOST));
    e.porta = parte(u.get(), CURLUPART_PORT);
    e.com_usuario = !parte(u.get(), CURLUPART_USER).empty() || !parte(u.get(), CURLUPART_PASSWORD).empty() ||
                    !parte(u.get(), CURLUPART_OPTIONS).empty();
    if (e.host.empty()) return std::unexpected("endereço sem servidor");
    return e;
}

bool host_local(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // Only the canonical dotted form: the parser has already rewritten every other spelling it reads as an
    // address (octal, hex, shortened, leading zeros), so what is left in another spelling ("127.0.0.08",
    // "127.0.0.1.") is a name the transfer hands to the resolver, and a resolver may answer anything.
    if (!host.starts_with("127.") || host.size() >= INET_ADDRSTRLEN) return false;
    const std::string texto(host);
    in_addr a{};
    if (::inet_pton(AF_INET, texto.c_str(), &a) != 1) return false;
    char escrito[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &a, escrito, sizeof escrito) != nullptr && texto == escrito;
}

std::expected<void, std::string> conferir_endereco_com_segredo(std::string_view url, std::string_view qual) {
    auto e = ler_endereco(url);
    if (!e) return std::unexpected(fmt::format("o endereço {} é inválido ({})", qual, e.error()));
    if (e->com_usuario) {
        return std::unexpected(fmt::format("o endereço {} não pode ter usuário ou senha antes do servidor", qual));
    }
    if (e->esquema == "https" || (e->esquema == "http" && host_local(e->host))) return {};
    return std::unexpected(
        fmt::format("o endereço {} precisa começar com https:// (http:// só vale para este computador)", qual));
}

std::string origem(std::string_view url) {
    const auto esquema = url.find("://");
    return std::string(url.substr(0, url.find('/', esquema == std::string_view::npos ? 0 : esquema + 3)));
}

}  // namespace qor::data::http
