// The daily candidate list's share of the application state: the simulator's Carteira, what waits
// for the next B3 session, and the 16:30 schedule's attempts. The decisions are plain functions of
// the state and the local clock, so tests put the clock anywhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "b3/candidatos/operacao.hpp"

namespace qor::app {

// What the window does when an awaited B3 session arrives.
enum class DepoisDoPregao : std::uint8_t {
    MontarLista = 0,          // ask for the day's list (a request by hand)
    MontarListaSeFaltar = 1,  // ask for it unless today's list already uses that session or a newer one
    Nada = 2,
};

struct EstadoDosCandidatos {
    simulador::Carteira carteira;  // "simulador.json", saved right after every change
    bool fechamentos_pedidos = false;  // the closes were asked for after the run's first session
    DepoisDoPregao depois_do_pregao = DepoisDoPregao::Nada;
    std::optional<std::chrono::local_time<std::chrono::nanoseconds>> ultima_tentativa_lista;
    std::uint8_t tentativas_lista = 0;  // automatic attempts on the date of `ultima_tentativa_lista`
    // A day list is on its way; its failure then belongs to the tab, not to the notice over other screens.
    bool lista_pedida = false;
    std::optional<std::string> falha_da_lista;  // why the last build failed, until one succeeds
};

// The local date and time of day of an instant of the computer's clock.
std::chrono::local_time<std::chrono::nanoseconds> hora_local(std::chrono::system_clock::time_point t);

// Today's list is final: built for `hoje` on levels of `niveis_minimos` or later, and not partial. A list
// built by hand before 16:30 is partial and so never keeps the automatic list from being built.
bool lista_do_dia_pronta(const simulador::Carteira& carteira, std::chrono::year_month_day hoje,
                         std::chrono::year_month_day niveis_minimos);

// One frame's step of the 16:30 schedule (16:30 to 19:59 local, Monday to Friday, at most 6 attempts a
// day at least 15 minutes apart, only with a session loaded and no request running).
enum class PassoDaAgenda { Parar, RepintarEm30s, RepintarEm60s, Tentar };
PassoDaAgenda passo_da_agenda(EstadoDosCandidatos& estado, std::chrono::local_time<std::chrono::nanoseconds> agora,
                              bool pregao_carregado, bool ocupado);

// The day the schedule builds a list next when that is not today: today is a weekend, its window is over (20:00)
// or its attempts are spent. None while today's window is still to come or open.
std::optional<std::chrono::year_month_day> proxima_montagem(const EstadoDosCandidatos& estado,
                                                           std::chrono::local_time<std::chrono::nanoseconds> agora);

}  // namespace qor::app
