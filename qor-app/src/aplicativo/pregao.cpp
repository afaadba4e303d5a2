// The B3 session: loading it, the chosen asset's result, the ranking, and the Ranking and Detalhe tabs.
#include <algorithm>

#include <fmt/format.h>

#include "aplicativo/aplicativo.hpp"
#include "aplicativo/candidatos.hpp"
#include "telas/filtros_do_ranking.hpp"
#include "telas/tela_detalhe.hpp"

namespace qor::app {

using namespace std::chrono;

void Aplicativo::pedir_calculo_do_ativo() {
    if (ativo_escolhido.empty()) return;
    aviso.reset();
    falha_do_mapa.reset();
    esperar({tipo_de<CalcularAtivo>(), DeFundo::Nao, ativo_escolhido == "BTC", ativo_escolhido},
            "Calculando " + ativo_escolhido + "...");
    enviar_pedido(CalcularAtivo{retrato_ajustes(ajustes), ativo_escolhido, escolha_vencimento});
}

void Aplicativo::recarregar_mercado() {
    if (mercado_cripto(mercado)) {
        calculo_do_ativo.reset();
        pedir_cadeia_cripto();
        return;
    }
    esperar({tipo_de<CarregarPregao>()}, "Recarregando...");
    aviso.reset();
    calculo_do_ativo.reset();
    ultimo_pedido_de_candles.reset();
    // The shown session may be an older one that stood in when the latest could not be had:
    // reloading asks for the latest again, as the start does.
    enviar_pedido(CarregarPregao{retrato_ajustes(ajustes), std::max(data_do_pregao, dia_anterior(hoje()))});
}

void Aplicativo::receber(PregaoCarregado r) {
    ResumoDaFonte& s = r.resumo;
    if (mercado_cripto(mercado)) {
        std::string ativo;
        if (ajustes.ultimo_ativo && std::ranges::find(s.ativos, *ajustes.ultimo_ativo) != s.ativos.end()) {
            ativo = *ajustes.ultimo_ativo;
        } else if (!s.ativos.empty()) {
            ativo = s.ativos.front();
        }
        b3_guardado = B3Guardado{std::move(s.ativos), std::move(s.rotulo), std::move(s.fonte),
                                 std::move(ativo),    std::move(s.selic),  s.taxa};
        depois_do_pregao_carregado(false);
        return;
    }
    ativos_do_pregao = std::move(s.ativos);
    resumo_fonte = {std::move(s.rotulo), std::move(s.fonte), std::move(s.selic), s.taxa};
    data_do_pregao = s.data;
    encerrar_espera({tipo_de<CarregarPregao>()});
    if (std::ranges::find(ativos_do_pregao, ativo_escolhido) == ativos_do_pregao.end()) {
        ativo_escolhido = ativos_do_pregao.empty() ? std::string() : ativos_do_pregao.front();
    }
    escolha_vencimento = EscolhaVencimento::maior_oi();
    // The analysis tab's list belongs to the session it was built from, and so does a list on its way: its
    // outcome is no longer awaited, and the tab asks for the new session's own.
    ia.lista_de_ativos.reset();
    ia.falha_da_lista.reset();
    ia.data_da_lista_de_ativos.reset();
    ia.lista_pedida = false;
    pedir_calculo_do_ativo();
    enviar_pedido(CalcularRanking{retrato_ajustes(ajustes)});
    depois_do_pregao_carregado(true);
}

void Aplicativo::receber(AtivoCalculado r) {
    if (r.calculo.ativo != ativo_escolhido) return;
    falha_do_mapa.reset();
    // Another request's busy line stays, and so does what it may have said.
    if (encerrar_espera({tipo_de<CalcularAtivo>(), DeFundo::Nao, r.calculo.ativo == "BTC", r.calculo.ativo})) {
        aviso.reset();
    }
    escolha_vencimento = r.calculo.vencimento == year_month_day{} ? EscolhaVencimento::todos()
                                                                  : EscolhaVencimento::na_data(r.calculo.vencimento);
    // The chosen expiry died and the map moved on: the Detalhe tab tells it beside the map it shows (the
    // map's own `recado`); it is information, not a failure for the notice line.
    if (mercado == Mercado::Binance && r.calculo.ativo == "BTC") aplicar_mapa_ao_setup(r.calculo);
    calculo_do_ativo = std::move(r.calculo);
}

void Aplicativo::receber(RankingPronto r) {
    encerrar_espera({tipo_de<CalcularRanking>()});
    linhas_ranking = std::move(r.linhas);
}

void Aplicativo::aba_ranking() {
    const auto r = telas::tela_ranking(linhas_ranking, filtros_na_tela, vista_ranking,
                                       {resumo_fonte.rotulo, resumo_fonte.fonte}, status.has_value());
    if (auto novos = telas::filtros_a_gravar(filtros_na_tela, ajustes.ranking)) {
        ajustes.ranking = std::move(*novos);
        gravar_ajustes_em_silencio();
    }
    if (r.recarregar && !status) recarregar_mercado();
    if (r.abrir) {
        ativo_escolhido = *r.abrir;
        ajustes.ultimo_ativo = ativo_escolhido;
        gravar_ajustes_em_silencio();
        escolha_vencimento = EscolhaVencimento::maior_oi();
        aba = Aba::Detalhe;
        pedir_calculo_do_ativo();
    }
}

std::optional<std::string> Aplicativo::nova_tentativa_da_carga() const {
    // The B3 session is loaded again only by hand; a crypto chain is asked for again a minute after the last.
    if (!mercado_cripto(mercado)) return std::nullopt;
    const auto falta = ultima_cadeia ? ceil<seconds>(*ultima_cadeia + seconds{60} - steady_clock::now()) : seconds{0};
    const auto quando = hora_local(ambiente_.relogio() + std::max(falta, seconds{0}));
    const hh_mm_ss hora{floor<seconds>(quando - floor<days>(quando))};
    return fmt::format("às {:02}:{:02}:{:02}", hora.hours().count(), hora.minutes().count(), hora.seconds().count());
}

void Aplicativo::aba_detalhe() {
    // The previous result stays on screen, under the busy line, until the chosen ticker's own arrives;
    // once the chosen ticker's map has failed, that failure is shown instead.
    const CalculoDoAtivo* resultado = calculo_do_ativo ? &*calculo_do_ativo : nullptr;
    std::string falha;
    if (falha_do_mapa && falha_do_mapa->first == ativo_escolhido) {
        falha = fmt::format("Não consegui o mapa de {}: {}", falha_do_mapa->first, falha_do_mapa->second);
        if (resultado && resultado->ativo != ativo_escolhido) resultado = nullptr;
    }
    // A map shows the time of its own figures: a later refresh that failed must not make old figures look new.
    const std::string& rotulo = resultado && !resultado->rotulo.empty() ? resultado->rotulo : resumo_fonte.rotulo;
    if (falha.empty() && !resultado && !ativo_escolhido.empty()) {
        falha = telas::espera_do_mapa(mercado == Mercado::Binance, ativo_escolhido, ambiente_.relogio());
    }
    if (falha.empty() && !resultado && !ativo_escolhido.empty() && falha_da_carga) {
        falha = telas::texto_sem_mapa(ativo_escolhido, *falha_da_carga, nova_tentativa_da_carga());
    }
    const auto r = telas::tela_detalhe(ativos_do_pregao, ativo_escolhido, resultado, rotulo, falha);
    if (r.ativo) {
        ativo_escolhido = *r.ativo;
        if (mercado == Mercado::B3) {
            ajustes.ultimo_ativo = ativo_escolhido;
            gravar_ajustes_em_silencio();
        }
        escolha_vencimento = EscolhaVencimento::maior_oi();
        pedir_calculo_do_ativo();
    }
    if (r.vencimento) {
        escolha_vencimento = *r.vencimento;
        falha_do_mapa.reset();
        esperar({tipo_de<CalcularAtivo>(), DeFundo::Nao, ativo_escolhido == "BTC", ativo_escolhido}, "Calculando...");
        enviar_pedido(CalcularAtivo{retrato_ajustes(ajustes), ativo_escolhido, escolha_vencimento});
    }
}

}  // namespace qor::app
