/*
 * Writes a fresh self-signed certificate and its key to the given folder, then serves TLS
 * handshakes with them on one background thread. Accepting is a chain of asynchronous calls on
 * that thread: each accepted connection starts its handshake and arms the next accept. The
 * destructor breaks the chain by closing the acceptor, which lets the event loop run dry and the
 * thread end.
 */
#include "tls_falso.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace qor::teste {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// A self-signed certificate for 127.0.0.1 (subject alternative name IP), and its key, in PEM.
void gerar_certificado(const std::filesystem::path& cert, const std::filesystem::path& chave) {
    EVP_PKEY* k = EVP_EC_gen("P-256");
    X509* x = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour ago, so a small clock difference does not make it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 365);
    X509_set_pubkey(x, k);
    X509_NAME* nome = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("qor-teste"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate requires.
    X509_set_issuer_name(x, nome);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // Clients compare the address they dialled with the alternative name, and CA:TRUE lets the
    // same file serve as the trusted root.
    for (const auto& [nid, valor] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    }
    // Signed last, because the signature covers every field and extension set above.
    X509_sign(x, k, EVP_sha256());
    FILE* f = std::fopen(cert.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(chave.c_str(), "w");
    PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(k);
}

}  // namespace

struct TlsFalso::Estado {
    std::filesystem::path cert;
    // Declared before the acceptor, which is built on it and must be destroyed first.
    asio::io_context ioc;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    tcp::acceptor aceitador{ioc};
    std::thread thread;

    void aceitar() {
        aceitador.async_accept([this](boost::system::error_code ec, tcp::socket s) {
            // Closing the acceptor ends up here: no new accept is armed, so nothing more keeps the
            // loop alive.
            if (ec) return;
            auto fluxo = std::make_shared<asio::ssl::stream<tcp::socket>>(std::move(s), tls);
            // The captured pointer keeps the stream alive until the handshake ends; success and
            // failure both close the connection.
            fluxo->async_handshake(asio::ssl::stream_base::server, [fluxo](boost::system::error_code) {
                boost::system::error_code ig;
                fluxo->lowest_layer().close(ig);  // no WebSocket behind it
            });
            aceitar();
        });
    }
};

TlsFalso::TlsFalso(const std::filesystem::path& pasta) : estado_(std::make_shared<Estado>()) {
    estado_->cert = pasta / "ca-teste.pem";
    const auto chave = pasta / "chave-teste.pem";
    gerar_certificado(estado_->cert, chave);
    estado_->tls.use_certificate_chain_file(estado_->cert.string());
    estado_->tls.use_private_key_file(chave.string(), asio::ssl::context::pem);
    tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
    estado_->aceitador.open(local.protocol());
    estado_->aceitador.bind(local);
    estado_->aceitador.listen();
    // An accept must be pending before the thread starts, since run() returns at once when it has
    // no work.
    estado_->aceitar();
    estado_->thread = std::thread([e = estado_.get()] { e->ioc.run(); });
}

TlsFalso::~TlsFalso() {
    // Posted so that the acceptor is closed on the thread that uses it, as it is not made for
    // concurrent use; the join then waits for handshakes still under way.
    asio::post(estado_->ioc, [e = estado_.get()] {
        boost::system::error_code ig;
        e->aceitador.close(ig);
    });
    estado_->thread.join();
}

std::string TlsFalso::endereco_wss() const {
    // The bind asked for port 0, so the real port is read back from the acceptor.
    return "wss://127.0.0.1:" + std::to_string(estado_->aceitador.local_endpoint().port());
}

std::filesystem::path TlsFalso::arquivo_ca() const { return estado_->cert; }

}  // namespace qor::teste
