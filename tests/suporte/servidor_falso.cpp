/*
 * Runs a scripted HTTP server on a background thread and, separately, reserves a port that refuses
 * connections. Requests reach Estado::atender, which records them, picks an answer from the
 * route's list or the general handler, waits out its delay and fills the response. Tests change
 * the script and read the record from their own threads, so both sides meet in Estado under one
 * mutex. The server is already accepting when the constructor returns, and the destructor wakes
 * delayed answers before it stops and joins.
 */
#include "servidor_falso.hpp"

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qor::teste {

namespace {

bool igual_sem_caixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, hence the casts for bytes
        // above 127.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> PedidoGravado::cabecalho(std::string_view nome) const {
    for (const auto& [n, v] : cabecalhos) {
        if (igual_sem_caixa(n, nome)) {
            return v;
        }
    }
    return std::nullopt;
}

struct ServidorFalso::Estado {
    std::unique_ptr<httplib::Server> servidor;
    bool tls = false;
    std::thread linha;
    int porta = 0;

    // Guards the script, the counters, the record and `parou`; the server, `tls` and the port are
    // set up before requests arrive.
    mutable std::mutex trava;
    std::condition_variable parou_cv;
    bool parou = false;
    std::map<std::pair<std::string, std::string>, std::vector<RespostaFalsa>> rotas;
    // Answers already given per route, kept apart from the list so that the list itself is never
    // consumed.
    std::map<std::pair<std::string, std::string>, std::size_t> usadas;
    std::function<RespostaFalsa(const PedidoGravado&)> geral;
    std::vector<PedidoGravado> gravados;

    // Runs on the server library's worker threads, possibly several at once, so the lock is held
    // only for the shared state and not while a handler runs.
    void atender(const httplib::Request& req, httplib::Response& res) {
        PedidoGravado p;
        p.metodo = req.method;
        p.caminho = req.path;
        // The query is cut from the raw target, so it keeps its percent-encoding: "/a?x=%20"
        // records "x=%20".
        if (const auto q = req.target.find('?'); q != std::string::npos) {
            p.consulta = req.target.substr(q + 1);
        }
        for (const auto& [n, v] : req.headers) {
            // Headers the server library adds on its own are not what the client sent.
            if (n == "REMOTE_ADDR" || n == "REMOTE_PORT" || n == "LOCAL_ADDR" || n == "LOCAL_PORT") {
                continue;
            }
            p.cabecalhos.emplace_back(n, v);
        }
        p.corpo = req.body;

        // Stands when the request has neither a route nor a general handler.
        RespostaFalsa resposta{404, {}, "sem roteiro", {}};
        std::function<RespostaFalsa(const PedidoGravado&)> handler;
        {
            std::lock_guard g(trava);
            // Recorded before the answer is chosen or delayed, so a test can count a request whose
            // reply is still waiting.
            gravados.push_back(p);
            const auto chave = std::make_pair(p.metodo, p.caminho);
            // A route given an empty list counts as no route and falls through to the general
            // handler.
            if (auto it = rotas.find(chave); it != rotas.end() && !it->second.empty()) {
                auto& n = usadas[chave];
                // With two answers the counter runs 0, 1, 2 and the index 0, 1, 1, which is how
                // the last one repeats.
                resposta = it->second[std::min(n, it->second.size() - 1)];
                ++n;
            } else {
                handler = geral;
            }
        }
        // Called on a copy and without the lock, so the handler may itself call the server's
        // public methods; holding the mutex here would deadlock them.
        if (handler) {
            resposta = handler(p);
        }
        if (resposta.atraso.count() > 0) {
            std::unique_lock g(trava);
            // The wait releases the mutex, so other requests go on meanwhile. Once `parou` is set
            // it ends early and the answer is still filled in.
            parou_cv.wait_for(g, resposta.atraso, [this] { return parou; });
        }
        res.status = resposta.status;
        std::string tipo;
        for (const auto& [n, v] : resposta.cabecalhos) {
            // The content type is held back because set_content sets that header itself; adding it
            // here too would send it twice.
            if (igual_sem_caixa(n, "Content-Type")) {
                tipo = v;
            } else {
                res.set_header(n, v);
            }
        }
        if (!resposta.corpo.empty() || !tipo.empty()) {
            res.set_content(resposta.corpo, tipo.empty() ? "application/octet-stream" : tipo);
        }
    }
};

ServidorFalso::ServidorFalso() : ServidorFalso(nullptr) {}

ServidorFalso::ServidorFalso(const CertificadoLocal& tls) : ServidorFalso(&tls) {}

// The handlers and the thread hold a plain pointer to Estado, which stays valid because the
// destructor joins the thread before `estado_` is released.
ServidorFalso::ServidorFalso(const CertificadoLocal* tls) : estado_(std::make_shared<Estado>()) {
    auto* e = estado_.get();
    if (tls) {
        e->servidor = std::make_unique<httplib::SSLServer>(tls->certificado.c_str(), tls->chave.c_str());
        e->tls = true;
    } else {
        e->servidor = std::make_unique<httplib::Server>();
    }
    if (!e->servidor->is_valid()) {
        throw std::runtime_error("o servidor falso não conseguiu carregar o certificado");
    }
    auto atender = [e](const httplib::Request& req, httplib::Response& res) { e->atender(req, res); };
    // The library also sends HEAD requests to the Get handlers; they are recorded and routed under
    // "HEAD", so they need a route of their own.
    e->servidor->Get(".*", atender);
    e->servidor->Post(".*", atender);
    e->servidor->Put(".*", atender);
    e->servidor->Delete(".*", atender);
    e->servidor->Patch(".*", atender);
    e->servidor->Options(".*", atender);
    // One request per connection, so no worker stays waiting on an idle client.
    e->servidor->set_keep_alive_max_count(1);
    // A reply goes out in two writes (head, body): without this the second waits for the
    // client's delayed acknowledgement, some 40 ms a request.
    e->servidor->set_tcp_nodelay(true);
    e->porta = e->servidor->bind_to_any_port("127.0.0.1");
    if (e->porta <= 0) {
        throw std::runtime_error("o servidor falso não conseguiu abrir uma porta");
    }
    e->linha = std::thread([e] { e->servidor->listen_after_bind(); });
    // Waits for the accept loop, so that a destructor running right after has a started server to
    // stop and its join can end.
    while (!e->servidor->is_running()) {
        std::this_thread::yield();
    }
}

ServidorFalso::~ServidorFalso() {
    {
        std::lock_guard g(estado_->trava);
        // Set under the mutex so that a handler about to wait cannot miss the notification that
        // follows.
        estado_->parou = true;
    }
    estado_->parou_cv.notify_all();
    estado_->servidor->stop();
    if (estado_->linha.joinable()) {
        estado_->linha.join();
    }
}

std::string ServidorFalso::endereco() const {
    return (estado_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(estado_->porta);
}

void ServidorFalso::responder(std::string metodo, std::string caminho, RespostaFalsa resposta) {
    responder_em_sequencia(std::move(metodo), std::move(caminho), {std::move(resposta)});
}

void ServidorFalso::responder_em_sequencia(std::string metodo, std::string caminho,
                                           std::vector<RespostaFalsa> respostas) {
    std::lock_guard g(estado_->trava);
    auto chave = std::make_pair(std::move(metodo), std::move(caminho));
    // A new script starts again from its first answer. The counter is erased first because the
    // next line moves the key away.
    estado_->usadas.erase(chave);
    estado_->rotas[std::move(chave)] = std::move(respostas);
}

void ServidorFalso::responder_com(std::function<RespostaFalsa(const PedidoGravado&)> geral) {
    std::lock_guard g(estado_->trava);
    estado_->geral = std::move(geral);
}

std::vector<PedidoGravado> ServidorFalso::pedidos() const {
    std::lock_guard g(estado_->trava);
    return estado_->gravados;
}

std::size_t ServidorFalso::contar(std::string_view metodo, std::string_view caminho) const {
    std::lock_guard g(estado_->trava);
    std::size_t n = 0;
    for (const auto& p : estado_->gravados) {
        n += (p.metodo == metodo && p.caminho == caminho) ? 1 : 0;
    }
    return n;
}

std::size_t ServidorFalso::total_de_pedidos() const {
    std::lock_guard g(estado_->trava);
    return estado_->gravados.size();
}

void ServidorFalso::esquecer_pedidos() {
    std::lock_guard g(estado_->trava);
    estado_->gravados.clear();
}

}  // namespace qor::teste

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor::teste {

PortaFechada::PortaFechada() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then writes the chosen port into the same
    // structure.
    endereco.sin_port = 0;
    socklen_t tamanho = sizeof endereco;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        throw std::runtime_error("não consegui reservar uma porta fechada");
    }
    // The socket stays open and bound without listen(), which keeps the port taken while
    // connections to it are refused.
    porta_ = ntohs(endereco.sin_port);
}

PortaFechada::~PortaFechada() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

std::string PortaFechada::endereco() const { return "http://127.0.0.1:" + std::to_string(porta_); }

}  // namespace qor::teste
