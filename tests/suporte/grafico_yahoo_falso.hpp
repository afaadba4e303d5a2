#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::teste {

// One position of a Yahoo chart reply. Each field is the JSON text of that array entry
// ("12.5", "null", "1.5e9"); an empty text leaves the entry out, which makes that array
// shorter (only meaningful for the last positions).
struct PontoGrafico {
    std::string t;
    std::string a = "10";
    std::string h = "11";
    std::string l = "9";
    std::string f = "10.5";
    std::string v = "100";
    std::string aj = "";  // adjusted close (daily replies)
};

struct OpcoesGrafico {
    bool volume = true;    // a "volume" array in the quote object
    bool ajustado = false; // the "adjclose" indicator (only daily replies carry it)
};

// A chart reply shaped like the service's: {"chart":{"result":[{"meta":…,"timestamp":[…],
// "indicators":{"quote":[{…}],"adjclose":[{…}]}}],"error":null}}.
std::string resposta_grafico(const std::vector<PontoGrafico>& pontos, OpcoesGrafico opcoes = {});

// The Unix time, as JSON text, of a time of day on the UTC−3 market clock.
std::string unix_mercado(std::chrono::year_month_day dia, std::chrono::seconds hora);
std::int64_t segundos_unix_mercado(std::chrono::year_month_day dia, std::chrono::seconds hora);

}  // namespace qor::teste
