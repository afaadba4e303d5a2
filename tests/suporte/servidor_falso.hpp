#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "certificado_local.hpp"

namespace qor::teste {

// One request as the fake server received it.
struct PedidoGravado {
    std::string metodo;    // "GET", "HEAD", "POST", ...
    std::string caminho;   // path without the query
    std::string consulta;  // raw query text after "?", empty when none
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;

    // First header of that name, compared without letter case.
    std::optional<std::string> cabecalho(std::string_view nome) const;
};

// One scripted answer.
struct RespostaFalsa {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
    std::chrono::milliseconds atraso{0};  // wait before answering (cut short when the server stops)
};

// A loopback HTTP/1.1 server for tests: listens on 127.0.0.1 at a free port, records every
// request and answers by script. A route is a method and an exact path; its answers are
// given in order and the last one repeats. A request without a route gets the general
// handler when one is set, else 404 with the body "sem roteiro".
class ServidorFalso {
public:
    ServidorFalso();
    // Over TLS with that certificate ("https://..." addresses); clients trust it only when told to.
    explicit ServidorFalso(const CertificadoLocal& tls);
    ~ServidorFalso();
    ServidorFalso(const ServidorFalso&) = delete;
    ServidorFalso& operator=(const ServidorFalso&) = delete;

    // "http://127.0.0.1:PORT" (https over TLS), with no trailing slash.
    std::string endereco() const;

    void responder(std::string metodo, std::string caminho, RespostaFalsa resposta);
    void responder_em_sequencia(std::string metodo, std::string caminho, std::vector<RespostaFalsa> respostas);
    void responder_com(std::function<RespostaFalsa(const PedidoGravado&)> geral);

    std::vector<PedidoGravado> pedidos() const;
    std::size_t contar(std::string_view metodo, std::string_view caminho) const;
    std::size_t total_de_pedidos() const;
    void esquecer_pedidos();

private:
    explicit ServidorFalso(const CertificadoLocal* tls);
    struct Estado;
    std::shared_ptr<Estado> estado_;
};

}  // namespace qor::teste

namespace qor::teste {

// A loopback port that is taken but never listened on: every connection to it is refused,
// and no other test can be given the same port while this object lives.
class PortaFechada {
public:
    PortaFechada();
    ~PortaFechada();
    PortaFechada(const PortaFechada&) = delete;
    PortaFechada& operator=(const PortaFechada&) = delete;

    // "http://127.0.0.1:PORT"
    std::string endereco() const;

private:
    int socket_ = -1;
    int porta_ = 0;
};

}  // namespace qor::teste
