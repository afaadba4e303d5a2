// The numbers and texts of the structure screens, worked out apart from the drawing so that tests can check
// them without a window.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "binance/registros.hpp"
#include "binance_ordens/ambiente.hpp"
#include "mapa.hpp"
#include "simulador_btc/carteira.hpp"

namespace qor::app::telas::estruturas {

using Data = std::chrono::year_month_day;
using core::DataHora;

// The row of the chain with exactly this symbol; none when the chain lacks it.
const data::SerieCripto* linha_da_cadeia(const std::vector<data::SerieCripto>& linhas, std::string_view simbolo);

// "crédito {|c|}" (also for NaN) or "débito {|c|}", one decimal; `credito` tells the colour.
struct TextoDoCaixa {
    std::string texto;
    bool credito = true;
};
TextoDoCaixa texto_do_caixa(double caixa, int casas = 1);

// The time left to 08:00 UTC of the expiry, in whole minutes toward zero: "vencida, esperando a liquidação"
// once negative, "vence em {h} h" under 48 hours, else "vence em {d} dias".
std::string texto_do_vencimento(Data vencimento, DataHora agora_utc);

// A stored UTC moment at UTC−3, "%d/%m %H:%M".
std::string hora_em_brasilia(DataHora utc);

// The moment as text to the nanosecond, for the toolkit ids of one structure's widgets.
std::string texto_data_hora_chave(DataHora t);

// "papel", "demo" or "real".
const char* nome_do_ambiente(data::Ambiente a);

// What unwinding an open structure at the book would give now: its cash plus each bought leg at the bid and
// each sold leg at the ask. None when a leg has no row (or the chain is empty while it has legs).
std::optional<double> valor_desmontando(const simulador_btc::Acompanhada& a, const std::vector<data::SerieCripto>& linhas);

// The "Saída" of one leg: its intrinsic value at the settlement price once settled, else the side of the book
// that would close it; "—" without a row.
std::string saida_da_perna(const simulador_btc::Acompanhada& a, const simulador_btc::PernaGravada& perna,
                           const std::vector<data::SerieCripto>& linhas);

// Over every settled structure (whatever the filter): how many, how many ended above zero, their sum.
struct ResumoDasLiquidadas {
    std::size_t liquidadas = 0;
    std::size_t no_azul = 0;
    double soma = 0.0;
};
ResumoDasLiquidadas resumo_das_liquidadas(const simulador_btc::Carteira& carteira);

// The structures kept by the status filter (0 open, 1 settled, 2 all), newest first.
std::vector<const simulador_btc::Acompanhada*> estruturas_filtradas(const std::vector<simulador_btc::Acompanhada>& lista,
                                                                    std::uint8_t filtro);

// The fees of every fill of a run, executed or not.
double taxas_do_envio(const simulador_btc::Envio& e);

}  // namespace qor::app::telas::estruturas
