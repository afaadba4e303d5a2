#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "openai_b3/texto_mercado.hpp"

namespace qor::data {

// Where an analysis comes from; it travels to the prompt service as "b3" or "btc".
enum class OrigemIa { B3, Bitcoin };

const char* texto_origem(OrigemIa origem);

// What an analysis job is given by the window. The key and the token are secrets: they
// travel only in request headers and never into a text the user or a file sees.
struct ContextoIa {
    std::string chave;  // the AI service's key
    std::string modelo_b3;
    std::string modelo_btc;
    std::string acesso;  // bearer token of the analysis-prompt service
    OrigemIa origem = OrigemIa::B3;
};

// The analysis prompt as the prompt service answers it.
struct Prompt {
    std::int64_t prompt_id = 0;
    std::int64_t ordem = 0;
    std::string versao;
    std::string modelo;
    std::string prompt;
    std::optional<std::int64_t> dias;
    std::optional<std::int64_t> intervalo_dias;

    bool operator==(const Prompt&) const = default;
};

// The settings of one chat request. Every text is trimmed.
struct PedidoIa {
    std::string chave;
    std::string modelo;  // empty: the chat request's default model
    std::string prompt;  // the system message; empty when the service gave none
    std::string prompt_versao;

    bool operator==(const PedidoIa&) const = default;
};

// One leg read from a reply: the chain row it names, with the reply's quantity and side.
struct PernaSugerida : LinhaCadeiaIa {
    double quantidade = 1.0;
    bool vendida = false;

    bool operator==(const PernaSugerida&) const = default;
};

// One structure suggested by a reply; all its legs share one expiry.
struct EstruturaSugerida {
    std::string estrutura;
    std::string vies;
    std::string motivo;
    std::string risco;
    std::vector<PernaSugerida> pernas;
    std::string modelo;
    std::chrono::year_month_day vencimento{};

    bool operator==(const EstruturaSugerida&) const = default;
};

// One level of a plan.
struct PontoPlano {
    double preco = 0.0;
    std::string tipo;
    std::string porque;
    std::string esperado;
    bool proximo = false;  // the plan is for the next session

    bool operator==(const PontoPlano&) const = default;
};

// One trigger of a plan.
struct GatilhoPlano {
    std::string nome;
    double nivel = 0.0;
    bool acima = false;
    std::string confirmacao;
    std::optional<double> invalida_em;
    std::string porque;
    std::vector<PernaSugerida> pernas;
    bool proximo = false;

    bool operator==(const GatilhoPlano&) const = default;
};

// The parsed plan of one B3 analysis.
struct AnaliseIa {
    std::string ticker;
    std::string modelo;
    std::string prompt_versao;
    std::string analise;
    std::vector<PontoPlano> pontos;
    std::vector<GatilhoPlano> gatilhos;
    std::string cenario_alta;
    std::string cenario_baixa;
    std::string cenario_lateral;
    std::string ressalvas;
    std::optional<std::chrono::year_month_day> proximo_pregao;
    double spot = 0.0;
    double fechamento = 0.0;
    std::chrono::year_month_day pregao{};
    std::map<std::string, std::uint32_t> negocios;
    std::chrono::local_time<std::chrono::nanoseconds> instante{};
    bool retrospectiva = false;

    bool operator==(const AnaliseIa&) const = default;
};

}  // namespace qor::data
