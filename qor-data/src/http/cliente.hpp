#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::data::http {

// The one blocking HTTP(S) client of the system, over libcurl. Each request uses its own
// handle, so one `Cliente` may be shared by several threads. TLS peer and host checks
// are always on. Failure descriptions never carry header values (keys and tokens travel
// in headers).

enum class Metodo { Get, Head, Post, Put, Delete };

inline constexpr std::size_t kLimiteCorpoPadrao = std::size_t{64} << 20;  // 64 MiB

struct Cabecalho {
    std::string nome;
    std::string valor;
    friend bool operator==(const Cabecalho&, const Cabecalho&) = default;
};

struct OpcoesCliente {
    std::string agente;                                      // User-Agent; empty sends none
    std::optional<std::chrono::milliseconds> tempo_conexao;  // to connect; absent: libcurl's default
    std::optional<std::chrono::milliseconds> tempo_total;    // for the whole request; absent: no limit
    std::vector<Cabecalho> cabecalhos;                       // sent with every request
    // Redirects (at most 10; from an https address only to https, from http to either). A
    // client that sends keys or tokens in headers turns this off, so that a redirect never
    // carries them to another host.
    bool seguir_redirecionamentos = true;
    // The largest body a reply may have; a longer one fails the request instead of filling
    // memory. The default is far above any reply of a JSON service or a B3 file; a client that
    // downloads larger archives raises it.
    std::size_t limite_corpo = kLimiteCorpoPadrao;
    // A PEM file of the certificates to trust in place of the system's; empty (always, outside
    // tests) trusts the system's. Peer and host checks stay on either way.
    std::string certificados_confiaveis{};
};

struct Pedido {
    Metodo metodo = Metodo::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> consulta;  // query pairs, escaped on the way out
    std::vector<Cabecalho> cabecalhos;                           // added to the client's own
    std::optional<std::string> corpo;  // sent as JSON unless a Content-Type header says otherwise
};

struct Resposta {
    int status = 0;
    std::vector<Cabecalho> cabecalhos;  // of the final reply, in arrival order
    std::string corpo;

    // The first header of that name (names compare without letter case).
    std::optional<std::string_view> cabecalho(std::string_view nome) const;
    bool sucesso() const { return status >= 200 && status <= 299; }
};

// A request that produced no reply.
struct Falha {
    // SemConexao: no host or no connection; Gravacao: the file a download goes to could not be written.
    enum class Tipo { TempoEsgotado, Transporte, SemConexao, Gravacao };
    Tipo tipo = Tipo::Transporte;
    std::string descricao;  // in Portuguese, for the user
    std::string detalhe{};  // the library's own words, when it gave any (for diagnostics, never a notice)

    bool tempo_esgotado() const { return tipo == Tipo::TempoEsgotado; }
    bool sem_conexao() const { return tipo == Tipo::SemConexao; }
};

class Cliente {
public:
    // Fails (with the library's description) when the HTTP library cannot be set up or an
    // option is unusable.
    static std::expected<Cliente, std::string> criar(OpcoesCliente opcoes);

    std::expected<Resposta, Falha> enviar(const Pedido& pedido) const;

    std::expected<Resposta, Falha> get(std::string url) const;
    std::expected<Resposta, Falha> head(std::string url) const;
    // POST with a JSON body ("Content-Type: application/json" unless the client sets one).
    std::expected<Resposta, Falha> post_json(std::string url, std::string corpo) const;
    // GET whose body is written, as it arrives, to the file `destino` (created or truncated)
    // instead of memory, so a body of hundreds of MiB never sits whole in memory; `corpo` of the
    // reply stays empty and `limite_corpo` bounds the bytes written. Whatever the status, the
    // body is in the file: the caller removes it when it does not keep it.
    std::expected<Resposta, Falha> baixar(std::string url, const std::filesystem::path& destino) const;

    const OpcoesCliente& opcoes() const { return opcoes_; }

private:
    explicit Cliente(OpcoesCliente opcoes) : opcoes_(std::move(opcoes)) {}
    std::expected<Resposta, Falha> executar(const Pedido& pedido, std::FILE* destino) const;
    OpcoesCliente opcoes_;
};

// The standard reason phrase of a status ("Service Unavailable"), "<unknown status code>"
// for a code without one.
std::string_view frase_de_status(int status);

// "HTTP 503 Service Unavailable".
std::string texto_status(int status);

// A size for a message: "64 MiB", "512 KiB" or "1000 bytes" (the largest unit it is a whole
// number of).
std::string texto_de_tamanho(std::size_t bytes);

// The address with the query pairs appended, each name and value percent-escaped.
std::string url_com_consulta(std::string_view url, const std::vector<std::pair<std::string, std::string>>& consulta);

}  // namespace qor::data::http
