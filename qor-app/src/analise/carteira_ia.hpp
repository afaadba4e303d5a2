#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/arquivo_estado.hpp"
#include "json/erro.hpp"
#include "openai/analise_ia.hpp"
#include "plano/acompanhamento.hpp"
#include "worker/acompanhamento.hpp"

namespace qor::app::ia {

// The followed B3 analyses of `simulador-ia.json`: each plan as the reply gave it and, as
// later sessions are judged, the outcome of its levels and triggers, the entry of each
// fired trigger and its settlement at expiry. Owned by the UI thread.

using Data = std::chrono::year_month_day;
using DataHora = std::chrono::local_time<std::chrono::nanoseconds>;
using data::Disparado;
using data::Entrada;
using data::Liquidacao;
using data::Tocado;

struct PontoGravado {
    bool proximo = false;
    double preco = 0.0;
    std::string tipo;
    std::string porque;
    std::string esperado;
    std::optional<Tocado> toque;
    bool operator==(const PontoGravado&) const = default;
};

struct PernaGravada {
    std::string simbolo;
    double strike = 0.0;
    bool call = true;
    bool comprada = true;
    double quantidade = 0.0;
    double referencia = 0.0;  // ask of a bought leg, bid of a sold one
    std::uint32_t negocios = 0;
    double iv = 0.0;
    double delta = 0.0;
    Data vencimento{};
    bool operator==(const PernaGravada&) const = default;
};

struct GatilhoGravado {
    bool proximo = false;
    bool acima = false;
    double nivel = 0.0;
    std::string confirmacao;
    std::string nome;
    std::optional<double> invalida_em;
    std::string porque;
    std::vector<PernaGravada> pernas;
    std::optional<Disparado> disparo;
    bool operator==(const GatilhoGravado&) const = default;
};

struct Acompanhada {
    DataHora registrada{};
    bool retrospectiva = false;
    Data pregao{};
    std::string ticker;
    std::string modelo;
    std::string prompt_versao;
    std::string analise;
    double spot = 0.0;
    double fechamento = 0.0;
    std::vector<PontoGravado> pontos;
    std::vector<GatilhoGravado> gatilhos;
    std::string cenario_alta;
    std::string cenario_baixa;
    std::string cenario_lateral;
    std::string ressalvas;
    std::optional<Data> proximo_pregao;
    std::optional<Data> conferido_ate;
    bool operator==(const Acompanhada&) const = default;

    ChaveAnalise chave() const { return {ticker, registrada}; }
};

// The session whose bars judge the plan: for a plan of the next session, the date the
// reply gave or the calendar's next session (a date that falls on a holiday moves to the
// next trading day); otherwise the day the analysis was made.
Data sessao_do_plano(const Acompanhada& a);
// The session whose bars judge the items of one group (`proximo` set or clear), by the same
// rule: what the follow-up judges is what every screen shows.
Data sessao_do_item(const Acompanhada& a, bool proximo);

struct Carteira {
    std::vector<Acompanhada> analises;  // in the order they were recorded

    // Appends the analysis; true (adding nothing) when the same ticker was already recorded
    // within the same minute.
    bool registrar(const data::AnaliseIa& analise);
    // Stores the outcomes of one judged plan, keeping entries and settlements; false when
    // the analysis is no longer in the list.
    bool aplicar_conferencia(const PlanoConferido& conferido);
    // Records the entry of a fired trigger; false, changing nothing, on an unknown trigger,
    // a price count other than the legs', a price not above 0 or a trigger never judged.
    bool registrar_entrada(const ChaveGatilho& chave, Data data, const std::vector<double>& precos);
    // Settles entered triggers at expiry; how many were settled.
    std::size_t liquidar(const std::vector<VencidaConferida>& vencidas);

    const Acompanhada* achar(const ChaveAnalise& chave) const;
    Acompanhada* achar(const ChaveAnalise& chave);

    bool operator==(const Carteira&) const = default;
};

// The analysis of `ticker` recorded within the minute of `instante`: the file keeps one per
// asset and minute, so a second one is refused before it is asked (and paid for).
const Acompanhada* analise_do_minuto(const Carteira& c, std::string_view ticker, DataHora instante);

// Why an analysis of these assets at `instante` must not be asked: more assets than one
// request carries (`maximo`), or an asset already analysed within that minute.
std::optional<std::string> recusa_antes_do_pedido(const Carteira& c, const std::vector<std::string>& tickers,
                                                  DataHora instante, std::size_t maximo);

// What the follow-up request carries, built from the list and today's local date.
// The ticker of each followed analysis, one per record (the history's filter list).
std::vector<std::string> nomes_dos_registros(std::span<const Acompanhada> analises);

std::vector<PlanoParaConferir> analises_a_conferir(const Carteira& c, Data hoje);
std::vector<DisparoParaConferir> entradas_pendentes(const Carteira& c, Data hoje);
std::vector<VencidaParaConferir> liquidacoes_pendentes(const Carteira& c, Data hoje);

// The stored legs as the suggested legs the payoff reads (strike, side, quantity, kind).
std::vector<data::PernaSugerida> pernas_sugeridas(const std::vector<PernaGravada>& pernas);

// The file's text: pretty JSON, every key in its fixed order.
std::string texto_do_simulador_ia(const Carteira& c);
// Reads the file's text; any fault refuses the whole text.
data::json::Resultado<Carteira> ler_texto_do_simulador_ia(std::string_view texto);

// "simulador-ia.json" of the state folder.
std::filesystem::path caminho_simulador_ia(const std::filesystem::path& pasta_de_estado);

// A missing file gives an empty list; an unreadable one too, with its copy kept aside and
// a notice for the user, so the next save never silently wipes the history.
EstadoLido<Carteira> ler_simulador_ia(const std::filesystem::path& pasta_de_estado);

// Writes the whole list through a temporary file; the error is the cause's text.
std::expected<void, std::string> gravar_simulador_ia(const std::filesystem::path& pasta_de_estado, const Carteira& c);

// Whether `texto` can stand as this state file (`nome`) in an import: it reads, and holds
// nothing from a later version. The error is the text for the user.
std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto);

}  // namespace qor::app::ia
