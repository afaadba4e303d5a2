#include "worker/worker.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "caches/candles.hpp"
#include "coletores.hpp"
#include "worker/barreira.hpp"
#include "worker/atender_b3.hpp"
#include "worker/contas_binance.hpp"
#include "worker/cripto.hpp"
#include "yahoo/intradiario.hpp"

namespace qor::app {

namespace {

void candles_b3(const BuscarCandles& p, EstadoCriptoLeve& estado, const Saida& saida, const ServicosWorker& servicos) {
    // The pulse keeps away from a failing or pausing service until its wait is over: the chart
    // keeps its bars and the line that says when the next attempt goes.
    if (p.do_pulso && estado.proxima_do_grafico && servicos.yahoo.agora() < *estado.proxima_do_grafico) return;
    // Cached bars first, so the chart fills while fresh ones are fetched. An empty cache
    // setting reads nothing (it would be the working folder).
    if (auto caminho = data::caminho_cache_candles(p.pasta_cache, p.ativo, p.minutos); caminho && !p.pasta_cache.empty()) {
        auto cache = data::ler_cache_candles(*caminho);
        if (!cache.empty()) {
            saida.enviar(Candles{p.ativo, data::coletar_registros_do_mapa(std::move(cache)), p.minutos, true});
        }
    }
    auto cliente = data::cliente_yahoo(servicos.yahoo);
    if (!cliente) {
        saida.enviar(Erro{cliente.error().texto()});
        return;
    }
    auto candles = data::atualizar_candles_yahoo(p.ativo, p.minutos, p.pasta_cache, *cliente);
    const data::ErroDados* falha = !candles ? &candles.error() : candles->falha ? &*candles->falha : nullptr;
    if (!falha) {
        estado.recuo_do_grafico.conseguiu();
        estado.proxima_do_grafico.reset();
    }
    // The wait before the pulse asks again, said after the failure.
    const auto nova_tentativa = [&] {
        const auto espera = estado.recuo_do_grafico.falhou(data::pausa_do_yahoo(servicos.yahoo));
        estado.proxima_do_grafico = servicos.yahoo.agora() + espera;
        return data::texto_da_nova_tentativa(espera);
    };
    if (!candles) {
        saida.enviar(Erro{candles.error().texto() + (p.do_pulso ? nova_tentativa() : std::string())});
        return;
    }
    if (candles->falha) {
        // The chart already holds these cached bars; it must not pass them for fresh. Said as the
        // chart's own line, which never cancels what the user is waiting for.
        saida.enviar(Erro{fmt::format("O gráfico de {} não foi atualizado e mostra os candles guardados: {}{}", p.ativo,
                                      candles->falha->texto(), p.do_pulso ? nova_tentativa() : std::string())});
        return;
    }
    saida.enviar(Candles{p.ativo, data::coletar_registros_do_mapa(std::move(candles->candles)), p.minutos});
}

// Runs `atender`; an exception escaping it is answered as the failure of `pedido`.
// `saida` names the request already, so the failure is that request's.
template <class F>
void atender_com_barreira(const Pedido& pedido, const Saida& saida, F&& atender) {
    // Read before `atender` may move the request away.
    const bool futuros = std::holds_alternative<LerContaDeFuturos>(pedido);
    com_barreira(std::forward<F>(atender),
                 [&](std::string_view causa) { saida.enviar(falha_inesperada(futuros, causa)); });
}

void lancar_ou_parar(const ServicosWorker& servicos, const std::string& nome, std::function<void()> corpo,
                     const char* falha) {
    const bool ok = servicos.lancar ? servicos.lancar(nome, std::move(corpo))
                                    : lancar_thread_nomeada(nome, std::move(corpo));
    if (!ok) parar_programa(falha);
}

}  // namespace

Retorno falha_inesperada(bool futuros, std::string_view causa) {
    std::string texto = fmt::format("Falha inesperada ao atender o pedido: {}", causa);
    if (futuros) return RecadoDeFuturos{std::move(texto)};
    return Erro{std::move(texto)};
}

void rotear_pedidos(Canal<Pedido>::Receptor pedidos, Canal<Pedido>::Remetente trabalho,
                    Canal<Pedido>::Remetente leve) {
    while (auto pedido = pedidos.receber()) {
        const auto& destino = pedido_leve(*pedido) ? leve : trabalho;
        if (!destino.enviar(std::move(*pedido))) break;
    }
}

void laco_trabalho(Canal<Pedido>::Receptor trabalho, Saida saida, ServicosWorker servicos) {
    std::shared_ptr<const data::Pregao> pregao_carregado;
    EstadoCriptoDoTrabalho cripto;
    while (auto pedido = trabalho.receber()) {
        const Saida servindo = saida.servindo(*pedido);
        atender_com_barreira(*pedido, servindo, [&] {
            if (pedido_cripto(*pedido)) {
                atender_cripto(*pedido, cripto, servindo, servicos);
                return;
            }
            if (auto erro = atender_b3(std::move(*pedido), pregao_carregado, servindo, servicos)) {
                servindo.enviar(Erro{std::move(*erro)});
            }
        });
    }
}

void atender_leve(const Pedido& pedido, EstadoCriptoLeve& cripto, const Saida& saida, const ServicosWorker& servicos) {
    const Saida servindo = saida.servindo(pedido);
    if (atender_leve_cripto(pedido, cripto, servindo, servicos)) return;
    if (const auto* p = std::get_if<BuscarCandles>(&pedido)) candles_b3(*p, cripto, servindo, servicos);
}

void atender_leve(const Pedido& pedido, const Saida& saida, const ServicosWorker& servicos) {
    EstadoCriptoLeve cripto;
    atender_leve(pedido, cripto, saida, servicos);
}

void laco_leve(Canal<Pedido>::Receptor leve, Saida saida, ServicosWorker servicos) {
    // Lives as long as the loop: when the queue closes, dropping it stops every feed.
    EstadoCriptoLeve cripto;
    while (auto pedido = leve.receber()) {
        atender_com_barreira(*pedido, saida.servindo(*pedido), [&] { atender_leve(*pedido, cripto, saida, servicos); });
    }
}

ExtremosDoWorker iniciar_worker(std::shared_ptr<const ContextoJanela> janela, ServicosWorker servicos) {
    auto [pedidos_tx, pedidos_rx] = Canal<Pedido>::criar();
    auto [retornos_tx, retornos_rx] = Canal<Retorno>::criar();
    auto [trabalho_tx, trabalho_rx] = Canal<Pedido>::criar();
    auto [leve_tx, leve_rx] = Canal<Pedido>::criar();

    // The bodies receive their queue ends through shared holders: std::function needs a
    // copyable callable and the receivers are move-only.
    auto fila = std::make_shared<std::tuple<Canal<Pedido>::Receptor, Canal<Pedido>::Remetente,
                                            Canal<Pedido>::Remetente>>(std::move(pedidos_rx), std::move(trabalho_tx),
                                                                       std::move(leve_tx));
    lancar_ou_parar(servicos, "qor-fila",
                    [fila] { rotear_pedidos(std::move(std::get<0>(*fila)), std::move(std::get<1>(*fila)),
                                            std::move(std::get<2>(*fila))); },
                    "subir a thread da fila");

    auto trabalho = std::make_shared<Canal<Pedido>::Receptor>(std::move(trabalho_rx));
    Saida saida_trabalho{retornos_tx, janela};
    lancar_ou_parar(servicos, "qor-worker",
                    [trabalho, saida_trabalho, servicos] {
                        laco_trabalho(std::move(*trabalho), saida_trabalho, servicos);
                    },
                    "subir a thread de trabalho");

    auto leve = std::make_shared<Canal<Pedido>::Receptor>(std::move(leve_rx));
    Saida saida_leve{std::move(retornos_tx), std::move(janela)};
    lancar_ou_parar(servicos, "qor-leve",
                    [leve, saida_leve, servicos] { laco_leve(std::move(*leve), saida_leve, servicos); },
                    "subir a thread dos candles");

    return ExtremosDoWorker{std::move(pedidos_tx), std::move(retornos_rx)};
}

}  // namespace qor::app
