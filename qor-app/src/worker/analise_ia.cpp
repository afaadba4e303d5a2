/*
 * Answers two kinds of worker request with B3 session data and Yahoo bars: the market data for an
 * AI analysis, and the follow-up of plans already made. The first settles one B3 session for the
 * whole request, then builds and sends one reply per asset, so a failed asset does not hold back
 * the others. The second judges plans on the bars, then looks up closes for fired triggers and
 * expiries through one map of days, and sends a single reply at the end. In both, a returned text
 * means the request itself stopped, while an empty optional means it ran through.
 */
#include "worker/analise_ia.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "b3/calendario.hpp"
#include "b3/cotahist.hpp"
#include "b3/sessao.hpp"
#include "datas.hpp"
#include "openai_b3/analise_b3.hpp"
#include "worker/calculo_do_ativo.hpp"
#include "worker/trabalhos.hpp"
#include "yahoo/diario.hpp"
#include "yahoo/intradiario.hpp"

namespace qor::app {

using namespace std::chrono;

namespace {

// Both the analysis and the plan follow-up pass this bar length, so a plan is judged on bars as
// fine as those its analysis was given.
constexpr std::uint32_t kMinutos = 15;
constexpr unsigned kTentativasB3 = 6;

// An empty path joined to a file name would point into the working folder, so an empty setting
// becomes no cache at all.
std::optional<std::filesystem::path> pasta_ou_nada(const std::filesystem::path& p) {
    if (p.empty()) return std::nullopt;
    return p;
}

// Loads the session before the loaded one for an analysis of a past instant. The risk-free rate is
// taken from the loaded session, so no rate service is asked again. The search starts at the
// trading day before the loaded date, and the empty callback means days skipped on the way are not
// announced.
std::expected<data::Pregao, std::string> pregao_anterior_b3(const data::Pregao& carregado, const Ajustes& retrato,
                                                            const ServicosWorker& servicos) {
    auto taxa = carregado.taxa_livre_de_risco();
    if (!taxa) return std::unexpected(taxa.error().texto());
    data::OpcoesPregao opcoes;
    opcoes.taxa = *taxa;
    opcoes.cache = pasta_ou_nada(retrato.cache);
    opcoes.multiplicador = 1.0;
    opcoes.base_oi = retrato.base_oi;
    opcoes.servicos = servicos.b3;
    auto p = data::buscar_dia_b3(data::pregao_anterior(carregado.data), kTentativasB3, opcoes, {});
    if (!p) {
        return std::unexpected("não consegui o pregão anterior a " + data::texto_data_brasileira(carregado.data) + ": " +
                               p.error().texto());
    }
    return std::move(*p);
}

// Builds the data of one asset step by step, each step feeding the next: the open interest picks
// the expiry, the bars give the price now, and that price drives the map and the chain. The first
// missing piece it cannot do without returns an error naming the ticker, so the caller gets a
// filled structure or a reason, not a half-built one.
std::expected<DadosAnaliseB3, std::string> dados_do_ativo(const std::string& ticker, const DadosParaIa& pedido,
                                                          const data::Pregao& pregao, bool retrospectiva,
                                                          const data::ClienteYahoo& cliente) {
    auto series = pregao.series_do_ativo(ticker);
    if (!series) return std::unexpected("cadeia de " + ticker + ": " + series.error().texto());
    auto preco = pregao.cotacao_do_ativo(ticker);
    if (!preco) return std::unexpected("preço de " + ticker + ": " + preco.error().texto());
    auto taxa = pregao.taxa_livre_de_risco();
    if (!taxa) return std::unexpected("preço de " + ticker + ": " + taxa.error().texto());

    DadosAnaliseB3 d;
    d.ticker = ticker;
    d.instante = pedido.instante;
    d.retrospectiva = retrospectiva;
    d.data_pregao = pregao.data;
    d.fechamento = *preco;
    d.taxa = *taxa;
    d.oi_vencimentos = core::oi_por_vencimento(*series);
    // The map further down covers a single expiry, so an asset for which none can be chosen is
    // refused before any bars are fetched.
    const auto vencimento = vencimento_de_maior_oi(d.oi_vencimentos);
    if (!vencimento) return std::unexpected(ticker + ", não tem vencimento com posição em aberto");
    d.vencimento = *vencimento;

    // The bars of the latest day, not after the instant's day, that has bars by the instant.
    const year_month_day dia_instante{floor<days>(pedido.instante)};
    auto lidos = data::atualizar_candles_yahoo(ticker, kMinutos, pedido.retrato.cache, cliente);
    // An analysis for now is paid for the price now: bars that could not be refreshed (the cached
    // ones, or none) would be read as live, so the asset is refused with the failure. A past
    // instant's bars do not change, so the cache serves it.
    if (!retrospectiva && (!lidos || lidos->falha)) {
        const data::ErroDados& falha = lidos ? *lidos->falha : lidos.error();
        return std::unexpected("não consegui os candles de hoje de " + ticker + ": " + falha.texto());
    }
    // Points into `lidos`, which must outlive it. It is null only for a past instant whose bars
    // could not be read; the analysis then goes on with no intraday bars and the session's price.
    const data::MapaCandles* candles = lidos ? &lidos->candles : nullptr;
    if (candles) {
        // Walks from the newest day back and keeps the first day with a bar stamped at or before
        // the instant. For an instant on Tuesday at 09:30 with Tuesday's first bar at 10:00,
        // Tuesday yields nothing and Monday's bars are taken whole.
        for (auto it = candles->rbegin(); it != candles->rend(); ++it) {
            if (it->first > dia_instante) continue;
            std::vector<data::Candle> ate;
            for (const auto& c : it->second) {
                if (local_time<nanoseconds>{c.hora} <= pedido.instante) ate.push_back(c);
            }
            if (ate.empty()) continue;
            d.intradiario = std::move(ate);
            d.data_intradiario = it->first;
            break;
        }
    }
    d.preco_agora = *preco;
    // The session's price stands unless the bars belong to the instant's own day.
    // `data_intradiario` is set only together with a non-empty list, so `back()` is valid once the
    // days match. With Monday's bars and a Tuesday instant the price is not marked as live.
    if (d.data_intradiario == dia_instante && d.intradiario.back().fechamento > 0.0) {
        d.preco_agora = d.intradiario.back().fechamento;
        d.preco_ao_vivo = true;
    }

    std::vector<core::SerieOpcao> do_vencimento;
    for (const auto& s : *series) {
        if (s.vencimento == d.vencimento) do_vencimento.push_back(s);
    }
    const auto parametros = parametros_do_mapa(pedido.retrato.min_oi, hours{18},
                                               pedido.retrato.convencao == Convencao::Invertida);
    // The map is computed at the price now and the request's instant, over the chosen expiry
    // alone, so its levels follow a live price when there is one.
    auto mapa = core::calcular_mapa(do_vencimento, {d.preco_agora, d.taxa, 0.0, pedido.instante}, parametros);
    if (!mapa) return std::unexpected("QOR de " + ticker + ": " + mapa.error().texto());
    d.virada = mapa->virada;
    d.parede_call = mapa->parede_call;
    d.parede_put = mapa->parede_put;
    d.qor_total = mapa->qor_total;
    d.series_usadas = mapa->series_usadas;
    d.series_descartadas = mapa->series_descartadas;
    d.regime_negativo = mapa->regime_negativo;
    std::vector<std::pair<double, double>> perto;
    for (const auto& l : mapa->linhas) perto.emplace_back(l.strike, l.qor_total);
    // Keeps the ten strikes nearest the price, then puts them back in strike order. At a price of
    // 30 with strikes 20 to 40 in steps of 1, strikes 26 to 34 fill nine places; 25 and 35 tie for
    // the tenth, and the stable sort gives it to the one the map listed first.
    std::stable_sort(perto.begin(), perto.end(), [&](const auto& a, const auto& b) {
        return std::fabs(a.first - d.preco_agora) < std::fabs(b.first - d.preco_agora);
    });
    if (perto.size() > 10) perto.resize(10);
    std::sort(perto.begin(), perto.end());
    d.qor_perto = std::move(perto);

    auto diario = data::buscar_diario_yahoo(ticker, 1, pedido.retrato.cache / "diario", cliente, dia_instante,
                                            seconds{300});
    if (!diario) return std::unexpected(texto_erro(ticker, diario.error()));
    // Runs after the intraday bars are settled, because the cut takes them as input along with the
    // instant's day.
    d.diario = cortar_diario(std::move(*diario), dia_instante, retrospectiva, d.intradiario);

    // Built from the series of every expiry, unlike the map, and given both the session's price
    // and the price now.
    d.cadeia = data::montar_cadeia_detalhada(*series, *preco, d.preco_agora, d.taxa, pregao.data, dia_instante,
                                             d.vencimento);
    for (const auto& l : d.cadeia) d.negocios[l.simbolo] = pregao.valor_do_ativo(l.simbolo);
    // A missing cash figure counts as zero instead of refusing the asset, as a missing price does.
    d.volume_financeiro = pregao.ativo_a_vista(ticker).value_or(0.0);
    return d;
}

}  // namespace

std::optional<std::string> atender_dados_para_ia(const DadosParaIa& p, const data::Pregao* carregado,
                                                 const Saida& saida, const ServicosWorker& servicos) {
    if (!carregado) return "Carregue um pregão antes de pedir a análise.";
    const year_month_day dia_instante{floor<days>(p.instante)};
    // With Tuesday's session loaded, an instant on Tuesday is already retrospective: that day's
    // chain was not yet out, so the session before it is used. An instant on Wednesday works from
    // Tuesday's session as loaded.
    const bool retrospectiva = !(dia_instante > carregado->data);
    // Owns the earlier session while `pregao` points into it, so it is declared outside the branch
    // and lives through the asset loop.
    std::optional<data::Pregao> anterior;
    const data::Pregao* pregao = carregado;
    if (retrospectiva) {
        enviar_progresso(saida,
                         Progresso{"Análise de um instante que passou: buscando a cadeia que estava publicada nele..."});
        auto a = pregao_anterior_b3(*carregado, p.retrato, servicos);
        if (!a) return a.error();
        anterior = std::move(*a);
        pregao = &*anterior;
    }
    auto cliente = data::cliente_yahoo(servicos.yahoo);
    if (!cliente) return cliente.error().texto();

    // The cap holds here whatever the list's length: of seven tickers, the first five are
    // answered.
    for (std::size_t i = 0; i < std::min(p.ativos.size(), kAtivosPorPedido); ++i) {
        const std::string& ticker = p.ativos[i];
        enviar_progresso(saida, Progresso{"Juntando os dados de " + ticker + "..."});
        auto d = dados_do_ativo(ticker, p, *pregao, retrospectiva, *cliente);
        DadosDoAtivo r;
        r.ativo = ticker;
        r.lote = p.lote;
        if (d) {
            r.resultado = std::move(*d);
        } else {
            // An asset's failure travels inside its own reply and the loop goes on to the next
            // one.
            r.resultado = std::move(d.error());
        }
        saida.enviar(std::move(r));
    }
    return std::nullopt;
}

// Works through plans, fired triggers and expiries in turn, and sends nothing before the last of
// them. An error returned midway therefore drops what was already judged in this request.
std::optional<std::string> atender_acompanhamento(const AcompanharPlanos& p, const Saida& saida,
                                                  const ServicosWorker& servicos) {
    PlanosAcompanhados r;
    if (!p.planos.empty()) {
        enviar_progresso(saida, Progresso{"Conferindo os planos contra o pregão..."});
        auto cliente = data::cliente_yahoo(servicos.yahoo);
        if (!cliente) return cliente.error().texto();
        std::map<std::string, data::MapaCandles> por_ativo;
        for (const auto& plano : p.planos) {
            auto it = por_ativo.find(plano.chave.ticker);
            if (it == por_ativo.end()) {
                auto c = data::buscar_candles_yahoo(plano.chave.ticker, kMinutos, p.pasta_cache, *cliente);
                // A failed read is stored as an empty map, so several plans on one ticker cost a
                // single request and all meet the same outcome.
                it = por_ativo.emplace(plano.chave.ticker, c ? std::move(*c) : data::MapaCandles{}).first;
            }
            const auto& barras = it->second;
            // No bars (the service failed and nothing is cached) judge nothing: a reply for the plan
            // would rewrite every level and trigger as untouched until the next good run.
            if (barras.empty()) continue;
            PlanoConferido c;
            c.chave = plano.chave;
            c.pontos = data::conferir_pontos(plano.pontos, barras, plano.chave.registrada, plano.spot);
            c.gatilhos = data::conferir_gatilhos(plano.gatilhos, barras, plano.chave.registrada);
            // A past session is closed for good only when its bars reach its close.
            if (plano.sessao < p.hoje && data::sessao_completa_nas_barras(barras, plano.sessao)) {
                c.conferido_ate = plano.sessao;
            }
            r.planos.push_back(std::move(c));
        }
    }

    // Each day has three states: absent means not asked yet, an empty optional means asked and not
    // published, and a value holds the closes. Triggers and expiries share it, so a day is fetched
    // once per request.
    std::map<year_month_day, std::optional<std::unordered_map<std::string, double>>> fechamentos;
    // The closes of a day; none when the day was not published. Other errors stop it all.
    auto fechamentos_de = [&](year_month_day dia) -> std::expected<const std::unordered_map<std::string, double>*, std::string> {
        auto it = fechamentos.find(dia);
        if (it == fechamentos.end()) {
            auto f = data::buscar_cotahist(dia, pasta_ou_nada(p.pasta_cache), servicos.b3);
            if (!f && !f.error().dia_nao_publicado()) return std::unexpected(f.error().texto());
            it = fechamentos.emplace(dia, f ? std::optional(std::move(*f)) : std::nullopt).first;
        }
        // The pointer stays valid across later calls, since inserting into a std::map does not
        // move its existing values.
        return it->second ? &*it->second : nullptr;
    };

    if (!p.disparos.empty()) {
        enviar_progresso(saida, Progresso{"Buscando o fechamento das pernas que dispararam..."});
        for (const auto& d : p.disparos) {
            auto dia = fechamentos_de(d.pregao);
            if (!dia) return dia.error();
            // An unpublished day leaves this trigger out of the reply without failing the rest.
            if (!*dia) continue;
            DisparoConferido c{d.chave, d.pregao, {}};
            for (const auto& o : d.opcoes) {
                const auto it = (*dia)->find(o);
                if (it == (*dia)->end()) break;
                c.fechamentos.push_back(it->second);
            }
            // The closes line up with the legs by position, so a partial list is dropped. With
            // three legs and no close for the second, the loop stops at one close, 1 differs from
            // 3, and the trigger is left out.
            if (c.fechamentos.size() == d.opcoes.size()) r.disparos.push_back(std::move(c));
        }
    }

    if (!p.vencimentos.empty()) {
        enviar_progresso(saida, Progresso{"Conferindo os vencimentos na B3..."});
        for (const auto& v : p.vencimentos) {
            // Tries the expiry day and the four calendar days after it, taking the first with a
            // close for the ticker. If a Friday expiry has no session, Saturday and Sunday give
            // nothing and Monday (i = 3) settles it, with Monday as the recorded day. Going
            // through sys_days lets the count cross a month's end. If no day serves, the expiry is
            // left out.
            for (int i = 0; i < 5; ++i) {
                const year_month_day dia{sys_days{v.vencimento} + days{i}};
                auto f = fechamentos_de(dia);
                if (!f) return f.error();
                if (!*f) continue;
                if (const auto it = (*f)->find(v.ticker); it != (*f)->end()) {
                    r.vencimentos.push_back({v.chave, dia, it->second});
                    break;
                }
            }
        }
    }
    saida.enviar(std::move(r));
    return std::nullopt;
}

}  // namespace qor::app
