// The gamma-map setup's decisions: from each new Bitcoin gamma map (walls, flip, total exposure) the
// setup enters, holds or leaves a paper position on the BTCUSDT perpetual. Plain functions of the
// parameters, the map and the stored trades; nothing here reads a clock or sends an order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "futuros/registros.hpp"

namespace qor::app::futuros {

// Nothing to do, and why.
struct Recado {
    std::string texto;
    friend bool operator==(const Recado&, const Recado&) = default;
};
// Enter.
struct Abrir {
    std::string porque;
    double preco = 0.0;
    double quantidade = 0.0;
    double stop = 0.0;
    double alvo = 0.0;
    double parede = 0.0;
    Lado lado = Lado::Comprado;
    Tese tese = Tese::Faixa;
    friend bool operator==(const Abrir&, const Abrir&) = default;
};
// Leave, at `preco`.
struct Fechar {
    Motivo motivo = Motivo::Mao;
    double preco = 0.0;
    friend bool operator==(const Fechar&, const Fechar&) = default;
};
using Decisao = std::variant<Recado, Abrir, Fechar>;

// The first rule the parameters break, as the text the screen shows; none when they are valid.
std::optional<std::string> validar(const Setup& setup);

// A map the setup can read: spot and both walls finite and above zero, the call wall above the put wall,
// and a finite total.
bool mapa_completo(const Mapa& mapa);

// The decision for one map: the parameters' validity, the map's completeness, then the open trade's
// exits, then the pause after the last close, then a new entry. An open trade's stop is watched first,
// whatever else the map or the parameters lack: a position is never left without it.
// `fim_anterior`: the end of the latest closed trade.
Decisao decidir(const Setup& setup, const Mapa& mapa, const Aberta* aberta, std::optional<DataHora> fim_anterior);

// The exits of an open trade, in the order stop, target, regime turned, wall moved, time.
Decisao conduzir_posicao(const Setup& setup, const Mapa& mapa, const Aberta& aberta);

// The stop alone: a long whose spot is at or below its stop, or a short at or above it, leaves at the stop
// moved against it by the slippage.
std::optional<Fechar> stop_atingido(const Setup& setup, double spot, const Aberta& aberta);

// A new entry by the range thesis (total above zero) or the breakout thesis (zero or below).
Decisao procurar_entrada(const Setup& setup, const Mapa& mapa);

// The entry price (slippage against the trade), the size by risk and leverage, or why nothing fits.
Decisao dimensionar(const Setup& setup, double spot, Lado lado, Tese tese, double stop, double alvo, double parede,
                    std::string porque);

// `preco` moved against a position of `lado` by the setup's slippage (the price a close gets).
double preco_com_escorregada(const Setup& setup, Lado lado, double preco);

// The net result in USDT of leaving `aberta` at `saida` at `quando`: gross, minus both legs' fees and the
// funding paid (a short receives it).
double resultado(const Aberta& aberta, double saida, DataHora quando, const Setup& setup);

// Whole minutes from the entry to the end, or to `agora` while open.
std::int64_t minutos(const Operacao& operacao, DataHora agora);

// What the closed trades add up to.
struct EstatisticasFuturos {
    std::array<std::uint64_t, 6> por_motivo{};  // in the order of `Motivo`
    std::uint64_t fechadas = 0;
    std::uint64_t ganhadoras = 0;  // result at or above zero
    std::uint64_t perdedoras = 0;
    double resultado_liquido = 0.0;
    double sobre_capital = 0.0;   // percent of the capital
    double fator_de_lucro = 0.0;  // infinite with gains and no loss
    double expectativa = 0.0;     // per closed trade
    double rebaixamento = 0.0;    // largest fall from a running peak, zero or above
    double duracao_media = 0.0;   // minutes
};
EstatisticasFuturos estatisticas_das_operacoes(const Carteira& carteira);

}  // namespace qor::app::futuros
