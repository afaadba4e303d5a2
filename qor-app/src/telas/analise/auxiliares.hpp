// The data rules the pieces of the analysis screen share. Pure: they read the followed analyses and never
// fail; lists of references point into the analysis (or list) they were given.
#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "analise/carteira_ia.hpp"

namespace qor::app::telas::analise {

// The fraction × 100 with 2 decimals and "%", "+" in front when above 0 ("+50,00%", "0,00%", "-1,25%").
std::string percentual_da_analise(double fracao);

// The session an item is judged on (`ia::sessao_do_item`) as "%d/%m".
std::string data_do_pregao_do_item(const ia::Acompanhada& a, bool proximo);

// The levels strictly above the analysis's spot, nearest first (ascending), and those strictly below,
// nearest first (descending); a level at the spot, or not comparable with it, is on neither side.
struct NiveisSeparados {
    std::vector<const ia::PontoGravado*> acima;
    std::vector<const ia::PontoGravado*> abaixo;
};
NiveisSeparados separar_niveis(const ia::Acompanhada& a);

// The caveats of an analysis: warnings (the reply's own caveats, legs without a trade) and notes (thin
// legs, items not yet judged, the retrospective mark).
struct Ressalvas {
    std::vector<std::string> avisos;
    std::vector<std::string> notas;
};
Ressalvas ressalvas_da_analise(const ia::Acompanhada& a);

// "se fechar acima de 31,50, invalida em 30,00" (without the cancel part when there is none).
std::string texto_da_condicao(const ia::GatilhoGravado& g);

// The followed analyses of `ticker`, in file order.
std::vector<const ia::Acompanhada*> analises_do_ativo(std::span<const ia::Acompanhada> analises,
                                                      const std::string& ticker);
// The levels / triggers whose `proximo` equals the flag, in plan order.
std::vector<const ia::PontoGravado*> niveis_da_sessao(const ia::Acompanhada& a, bool proximo);
std::vector<const ia::GatilhoGravado*> gatilhos_da_sessao(const ia::Acompanhada& a, bool proximo);
// The triggers whose `acima` equals the side, in plan order.
std::vector<const ia::GatilhoGravado*> gatilhos_do_lado(const ia::Acompanhada& a, bool acima);
// The tickers with at least one followed analysis.
std::set<std::string> coletar_analises(std::span<const ia::Acompanhada> analises);

}  // namespace qor::app::telas::analise
