/*
 * Takes the AI analysis of B3 assets from the user's marks to the saved result. A confirmed
 * request goes to the worker under a batch number, the reply for an asset launches its analysis
 * job, and the frame loop moves finished jobs into the followed portfolio and saves it. That
 * portfolio also decides which follow-ups are requested, and their replies change it in turn. The
 * tab is drawn from this state and reports actions, which are carried out once drawing is over.
 * The Bitcoin analysis uses a slot of its own, whose counter tells when there is something new to
 * read.
 */
#include <ctime>

#include <fmt/format.h>

#include "aplicativo/aplicativo.hpp"
#include "analise/confirmacoes.hpp"
#include "ajustes/pastas.hpp"
#include "b3/calendario.hpp"
#include "modal/modal.hpp"
#include "telas/analise/dialogos.hpp"
#include "telas/analise/tela_analise.hpp"
#include "ui/paleta.hpp"
#include "ui/widgets.hpp"
#include "worker/analise_ia.hpp"

namespace qor::app {

using namespace std::chrono;

// Adds the zone's offset at `t` to the time since the epoch. The time_t serves only to look the
// offset up, so the fraction of a second survives: with an offset of -10800 s, 15:00:00.5 UTC
// becomes 12:00:00.5 local.
local_time<nanoseconds> momento_local(system_clock::time_point t) {
    const std::time_t s = system_clock::to_time_t(t);
    std::tm tm{};
    ::localtime_r(&s, &tm);
    return local_time<nanoseconds>{duration_cast<nanoseconds>(t.time_since_epoch()) + seconds{tm.tm_gmtoff}};
}

DataHora Aplicativo::agora_local() const { return momento_local(ambiente_.relogio()); }

// The AI analysis as the window runs it: the requests it posts, the replies and finished
// jobs it takes in, the followed analyses it saves and the confirmations it asks.

data::ContextoIa Aplicativo::contexto_ia(data::OrigemIa origem) const {
    // Built from the settings at each call, so a key or model changed in them counts from the next
    // request on.
    data::ContextoIa c;
    c.chave = variavel_de_ambiente(ajustes.ia_chave, kVariavelChaveIa);
    c.acesso = variavel_de_ambiente(ajustes.ia_acesso, kVariavelAcessoIa);
    c.modelo_b3 = ajustes.ia_modelo_b3;
    c.modelo_btc = ajustes.ia_modelo_btc;
    c.origem = origem;
    return c;
}

ServicosIa Aplicativo::servicos_ia() const {
    ServicosIa s = ambiente_.ia;
    // The waits and thread starter come from the environment and only the addresses are replaced.
    // With `ia_em` set, the chat uses it as it stands and the prompt service gets "/APIApp"
    // appended; the address from the settings is used without that suffix.
    s.chat.base = ambiente_.ia_em.value_or(ajustes.ia_servidor_chat);
    s.prompt.base = ambiente_.ia_em ? *ambiente_.ia_em + "/APIApp" : ajustes.ia_servidor_prompt;
    return s;
}

Repintar Aplicativo::repintar_ia() const {
    // Captures a share of the repaint object and not `this`, so a job thread can call it without
    // touching the application, which belongs to the UI thread.
    return [r = ambiente_.repintura] {
        if (r) r->repintar_agora();
    };
}

void Aplicativo::gravar_simulador_ia_com_aviso() {
    // The prefix identifies this file's notices: a later save removes the earlier line that begins
    // with it, so the text must stay the same from call to call.
    anotar_gravacao("Não consegui gravar o simulador da IA: ",
                    ia::gravar_simulador_ia(pasta_de_estado(), ia.carteira));
}

void Aplicativo::carregar_simulador_ia() {
    auto lido = ia::ler_simulador_ia(pasta_de_estado());
    ia.carteira = std::move(lido.registro);
    avisar_arquivo(std::move(lido.aviso));
    // Lets `tomar_analises_prontas` request the follow-up again, this time for the portfolio just
    // read.
    ia.acompanhamento_pedido = false;
}

// The instant an analysis is made as: now, or the chosen time of the list's session.
static DataHora instante_da_analise(const telas::analise::EstadoAbaAnalise& aba, year_month_day pregao, DataHora agora) {
    // The chosen time counts from midnight of the session date, so 10 and 30 give 10:30 of that
    // day. An hour of 24 or more, or a minute of 60 or more, falls back to the current time.
    if (aba.usar_horario && aba.hora < 24 && aba.minuto < 60) {
        return local_days{pregao} + hours{aba.hora} + minutes{aba.minuto};
    }
    return agora;
}

std::optional<std::string> Aplicativo::recusa_da_analise() const {
    // Nothing is asked, collected or paid for while the settings lack what every request needs.
    if (auto falta = falta_para_a_ia(contexto_ia(data::OrigemIa::B3), servicos_ia().prompt)) return falta;
    const std::vector<std::string> tickers(ia.aba.marcados.begin(), ia.aba.marcados.end());
    // The instant comes from the same helper that `pedir_analise_da_ia` uses, so the check judges
    // the time the analysis would be made as.
    return ia::recusa_antes_do_pedido(ia.carteira, tickers, instante_da_analise(ia.aba, data_do_pregao, agora_local()),
                                      kAtivosPorPedido);
}

void Aplicativo::pedir_confirmacao_da_analise() {
    if (ia.aba.marcados.empty()) return;
    // Checked before a dialog is raised, so the user is not asked to confirm something that would
    // then be refused.
    if (auto recusa = recusa_da_analise()) {
        // The text is copied here and moved on the next line; the other order would put a
        // moved-from text in the notice.
        aviso = recusa;
        ia.recusa_no_aviso = std::move(recusa);
        return;
    }
    const DataHora agora = agora_local();
    // The closed market matters only to an analysis made as of now; with a chosen time the plain
    // confirmation is raised whatever the clock says. One of the two flags is set per call.
    if (!ia.aba.usar_horario && !ia::mercado_aberto(agora)) {
        ia.confirmar_mercado_fechado = true;
    } else {
        ia.confirmar_analise = true;
    }
}

void Aplicativo::pedir_analise_da_ia() {
    if (ia.aba.marcados.empty()) return;
    // Checked again because the marks, the settings and the clock can change while the dialog is
    // open.
    if (auto recusa = recusa_da_analise()) {
        aviso = recusa;
        ia.recusa_no_aviso = std::move(recusa);
        return;
    }
    const std::vector<std::string> tickers(ia.aba.marcados.begin(), ia.aba.marcados.end());
    const DataHora instante = instante_da_analise(ia.aba, data_do_pregao, agora_local());
    // The batch number travels with the request and comes back in its replies, which is how
    // `receber(DadosDoAtivo)` recognises data of a list replaced since.
    const auto lote = ia.trabalhos->trocar_lista(tickers);
    esperar({tipo_de<DadosParaIa>()}, "Juntando os dados para a IA...");
    aviso.reset();
    enviar_pedido(DadosParaIa{retrato_ajustes(ajustes), tickers, instante, lote});
}

void Aplicativo::pedir_conferencia_das_analises() {
    const auto d = hoje();
    // Three kinds of pending work, all taken for the same day: plans to check, entries still to be
    // registered and settlements due. `receber(PlanosAcompanhados)` applies what comes back for
    // each.
    AcompanharPlanos p;
    p.planos = ia::analises_a_conferir(ia.carteira, d);
    p.disparos = ia::entradas_pendentes(ia.carteira, d);
    p.vencimentos = ia::liquidacoes_pendentes(ia.carteira, d);
    if (p.planos.empty() && p.disparos.empty() && p.vencimentos.empty()) return;
    p.pasta_cache = ajustes.cache;
    p.hoje = d;
    enviar_pedido(std::move(p));
}

void Aplicativo::receber(DadosDoAtivo r) {
    encerrar_espera({tipo_de<DadosParaIa>()});
    if (r.lote != ia.trabalhos->lote()) return;  // the data of an earlier request
    // A string in place of data is the reason this one asset failed. It is registered as that
    // asset's outcome, and the others of the batch go on.
    if (auto* texto = std::get_if<std::string>(&r.resultado)) {
        ia.trabalhos->registrar_item(r.ativo, Mensagem{std::move(*texto)});
        return;
    }
    // The AI settings are read when the data arrives, not when it was requested, so a change made
    // in between applies to this job.
    lancar_analises_lote(ia.trabalhos, std::move(std::get<DadosAnaliseB3>(r.resultado)),
                         contexto_ia(data::OrigemIa::B3), r.lote, servicos_ia(), repintar_ia());
}

void Aplicativo::receber(PlanosAcompanhados r) {
    encerrar_espera({tipo_de<AcompanharPlanos>()});
    // Any checked plan counts as a change to save; entries and settlements count only when the
    // portfolio reports one.
    bool mudou = !r.planos.empty();
    for (const auto& p : r.planos) ia.carteira.aplicar_conferencia(p);
    // The call stands to the left of `||` on purpose: with `mudou` first, short-circuiting would
    // skip every entry after the first change. The settlement below follows the same rule.
    for (const auto& d : r.disparos) mudou = ia.carteira.registrar_entrada(d.chave, d.pregao, d.fechamentos) || mudou;
    mudou = ia.carteira.liquidar(r.vencimentos) > 0 || mudou;
    if (mudou) gravar_simulador_ia_com_aviso();
}

void Aplicativo::tomar_analises_prontas() {
    bool novas = false;
    bool do_mostrado = false;
    for (const auto& a : ia.trabalhos->tomar_resultado()) {
        // `registrar` must run for each result, hence its place before `novas`; a falsy return
        // marks the analysis as new.
        novas = !ia.carteira.registrar(a) || novas;
        // The mark goes whether or not the portfolio took the analysis.
        ia.aba.marcados.erase(a.ticker);
        do_mostrado = do_mostrado || (ia.ticker_das_barras && *ia.ticker_das_barras == a.ticker);
    }
    // The chart of the shown asset now has a plan to judge: its bars are read again.
    if (do_mostrado) enviar_pedido(BuscarCandlesDoAtivo{ajustes.cache, *ia.ticker_das_barras, false});
    if (novas) {
        gravar_simulador_ia_com_aviso();
        // Cleared before the check further down, so that the same call can already request the
        // follow-up with the new analyses included.
        ia.acompanhamento_pedido = false;
    }
    const bool rodando = ia.trabalhos->trabalho_pendente();
    // Acts only on the change from running to idle, which drops the marks left by assets that
    // produced no result. Testing for idle alone would erase the user's marks on every frame.
    if (ia.lote_rodando && !rodando) ia.aba.marcados.clear();
    ia.lote_rodando = rodando;
    // Waits until no busy line shows. The flag is raised before the request, so it goes once and
    // not on each frame, until a new analysis or a reload lowers it.
    if (mercado == Mercado::B3 && !status && !ia.acompanhamento_pedido) {
        ia.acompanhamento_pedido = true;
        pedir_conferencia_das_analises();
    }
}

void Aplicativo::pedir_lista_de_ativos() {
    // Recorded when the request leaves, not when it succeeds: a failed list is then not requested
    // again on each frame by `aba_analise`, though the tab's own action can still repeat it.
    ia.data_da_lista_de_ativos = data_do_pregao;
    ia.falha_da_lista.reset();
    ia.lista_pedida = true;
    // An old failure shown over the new request would read as its outcome.
    aviso.reset();
    esperar({tipo_de<ListarAtivos>()}, "Montando a lista de ativos...");
    enviar_pedido(ListarAtivos{ajustes.cache});
}

void Aplicativo::receber(AtivosListados r) {
    ia.lista_pedida = false;
    ia.falha_da_lista.reset();
    encerrar_espera({tipo_de<ListarAtivos>()});
    ia.lista_de_ativos = telas::analise::lista_de_ativos(std::move(r));
}

void Aplicativo::receber(CandlesDoAtivo r) {
    if (!ia.ticker_das_barras || r.ativo != *ia.ticker_das_barras) return;  // asked for another asset
    // A re-read of the cache does not make stale bars fresh: the last refresh's failure stays.
    if (!r.atualizacao && ia.barras_da_analise && ia.barras_da_analise->ativo == r.ativo) {
        r.falha = ia.barras_da_analise->falha;
    }
    ia.barras_da_analise = std::move(r);
}

void Aplicativo::aba_analise(JanelaDoQuadro& janela) {
    if (mercado != Mercado::B3) return;
    if (!ia.lista_de_ativos && !status && ia.data_da_lista_de_ativos != data_do_pregao) pedir_lista_de_ativos();
    // A copy, so jobs that change state while the tab is drawn do not alter what this frame shows.
    const auto situacoes = ia.trabalhos->copiar_mapa();
    // Carries pointers into the optionals held in `ia`, so nothing may replace those lists until
    // the drawing call returns; the actions come after it.
    const telas::analise::EntradaDaAba e{ia.lista_de_ativos ? &*ia.lista_de_ativos : nullptr,
                                         ia.falha_da_lista,
                                         ia.carteira,
                                         situacoes,
                                         ia.trabalhos->trabalho_pendente(),
                                         status.has_value(),
                                         status.has_value(),
                                         ia.barras_da_analise ? &*ia.barras_da_analise : nullptr,
                                         agora_local()};
    const auto acoes = telas::analise::tela_analise(e, ia.aba, ui::cor(ajustes.tema_escuro));
    // Compared first, so the settings are written when the choice changes and not on each frame.
    if (ia.aba.escolhido != ajustes.ia_escolhido) {
        ajustes.ia_escolhido = ia.aba.escolhido;
        gravar_ajustes_em_silencio();
    }
    if (acoes.montar_lista) pedir_lista_de_ativos();
    if (acoes.analisar) pedir_confirmacao_da_analise();
    if (acoes.cancelar_fila) ia.trabalhos->drenar_fila();
    if (acoes.conferir_analises) pedir_conferencia_das_analises();
    if (acoes.repintar) {
        if (auto* r = janela.repintura()) r->repintar_agora();
    }
    ciclo_das_barras(acoes.ativo_mostrado, janela);
}

void Aplicativo::ciclo_das_barras(const std::optional<std::string>& mostrado, JanelaDoQuadro& janela) {
    const DataHora agora = agora_local();
    const bool aberto = ia::mercado_aberto(agora);
    if (mostrado && mostrado != ia.ticker_das_barras) {
        ia.ticker_das_barras = mostrado;
        ia.barras_da_analise.reset();
        // Noted only when the request is also a refresh. With the market closed it stays empty, so
        // the first check after the opening refreshes at once.
        ia.ultimo_pedido_de_barras = aberto ? std::optional{agora} : std::nullopt;
        enviar_pedido(BuscarCandlesDoAtivo{ajustes.cache, *mostrado, aberto});
    }
    if (!aberto) return;
    // Needs bars already received, so no refresh piles onto a first read still on its way. After a
    // request at 10:00:00 the next goes on the first frame from 10:05:00 on.
    if (ia.ticker_das_barras && ia.barras_da_analise &&
        (!ia.ultimo_pedido_de_barras || agora - *ia.ultimo_pedido_de_barras >= seconds{300})) {
        ia.ultimo_pedido_de_barras = agora;
        enviar_pedido(BuscarCandlesDoAtivo{ajustes.cache, *ia.ticker_das_barras, true});
    }
    // Without input no frame would be drawn and the interval above would go unnoticed; this wakes
    // the window to test it.
    if (auto* r = janela.repintura()) r->repintar_depois(seconds{30});
}

void Aplicativo::pedir_analise_cripto(data::DadosAnaliseBtc dados) {
    // Recorded at launch, since `mercado` can change before the result arrives.
    estruturas_btc.mercado_da_analise = mercado;
    lancar_analise_cripto(ia.analise_cripto, contexto_ia(data::OrigemIa::Bitcoin), std::move(dados), servicos_ia(),
                          repintar_ia());
}

std::optional<EstadoAnaliseCripto> Aplicativo::tomar_analise_cripto() {
    // The counter is read before the state. A publication landing in between makes it differ on
    // the next call, so the state is read again; the reverse order could mark an unseen result as
    // seen.
    const std::uint64_t n = ia.analise_cripto->contador.load();
    if (n == ia.visto_analise_cripto) return std::nullopt;
    ia.visto_analise_cripto = n;
    return ler_estado_analise_cripto(*ia.analise_cripto);
}

void Aplicativo::dialogos_da_analise(JanelaDoQuadro& janela) {
    using telas::analise::RespostaDoDialogo;
    const ui::Paleta p = ui::cor(ajustes.tema_escuro);
    const modal::AmbienteModal amb{janela.repintura(), true};
    // Confirm starts the analysis; "Agora não", the close button or the modal's own dismissal only close.
    const auto mostrar = [&](bool& aberto, const modal::ParametrosModal& m, const auto& conteudo) {
        RespostaDoDialogo r = RespostaDoDialogo::Nada;
        const bool fechou = modal::mostrar(m, p,
                                           [&](modal::Conteudo& c) {
                                               r = conteudo(c);
                                               if (r != RespostaDoDialogo::Nada) c.fechar = true;
                                           },
                                           amb);
        // Lowered before the request is made, so the dialog is gone by the next frame even when
        // the request is refused.
        if (fechou || r != RespostaDoDialogo::Nada) aberto = false;
        if (r == RespostaDoDialogo::Confirmar) pedir_analise_da_ia();
    };
    // Confirming here goes straight to the request; the plain confirmation does not follow.
    if (ia.confirmar_mercado_fechado) {
        const auto t = ia::texto_mercado_fechado(ia.aba.marcados, ia.carteira, agora_local());
        mostrar(ia.confirmar_mercado_fechado, {"mercado_fechado", "O mercado está fechado", 560.0f, std::nullopt},
                [&](modal::Conteudo& c) { return telas::analise::aviso_mercado_fechado(c, t); });
    }
    if (ia.confirmar_analise) {
        // Jobs that finish while the dialog is open remove marks. With none left there is nothing
        // to confirm, so it closes.
        if (ia.aba.marcados.empty()) {
            ia.confirmar_analise = false;
            return;
        }
        const std::string lista = ia::texto_lista_marcados(ia.aba.marcados);
        const std::string momento = ia::texto_momento(ia.aba.usar_horario, data_do_pregao, ia.aba.hora, ia.aba.minuto);
        const std::size_t n = ia.aba.marcados.size();
        mostrar(ia.confirmar_analise, {"confirmar_analise", "Confirmar análise", 560.0f, std::nullopt},
                [&](modal::Conteudo& c) { return telas::analise::confirmacao_da_analise(c, lista, momento, n); });
    }
}

}  // namespace qor::app
