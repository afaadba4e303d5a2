#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/data_hora.hpp"

namespace qor::data::json {

// Writer of one JSON text. `Bonito` is the layout of the state files and the export
// package: two spaces per level, one member or element per line, "{}" and "[]" when
// empty, no line break at the end. `Compacto` has no whitespace at all (the caches).
//
//   Escritor e{Escritor::Estilo::Bonito};
//   e.abrir_objeto();
//   e.chave("spot"); e.numero(101.5);
//   e.chave("pernas"); e.abrir_lista(); ... e.fechar_lista();
//   e.fechar_objeto();
//   std::string texto = std::move(e).texto();
class Escritor {
public:
    enum class Estilo { Bonito, Compacto };

    explicit Escritor(Estilo estilo = Estilo::Bonito) : estilo_(estilo) {}

    void abrir_objeto();
    void fechar_objeto();
    void chave(std::string_view nome);  // then exactly one value
    void abrir_lista();
    void fechar_lista();

    void nulo();
    void booleano(bool v);
    // Shortest round-trip form; null for a value that is not finite.
    void numero(double v);
    void inteiro(std::int64_t v);
    void inteiro_sem_sinal(std::uint64_t v);
    void texto(std::string_view s);
    void data(std::chrono::year_month_day d);
    void data_hora(DataHora t);
    // The value, or null when absent.
    void numero_ou_nulo(const std::optional<double>& v) { v ? numero(*v) : nulo(); }
    void data_ou_nulo(const std::optional<std::chrono::year_month_day>& d) { d ? data(*d) : nulo(); }
    void data_hora_ou_nulo(const std::optional<DataHora>& t) { t ? data_hora(*t) : nulo(); }

    const std::string& resultado() const& { return saida_; }
    std::string texto() && { return std::move(saida_); }

private:
    void antes_do_valor();
    void quebra(std::size_t nivel);

    Estilo estilo_;
    std::string saida_;
    std::vector<std::size_t> contagem_;  // members or elements written, per open container
    bool depois_da_chave_ = false;
};

// A text as a JSON string, quotation marks included.
void anexar_texto_json(std::string& saida, std::string_view s);

}  // namespace qor::data::json
