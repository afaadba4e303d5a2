#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "b3/base_oi.hpp"
#include "b3/cotacoes.hpp"
#include "b3/posicoes.hpp"
#include "b3/servicos.hpp"
#include "erro_dados.hpp"
#include "fonte_de_mercado.hpp"
#include "mapa.hpp"

namespace qor::data {

// The options of one session load, kept unchanged inside the session.
struct OpcoesPregao {
    std::optional<double> taxa;                  // yearly, continuously compounded; absent when unknown
    std::optional<std::filesystem::path> cache;  // absent: nothing read from or written to disk
    double multiplicador = 1.0;
    BaseOi base_oi = BaseOi::Total;
    ServicosB3 servicos;  // where the B3 files are fetched
};

// One loaded B3 trading day. Built whole by `montar_pelo_bdi` or `montar_pela_reserva` and
// never changed afterwards; shared read-only between threads.
class Pregao : public FonteDeMercado {
public:
    OpcoesPregao opcoes;
    std::vector<Registro> registros;
    TabelaCotacoes cotacoes;
    std::unordered_map<std::string, std::vector<std::size_t>> por_ativo;
    std::chrono::year_month_day data{};
    bool reserva = false;  // records from the options open-positions file rather than the BDI table

    // Queries (a ticker is upper-cased before it is looked up).
    std::optional<double> ativo_a_vista(std::string_view ticker) const;  // financial volume of a cash quote
    std::uint32_t valor_do_ativo(std::string_view ticker) const;         // number of trades of the session
    bool ativo_e_indice(std::string_view ticker) const;

    // Market source.
    std::string nome() const override;
    std::vector<std::string> listar_ativos() const override;
    std::expected<std::vector<core::SerieOpcao>, ErroDados> series_do_ativo(const std::string& ticker) const override;
    std::expected<double, ErroDados> cotacao_do_ativo(const std::string& ticker) const override;
    std::expected<double, ErroDados> taxa_livre_de_risco() const override;
    CarimboFonte rotulo_pregao() const override;
    std::expected<double, ErroDados> dividendo_do_ativo(const std::string& ticker) const override;
    std::expected<core::DataHora, ErroDados> instante() const override;
    std::optional<std::string> unidade(const std::string& ticker) const override;
    std::chrono::nanoseconds hora_do_vencimento() const override;
    std::expected<core::MercadoMapa, ErroDados> mercado_do_ativo(const std::string& ticker) const override;
};

// The session from the BDI cache text and the COTAHIST content.
std::expected<Pregao, ErroDados> montar_pelo_bdi(std::chrono::year_month_day data, OpcoesPregao opcoes,
                                                 std::string_view texto_bdi, std::string_view cotahist);
// The session from the options open-positions file and the COTAHIST content.
std::expected<Pregao, ErroDados> montar_pela_reserva(std::chrono::year_month_day data, OpcoesPregao opcoes,
                                                     std::string_view texto_posicoes, std::string_view cotahist);

// The underlying key of a record: its resolved `ativo`, else the trimmed root followed by
// the suffix of its share class (PETR + PN → PETR4); nothing for an unknown class.
std::optional<std::string> chave_do_ativo(const Registro& registro);
std::unordered_map<std::string, std::vector<std::size_t>> indexar_registros(const std::vector<Registro>& registros);

}  // namespace qor::data
