// The two tables of the full analysis: the plan's levels with whether and when the price touched them and how
// it reacted, and the plan's triggers with the structure each builds, its firing, entry and result at expiry.
// Each cell's text, colour and hover text is a plain function; the tables only lay them out.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analise/carteira_ia.hpp"
#include "ui/paleta.hpp"

namespace qor::app::telas::analise {

// One cell: its text, its colour (none: the theme's text), weak (the dimmed text) or strong, its hover text.
struct CelulaDoPlano {
    std::string texto;
    std::optional<ui::Cor> cor;
    bool fraco = false;
    bool forte = false;
    std::string dica;

    bool operator==(const CelulaDoPlano&) const = default;
};

// Levels table cells.
CelulaDoPlano celula_tocou(const ia::PontoGravado& p, bool sessao_aberta, const ui::Paleta& paleta);
CelulaDoPlano celula_reacao(const ia::PontoGravado& p, const ui::Paleta& paleta);
// The outcome word of a touched level (or one the session opened beyond); none otherwise.
std::optional<CelulaDoPlano> palavra_do_depois(const ia::PontoGravado& p, const ui::Paleta& paleta);

// Triggers table cells.
CelulaDoPlano celula_o_que_montar(const ia::GatilhoGravado& g);
CelulaDoPlano celula_disparo(const ia::GatilhoGravado& g, bool sessao_aberta, const ui::Paleta& paleta);
CelulaDoPlano celula_entrada(const ia::GatilhoGravado& g);
CelulaDoPlano celula_resultado(const ia::GatilhoGravado& g, const ui::Paleta& paleta);

// "comprar 100 call strike 39,50 (referência 0,92, 84 negócios)", one per leg.
std::vector<std::string> textos_pernas_gatilho(std::span<const ia::PernaGravada> pernas);

// The best value and the worst loss (a positive amount) at expiry of an entered trigger's legs with its cash;
// each absent when unbounded. Nothing without an entry or with a price count other than the legs'.
std::optional<std::pair<std::optional<double>, std::optional<double>>> resultado_das_pernas_do_gatilho(
    const ia::GatilhoGravado& g);

// The levels of one session group, their table under `salt`; `bordas_das_linhas` receives each drawn row's
// top edge (pixels).
void tabela_pontos_da_analise(std::span<const ia::PontoGravado* const> pontos, const ui::Paleta& p,
                              bool sessao_aberta, const char* salt, std::vector<float>& bordas_das_linhas);
// The triggers of one session group (`proximo`), their table under `salt`; every row shown, no scrolling.
void tabela_gatilhos_da_analise(std::span<const ia::GatilhoGravado* const> gatilhos, bool proximo,
                                const ui::Paleta& p, bool sessao_aberta, const char* salt);

}  // namespace qor::app::telas::analise
