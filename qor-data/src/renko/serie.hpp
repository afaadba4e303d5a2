#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "json/data_hora.hpp"
#include "json/escritor.hpp"
#include "json/leitor.hpp"

namespace qor::data {

// One finished renko brick.
struct Tijolo {
    double abre = 0.0;
    double alto = 0.0;   // top including the wick
    double baixo = 0.0;  // bottom including the wick
    double fecha = 0.0;
    bool subiu = false;
    json::DataHora fim{};  // time of the price that completed it
    bool aproximado = false;  // made while prices came from 1-minute candles

    bool operator==(const Tijolo&) const = default;
};

// A renko series of one brick height and reversal. Its JSON form is compact, keys in the
// order of the fields.
struct Renko {
    // The most bricks a series holds (about 100 MB): once full, no price makes another brick,
    // so neither one price nor a long feed can grow it further.
    static constexpr std::size_t kMaximoDeTijolos = 2'000'000;

    double passo = 0.0;  // brick height in price points; NaN when asked with a height ≤ 0
    std::uint32_t reversao = 1;
    std::optional<double> borda;  // edge the next brick is measured from
    std::int8_t dir = 0;          // +1 up, −1 down, 0 no brick yet
    double alto = 0.0;            // extremes seen since the last brick
    double baixo = 0.0;
    std::optional<json::DataHora> hora;  // time of the last price taken
    std::optional<double> ultimo;        // the last price taken
    bool aproximado = false;
    std::vector<Tijolo> tijolos;

    // A new, empty series.
    static Renko novo(double passo, std::uint32_t reversao);

    // Feeds one price at its time and returns how many bricks it appended. A price that is
    // not finite or not above zero (no trade happens at zero) leaves the series untouched.
    // Adds no brick once the list holds `kMaximoDeTijolos` (the edge then stays where the last
    // brick closed; the price is still the last one taken).
    std::size_t adicionar_preco(double preco, json::DataHora hora);

    bool cheia() const { return tijolos.size() >= kMaximoDeTijolos; }

    void serializar(json::Escritor& e) const;
    // `borda`, `hora` and `ultimo` may be null or missing; every other key is required and a
    // null number is refused.
    static json::Resultado<Renko> desserializar(json::Leitor& l);

    bool operator==(const Renko&) const = default;
};

}  // namespace qor::data
