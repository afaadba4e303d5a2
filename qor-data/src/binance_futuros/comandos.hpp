#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "binance_futuros/conta.hpp"
#include "binance_futuros/ordens.hpp"
#include "binance_ordens/ambiente.hpp"

namespace qor::data {

// One step asked of the futures exchange by the real mode of the tips setup.
struct ComandoFuturos {
    struct CancelarPontas {
        // Only the tips of this role (`PontaCompra` or `PontaVenda`); none: both.
        std::optional<PapelOrdem> so = std::nullopt;
        bool operator==(const CancelarPontas&) const = default;
    };
    struct CancelarTudo {
        bool operator==(const CancelarTudo&) const = default;
    };
    struct ArmarPontas {
        std::optional<double> compra;
        std::optional<double> venda;
        double quantidade = 0.0;
        bool operator==(const ArmarPontas&) const = default;
    };
    struct Proteger {
        double quantidade = 0.0;
        double alvo = 0.0;
        double stop = 0.0;
        Lado lado = Lado::Comprado;
        // The account's signed position the protection was decided on. A stop refused is followed
        // by a close at market only while the account still holds that position (as for
        // `FecharAMercado`): a part that left meanwhile (its stop fired) is not closed again out of
        // what is left, which would be the user's.
        std::optional<double> se_a_posicao_for = std::nullopt;
        bool operator==(const Proteger&) const = default;
    };
    struct FecharAMercado {
        double quantidade = 0.0;  // its absolute value is closed
        Lado lado = Lado::Comprado;
        // The account's signed position the close was decided on. When given, the position is
        // read first and the close goes only if it is still that one: an exit or a trade by hand
        // since that reading would make the close (reducing only) take what is not the setup's.
        // NaN: the account was never read, and the close waits for a reading.
        std::optional<double> se_a_posicao_for = std::nullopt;
        bool operator==(const FecharAMercado&) const = default;
    };
    struct Alavancagem {
        std::uint32_t vezes = 1;
        bool operator==(const Alavancagem&) const = default;
    };
    // The take-profit alone, for a position whose stop already stands: the stop is never
    // cancelled to put a refused target back.
    struct ColocarAlvo {
        double quantidade = 0.0;
        double alvo = 0.0;
        Lado lado = Lado::Comprado;
        bool operator==(const ColocarAlvo&) const = default;
    };
    // A stop of ours that left the book without our cancel: looked up by its client id, so that
    // its fills (under the id of the order it became) are told apart from the user's own trades.
    struct ConferirStop {
        std::string id_cliente;
        bool operator==(const ConferirStop&) const = default;
    };
    // Our take-profits alone, before a close at market while the account also holds the user's
    // own part: a target that filled meanwhile must not leave the close (reducing only) to take
    // the user's part. A target no longer on the book fails the command, so that the close
    // waits for a reading that shows what is left.
    struct CancelarAlvo {
        bool operator==(const CancelarAlvo&) const = default;
    };
    // The stop alone, for a position whose standing stop is of the wrong size: the new one goes
    // in while the old one still protects, and the old one leaves after it (`CancelarOrdens`).
    // A refusal leaves the old one standing; nothing is closed. Without `troca` no stop of ours
    // stands beside it, and a refusal says that none does.
    struct ColocarStop {
        double quantidade = 0.0;
        double stop = 0.0;
        Lado lado = Lado::Comprado;
        bool troca = true;
        bool operator==(const ColocarStop&) const = default;
    };
    // A close at market of ours sent without an answer: looked up by its client id until it ends,
    // so that its fills (should it reach the book late) are known as the setup's.
    struct ConferirFechamento {
        std::string id_cliente;
        bool operator==(const ConferirFechamento&) const = default;
    };
    // A target of ours sent without an answer: looked up by its client id until found or a wait
    // passes, so that one reaching the book late is known (its fills the setup's, or it leaves).
    struct ConferirAlvo {
        std::string id_cliente;
        bool operator==(const ConferirAlvo&) const = default;
    };
    // An entry tip of ours sent without an answer: looked up by its client id while its fills are
    // matched by its side and price, so that a trade of another order there (a limit order of the
    // user's) is not taken for it once the exchange says what became of it.
    struct ConferirPonta {
        std::string id_cliente;
        bool operator==(const ConferirPonta&) const = default;
    };
    // These of our orders (by client id) leave the book; one already gone counts as cancelled.
    struct CancelarOrdens {
        std::vector<std::string> ids_cliente;
        bool operator==(const CancelarOrdens&) const = default;
    };
    std::variant<CancelarPontas, CancelarTudo, ArmarPontas, Proteger, FecharAMercado, Alavancagem, ColocarAlvo,
                 ConferirStop, CancelarAlvo, ColocarStop, CancelarOrdens, ConferirFechamento, ConferirAlvo,
                 ConferirPonta>
        valor;

    bool operator==(const ComandoFuturos&) const = default;

    // A look-up (of a stop, a close, a target or a tip): it changes nothing on the book.
    bool consulta() const {
        return std::holds_alternative<ConferirStop>(valor) || std::holds_alternative<ConferirFechamento>(valor) ||
               std::holds_alternative<ConferirAlvo>(valor) || std::holds_alternative<ConferirPonta>(valor);
    }
};

// The outcome of one command.
struct ResultadoComando {
    std::string rotulo;
    std::vector<OrdemFuturos> ordens;  // the orders it placed, in the order they were accepted
    std::optional<std::string> erro;   // why it failed or was incomplete
    // A look-up's: this computer's clock (Unix ms) as it was sent. The exchange's clock is within
    // the receive window of it, or the request is refused.
    std::uint64_t enviado_ms = 0;
    // A command that sends a stop: the quantity it was sent to close, whatever became of it (it
    // closes no more than that, placed or without an answer).
    double quantidade_do_stop = 0.0;

    bool operator==(const ResultadoComando&) const = default;
};

// "cancelar as pontas", "armar 0.003 BTC: compra em 60000.00 e venda em 61000.00", ...
std::string rotulo_comando_futuros(const ComandoFuturos& comando);

// Runs the commands in order, one result per command attempted; a command that fails
// without placing any order ends the run, except a failed cancel, after which the protection
// commands of the list (and only they) still run.
std::vector<ResultadoComando> executar_comando_futuros(const ClienteFuturos& cliente, std::string_view simbolo,
                                                       const FiltroFuturos& filtro,
                                                       const std::vector<ComandoFuturos>& comandos);

// Cancels every open order and algo order of the system on the symbol; an order already gone
// (-2011) counts as cancelled. The display texts of the other failures.
std::expected<std::vector<std::string>, ErroDados> cancelar_tudo_nosso(const ClienteFuturos& cliente,
                                                                       std::string_view simbolo);
std::expected<void, ErroDados> resumir_cancelamentos(const std::vector<std::string>& falhas);

// The last filters read, shared by every futures request of the process, with the
// environment they were read for and when.
class CacheDeFiltrosFuturos {
public:
    using Relogio = std::function<std::chrono::steady_clock::time_point()>;

    // Filters of the same environment read less than 600 s ago; nothing otherwise.
    std::shared_ptr<const FiltroFuturos> fresco(Ambiente ambiente, std::chrono::steady_clock::time_point agora) const;
    void guardar(Ambiente ambiente, std::chrono::steady_clock::time_point quando, FiltroFuturos filtros);

    // A read of the filters that failed: the next one waits 10 s, then twice as long after each
    // further failure, up to 5 minutes, so an exchange that is down is not asked every second
    // and one that is back is asked again soon. A read that works clears the wait.
    std::chrono::seconds falhou(Ambiente ambiente, std::chrono::steady_clock::time_point quando);
    // What is left of that wait at `agora`; nothing when the filters may be read.
    std::optional<std::chrono::seconds> espera(Ambiente ambiente, std::chrono::steady_clock::time_point agora) const;

private:
    struct Falhas {
        std::chrono::steady_clock::time_point ate;
        std::chrono::seconds ultima_espera{0};
    };
    std::map<Ambiente, Falhas> falhas_;
    mutable std::mutex trava_;
    struct Entrada {
        Ambiente ambiente;
        std::chrono::steady_clock::time_point quando;
        std::shared_ptr<const FiltroFuturos> filtros;
    };
    std::optional<Entrada> entrada_;
};

// The one cache of the process.
CacheDeFiltrosFuturos& cache_de_filtros_futuros();

// One futures request of the worker, as it reaches the data layer.
struct PedidoFuturos {
    Ambiente ambiente = Ambiente::Papel;
    std::string chave;
    std::string segredo;
    std::vector<ComandoFuturos> comandos;
    std::uint64_t desde_ms = 0;
    bool ler_negocios = false;
    bool ler_saldo = false;
};

struct SituacaoFuturosLida {
    std::vector<ResultadoComando> resultados;
    ContaFuturos conta;
};

// A request that ended without an account reading. `resultados` holds what the commands did
// before the reading failed (the orders they placed stay placed), and `texto` names it too.
struct FalhaDeFuturos {
    std::string texto;
    std::vector<ResultadoComando> resultados;
    // Without the symbol's limits nothing was sent: when they are read again.
    std::optional<std::chrono::seconds> limites_de_novo_em = std::nullopt;
};

// Where the request goes and the clocks it uses; the defaults are the real ones.
struct ServicosDeFuturos {
    ServicoAssinado servico = servico_futuros_binance();
    CacheDeFiltrosFuturos* cache = nullptr;  // null: the process's own
    CacheDeFiltrosFuturos::Relogio monotonico = [] { return std::chrono::steady_clock::now(); };
};

// Builds the client, takes the BTCUSDT filters (cached 600 s per environment), runs the
// commands and reads the account.
std::expected<SituacaoFuturosLida, FalhaDeFuturos> atender_pedido_futuros(const PedidoFuturos& pedido,
                                                                          const ServicosDeFuturos& servicos = {});

}  // namespace qor::data
