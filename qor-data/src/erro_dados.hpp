#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "erro_calculo.hpp"
#include "textos_de_falha.hpp"

namespace qor::data {

// Why the AI service refused a request. Only `LimiteDeUso` is worth asking again.
enum class RecusaIa : std::uint8_t { LimiteDeUso, ContaBloqueada, Indisponivel, ChaveInvalida, Recusado };

// The one error of the data layer. Each variant has a fixed Portuguese text (`texto`).
struct ErroDados {
    struct Io {
        std::string alvo;  // what was being read or written, normally a path
        std::string erro;  // the operating system's description
        friend bool operator==(const Io&, const Io&) = default;
    };
    struct Csv {
        std::string erro;
        friend bool operator==(const Csv&, const Csv&) = default;
    };
    struct ColunaAusente {
        std::string coluna;
        friend bool operator==(const ColunaAusente&, const ColunaAusente&) = default;
    };
    struct NaLinha {
        std::uint64_t linha = 0;
        std::string texto;
        friend bool operator==(const NaLinha&, const NaLinha&) = default;
    };
    struct Inconsistente {
        std::string primeiro;
        std::string segundo;
        std::string terceiro;
        std::string campo;
        friend bool operator==(const Inconsistente&, const Inconsistente&) = default;
    };
    struct SemTaxa {
        friend bool operator==(const SemTaxa&, const SemTaxa&) = default;
    };
    struct Formato {
        std::string fonte;
        std::string detalhe;
        friend bool operator==(const Formato&, const Formato&) = default;
    };
    struct Mensagem {
        std::string texto;
        std::optional<RecusaIa> recusa{};  // set when the AI service refused the request
        std::optional<std::string> retry_after{};  // the refusal's Retry-After header, as sent
        friend bool operator==(const Mensagem&, const Mensagem&) = default;
    };
    struct Busca {
        std::string alvo;     // the address, or "(cliente http)"
        std::string detalhe;  // the client's description, or "HTTP 503 Service Unavailable"
        friend bool operator==(const Busca&, const Busca&) = default;
    };
    struct Recusado {
        std::int64_t codigo = 0;
        std::string mensagem;
        friend bool operator==(const Recusado&, const Recusado&) = default;
    };
    struct SemPrompt {
        friend bool operator==(const SemPrompt&, const SemPrompt&) = default;
    };
    struct SemDados {
        std::chrono::year_month_day data{};
        // The server answered, but with something that is neither the file nor a "not found"
        // (a proxy's or captive portal's page): no evidence that the day is unpublished.
        bool resposta_sem_o_arquivo = false;
        friend bool operator==(const SemDados&, const SemDados&) = default;
    };
    struct AtivoNaoEncontrado {
        std::string ticker;
        friend bool operator==(const AtivoNaoEncontrado&, const AtivoNaoEncontrado&) = default;
    };
    struct NaoSuportado {
        std::string oque;
        friend bool operator==(const NaoSuportado&, const NaoSuportado&) = default;
    };
    struct Calculo {
        core::ErroCalculo erro;
        friend bool operator==(const Calculo&, const Calculo&) = default;
    };

    using Valor = std::variant<Io, Csv, ColunaAusente, NaLinha, Inconsistente, SemTaxa, Formato, Mensagem, Busca,
                               Recusado, SemPrompt, SemDados, AtivoNaoEncontrado, NaoSuportado, Calculo>;
    Valor valor;

    template <class T>
        requires std::is_constructible_v<Valor, T&&>
    ErroDados(T&& v) : valor(std::forward<T>(v)) {}
    ErroDados(core::ErroCalculo e) : valor(Calculo{std::move(e)}) {}

    static ErroDados io(std::string alvo, std::error_code ec) { return Io{std::move(alvo), texto_do_sistema(ec)}; }
    static ErroDados formato(std::string fonte, std::string detalhe) {
        return Formato{std::move(fonte), std::move(detalhe)};
    }
    static ErroDados busca(std::string alvo, std::string detalhe) { return Busca{std::move(alvo), std::move(detalhe)}; }
    static ErroDados sem_dados(std::chrono::year_month_day data) { return SemDados{data}; }
    // Whether this error proves the day unpublished (a clean "not found"), so that what waits
    // on that day may be given up for good; a reply that is not the file proves nothing.
    bool dia_nao_publicado() const {
        const auto* s = std::get_if<SemDados>(&valor);
        return s && !s->resposta_sem_o_arquivo;
    }

    template <class T>
    bool e() const {
        return std::holds_alternative<T>(valor);
    }
    template <class T>
    const T* como() const {
        return std::get_if<T>(&valor);
    }

    std::string texto() const;

    friend bool operator==(const ErroDados&, const ErroDados&) = default;
};

// Writes the error's text (for test reports and diagnostics).
std::ostream& operator<<(std::ostream& saida, const ErroDados& erro);

// How a market source's figures were obtained.
enum class ModoFonte { Intradiario, FechamentoD1, ImportacaoManual };

const char* texto_modo(ModoFonte modo);

// The stamp of a market source: where and when its figures come from.
struct CarimboFonte {
    std::optional<std::string> detalhe;
    std::chrono::local_time<std::chrono::nanoseconds> momento{};
    ModoFonte modo = ModoFonte::FechamentoD1;
    friend bool operator==(const CarimboFonte&, const CarimboFonte&) = default;
};

// "15/03/2024 18:00 — fechamento (D-1) (B3, pregão de 15/03/2024)".
std::string texto_data_hora(const CarimboFonte& carimbo);

}  // namespace qor::data
