/*
 * Turns a source stamp into a one-line label, splitting its moment into a calendar day and a time
 * of day cut to the minute.
 */
#include "b3/candidatos/rotulo_da_fonte.hpp"

#include <fmt/format.h>

#include "datas.hpp"

namespace qor::data {

namespace {
const char* nome_do_modo(ModoFonte modo) {
    switch (modo) {
        case ModoFonte::Intradiario: return "Intradiário";
        case ModoFonte::FechamentoD1: return "Fechamento D-1";
        case ModoFonte::ImportacaoManual: return "Importação manual";
    }
    // Reached only by a value outside the cases above; the label then begins with the separator.
    return "";
}
}  // namespace

std::string rotulo_da_fonte(const CarimboFonte& carimbo) {
    using namespace std::chrono;
    const auto dia = floor<days>(carimbo.momento);
    const hh_mm_ss hora{floor<minutes>(carimbo.momento - dia)};
    return fmt::format("{} · {} · {:02}:{:02}", nome_do_modo(carimbo.modo),
                       texto_data_brasileira(year_month_day{dia}), hora.hours().count(), hora.minutes().count());
}

}  // namespace qor::data
