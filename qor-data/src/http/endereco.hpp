#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace qor::data::http {

// An address read by the same URL parser the HTTP client connects with, so what a check
// looks at is the host the request really goes to.
struct Endereco {
    std::string esquema;  // lower case: "https", "http"
    std::string host;     // lower case; an IPv6 address keeps its brackets
    std::string porta;    // empty when the address names none
    bool com_usuario = false;  // "user[:password]@" before the host
};

// The parts of an absolute address, or why it is not one.
std::expected<Endereco, std::string> ler_endereco(std::string_view url);

// Whether the host, as `ler_endereco` gives it, is this machine: "localhost", "[::1]" or an address of
// 127.0.0.0/8 in its canonical dotted form, the one spelling the transfer connects to without asking a
// name resolver.
bool host_local(std::string_view host);

// Whether an address may carry a key, a token or a signed request: HTTPS, or plain HTTP only
// to this machine, and never a user or password before the host (the host after an "@" is
// where the request would go). Every client that sends a secret asks this before it sends
// anything. Gives the refusal text, naming the service (`qual`: "da IA", "da Binance").
std::expected<void, std::string> conferir_endereco_com_segredo(std::string_view url, std::string_view qual);

// "https://host:porta" of an address, as written: the key of a host's pauses.
std::string origem(std::string_view url);

}  // namespace qor::data::http
