/*
 * Turns the tab's enum values into their Portuguese labels and the worker's reply into the list
 * the tab keeps. The label functions index a table with the enum's number, so the order of the
 * texts must follow the enum's values.
 */
#include "telas/analise/estado.hpp"

#include <array>
#include <utility>

namespace qor::app::telas::analise {

std::string_view rotulo_do_filtro(FiltroAnalises f) {
    static constexpr std::array<std::string_view, QUANTIDADE_DE_FILTROS> kRotulos{"Todos", "Analisados", "Com gatilho",
                                                                                 "Disparados"};
    const auto i = static_cast<std::size_t>(f);
    // A value outside the table gives an empty label instead of a read past its end.
    return i < kRotulos.size() ? kRotulos[i] : std::string_view{};
}

std::string_view rotulo_da_subaba(SubAbaAnalise s) {
    static constexpr std::array<std::string_view, QUANTIDADE_DE_SUBABAS> kRotulos{
        "Gráfico (15 min)", "Análise completa", "Níveis do plano", "Ressalvas", "Histórico de análises"};
    const auto i = static_cast<std::size_t>(s);
    return i < kRotulos.size() ? kRotulos[i] : std::string_view{};
}

std::string_view rotulo_da_situacao(SituacaoAnalise s) {
    static constexpr std::array<std::string_view, 6> kRotulos{"Sem gatilho", "Aguardando confirmação", "Sem entrada",
                                                              "Invalidado",  "Gatilho disparado",      "Liquidado"};
    const auto i = static_cast<std::size_t>(s);
    return i < kRotulos.size() ? kRotulos[i] : std::string_view{};
}

// Takes the reply by value so that its rows and its notice can be moved out instead of copied.
ListaDeAtivos lista_de_ativos(AtivosListados r) {
    ListaDeAtivos l;
    l.ativos = std::move(r.linhas);
    l.ressalva = std::move(r.aviso);
    l.pregao = r.data;
    // A date that is not a real calendar day stays out, so readers need only test the optional.
    if (r.data_anterior.ok()) l.pregao_anterior = r.data_anterior;
    return l;
}

}  // namespace qor::app::telas::analise
