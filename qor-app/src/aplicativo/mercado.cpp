/*
 * Constant tables turn a market into its names and its menu. The tab rules are answered from those
 * same menu tables, so adding or removing an entry also changes which tabs survive a market
 * switch. No mutable state is kept.
 */
#include "aplicativo/mercado.hpp"

#include <algorithm>

namespace qor::app {

std::string_view nome_do_mercado(Mercado m) {
    switch (m) {
    case Mercado::B3:
        return "B3";
    case Mercado::Binance:
        return "Binance";
    case Mercado::Deribit:
        return "Deribit";
    }
    // Reached only by a value outside the three enumerators; the other switches here fall back to
    // B3 too.
    return "B3";
}

std::string_view rotulo_da_aba(Aba a) {
    // Indexed by the tab's numeric value, so the order must follow the enum: Futuros is 5 and
    // takes the sixth label. A value above 11 would read past the end.
    static constexpr std::string_view kRotulos[] = {"Ranking", "Detalhe", "Gráfico", "Opções", "Simulador", "Futuros",
                                                    "Pontas",  "Renko",   "Posições", "Candidatos", "Análise da IA",
                                                    "Ajustes"};
    return kRotulos[static_cast<std::size_t>(a)];
}

bool mercado_cripto(Mercado m) {
    return m != Mercado::B3;
}

std::string_view titulo_da_janela(Mercado m) {
    switch (m) {
    case Mercado::B3:
        return "QOR — B3";
    case Mercado::Binance:
        return "QOR — Binance";
    case Mercado::Deribit:
        return "QOR — Deribit";
    }
    return "QOR — B3";
}

// The tables are static, so the returned span stays valid after the call.
std::span<const EntradaDoMenu> entradas_do_menu(Mercado m) {
    static constexpr EntradaDoMenu kB3[] = {
        {Aba::Ranking, 0, "Ranking"},          {Aba::Detalhe, 1, "Detalhe"},          {Aba::Grafico, 2, "Gráfico"},
        {Aba::Candidatos, 3, "Candidatos"},    {Aba::AnaliseIa, 4, "Análise da IA"},  {Aba::Ajustes, 5, "Ajustes"},
    };
    static constexpr EntradaDoMenu kBinance[] = {
        {Aba::Detalhe, 1, "Detalhe"},  {Aba::Grafico, 2, "Gráfico"}, {Aba::Opcoes, 6, "Opções"},
        {Aba::Simulador, 3, "Simulador"}, {Aba::Posicoes, 6, "Posições"}, {Aba::Futuros, 2, "Futuros"},
        {Aba::Pontas, 3, "Pontas"},    {Aba::Renko, 0, "Renko"},     {Aba::Ajustes, 5, "Ajustes"},
    };
    static constexpr EntradaDoMenu kDeribit[] = {
        {Aba::Detalhe, 1, "Detalhe"},     {Aba::Grafico, 2, "Gráfico"}, {Aba::Opcoes, 6, "Opções"},
        {Aba::Simulador, 3, "Simulador"}, {Aba::Ajustes, 5, "Ajustes"},
    };
    switch (m) {
    case Mercado::B3:
        return kB3;
    case Mercado::Binance:
        return kBinance;
    case Mercado::Deribit:
        return kDeribit;
    }
    return kB3;
}

bool mercado_oferece(Mercado m, Aba aba) {
    return std::ranges::any_of(entradas_do_menu(m), [aba](const EntradaDoMenu& e) { return e.aba == aba; });
}

// Renko on Binance becomes Ranking on B3 and Detalhe on Deribit, while Ajustes stays everywhere.
// Taking the first entry requires every menu table to be non-empty.
Aba aba_depois_da_troca(Aba aba, Mercado para) {
    // A tab the menu does not offer would keep drawing, and reading, another market's screen.
    return mercado_oferece(para, aba) ? aba : entradas_do_menu(para).front().aba;
}

}  // namespace qor::app
