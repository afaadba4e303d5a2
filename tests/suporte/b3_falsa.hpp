#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "b3/servicos.hpp"
#include "servidor_falso.hpp"

namespace qor::teste {

// One row of the BDI open-positions table.
struct LinhaBdiFalsa {
    std::string serie;
    std::string isin;
    std::string raiz;
    std::string segmento = "EQUITY CALL";
    double coberta = 0.0;
    double travada = 0.0;
    double descoberta = 0.0;
    double total = 0.0;
};

// The columns of the table as B3 lists them (the eight the system reads among others).
std::vector<std::string> colunas_bdi_padrao();

// One page of the table as B3 answers it: {"table":{"pageCount":n,"columns":[{"name":..}],
// "values":[[..]]}}, the cells of each row laid out in the order of `colunas`. Without a
// page count the member is left out.
std::string pagina_bdi(std::optional<std::int64_t> contagem, const std::vector<LinhaBdiFalsa>& linhas,
                       const std::vector<std::string>& colunas = colunas_bdi_padrao());

// One record of the options open-positions file.
struct RegistroFalso {
    std::string ser;
    double prEx = 0.0;
    std::string nmEmp = "EMPRESA";
    std::string mer;
    std::string espPap = "PN";
    double poCob = 0.0;
    double posTr = 0.0;
    double posDe = 0.0;
    double posTo = 0.0;
    std::string dtVen;
    std::string tMerc = "70";
};

// The options open-positions file: {"Empresa":{"<grupo>":[records...]}}.
std::string arquivo_posicoes(const std::vector<std::pair<std::string, std::vector<RegistroFalso>>>& grupos);

// A scripted B3 on a loopback server: its three sites on one address. Days not published
// answer 404 everywhere.
class B3Falsa {
public:
    // The services pointed at this server, with short time-outs.
    data::ServicosB3 servicos() const;

    void publicar_cotahist(std::chrono::year_month_day dia, std::string zip);
    // The table of the day: `paginas` of 1000 rows (page 1 first) and the one-row probe page.
    void publicar_bdi(std::chrono::year_month_day dia, const std::vector<std::string>& paginas);
    // The options open-positions file, for GET and for the HEAD probe.
    void publicar_posicoes(std::chrono::year_month_day dia, std::string json);

    // Request paths of a day.
    static std::string caminho_cotahist(std::chrono::year_month_day dia);
    static std::string caminho_posicoes(std::chrono::year_month_day dia);
    static std::string caminho_bdi(std::chrono::year_month_day dia, std::uint64_t pagina, std::uint64_t tamanho);

    ServidorFalso servidor;
};

}  // namespace qor::teste
