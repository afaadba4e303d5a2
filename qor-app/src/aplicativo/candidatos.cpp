// The Candidatos tab's block of the application: the 16:30 schedule, the list and closes requests,
// their replies and the simulator's saves.
#include "aplicativo/candidatos.hpp"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "aplicativo/aplicativo.hpp"
#include "b3/calendario.hpp"
#include "candidatos/arquivo.hpp"
#include "telas/candidatos/tela_candidatos.hpp"

namespace qor::app {

using namespace std::chrono;

namespace {

constexpr minutes kInicioDaJanela = 16h + 30min;
// Compared after the time of day is floored to the minute, so 19:59:59 is still inside the window
// and 20:00:00 is the first instant outside it.
constexpr minutes kFimDaJanela = 19h + 59min;
constexpr std::uint8_t kTentativasPorDia = 6;
constexpr minutes kIntervaloEntreTentativas = 15min;

}  // namespace

// `localtime_r` resolves whole seconds only, so the instant is split: the calendar fields come
// from the `time_t`, and what `t` has beyond it is added back as nanoseconds.
local_time<nanoseconds> hora_local(system_clock::time_point t) {
    const std::time_t s = system_clock::to_time_t(t);
    std::tm tm{};
    ::localtime_r(&s, &tm);
    // `tm_year` counts from 1900 and `tm_mon` from 0, so March 2025 arrives as 125 and 2.
    const auto dia = local_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                                day{static_cast<unsigned>(tm.tm_mday)}};
    const auto fracao = duration_cast<nanoseconds>(t - system_clock::from_time_t(s));
    return dia + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec} + fracao;
}

bool lista_do_dia_pronta(const simulador::Carteira& c, year_month_day hoje, year_month_day niveis_minimos) {
    const auto it = std::ranges::find(c.listas, hoje, &simulador::InfoLista::data);
    // Levels of exactly `niveis_minimos` are enough; with no list dated `hoje` the answer is
    // false.
    return it != c.listas.end() && !(it->pregao_niveis < niveis_minimos) && !it->parcial;
}

// The first test that applies decides, so the order matters: a finished list stops the schedule
// before the clock is looked at. The sole change to `e` is the daily counter's reset; recording an
// attempt is left to `agenda_da_lista`.
PassoDaAgenda passo_da_agenda(EstadoDosCandidatos& e, local_time<nanoseconds> agora, bool pregao_carregado,
                              bool ocupado) {
    const year_month_day hoje{floor<days>(agora)};
    // The counter belongs to the date of the last attempt, so yesterday's six attempts must not
    // use up today's.
    if (!e.ultima_tentativa_lista || year_month_day{floor<days>(*e.ultima_tentativa_lista)} != hoje) {
        e.tentativas_lista = 0;
    }
    if (lista_do_dia_pronta(e.carteira, hoje, data::pregao_anterior(hoje))) return PassoDaAgenda::Parar;
    const weekday w{floor<days>(agora)};
    if (w == Saturday || w == Sunday) return PassoDaAgenda::Parar;
    if (!pregao_carregado) return PassoDaAgenda::Parar;
    const auto minuto = floor<minutes>(agora - floor<days>(agora));
    if (minuto < kInicioDaJanela) return PassoDaAgenda::RepintarEm30s;
    if (minuto > kFimDaJanela) return PassoDaAgenda::Parar;
    if (e.tentativas_lista >= kTentativasPorDia) return PassoDaAgenda::Parar;
    // After an attempt at 16:30:00, a frame at 16:44:59 still waits and one at 16:45:00 may try
    // again.
    if (e.ultima_tentativa_lista && agora - *e.ultima_tentativa_lista < kIntervaloEntreTentativas) {
        return PassoDaAgenda::RepintarEm60s;
    }
    // Being busy costs no attempt, because the counter rises only on `Tentar`.
    if (ocupado) return PassoDaAgenda::Parar;
    return PassoDaAgenda::Tentar;
}

// The state is const here and the counter may still hold an earlier day's total, so
// `tentativas_lista` counts only when the last attempt was made today.
std::optional<year_month_day> proxima_montagem(const EstadoDosCandidatos& e, local_time<nanoseconds> agora) {
    const auto dia_util = [](local_days d) {
        const weekday w{d};
        return w != Saturday && w != Sunday;
    };
    const local_days hoje = floor<days>(agora);
    const bool tentou_hoje = e.ultima_tentativa_lista && floor<days>(*e.ultima_tentativa_lista) == hoje;
    const bool restam = !tentou_hoje || e.tentativas_lista < kTentativasPorDia;
    if (dia_util(hoje) && floor<minutes>(agora - hoje) <= kFimDaJanela && restam) return std::nullopt;
    // The search starts at tomorrow and steps over the weekend: on a Friday at 20:00 it passes
    // Saturday and Sunday and returns Monday.
    local_days d = hoje + days{1};
    while (!dia_util(d)) d += days{1};
    return year_month_day{d};
}

// ---- the application's block ----

void Aplicativo::carregar_simulador() {
    auto lido = simulador::carregar();
    candidatos.carteira = std::move(lido.registro);
    avisar_arquivo(std::move(lido.aviso));
}

void Aplicativo::gravar_simulador_com_aviso() {
    anotar_gravacao("Não consegui gravar o simulador: ", simulador::gravar(candidatos.carteira));
}

void Aplicativo::pedir_lista_do_dia() {
    aviso.reset();
    // A new attempt is under way: the last one's failure no longer tells where things stand.
    candidatos.falha_da_lista.reset();
    // This fills `status`, which the schedule reads as busy, so no automatic attempt starts while
    // the line stands.
    esperar({tipo_de<MontarListaDoDia>()}, "Montando a lista...");
    // While this is set, `receber(Erro)` puts the build's failure in `falha_da_lista` instead of
    // the general notice.
    candidatos.lista_pedida = true;
    enviar_pedido(MontarListaDoDia{hora_local(ambiente_.relogio())});
}

void Aplicativo::pedir_fechamentos_do_simulador() {
    std::vector<simulador::Operacao> abertas;
    for (const simulador::Operacao& o : candidatos.carteira.operacoes) {
        if (o.aberta()) abertas.push_back(o);
    }
    // Returning before `esperar` matters: with nothing sent, no reply would come to end the busy
    // line.
    if (abertas.empty()) return;
    // Busy from the post on, so the button cannot send a second update before the worker's first reply.
    esperar({tipo_de<ConferirFechamentos>()}, "Conferindo os fechamentos na B3...");
    enviar_pedido(ConferirFechamentos{std::move(abertas), ajustes.cache, hoje()});
}

// When the loaded session is older than the one before today, that session is requested first and
// the list waits in `depois_do_pregao`, to be resumed by `depois_do_pregao_carregado`. Otherwise
// the list is requested at once.
void Aplicativo::verificar_pregao_publicado(bool automatico) {
    const year_month_day e = data::pregao_anterior(hoje());
    if (mercado == Mercado::B3 && data_do_pregao < e && candidatos.depois_do_pregao == DepoisDoPregao::Nada) {
        // An automatic attempt settles for a list that is already good enough, while a request by
        // hand builds one regardless. A failed session load sets this back to `Nada`.
        candidatos.depois_do_pregao = automatico ? DepoisDoPregao::MontarListaSeFaltar : DepoisDoPregao::MontarLista;
        aviso.reset();
        candidatos.falha_da_lista.reset();
        esperar({tipo_de<CarregarPregao>()},
                fmt::format("Vendo se a B3 já publicou o pregão de {:02}/{:02}...", static_cast<unsigned>(e.day()),
                            static_cast<unsigned>(e.month())));
        calculo_do_ativo.reset();
        ultimo_pedido_de_candles.reset();
        enviar_pedido(CarregarPregao{retrato_ajustes(ajustes), e});
        return;
    }
    pedir_lista_do_dia();
}

void Aplicativo::depois_do_pregao_carregado(bool no_b3) {
    // The closes are asked for once per run. If a list request follows below, its line replaces
    // theirs, and the closes' reply then leaves that line alone.
    if (no_b3 && !candidatos.fechamentos_pedidos) {
        candidatos.fechamentos_pedidos = true;
        pedir_fechamentos_do_simulador();
    }
    const DepoisDoPregao d = candidatos.depois_do_pregao;
    // Cleared before acting, so a later session does not build the list a second time.
    candidatos.depois_do_pregao = DepoisDoPregao::Nada;
    if (d == DepoisDoPregao::MontarLista || (d == DepoisDoPregao::MontarListaSeFaltar && !no_b3)) {
        pedir_lista_do_dia();
    } else if (d == DepoisDoPregao::MontarListaSeFaltar &&
               !lista_do_dia_pronta(candidatos.carteira, hoje(), data_do_pregao)) {
        pedir_lista_do_dia();
    }
}

void Aplicativo::receber(ListaDoDia r) {
    candidatos.lista_pedida = false;
    candidatos.falha_da_lista.reset();
    // The notice is cleared only if this reply ended the wait, so one shown during another
    // request's wait survives.
    if (encerrar_espera({tipo_de<MontarListaDoDia>()})) aviso.reset();
    if (candidatos.carteira.juntar_lista(r.resultado.info(), std::move(r.resultado.operacoes))) {
        gravar_simulador_com_aviso();
        // Asked after the merge, so the open operations sent are those of the updated registry.
        pedir_fechamentos_do_simulador();
    } else {
        aviso = "Esta rodada usou um pregão mais velho que o da lista já guardada; a lista do dia ficou como estava.";
    }
}

void Aplicativo::receber(FechamentosConferidos r) {
    // The result is ignored: the operations are stored and saved whether or not this reply was the
    // one awaited.
    encerrar_espera({tipo_de<ConferirFechamentos>()});
    candidatos.carteira.atualizar_operacoes(std::move(r.operacoes));
    gravar_simulador_com_aviso();
}

void Aplicativo::agenda_da_lista(JanelaDoQuadro& janela) {
    if (mercado != Mercado::B3) return;
    const auto agora = hora_local(ambiente_.relogio());
    // A session counts as loaded when `ativos_do_pregao` has entries, and a busy line of any
    // request holds the attempt back.
    const PassoDaAgenda passo = passo_da_agenda(candidatos, agora, !ativos_do_pregao.empty(), status.has_value());
    ui::PedidosDeRepintura* repintura = janela.repintura();
    switch (passo) {
    case PassoDaAgenda::Parar: return;
    case PassoDaAgenda::RepintarEm30s:
        if (repintura) repintura->repintar_depois(30s);
        return;
    case PassoDaAgenda::RepintarEm60s:
        if (repintura) repintura->repintar_depois(60s);
        return;
    case PassoDaAgenda::Tentar:
        // Recorded before the request goes out, so an attempt that fails still counts towards the
        // six and starts the 15 minutes.
        candidatos.ultima_tentativa_lista = agora;
        ++candidatos.tentativas_lista;
        if (repintura) repintura->repintar_depois(60s);
        verificar_pregao_publicado(true);
        return;
    }
}

void Aplicativo::aba_candidatos() {
    const auto r = telas::candidatos::tela_candidatos(candidatos.carteira, status.has_value(), hoje(),
                                                      candidatos.falha_da_lista,
                                                      proxima_montagem(candidatos, hora_local(ambiente_.relogio())));
    // False marks a request by hand, which skips the schedule's window and attempt limit and
    // leaves its counter untouched.
    if (r.montar_lista) verificar_pregao_publicado(false);
    if (r.atualizar) pedir_fechamentos_do_simulador();
}

}  // namespace qor::app
