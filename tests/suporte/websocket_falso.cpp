/*
 * Runs a Boost.Beast WebSocket server on one io_context thread while a test steers it from
 * another. Accepting, reading and writing are chains of asynchronous calls in which a handler
 * starts the next step, and the sessions with their send queues are used on that thread. Settings
 * and counters cross between the threads under the mutex, while sends and drops are posted to the
 * io_context and run over the live sessions. A finished handshake, or the loss of a live
 * connection, updates the counters and signals the condition variable that the waiting methods
 * sleep on.
 */
#include "websocket_falso.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

namespace qor::teste {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

struct Ping {};
struct Fechar {};
using Envio = std::variant<std::string, Ping, Fechar>;

}  // namespace

struct WebSocketFalso::Estado : std::enable_shared_from_this<Estado> {
    asio::io_context ioc;
    tcp::acceptor aceitador{ioc};
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable mudou;
    std::vector<std::string> iniciais;
    std::size_t pings_iniciais = 0;
    bool recusando = false;
    std::size_t feitas = 0;
    std::size_t abertas = 0;
    std::vector<std::string> caminhos;

    struct Sessao : std::enable_shared_from_this<Sessao> {
        // A plain reference: the owner holds its sessions by shared_ptr, so an owning pointer back
        // would form a cycle.
        Estado& dono;
        ws::stream<beast::tcp_stream> fluxo;
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> pedido;
        // The front element is the one being sent and stays here until its handler runs, because
        // the write only refers to the string's memory; push_back on a deque leaves that reference
        // valid.
        std::deque<Envio> fila;
        bool escrevendo = false;
        bool viva = false;

        Sessao(Estado& d, tcp::socket s) : dono(d), fluxo(std::move(s)) {}

        void comecar() {
            auto eu = shared_from_this();
            beast::http::async_read(fluxo.next_layer(), buffer, pedido, [eu](beast::error_code ec, std::size_t) {
                if (ec) return;
                eu->fluxo.async_accept(eu->pedido, [eu](beast::error_code ec2) {
                    if (ec2) return;
                    eu->viva = true;
                    std::vector<std::string> iniciais;
                    std::size_t pings = 0;
                    {
                        // One lock covers the count and the path, so a waiter that sees the new
                        // count also finds the path. It may wake before the initial messages are
                        // queued, but whatever it then posts runs after this handler and lands
                        // behind them.
                        std::lock_guard trava(eu->dono.mutex);
                        ++eu->dono.feitas;
                        ++eu->dono.abertas;
                        eu->dono.caminhos.emplace_back(eu->pedido.target());
                        iniciais = eu->dono.iniciais;
                        pings = eu->dono.pings_iniciais;
                    }
                    eu->dono.mudou.notify_all();
                    for (std::size_t i = 0; i < pings; ++i) eu->enviar(Ping{});
                    for (auto& m : iniciais) eu->enviar(std::move(m));
                    eu->ler();
                });
            });
        }

        // Received data is discarded, yet a read must stay pending: Beast handles incoming ping
        // and close frames inside it, and its failure is how a lost client is noticed.
        void ler() {
            auto eu = shared_from_this();
            buffer.clear();
            fluxo.async_read(buffer, [eu](beast::error_code ec, std::size_t) {
                if (ec) {
                    eu->morrer();
                    return;
                }
                eu->ler();
            });
        }

        void enviar(Envio envio) {
            if (!viva) return;
            fila.push_back(std::move(envio));
            if (!escrevendo) escrever();
        }

        // Sends one item; its handler removes it and calls this again, so only one write is in
        // flight at a time, as Beast requires. An empty queue clears escrevendo, which lets the
        // next enviar restart the chain.
        void escrever() {
            if (fila.empty() || !viva) {
                escrevendo = false;
                return;
            }
            escrevendo = true;
            auto eu = shared_from_this();
            // The trailing pack lets one handler serve async_write, which also passes a byte
            // count, and async_ping and async_close, which pass only the error.
            auto depois = [eu](beast::error_code ec, auto&&...) {
                eu->fila.pop_front();
                if (ec) {
                    eu->morrer();
                    return;
                }
                eu->escrever();
            };
            Envio& e = fila.front();
            if (auto* texto = std::get_if<std::string>(&e)) {
                fluxo.text(true);
                fluxo.async_write(asio::buffer(*texto), depois);
            } else if (std::holds_alternative<Ping>(e)) {
                fluxo.async_ping({}, depois);
            } else {
                fluxo.async_close(ws::close_code::normal, depois);
            }
        }

        void derrubar() {
            beast::error_code ignorado;
            fluxo.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignorado);
            fluxo.next_layer().socket().close(ignorado);
            morrer();
        }

        // A failed read, a failed write and derrubar can all end up here for the same connection;
        // the viva check makes abertas drop only once.
        void morrer() {
            if (!viva) return;
            viva = false;
            {
                std::lock_guard trava(dono.mutex);
                --dono.abertas;
            }
            dono.mudou.notify_all();
        }
    };

    std::vector<std::shared_ptr<Sessao>> sessoes;  // touched only on the server's thread

    void aceitar() {
        aceitador.async_accept([eu = shared_from_this()](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            bool recusar = false;
            {
                std::lock_guard trava(eu->mutex);
                recusar = eu->recusando;
            }
            if (recusar) {
                beast::error_code ignorado;
                socket.close(ignorado);
            } else {
                auto sessao = std::make_shared<Sessao>(*eu, std::move(socket));
                eu->sessoes.push_back(sessao);
                sessao->comecar();
            }
            eu->aceitar();
        });
    }

    // Posting is what lets f touch the queues without a lock. Dead sessions stay in the vector
    // until the destructor, so f may end one without disturbing the loop.
    template <class F>
    void em_cada_sessao(F f) {
        asio::post(ioc, [eu = shared_from_this(), f] {
            for (auto& s : eu->sessoes) {
                if (s->viva) f(*s);
            }
        });
    }
};

WebSocketFalso::WebSocketFalso() : estado_(std::make_shared<Estado>()) {
    tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
    estado_->aceitador.open(local.protocol());
    estado_->aceitador.set_option(tcp::acceptor::reuse_address(true));
    estado_->aceitador.bind(local);
    estado_->aceitador.listen();
    // An accept must be pending before the thread starts, since run() returns at once when the
    // context has no work.
    estado_->aceitar();
    estado_->thread = std::thread([e = estado_.get()] { e->ioc.run(); });
}

WebSocketFalso::~WebSocketFalso() {
    // Posted so the sockets are closed on the thread that uses them; the raw pointer stays valid
    // because the join below waits for this to run.
    asio::post(estado_->ioc, [e = estado_.get()] {
        beast::error_code ignorado;
        e->aceitador.close(ignorado);
        for (auto& s : e->sessoes) {
            beast::error_code ig;
            s->fluxo.next_layer().socket().close(ig);
        }
    });
    // With the acceptor and every socket closed, each pending operation ends and the
    // server's thread runs out of work.
    estado_->thread.join();
    // The sessions hold the state's io_context by reference: let them go before it does.
    estado_->sessoes.clear();
}

std::string WebSocketFalso::endereco() const {
    return "ws://127.0.0.1:" + std::to_string(estado_->aceitador.local_endpoint().port());
}

void WebSocketFalso::ao_conectar(std::vector<std::string> mensagens) {
    std::lock_guard trava(estado_->mutex);
    estado_->iniciais = std::move(mensagens);
}

void WebSocketFalso::pingar_ao_conectar(std::size_t pings) {
    std::lock_guard trava(estado_->mutex);
    estado_->pings_iniciais = pings;
}

void WebSocketFalso::empurrar(const std::string& texto) {
    estado_->em_cada_sessao([texto](Estado::Sessao& s) { s.enviar(texto); });
}

void WebSocketFalso::pingar() {
    estado_->em_cada_sessao([](Estado::Sessao& s) { s.enviar(Ping{}); });
}

void WebSocketFalso::encerrar() {
    estado_->em_cada_sessao([](Estado::Sessao& s) { s.enviar(Fechar{}); });
}

void WebSocketFalso::derrubar() {
    estado_->em_cada_sessao([](Estado::Sessao& s) { s.derrubar(); });
}

void WebSocketFalso::recusar(bool sim) {
    std::lock_guard trava(estado_->mutex);
    estado_->recusando = sim;
}

std::size_t WebSocketFalso::conexoes() const {
    std::lock_guard trava(estado_->mutex);
    return estado_->feitas;
}

std::size_t WebSocketFalso::abertas() const {
    std::lock_guard trava(estado_->mutex);
    return estado_->abertas;
}

std::vector<std::string> WebSocketFalso::caminhos() const {
    std::lock_guard trava(estado_->mutex);
    return estado_->caminhos;
}

bool WebSocketFalso::esperar_conexoes(std::size_t n, std::chrono::milliseconds prazo) const {
    std::unique_lock trava(estado_->mutex);
    // Since feitas never goes down, a count that has already passed n still satisfies the wait.
    return estado_->mudou.wait_for(trava, prazo, [&] { return estado_->feitas >= n; });
}

bool WebSocketFalso::esperar_abertas(std::size_t n, std::chrono::milliseconds prazo) const {
    std::unique_lock trava(estado_->mutex);
    // Equality, because this count also falls: 0 waits until no connection is open. A value that
    // comes and goes between two checks is missed.
    return estado_->mudou.wait_for(trava, prazo, [&] { return estado_->abertas == n; });
}

std::function<std::chrono::steady_clock::time_point()> relogio_que_anda(std::chrono::seconds passo) {
    // std::function needs a copyable callable and an atomic is not one, hence the shared_ptr;
    // copies advance the same clock. With a passo of 5 s the calls give 5, 10, 15 s.
    return [passo, s = std::make_shared<std::atomic<std::int64_t>>(0)] {
        return std::chrono::steady_clock::time_point{std::chrono::seconds{*s += passo.count()}};
    };
}

}  // namespace qor::teste
