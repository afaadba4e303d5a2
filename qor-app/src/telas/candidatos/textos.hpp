// The texts of the Candidatos tab, as plain functions of the simulator's records: the rules'
// labels and descriptions, the payoff explanations, the rows of the three tables and the
// lines above them. The drawing reads only these, so every text is tested without a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "b3/candidatos/operacao.hpp"
#include "b3/candidatos/simulador.hpp"
#include "b3/candidatos/vencimento.hpp"

namespace qor::app::telas::candidatos {

// Which of the tab's three colours a text takes.
enum class CorDaRegra { Azul, Vermelho, Ambar };

// How each rule is shown everywhere: legend, scoreboard hover and the day's table.
struct TextosDaRegra {
    std::string_view rotulo;       // "C3a"
    std::string_view compra;       // "CALL + PUT"
    CorDaRegra cor;                // of `compra`
    std::string_view titulo;       // what the rule sees
    std::string_view expectativa;  // what it expects
};
const TextosDaRegra& textos_da_regra(simulador::Criterio criterio);

// 100 × the fraction with its sign, one decimal and "%": "+25,0%", "-3,0%", "+1.234,6%"; a return that rounds to
// zero has no sign ("0,0%"); "—" when it is not a number.
std::string retorno_com_sinal(double fracao);

// "10/05", "10/05/2024".
std::string dia_e_mes(std::chrono::year_month_day d);
std::string dia_mes_ano(std::chrono::year_month_day d);

// The premium paid for the set: the entry of a closed operation, else the legs' recorded premiums.
double premio_pago(const simulador::Operacao& operacao);

// The short "Para ganhar" cell: "abaixo de 28,80", "fora de 33,00 a 37,00", "qualquer preço", or
// "nenhum preço" for a set that loses at every price.
std::string resumo_para_ganhar(const simulador::AnaliseDoVencimento& analise);
// The five-line explanation of the payoff at expiry.
std::string texto_para_ganhar(const simulador::AnaliseDoVencimento& analise, std::string_view ticker);

// The option cell: the symbols joined by " + ", the copy (joined by one space), whether the
// thinnest leg traded fewer than 20 times, and the hover text. Without legs: "sem opção".
struct CelulaDaOpcao {
    std::string texto;
    std::string copia;  // empty without legs: nothing to copy
    std::string dica;
    bool poucos_negocios = false;
    bool sem_opcao = false;
};
CelulaDaOpcao textos_da_opcao(const simulador::Operacao& operacao);

// A text with an optional hover text.
struct TextoComDica {
    std::string texto;
    std::string dica;  // empty: none
};

// The cells of a row of the day's table that are not drawn by the shared cells.
struct LinhaDoDia {
    std::string strikes;     // " / "
    std::string vencimento;  // the first leg's, "%d/%m/%Y"
    std::string premios;     // " + "
    std::string preco;
    std::string nivel;
    TextoComDica para_ganhar;  // "—" without an analysis
};
LinhaDoDia linha_do_dia(const simulador::Operacao& operacao);

// Cells of the history table; `Tom` tells how a cell is drawn.
enum class Tom { Normal, Fraco, Positivo, Negativo };
struct CelulaDoHistorico {
    std::string texto;
    Tom tom = Tom::Normal;
    std::string dica;
};
struct LinhaDoHistorico {
    std::string dia;
    CelulaDoHistorico entrada, saida, rendeu, andou, ganho, perda, situacao;
};
LinhaDoHistorico linha_do_historico(const simulador::Operacao& operacao);

// The cells of a scoreboard row; `positivo` colours the mean return (absent: "—", plain).
struct LinhaDoPlacarEmTexto {
    std::string rotulo;
    std::string dica;
    std::string fechadas;
    std::string positivas;
    std::string retorno;
    std::optional<bool> positivo;
    std::string sem_negocio;
    std::string abertas;
};
LinhaDoPlacarEmTexto linha_do_placar(const simulador::LinhaPlacar& linha);

// The list shown: the greatest date, the last stored one among equals; none without lists.
const simulador::InfoLista* lista_mostrada(std::span<const simulador::InfoLista> listas);
// Every operation, newest date first, then ticker bytes ascending; stable.
std::vector<const simulador::Operacao*> operacoes_em_ordem(std::span<const simulador::Operacao> operacoes);

// "Preço das 16:30 · níveis do pregão de 09/05 · 120 ativos líquidos, 3 sem candles".
std::string linha_da_lista(const simulador::InfoLista& info);
// Weekdays strictly between the levels' session and the list's date (holidays count).
std::uint32_t pregoes_de_atraso(const simulador::InfoLista& info);
// The amber warnings of a list, the preview first; none when it is current and final.
std::vector<std::string> avisos_da_lista(const simulador::InfoLista& info);

// The buttons' labels and states.
struct Botoes {
    std::string lista;
    bool lista_habilitado = false;
    std::string atualizar;
    bool atualizar_habilitado = false;
};
Botoes botoes_da_lista(const simulador::Carteira& carteira, bool ocupado, std::chrono::year_month_day hoje);

}  // namespace qor::app::telas::candidatos
