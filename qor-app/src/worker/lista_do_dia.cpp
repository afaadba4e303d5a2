/*
 * Builds the day's candidate operations from a loaded session in two passes. The first reduces the
 * session to its liquid assets, each with its map levels and candidate legs. The caller then
 * fetches one window of price bars per asset, a common signal day is picked from those windows,
 * and the second pass applies the rules to each asset's price on that day. Assets and windows are
 * joined by index alone, so both vectors have to keep the same order. When the first pass gives
 * nothing, a separate text explains which filter emptied it.
 */
#include "worker/lista_do_dia.hpp"

#include <algorithm>
#include <cmath>

#include "datas.hpp"
#include "worker/calculo_do_ativo.hpp"

namespace qor::app {

using namespace std::chrono;

// The values are positional: the two dates sit side by side with the same type, so swapping them
// would still compile.
simulador::InfoLista ResultadoDaLista::info() const {
    return {dia_do_sinal, pregao_niveis, hora_sinal, parcial, analisados, sem_candles, hora};
}

std::optional<simulador::Perna> perna_candidata(const core::SerieOpcao& s, std::uint32_t negocios) {
    // The negated comparison also turns away a NaN premium, which a plain `<= 0.0` test would let
    // through.
    if (!s.preco || !(*s.preco > 0.0)) return std::nullopt;
    return simulador::Perna{s.simbolo, !s.put, s.strike, s.vencimento, *s.preco, negocios};
}

std::vector<simulador::Perna> filtrar_series_b3(const std::vector<core::SerieOpcao>& series,
                                                const data::Pregao& pregao) {
    std::vector<simulador::Perna> r;
    for (const core::SerieOpcao& s : series) {
        if (!(s.oi >= kOiMinimoDaPerna)) continue;
        if (auto p = perna_candidata(s, pregao.valor_do_ativo(s.simbolo))) r.push_back(std::move(*p));
    }
    return r;
}

std::vector<AtivoDaLista> niveis_da_lista(const data::Pregao& pregao) {
    std::vector<AtivoDaLista> r;
    const auto taxa = pregao.taxa_livre_de_risco();
    if (!taxa) return r;
    auto parametros = parametros_do_mapa(1.0, nanoseconds{0}, false);
    parametros.intradiario = false;
    // 18:00 on the session's own date, so the map does not change with the moment the list is
    // asked for.
    const core::DataHora agora = local_days{pregao.data} + 18h;
    for (const std::string& ticker : pregao.listar_ativos()) {
        const auto volume = pregao.ativo_a_vista(ticker);
        if (!volume || !(*volume >= kVolumeMinimoDaLista)) continue;
        auto series = pregao.series_do_ativo(ticker);
        if (!series) continue;
        const auto spot = pregao.cotacao_do_ativo(ticker);
        if (!spot) continue;
        AtivoDaLista a;
        a.ticker = ticker;
        // The legs are taken before the series are cut to one expiry below, so they may come from
        // any expiry. Moving this after the cut would narrow the choice.
        a.candidatas = filtrar_series_b3(*series, pregao);
        // When no expiry comes back, the series go to the map uncut.
        if (const auto venc = vencimento_de_maior_oi(core::oi_por_vencimento(*series))) {
            std::erase_if(*series, [&](const core::SerieOpcao& s) { return s.vencimento != *venc; });
        }
        const auto mapa = core::calcular_mapa(*series, core::MercadoMapa{*spot, *taxa, 0.0, agora}, parametros);
        // The count is of the series the map used, not of those listed: 30 pass, 29 do not. The
        // null test has to come first because the others read the map.
        if (!mapa || !std::isfinite(mapa->qor_total) || mapa->series_usadas < kSeriesMinimasDaLista) continue;
        a.niveis = {mapa->virada, mapa->parede_call, mapa->parede_put, mapa->qor_total};
        r.push_back(std::move(a));
    }
    return r;
}

std::string texto_sem_liquidez(const data::Pregao& pregao) {
    const auto lista = pregao.listar_ativos();
    // Same volume test as in `niveis_da_lista`; a change to one has to reach the other, or the
    // text would name the wrong filter.
    const bool algum_com_volume = std::ranges::any_of(lista, [&](const std::string& ticker) {
        const auto volume = pregao.ativo_a_vista(ticker);
        return volume && *volume >= kVolumeMinimoDaLista;
    });
    const std::string pregao_de = "no pregão de " + data::texto_data_brasileira(pregao.data);
    if (!algum_com_volume) {
        return "Nenhum ativo passou no filtro de liquidez: nenhum negociou R$ 100 milhões ou mais " + pregao_de + ".";
    }
    return "Nenhum ativo passou no filtro de liquidez: dos que negociaram R$ 100 milhões ou mais " + pregao_de +
           ", nenhum teve " + std::to_string(kSeriesMinimasDaLista) +
           " séries de opção no mapa do vencimento de maior contrato em aberto.";
}

void ordenar_operacoes(std::vector<simulador::Operacao>& ops) {
    std::ranges::stable_sort(ops, [](const simulador::Operacao& a, const simulador::Operacao& b) {
        if (a.criterio != b.criterio) return a.criterio < b.criterio;
        return a.ticker < b.ticker;  // byte order
    });
}

std::optional<year_month_day> dia_do_sinal(const std::vector<std::optional<data::JanelaYahoo>>& janelas,
                                           year_month_day pregao_niveis, year_month_day dia_da_lista) {
    std::optional<year_month_day> melhor;
    for (const auto& j : janelas) {
        if (!j) continue;
        for (const auto& [dia, barras] : *j) {
            // With levels from Friday the 5th and a list on Monday the 8th, bars of the 5th are
            // refused and bars of the 8th accepted. A day present without bars does not count.
            if (barras.empty() || dia <= pregao_niveis || dia > dia_da_lista) continue;
            if (!melhor || dia > *melhor) melhor = dia;
        }
    }
    return melhor;
}

ResultadoDaLista classificar_lista(const std::vector<AtivoDaLista>& ativos,
                                   const std::vector<std::optional<data::JanelaYahoo>>& janelas,
                                   year_month_day dia_sinal, year_month_day pregao_niveis,
                                   local_time<nanoseconds> hora) {
    ResultadoDaLista r;
    r.analisados = ativos.size();
    r.dia_do_sinal = dia_sinal;
    r.pregao_niveis = pregao_niveis;
    r.hora = hora;
    for (std::size_t i = 0; i < ativos.size(); ++i) {
        const AtivoDaLista& a = ativos[i];
        // A vector of windows shorter than the assets counts the rest as without candles instead
        // of reading past its end.
        if (i >= janelas.size() || !janelas[i]) {
            ++r.sem_candles;
            continue;
        }
        const data::JanelaYahoo& janela = *janelas[i];
        const auto dia = janela.find(dia_sinal);
        const data::BarraJanela* barra = nullptr;
        if (dia != janela.end()) {
            // There is no break, so the last match wins and the bars have to be in time order: of
            // bars at 980, 985 and 990, the one at 985 stays. If the day's bars all start later,
            // none is chosen.
            for (const data::BarraJanela& b : dia->second) {
                if (b.minuto <= kMinutoDoPreco) barra = &b;
            }
        }
        if (!barra) {
            ++r.sem_candles;
            continue;
        }
        const auto fechamentos = data::series_do_ativo_por_data(janela, dia_sinal);
        const auto media = simulador::variacao_media_absoluta(fechamentos);
        // An asset with a usable bar but no average is also counted in `sem_candles`.
        if (!media) {
            ++r.sem_candles;
            continue;
        }
        // Raised before the rules run, so an asset that matches none still counts towards deciding
        // whether the list is partial.
        r.hora_sinal = std::max(r.hora_sinal, barra->minuto);
        const double preco = barra->fechamento;
        // `front()` has an element here: `barra` was found among this same day's bars.
        const double anterior = dia->second.front().abertura;
        auto c = simulador::classificar_criterio(a.niveis, a.candidatas, preco, anterior, *media, dia_sinal);
        // An asset that fits no rule shows up only in `analisados`.
        if (!c) continue;
        simulador::Operacao o;
        o.data = dia_sinal;
        o.ticker = a.ticker;
        o.criterio = c->criterio;
        o.preco_sinal = preco;
        o.nivel = c->nivel;
        o.pernas = std::move(c->pernas);
        r.operacoes.push_back(std::move(o));
    }
    ordenar_operacoes(r.operacoes);
    const auto minutos = duration_cast<minutes>(hora - floor<days>(hora)).count();
    const bool hoje = year_month_day{floor<days>(hora)} == dia_sinal;
    // A latest bar at 980 makes the list partial at any hour. With a bar at 985, a list asked for
    // on the signal day at 16:27 (minute 987) is partial and one at 16:30 (990) is not; on a later
    // day the clock no longer matters.
    r.parcial = !(r.hora_sinal >= kMinutoDoPreco && (!hoje || minutos >= kMinutoDaLista));
    return r;
}

}  // namespace qor::app
