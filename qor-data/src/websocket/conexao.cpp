#include "websocket/conexao.hpp"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <charconv>

#include "http/cliente.hpp"
#include "textos_de_falha.hpp"

namespace qor::data::websocket {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

std::expected<Endereco, std::string> ler_endereco(std::string_view texto) {
    Endereco e;
    if (texto.starts_with("wss://")) {
        e.tls = true;
        texto.remove_prefix(6);
    } else if (texto.starts_with("ws://")) {
        texto.remove_prefix(5);
    } else {
        return std::unexpected("endereço sem ws:// ou wss://");
    }
    // With no slash `barra` is npos, and substr(0, npos) takes the whole remaining text as host
    // and port.
    const auto barra = texto.find('/');
    std::string_view autoridade = texto.substr(0, barra);
    e.caminho = barra == std::string_view::npos ? "/" : std::string(texto.substr(barra));
    if (const auto dois = autoridade.rfind(':'); dois != std::string_view::npos) {
        const auto porta = autoridade.substr(dois + 1);
        unsigned numero = 0;
        const auto [fim, erro] = std::from_chars(porta.data(), porta.data() + porta.size(), numero);
        // from_chars stops without an error at the first character that is not a digit, so "80a"
        // is caught only because `fim` falls short of the end. A number too big for `unsigned`
        // sets `erro`; 0 and 65536 fail the range.
        if (porta.empty() || erro != std::errc{} || fim != porta.data() + porta.size() || numero == 0 ||
            numero > 65535) {
            return std::unexpected("porta inválida no endereço");
        }
        e.porta = std::string(porta);
        autoridade = autoridade.substr(0, dois);
    } else {
        e.porta = e.tls ? "443" : "80";
    }
    // Tested after the port is cut off, so ":80" is refused as well as an empty authority.
    if (autoridade.empty()) return std::unexpected("endereço sem host");
    e.host = std::string(autoridade);
    return e;
}

namespace {

// What the connection needs of its stream, plain or over TLS.
class Canal {
public:
    // Must stay virtual: `Estado` destroys the concrete channel through a pointer to this base.
    virtual ~Canal() = default;
    virtual void ler(beast::flat_buffer& buffer, std::function<void(beast::error_code)> fim) = 0;
    virtual bool texto() const = 0;
    virtual bool aberto() const = 0;
    virtual void fechar_educado(std::function<void()> fim) = 0;
    virtual void fechar_socket() = 0;
};

// Puts one concrete stream type behind `Canal`. `fluxo()` is for what the interface leaves out,
// the handshakes and the control callback, which depend on the stream's type.
template <class Fluxo>
class CanalDe : public Canal {
public:
    explicit CanalDe(std::unique_ptr<ws::stream<Fluxo>> fluxo) : fluxo_(std::move(fluxo)) {}

    ws::stream<Fluxo>& fluxo() { return *fluxo_; }

    void ler(beast::flat_buffer& buffer, std::function<void(beast::error_code)> fim) override {
        // The buffer is only referenced by the read, so it must outlive the operation and stay
        // untouched until `fim` runs.
        fluxo_->async_read(buffer, [fim = std::move(fim)](beast::error_code ec, std::size_t) { fim(ec); });
    }
    bool texto() const override { return fluxo_->got_text(); }
    bool aberto() const override { return fluxo_->is_open(); }
    void fechar_educado(std::function<void()> fim) override {
        // The result of the close is dropped: `fim` runs whether the closing exchange succeeded or
        // failed.
        fluxo_->async_close(ws::close_code::normal, [fim = std::move(fim)](beast::error_code) { fim(); });
    }
    void fechar_socket() override {
        beast::error_code ignorado;
        // Works on the TCP socket beneath the TLS and WebSocket layers, with the overloads that do
        // not throw. Closing it cancels the operations in progress, but their handlers still have
        // to be run by the io_context.
        beast::get_lowest_layer(*fluxo_).socket().shutdown(tcp::socket::shutdown_both, ignorado);
        beast::get_lowest_layer(*fluxo_).socket().close(ignorado);
    }

private:
    std::unique_ptr<ws::stream<Fluxo>> fluxo_;
};

using Simples = beast::tcp_stream;
using Seguro = beast::ssl_stream<beast::tcp_stream>;

// The handshake's request carries our User-Agent.
template <class Fluxo>
void decorar(ws::stream<Fluxo>& fluxo, const std::string& agente) {
    // The stream stores this function and calls it later, during the handshake, so the agent is
    // captured by copy.
    fluxo.set_option(ws::stream_base::decorator(
        [agente](ws::request_type& pedido) { pedido.set(beast::http::field::user_agent, agente); }));
}

// The Portuguese text of a connection failure; Boost's own words go to the diagnostic output.
std::string texto_de(const beast::error_code& ec) {
    registrar_detalhe("WebSocket", ec.message());
    if (ec.category() == asio::error::get_netdb_category()) {
        return texto_da_falha_de_conexao(FalhaDeConexao::NomeNaoEncontrado);
    }
    if (ec.category() == asio::error::get_ssl_category() || ec.category() == asio::ssl::error::get_stream_category()) {
        return texto_da_falha_de_conexao(FalhaDeConexao::Tls);
    }
    // These two are tested by value, before the system categories, so that an ended connection
    // gets its own text instead of the operating system's or the general one.
    if (ec == asio::error::eof || ec == ws::error::closed) return texto_da_falha_de_conexao(FalhaDeConexao::Encerrada);
    if (ec.category() == boost::system::system_category() || ec.category() == boost::system::generic_category()) {
        return texto_do_sistema(ec.value());
    }
    return texto_da_falha_de_conexao(FalhaDeConexao::Outra);
}

}  // namespace

// Everything the handlers touch after `abrir` returns. It lives on the heap, so its address stays
// the same when ownership moves to `Conexao`. The order of the members matters: they are destroyed
// from last to first, so the stream goes before the TLS context and the io_context it was built
// on.
struct Conexao::Estado {
    asio::io_context ioc;
    std::unique_ptr<asio::ssl::context> tls;
    std::unique_ptr<Canal> canal;
    beast::flat_buffer buffer;
    // True from the start of a read until `ler` has taken its result, possibly several calls
    // later; meanwhile the read owns `buffer`.
    bool leitura_pendente = false;
    bool leitura_concluida = false;
    beast::error_code erro_leitura;
    bool controle = false;
    bool fechada = false;
    std::string dados;

    // Runs the queued work until it ends or the time is up.
    void rodar(std::chrono::milliseconds prazo) {
        // A context that was stopped or ran out of work returns at once from every run until it is
        // restarted.
        ioc.restart();
        ioc.run_for(prazo);
    }
};

Conexao::Conexao(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

Conexao::~Conexao() { fechar(); }

std::expected<std::unique_ptr<Conexao>, std::string> Conexao::abrir(std::string_view texto,
                                                                     const OpcoesConexao& opcoes,
                                                                     HandshakeRecusado* recusa) {
    auto endereco = ler_endereco(texto);
    if (!endereco) return std::unexpected(endereco.error());
    const Endereco e = std::move(*endereco);

    auto estado = std::make_unique<Estado>();
    tcp::resolver resolvedor(estado->ioc);
    // Empty while the chain is under way, a zero code once the last handshake succeeded, an error
    // code when a step failed.
    std::optional<beast::error_code> fim;
    std::string etapa = "conectar";
    // The host header names the port when it is not the scheme's own.
    const bool porta_padrao = e.porta == (e.tls ? "443" : "80");
    const std::string host_cabecalho = porta_padrao ? e.host : e.host + ":" + e.porta;

    std::function<void(tcp::socket&)> depois_de_conectar;
    ws::response_type resposta;  // the server's answer to the handshake
    tcp::socket* socket = nullptr;

    if (e.tls) {
        try {
            estado->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
            estado->tls->set_verify_mode(asio::ssl::verify_peer);
            estado->tls->set_default_verify_paths();
            if (opcoes.arquivo_ca) estado->tls->load_verify_file(opcoes.arquivo_ca->string());
        } catch (const boost::system::system_error& erro) {
            registrar_detalhe("WebSocket", erro.what());
            return std::unexpected(texto_da_falha_de_conexao(FalhaDeConexao::Tls));
        }
        auto fluxo = std::make_unique<ws::stream<Seguro>>(estado->ioc, *estado->tls);
        // SNI, and the certificate must name the host we asked for.
        if (!SSL_set_tlsext_host_name(fluxo->next_layer().native_handle(), e.host.c_str())) {
            return std::unexpected("TLS: não consegui indicar o host (SNI)");
        }
        fluxo->next_layer().set_verify_callback(asio::ssl::host_name_verification(e.host));
        decorar(*fluxo, opcoes.agente);
        // Points inside the heap-allocated stream, so it stays valid when the unique_ptr is moved
        // into the channel below.
        socket = &beast::get_lowest_layer(*fluxo).socket();
        auto* canal = new CanalDe<Seguro>(std::move(fluxo));
        estado->canal.reset(canal);
        depois_de_conectar = [&, canal](tcp::socket&) {
            etapa = "negociar o TLS";
            // The WebSocket handshake travels inside the TLS session, so it starts only from this
            // handler. On an error nothing more is queued, and the run ends before its deadline.
            canal->fluxo().next_layer().async_handshake(
                asio::ssl::stream_base::client, [&, canal](beast::error_code ec) {
                    if (ec) {
                        fim = ec;
                        return;
                    }
                    etapa = "abrir o WebSocket";
                    canal->fluxo().async_handshake(resposta, host_cabecalho, e.caminho,
                                                   [&](beast::error_code ec2) { fim = ec2; });
                });
        };
    } else {
        auto fluxo = std::make_unique<ws::stream<Simples>>(estado->ioc);
        decorar(*fluxo, opcoes.agente);
        socket = &beast::get_lowest_layer(*fluxo).socket();
        auto* canal = new CanalDe<Simples>(std::move(fluxo));
        estado->canal.reset(canal);
        depois_de_conectar = [&, canal](tcp::socket&) {
            etapa = "abrir o WebSocket";
            canal->fluxo().async_handshake(resposta, host_cabecalho, e.caminho,
                                           [&](beast::error_code ec) { fim = ec; });
        };
    }

    // The handlers here hold references to locals of this function, so each return below first
    // closes the socket and runs the context until they are done. A time-out during the lookup
    // reads "conectar", since "achar o host" is set only when the lookup fails.
    resolvedor.async_resolve(e.host, e.porta, [&](beast::error_code ec, tcp::resolver::results_type destinos) {
        if (ec) {
            etapa = "achar o host";
            fim = ec;
            return;
        }
        // Tries the resolved addresses in turn until one accepts, so `ec2` is set only when none
        // did.
        asio::async_connect(*socket, destinos, [&](beast::error_code ec2, const tcp::endpoint&) {
            if (ec2) {
                fim = ec2;
                return;
            }
            depois_de_conectar(*socket);
        });
    });
    estado->rodar(opcoes.tempo_conexao);
    if (!fim) {
        // Out of time: abort what is under way and let the handlers finish before the locals go.
        resolvedor.cancel();
        estado->canal->fechar_socket();
        estado->ioc.restart();
        estado->ioc.run();
        return std::unexpected("tempo esgotado ao " + etapa);
    }
    if (*fim) {
        estado->canal->fechar_socket();
        estado->ioc.restart();
        estado->ioc.run();
        const int status = resposta.result_int();
        if (*fim == ws::error::upgrade_declined && status != 101) {
            // The server did answer: what it said (a 429 with its wait) tells the caller how to go on.
            if (recusa) {
                recusa->status = status;
                const auto it = resposta.find("Retry-After");
                if (it != resposta.end()) recusa->retry_after = std::string(it->value());
            }
            registrar_detalhe("WebSocket", fim->message());
            return std::unexpected("falha ao " + etapa + ": o servidor respondeu " + http::texto_status(status));
        }
        return std::unexpected("falha ao " + etapa + ": " + texto_de(*fim));
    }

    auto* est = estado.get();
    auto controle = [est](ws::frame_type tipo, beast::string_view) {
        if (tipo == ws::frame_type::close) return;  // the read itself ends with the close
        est->controle = true;
        est->ioc.stop();  // hand the news to the reader now; the read goes on at the next call
    };
    // The control callback belongs to the concrete stream type, hence the casts. Beast calls it
    // only during a read, so setting it after the handshake misses no frame.
    if (auto* seguro = dynamic_cast<CanalDe<Seguro>*>(est->canal.get())) {
        seguro->fluxo().control_callback(controle);
    } else if (auto* simples = dynamic_cast<CanalDe<Simples>*>(est->canal.get())) {
        simples->fluxo().control_callback(controle);
    }
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<Conexao>(new Conexao(std::move(estado)));
}

Quadro Conexao::ler(std::chrono::milliseconds prazo) {
    Estado& e = *estado_;
    if (e.fechada) return {TipoQuadro::Falha, {}, "conexão fechada"};
    // A stream allows one read at a time. After a wait of 200 ms with no message the flag is still
    // true, so the next call skips this block and leaves the partly filled buffer alone.
    if (!e.leitura_pendente) {
        e.buffer.clear();
        e.leitura_pendente = true;
        e.leitura_concluida = false;
        // May run during a later call, so it captures the state and no local of this one.
        e.canal->ler(e.buffer, [&e](beast::error_code ec) {
            e.leitura_concluida = true;
            e.erro_leitura = ec;
        });
    }
    e.controle = false;
    e.rodar(prazo);
    // A finished read comes before the control flag: if a ping and a message arrive in the same
    // run, the message is returned and the ping goes unreported.
    if (e.leitura_concluida) {
        e.leitura_pendente = false;
        if (!e.erro_leitura) {
            const auto dados = e.buffer.cdata();
            // Copied out so that the returned view does not depend on the buffer, which the next
            // read clears.
            e.dados.assign(static_cast<const char*>(dados.data()), dados.size());
            return {e.canal->texto() ? TipoQuadro::Texto : TipoQuadro::Binario, e.dados, {}};
        }
        if (e.erro_leitura == ws::error::closed) return {TipoQuadro::Fechado, {}, {}};
        return {TipoQuadro::Falha, {}, texto_de(e.erro_leitura)};
    }
    if (e.controle) return {TipoQuadro::Controle, {}, {}};
    return {TipoQuadro::SemDados, {}, {}};
}

void Conexao::fechar() {
    if (!estado_ || estado_->fechada) return;
    Estado& e = *estado_;
    // Set before anything is run, so a second call returns at once and `ler` answers with a
    // failure.
    e.fechada = true;
    if (e.canal->aberto()) {
        bool terminou = false;
        e.canal->fechar_educado([&terminou] { terminou = true; });
        // The server's answer to our close is polite, not needed: wait for it only briefly.
        for (int i = 0; i < 10 && !terminou; ++i) e.rodar(std::chrono::milliseconds{50});
    }
    e.canal->fechar_socket();
    // Closing the socket aborts a pending read, whose handler writes to `Estado`; it gets up to
    // two seconds to run before the state can be destroyed.
    e.ioc.restart();
    e.ioc.run_for(std::chrono::seconds{2});
}

}  // namespace qor::data::websocket
