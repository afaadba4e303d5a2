#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "erro_dados.hpp"
#include "mapa.hpp"

namespace qor::data {

// A market the plan check of the AI analyses reads without knowing which: a B3 session or
// a crypto option chain.
class FonteDeMercado {
public:
    virtual ~FonteDeMercado() = default;

    virtual std::string nome() const = 0;
    virtual std::vector<std::string> listar_ativos() const = 0;
    virtual std::expected<std::vector<core::SerieOpcao>, ErroDados> series_do_ativo(const std::string& ticker) const = 0;
    virtual std::expected<double, ErroDados> cotacao_do_ativo(const std::string& ticker) const = 0;
    virtual std::expected<double, ErroDados> taxa_livre_de_risco() const = 0;
    virtual CarimboFonte rotulo_pregao() const = 0;
    virtual std::expected<double, ErroDados> dividendo_do_ativo(const std::string& ticker) const = 0;
    virtual std::expected<core::DataHora, ErroDados> instante() const = 0;
    // The unit of an asset's prices when it is not money ("pts" for an index).
    virtual std::optional<std::string> unidade(const std::string& ticker) const = 0;
    // Time of day at which the options expire.
    virtual std::chrono::nanoseconds hora_do_vencimento() const = 0;
    virtual std::expected<core::MercadoMapa, ErroDados> mercado_do_ativo(const std::string& ticker) const = 0;
};

}  // namespace qor::data
