/*
 * Routes each B3 request to its handler by the type it holds, with results posted through `Saida`
 * and failures returned as text. Loading a session comes first in practice: it fills the shared
 * slot that ranking, listing and calculation read, and those refuse to run while it is empty. A
 * load settles the interest rate before asking B3 for the day, and listing compares the session's
 * closes with those of the nearest earlier day found. Chart candles need no session and fall back
 * to the cache when a refresh fails.
 */
#include "worker/atender_b3.hpp"

#include <fmt/format.h>

#include "b3/calendario.hpp"
#include "b3/candidatos/rotulo_da_fonte.hpp"
#include "b3/cotahist.hpp"
#include "b3/sessao.hpp"
#include "caches/candles.hpp"
#include "datas.hpp"
#include "selic.hpp"
#include "worker/analise_ia.hpp"
#include "worker/lista_e_fechamentos.hpp"
#include "worker/ranking.hpp"
#include "yahoo/intradiario.hpp"

namespace qor::app {

using namespace std::chrono;

namespace {

// Bounds both the session load and the walk back in `fechamento_anterior`, so a change here moves
// both.
constexpr unsigned kTentativasB3 = 6;
constexpr unsigned kTentativasSelic = 6;
// The refresh and the cache path must use the same length, or the fallback would look for bars of
// another size.
constexpr std::uint32_t kMinutosDoGrafico = 15;

// An empty cache setting reads and writes nothing rather than the working folder.
std::optional<std::filesystem::path> pasta_ou_nada(const std::filesystem::path& p) {
    if (p.empty()) return std::nullopt;
    return p;
}

}  // namespace

// The cause depends on the kind of error, and a kind without its own wording falls through to the
// error's text, so there is always a cause to show. The hint on typing the rate closes the message
// in each case.
std::string texto_sem_selic(const data::ErroDados& erro) {
    // The address of the service means nothing to the user; what it answered (or that it did not) does.
    std::string causa;
    if (const auto* busca = erro.como<data::ErroDados::Busca>()) {
        causa = "o Banco Central não atendeu: " + busca->detalhe;
    } else if (const auto* sem = erro.como<data::ErroDados::SemDados>()) {
        causa = "o Banco Central não tem a taxa até " + data::texto_data_brasileira(sem->data);
    } else {
        causa = "o Banco Central não a deu: " + erro.texto();
    }
    return "Não consegui a taxa Selic (" + causa + "). " + kOndeInformarTaxa;
}

namespace {

// The rate goes into the session's calculation; the phrase beside it travels to the window to tell
// where that rate came from.
struct TaxaDaCarga {
    double taxa = 0.0;
    std::string origem;
};

// Tries three sources in order: the rate typed in the settings, the central bank, then the last
// rate saved in the cache. A typed rate returns at once and asks no service.
std::expected<TaxaDaCarga, std::string> taxa_da_carga(const CarregarPregao& p, const Saida& saida,
                                                      const ServicosWorker& servicos) {
    if (p.retrato.taxa_manual) {
        return TaxaDaCarga{*p.retrato.taxa_manual, "informada nos ajustes"};
    }
    enviar_progresso(saida, Progresso{kBuscandoSelic});
    auto selic = data::buscar_selic(p.dia, kTentativasSelic, servicos.selic);
    if (selic) {
        // Saving each rate obtained is what gives a later load something to fall back on when the
        // service is down.
        if (!p.retrato.cache.empty()) data::gravar_selic(p.retrato.cache, selic->taxa, selic->dia);
        return TaxaDaCarga{selic->taxa, "Selic de " + data::texto_data_brasileira(selic->dia)};
    }
    if (!p.retrato.cache.empty()) {
        if (auto gravada = data::ler_selic(p.retrato.cache)) {
            // The label carries the saved rate's own day, since it may be older than the session
            // being loaded.
            return TaxaDaCarga{gravada->taxa, "última Selic gravada, de " + data::texto_data_brasileira(gravada->dia) +
                                                  " (Banco Central indisponível)"};
        }
    }
    // Reports why the central bank failed, not that the cache had nothing to offer.
    return std::unexpected(texto_sem_selic(selic.error()));
}

// The rate is settled first because the load options need it; without one B3 is not asked. The
// slot is touched only near the end, so a failure on the way leaves the previous session in use.
std::optional<std::string> carregar_pregao(const CarregarPregao& p, std::shared_ptr<const data::Pregao>& slot,
                                           const Saida& saida, const ServicosWorker& servicos) {
    auto taxa = taxa_da_carga(p, saida, servicos);
    if (!taxa) return taxa.error();

    enviar_progresso(saida, Progresso{"Carregando o pregão de " + data::texto_data_brasileira(p.dia) + "..."});
    data::OpcoesPregao opcoes;
    opcoes.taxa = taxa->taxa;
    opcoes.cache = pasta_ou_nada(p.retrato.cache);
    opcoes.multiplicador = 1.0;
    opcoes.base_oi = p.retrato.base_oi;
    opcoes.servicos = servicos.b3;
    // Called when a day is not published yet, so the user sees the load step back to an earlier
    // one.
    auto pregao = data::buscar_dia_b3(p.dia, kTentativasB3, opcoes, [&](year_month_day dia) {
        enviar_progresso(saida, Progresso{"A B3 ainda não publicou o pregão de " + data::texto_data_brasileira(dia) +
                                          "; tentando o anterior..."});
    });
    if (!pregao) return "Não consegui carregar a B3: " + pregao.error().texto();

    auto novo = std::make_shared<const data::Pregao>(std::move(*pregao));
    ResumoDaFonte resumo;
    resumo.ativos = novo->listar_ativos();
    const auto carimbo = novo->rotulo_pregao();
    resumo.rotulo = data::texto_data_hora(carimbo);
    resumo.fonte = data::rotulo_da_fonte(carimbo);
    resumo.selic = std::move(taxa->origem);
    resumo.taxa = taxa->taxa;
    // The day really loaded, which can be earlier than the day asked for.
    resumo.data = novo->data;
    // Comes after the summary is filled, because the move leaves `novo` empty, and before the
    // message, so that whoever reacts to it finds the new session in place. Other holders of the
    // old pointer keep the old session alive.
    slot = std::move(novo);
    enviar_progresso(saida, PregaoCarregado{std::move(resumo)});
    return std::nullopt;
}

// Builds one row per asset that has a price; the others are skipped, so there can be fewer rows
// than assets. Missing closes do not fail the list: they only leave the change blank, with a
// warning that says why.
std::optional<std::string> listar(const ListarAtivos& p, const data::Pregao& pregao, const Saida& saida,
                                  const ServicosWorker& servicos) {
    const auto ativos = pregao.listar_ativos();
    enviar_progresso(saida, Progresso{"Montando a lista de ativos..."});

    const auto cache = pasta_ou_nada(p.pasta_cache);
    // The change divides two closes read by the same call, not the price shown in the row, so both
    // sides come from the same source.
    auto atuais = data::buscar_cotahist(pregao.data, cache, servicos.b3);
    auto anterior = fechamento_anterior(pregao.data, p.pasta_cache, servicos.b3);

    AtivosListados r;
    // Only one warning fits, and the one about the earlier session wins when both reads fail.
    if (anterior.aviso) {
        r.aviso = anterior.aviso;
    } else if (!atuais) {
        r.aviso = "Não consegui reler os fechamentos deste pregão: a variação fica em branco.";
    }
    r.data = pregao.data;
    r.data_anterior = anterior.dia;
    r.linhas.reserve(ativos.size());
    for (const std::string& ticker : ativos) {
        const auto preco = pregao.cotacao_do_ativo(ticker);
        if (!preco) continue;
        LinhaAtivo l;
        l.ticker = ticker;
        l.preco = *preco;
        l.volume = pregao.ativo_a_vista(ticker).value_or(0.0);
        const auto series = pregao.series_do_ativo(ticker);
        // A chain that cannot be read counts as zero series and keeps the row.
        l.series = series ? series->size() : 0;
        l.negocios = pregao.valor_do_ativo(ticker);
        if (auto it = anterior.fechamentos.find(ticker); it != anterior.fechamentos.end()) l.anterior = it->second;
        // The change is a fraction: a close of 21 after 20 gives 21 / 20 - 1 = 0.05. Requiring an
        // earlier close above zero also avoids dividing by zero.
        if (atuais && l.anterior && *l.anterior > 0.0) {
            if (auto it = atuais->find(ticker); it != atuais->end()) l.variacao = it->second / *l.anterior - 1.0;
        }
        r.linhas.push_back(std::move(l));
    }
    enviar_progresso(saida, std::move(r));
    return std::nullopt;
}

// Posts one reply and returns no error: a failed refresh goes in the reply beside the cached bars.
// When no refresh was asked, the cache is read directly and `falha` stays empty.
void candles_do_ativo(const BuscarCandlesDoAtivo& p, const Saida& saida, const ServicosWorker& servicos) {
    std::optional<data::MapaCandles> candles;
    std::optional<std::string> falha;
    if (p.atualizar) {
        auto cliente = data::cliente_yahoo(servicos.yahoo);
        // A client that could not be created becomes the same kind of failure as a refused
        // request, so one test below covers both.
        auto buscados = cliente ? data::atualizar_candles_yahoo(p.ativo, kMinutosDoGrafico, p.pasta_cache, *cliente)
                                : std::unexpected(std::move(cliente.error()));
        if (buscados && !buscados->falha) {
            candles = std::move(buscados->candles);
        } else {
            // The tab says its chart shows the cached bars, as the chart tab does.
            falha = buscados ? buscados->falha->texto() : buscados.error().texto();
        }
    }
    // Reached when no refresh was asked or it failed. With no cache folder or no valid path the
    // result is an empty map, so `candles` holds a value in every case when it is moved below.
    if (!candles) {
        auto caminho = data::caminho_cache_candles(p.pasta_cache, p.ativo, kMinutosDoGrafico);
        candles = caminho && !p.pasta_cache.empty() ? data::ler_cache_candles(*caminho) : data::MapaCandles{};
    }
    enviar_progresso(saida, CandlesDoAtivo{p.ativo, std::move(*candles), std::move(falha), p.atualizar});
}

}  // namespace

// Walks back one trading day at a time and returns the first day whose closes can be read,
// together with that day. If none can, the closes are empty and only the warning is set.
FechamentoAnterior fechamento_anterior(year_month_day dia, const std::filesystem::path& pasta_cache,
                                       const data::ServicosB3& servicos) {
    // The nearest day's failure is the one that tells: the older days were only tried in its place, and a
    // failure of theirs would name a day that is not the previous session.
    std::optional<std::string> primeiro_erro;
    year_month_day d = dia;
    for (unsigned i = 0; i < kTentativasB3; ++i) {
        // Steps back before reading, so `dia` itself is not tried.
        d = data::pregao_anterior(d);
        auto fechamentos = data::buscar_cotahist(d, pasta_ou_nada(pasta_cache), servicos);
        if (fechamentos) return FechamentoAnterior{std::move(*fechamentos), d, std::nullopt};
        // A day without data is an ordinary gap and is not kept as the reason. If Tuesday has no
        // data and Monday and Friday both fail to download, Monday's text is shown; if all six
        // simply have no data, the general sentence below is used.
        if (!primeiro_erro && !fechamentos.error().e<data::ErroDados::SemDados>()) {
            primeiro_erro = fechamentos.error().texto();
        }
    }
    const std::string razao = primeiro_erro.value_or(fmt::format("a B3 não publicou nenhum dos {} pregões antes de {}",
                                                                 kTentativasB3, data::texto_data_brasileira(dia)));
    return FechamentoAnterior{{}, {}, "Não consegui o fechamento do pregão anterior: " + razao +
                                          ". A variação fica em branco."};
}

std::optional<std::string> atender_b3(Pedido pedido, std::shared_ptr<const data::Pregao>& pregao_carregado,
                                      const Saida& saida, const ServicosWorker& servicos) {
    // Taken before the dispatch and valid only while the slot is unchanged. The load branch
    // replaces the slot, so it works on `pregao_carregado` and must not use this pointer.
    const data::Pregao* pregao = pregao_carregado.get();
    // `pedido` is this function's own copy and is visited by non-const reference, which lets a
    // branch move its contents out.
    return std::visit(
        [&](auto& p) -> std::optional<std::string> {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, CarregarPregao>) {
                return carregar_pregao(p, pregao_carregado, saida, servicos);
            } else if constexpr (std::is_same_v<T, CalcularRanking>) {
                if (!pregao) return "Carregue um pregão antes do ranking.";
                enviar_progresso(saida, Progresso{"Calculando o mercado..."});
                enviar_progresso(saida, RankingPronto{calcular_ranking(*pregao, p.retrato)});
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, ListarAtivos>) {
                if (!pregao) return "Carregue um pregão antes de listar os ativos.";
                return listar(p, *pregao, saida, servicos);
            } else if constexpr (std::is_same_v<T, CalcularAtivo>) {
                if (!pregao) return "Carregue um pregão antes de calcular.";
                auto calculo = calcular_mapa_do_ativo(*pregao, p.ativo, p.vencimento,
                                                      p.retrato.convencao == Convencao::Invertida, "R$",
                                                      p.retrato.min_oi);
                if (!calculo) return calculo.error();
                enviar_progresso(saida, AtivoCalculado{std::move(*calculo)});
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, BuscarCandlesDoAtivo>) {
                candles_do_ativo(p, saida, servicos);
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, DadosParaIa>) {
                // Passed on even when null, since the handler gives its own message for a missing
                // session.
                return atender_dados_para_ia(p, pregao, saida, servicos);
            } else if constexpr (std::is_same_v<T, MontarListaDoDia>) {
                return montar_lista_do_dia(p, pregao, saida, servicos);
            } else if constexpr (std::is_same_v<T, AcompanharPlanos>) {
                return atender_acompanhamento(p, saida, servicos);
            } else if constexpr (std::is_same_v<T, ConferirFechamentos>) {
                return conferir_fechamentos(std::move(p), saida, servicos);
            } else {
                // Crypto and light kinds are served elsewhere; one arriving here is ignored.
                return std::nullopt;
            }
        },
        pedido);
}

}  // namespace qor::app
