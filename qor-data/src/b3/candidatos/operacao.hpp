#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qor::simulador {

// The records of the B3 signal simulator: the day lists of the 16:30 rules and the paper
// operations each list opened. The window owns one `Carteira`; the worker only ever sees
// copies of operations, carried in its requests and replies.

using Data = std::chrono::year_month_day;
using DataHora = std::chrono::local_time<std::chrono::nanoseconds>;

// The rule that fired, in the order the scoreboard lists them.
enum class Criterio { C1, C2, C3Alta, C3Baixa, C4 };
inline constexpr Criterio kCriterios[] = {Criterio::C1, Criterio::C2, Criterio::C3Alta, Criterio::C3Baixa,
                                          Criterio::C4};

// One bought option of a candidate; also the form of every series the rules choose from.
struct Perna {
    std::string simbolo;
    bool call = true;
    double strike = 0.0;
    Data vencimento{};
    double preco_ref = 0.0;     // premium of the series in the levels' session, per option
    std::uint32_t negocios = 0;  // trades of the series in that session; 0 when unknown

    bool operator==(const Perna&) const = default;
};

// Waiting for the exit session's closes.
struct Aberta {
    bool operator==(const Aberta&) const = default;
};
// Closed at the exit session's closes; prices are sums over the legs.
struct Fechada {
    double entrada = 0.0;
    bool entrada_estimada = false;  // some leg entered at its recorded premium, not at a close
    double saida = 0.0;
    Data data_saida{};
    std::optional<double> ret_ativo;  // the asset's move from the signal to its exit close, as a fraction

    bool operator==(const Fechada&) const = default;
};
// Closed without a priced trade; `motivo` says why.
struct SemNegocio {
    std::string motivo;

    bool operator==(const SemNegocio&) const = default;
};
using Estado = std::variant<Aberta, Fechada, SemNegocio>;

// One operation, identified by (`data`, `ticker`, `criterio`).
struct Operacao {
    Data data{};  // the signal day
    std::string ticker;
    Criterio criterio = Criterio::C1;
    double preco_sinal = 0.0;
    double nivel = 0.0;  // call wall for C1, put wall for C2, the flip for the others
    std::vector<Perna> pernas;
    Estado estado = Aberta{};

    bool aberta() const { return std::holds_alternative<Aberta>(estado); }
    bool operator==(const Operacao&) const = default;
};

// One day list.
struct InfoLista {
    Data data{};           // the signal day
    Data pregao_niveis{};  // the session of the gamma levels and option series
    std::uint32_t hora_sinal = 0;  // market minute of the day of the latest price bar used; 985 is 16:25
    bool parcial = false;          // built before its prices were final
    std::uint64_t analisados = 0;
    std::uint64_t sem_candles = 0;
    DataHora gerada_em{};  // local time at which the list was asked for

    bool operator==(const InfoLista&) const = default;
};

struct Carteira {
    std::vector<InfoLista> listas;     // one per date, in merge order
    std::vector<Operacao> operacoes;  // the operations of one date lie together

    // Merges a day list: refused (false, nothing changes, the operations are dropped) when
    // the stored list of that date used a later levels' session; otherwise that date's list
    // and every one of its operations are replaced and the new ones appended.
    bool juntar_lista(InfoLista info, std::vector<Operacao> novas);

    // Takes back the operations the worker closed. An update replaces the first stored
    // operation with its key only while that one is still open and is the very copy that
    // was sent (same legs, price and level), and only when the update closes it: a late
    // reply can neither reopen an operation nor overwrite a list rebuilt meanwhile.
    void atualizar_operacoes(std::vector<Operacao> atualizadas);

    bool operator==(const Carteira&) const = default;
};

}  // namespace qor::simulador
