#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "erro_dados.hpp"

namespace qor::data {

// One open-position record of a listed option series.
struct Registro {
    std::string ser;     // the series' ticker
    double prEx = 0.0;   // strike
    std::string nmEmp;   // issuer's name
    std::string mer;     // root of the underlying's ticker
    std::string espPap;  // share class of the underlying (ON, PN, UNT, DR1...)
    double poCob = 0.0;  // covered
    double posTr = 0.0;  // locked
    double posDe = 0.0;  // uncovered
    double posTo = 0.0;  // total
    std::string dtVen;   // expiry, "%Y%m%d"
    std::string tMerc;   // "70" call, "80" put
    double qtdClTit = 0.0;
    double qtdClLan = 0.0;
    std::optional<std::string> ativo;  // the underlying's cash-market ticker, when the source resolved it

    friend bool operator==(const Registro&, const Registro&) = default;
};

inline constexpr const char* kFontePosicoesB3 = "posições em aberto (B3)";

// The records of the options open-positions file (SI_C_OPCPOSABEMP.json), groups in
// ascending byte order of their keys and records in file order within each.
std::expected<std::vector<Registro>, ErroDados> ler_posicoes_b3(std::string_view texto);

}  // namespace qor::data
