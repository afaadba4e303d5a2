/*
 * Answers the crypto requests and keeps what later ones reuse. On one side `atender_cripto` loads
 * a chain into `EstadoCriptoDoTrabalho`, and Bitcoin maps are computed from that stored chain, so
 * a load has to come first. On the other, `atender_leve_cripto` answers from live feeds that are
 * opened on first demand and held in `EstadoCriptoLeve`. Neither state is locked here, so each
 * must stay with a single thread.
 */
#include "worker/cripto.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "b3/candidatos/rotulo_da_fonte.hpp"
#include "binance/exercicio.hpp"
#include "deribit/entregas.hpp"
#include "worker/atender_b3.hpp"
#include "worker/contas_binance.hpp"

namespace qor::app {

using namespace std::chrono;

// A map request is judged by its ticker, the others by type alone. A type added here also needs a
// branch in `atender_cripto`, which would otherwise send no reply for it.
bool pedido_cripto(const Pedido& pedido) {
    if (const auto* p = std::get_if<CalcularAtivo>(&pedido)) return p->ativo == "BTC";
    return std::holds_alternative<CarregarCripto>(pedido) || std::holds_alternative<BuscarLiquidacoes>(pedido) ||
           std::holds_alternative<LerContaDeOpcoes>(pedido) || std::holds_alternative<LerContaDeFuturos>(pedido) ||
           std::holds_alternative<ConferirOrdemDeOpcao>(pedido);
}

namespace {

void carregar_cripto(const CarregarCripto& p, EstadoCriptoDoTrabalho& estado, const Saida& saida,
                     const ServicosWorker& servicos) {
    const char* nome = p.deribit ? "Deribit" : "Binance";
    auto cadeia = p.deribit ? data::retrato_deribit(servicos.cripto) : data::buscar_cadeia_binance(servicos.cripto);
    if (!cadeia) {
        saida.enviar(Erro{fmt::format("Não consegui carregar a {}: {}", nome, cadeia.error().texto())});
        return;
    }
    // The rows and the index are taken out first, because the chain is moved into `FonteCripto`
    // below and must not be read after that.
    std::vector<data::SerieCripto> linhas;
    linhas.reserve(cadeia->series.size());
    for (const auto& s : cadeia->series) linhas.push_back(data::serie_cripto_de(s));
    const double indice = cadeia->indice;
    auto fonte = std::make_shared<const data::FonteCripto>(std::move(*cadeia), p.deribit);
    const auto carimbo = fonte->rotulo_pregao();
    auto taxa = fonte->taxa_livre_de_risco();
    if (!taxa) {
        saida.enviar(Erro{taxa.error().texto()});
        return;
    }
    // Stored only once the rate has been read too, so a failed load leaves the previous chain in
    // use for later maps.
    estado.fonte_cripto = fonte;
    ResumoDaFonte resumo;
    resumo.ativos = {"BTC"};
    resumo.rotulo = data::texto_data_hora(carimbo);
    resumo.fonte = data::rotulo_da_fonte(carimbo);
    resumo.selic = p.deribit ? "implícita no futuro da Deribit" : "informada pela Binance";
    resumo.taxa = *taxa;
    resumo.data = year_month_day{floor<days>(system_clock::now())};
    saida.enviar(CriptoCarregada{std::move(resumo), std::move(linhas), indice});
}

void calcular_btc(const CalcularAtivo& p, const EstadoCriptoDoTrabalho& estado, const Saida& saida) {
    if (!estado.fonte_cripto) {
        saida.enviar(Erro{"Carregue a Binance antes de calcular."});
        return;
    }
    // The clock is read on every request because the stored chain can outlive an expiry: one
    // loaded before an expiry's moment and used after it must no longer offer that expiry.
    auto calculo = calcular_mapa_do_ativo(*estado.fonte_cripto, p.ativo, p.vencimento,
                                          p.retrato.convencao == Convencao::Invertida, "US$", 0.01,
                                          time_point_cast<nanoseconds>(estado.agora()));
    if (!calculo) {
        saida.enviar(Erro{std::move(calculo.error())});
        return;
    }
    saida.enviar(AtivoCalculado{std::move(*calculo)});
}

}  // namespace

// `conferidos` separates "no price" from "not known yet". Only a day the exchange really answered
// for may enter `sem_preco`; a day that failed or was not reached appears in neither list, so it
// can be asked for again.
std::expected<Liquidacoes, data::ErroDados> buscar_liquidacoes(const BuscarLiquidacoes& p,
                                                               const data::ServicosCripto& servicos) {
    Liquidacoes r;
    r.deribit = p.deribit;
    std::vector<Data> conferidos;  // asked for and answered, with or without a price
    if (p.deribit) {
        std::optional<Data> desde;
        // The oldest awaited expiry sets how far back to read; with no awaited expiry there is no
        // such limit to pass on.
        if (!p.vencimentos.empty()) desde = *std::ranges::min_element(p.vencimentos);
        auto entregas = data::buscar_precos_de_entrega_deribit(servicos, desde);
        if (!entregas) return std::unexpected(entregas.error());
        r.precos = std::move(entregas->precos);
        // When the reading is incomplete, a missing day may simply not have been reached, so none
        // is reported as having no price.
        if (entregas->completo) conferidos = p.vencimentos;
    } else {
        auto precos = data::buscar_historico_exercicio(servicos);
        if (!precos) return std::unexpected(precos.error());
        r.precos = std::move(*precos);
        // The history holds only the latest records: an expiry that has left it is asked on its own day,
        // a few at a time, so that a long list never floods the exchange.
        std::size_t pedidos = 0;
        for (const Data d : p.vencimentos) {
            // Days that already have a price do not use up the allowance, but failed look-ups do,
            // since the count rises before the call. With 14 days missing, 10 are asked for and 4
            // wait for a later request.
            if (r.precos.contains(d) || pedidos == kDiasPorPedidoDeLiquidacao) continue;
            ++pedidos;
            auto dia = data::buscar_exercicio_do_dia(servicos, d);
            if (!dia) continue;  // asked again with the next request
            r.precos.merge(*dia);
            // Recorded even when the day's answer brought no price; the loop below tells the two
            // cases apart.
            conferidos.push_back(d);
        }
    }
    for (const Data d : conferidos) {
        if (!r.precos.contains(d)) r.sem_preco.push_back(d);
    }
    return r;
}

// Meant for requests that `pedido_cripto` accepts: the ticker of a map request is not checked
// again here, and an unknown type falls through without a reply.
void atender_cripto(const Pedido& pedido, EstadoCriptoDoTrabalho& estado, const Saida& saida,
                    const ServicosWorker& servicos) {
    if (const auto* p = std::get_if<CarregarCripto>(&pedido)) {
        carregar_cripto(*p, estado, saida, servicos);
    } else if (const auto* c = std::get_if<CalcularAtivo>(&pedido)) {
        calcular_btc(*c, estado, saida);
    } else if (const auto* l = std::get_if<BuscarLiquidacoes>(&pedido)) {
        auto precos = buscar_liquidacoes(*l, servicos.cripto);
        if (precos) {
            saida.enviar(std::move(*precos));
        } else {
            saida.enviar(Erro{"Não consegui os preços de liquidação: " + precos.error().texto()});
        }
    } else if (const auto* o = std::get_if<LerContaDeOpcoes>(&pedido)) {
        atender_conta_opcoes(*o, saida, data::servico_opcoes_binance(servicos.cripto));
    } else if (const auto* c = std::get_if<ConferirOrdemDeOpcao>(&pedido)) {
        atender_conferencia_de_ordem(*c, saida, data::servico_opcoes_binance(servicos.cripto));
    } else if (const auto* f = std::get_if<LerContaDeFuturos>(&pedido)) {
        atender_conta_futuros(*f, saida, data::ServicosDeFuturos{data::servico_futuros_binance(servicos.cripto)});
    }
}

// The reference stays valid when `fluxos` grows, because the vector holds pointers and the flows
// themselves do not move. `pasta_cache` counts only at opening: a later call with another folder
// gets the flow already open.
data::FluxoDeCandles& abrir_fluxo_candles(EstadoCriptoLeve& estado, bool perp, std::uint32_t minutos,
                                          const std::filesystem::path& pasta_cache, const ServicosWorker& servicos) {
    for (auto& f : estado.fluxos) {
        if (f->perp() == perp && f->minutos() == minutos) return *f;
    }
    data::OpcoesDoFluxoCandles opcoes;
    opcoes.lancar = servicos.lancar;
    estado.fluxos.push_back(data::iniciar_fluxo_candles(perp, minutos, pasta_cache, servicos.cripto, opcoes));
    return *estado.fluxos.back();
}

namespace {

bool mesmo_retrato(const RetratoDeOpcoes& a, const RetratoDeOpcoes& b) {
    return a.vivo == b.vivo && a.indice == b.indice && a.erro == b.erro && a.series == b.series;
}

void retrato_de_opcoes(const LerRetratoDeOpcoes& p, EstadoCriptoLeve& estado, const Saida& saida,
                       const ServicosWorker& servicos) {
    // Releasing closes both feeds and sends no reply. The last snapshot is forgotten too, so the
    // first one after reopening counts as new.
    if (p.soltar) {
        estado.poller_deribit.reset();
        estado.opcoes_binance.reset();
        estado.ultimo_retrato.reset();
        return;
    }
    data::RetratoOpcoes r;
    if (p.deribit) {
        // Must come before the reset: a live feed of the other exchange is the only sign that the
        // exchange has changed. Once reset, the old snapshot would stay and be compared with the
        // new exchange's. The other branch mirrors this order.
        if (estado.opcoes_binance) estado.ultimo_retrato.reset();
        estado.opcoes_binance.reset();
        if (!estado.poller_deribit) {
            data::OpcoesDoPoller opcoes;
            opcoes.lancar = servicos.lancar;
            estado.poller_deribit = data::iniciar_fluxo_deribit(servicos.cripto, opcoes);
        }
        r = estado.poller_deribit->retrato();
    } else {
        if (estado.poller_deribit) estado.ultimo_retrato.reset();
        estado.poller_deribit.reset();
        if (!estado.opcoes_binance) {
            data::OpcoesDoFluxoOpcoes opcoes;
            opcoes.lancar = servicos.lancar;
            estado.opcoes_binance = data::iniciar_fluxo_opcoes(servicos.cripto, opcoes);
        }
        r = estado.opcoes_binance->retrato();
    }
    // A feed without rows answers with its state all the same: the tab then shows the chain read over
    // REST and says the live feed is down and being retried, where a notice would only repeat itself.
    RetratoDeOpcoes retrato{std::move(r.linhas), std::move(r.erro), r.indice, r.vivo};
    // The window asks every 0.9 s: a snapshot that shows nothing new waits for its next frame instead of
    // drawing one now. Each exchange starts over with its own first snapshot.
    const bool novo = !estado.ultimo_retrato || !mesmo_retrato(*estado.ultimo_retrato, retrato);
    // Kept as a copy, since the next line moves `retrato` away, and only after `novo` has been
    // worked out against the previous one.
    estado.ultimo_retrato = retrato;
    saida.enviar(std::move(retrato), novo);
}

}  // namespace

// False means that nothing was sent and the request is still unanswered; each path that returns
// true has dealt with it.
bool atender_leve_cripto(const Pedido& pedido, EstadoCriptoLeve& estado, const Saida& saida,
                         const ServicosWorker& servicos) {
    if (const auto* p = std::get_if<BuscarCandles>(&pedido)) {
        if (p->ativo != "BTC") return false;
        auto& fluxo = abrir_fluxo_candles(estado, false, p->minutos, p->pasta_cache, servicos);
        auto candles = data::copiar_lista_do_fluxo(fluxo);
        // The feed's error is told only while there are no candles to show; once there are some,
        // they go out and the error is left unsaid. An empty list without an error is still sent
        // as a normal reply.
        if (candles.empty()) {
            if (auto erro = data::ler_situacao_fluxo(fluxo).erro) {
                saida.enviar(Erro{std::move(*erro)});
                return true;
            }
        }
        saida.enviar(Candles{p->ativo, std::move(candles), p->minutos});
        return true;
    }
    if (const auto* f = std::get_if<LerFluxoDeCandles>(&pedido)) {
        // The flag differs from the chart request above, so the same interval asked for by both
        // opens two separate flows.
        auto& fluxo = abrir_fluxo_candles(estado, true, f->minutos, f->pasta_cache, servicos);
        auto ultimos = data::ultimos_candles_do_fluxo(fluxo, 2);
        UltimosCandles r{std::nullopt, std::nullopt, f->minutos};
        // With two candles the older is `anterior` and the newer `atual`; with one, only `atual`
        // is set; with none, both stay empty. The flow's error is looked up only in the last two
        // cases.
        if (ultimos.size() == 2) r.anterior = ultimos[0];
        if (!ultimos.empty()) r.atual = ultimos.back();
        if (!r.anterior) r.erro = data::ler_situacao_fluxo(fluxo).erro;
        saida.enviar(std::move(r));
        return true;
    }
    if (const auto* o = std::get_if<LerRetratoDeOpcoes>(&pedido)) {
        retrato_de_opcoes(*o, estado, saida, servicos);
        return true;
    }
    return false;
}

}  // namespace qor::app
