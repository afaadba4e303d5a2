// The followed Bitcoin structures in the frame: loaded at start and on a switch of crypto exchange, the
// suggestions of a new analysis followed, the settlement prices asked for and applied.
#include "aplicativo/carteira_btc.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "ajustes/pastas.hpp"
#include "binance/tempo.hpp"
#include "aplicativo/aplicativo.hpp"
#include "simulador_btc/acompanhamento.hpp"

namespace qor::app {

using namespace std::chrono;

namespace {

// The exchange's own settlement may come a while after 08:00: only an expiry at least this old
// that it still has no price for is given up on.
constexpr days kEsperaPeloPreco{2};

const char* nome_da_corretora(bool deribit) { return deribit ? "Deribit" : "Binance"; }

// How often a list that could not be saved on a switch of exchange is saved again.
constexpr seconds kNovaTentativaDeGravar{5};

}  // namespace

std::vector<simulador_btc::Data> vencimentos_para_pedir(const EstadoDoSimuladorBtc& s, simulador_btc::DataHora agora) {
    std::vector<simulador_btc::Data> r = simulador_btc::vencimentos_a_liquidar(s.carteira, agora);
    std::erase_if(r, [&](simulador_btc::Data d) { return s.sem_preco.contains({s.carteira.deribit, d}); });
    return r;
}

void Aplicativo::carregar_carteira_btc(bool deribit) {
    auto lido = simulador_btc::carregar(deribit, pasta_de_estado());
    estruturas_btc.carteira = std::move(lido.registro);
    // The unreadable file was kept aside: the user must know the list starts empty.
    avisar_arquivo(std::move(lido.aviso));
}

void Aplicativo::gravar_simulador_btc_com_aviso() {
    anotar_gravacao("Não consegui gravar o simulador do BTC: ",
                    simulador_btc::gravar(estruturas_btc.carteira, pasta_de_estado()));
}

void Aplicativo::trocar_carteira_btc(Mercado novo) {
    if (!mercado_cripto(novo)) return;  // B3 keeps the list of the last crypto exchange
    const bool deribit = novo == Mercado::Deribit;
    // The list in memory is the newest copy (a failed save leaves it only here): reloading the same
    // exchange's file could only lose it.
    if (estruturas_btc.carteira.deribit == deribit) return;
    estruturas_btc.gravacao_tentada = ambiente_.relogio();
    // Nor may the other exchange's file be loaded over a list that could not be saved: it may hold
    // the only record of orders sent. It stays, and the save is tried again.
    if (auto r = simulador_btc::gravar(estruturas_btc.carteira, pasta_de_estado()); !r) {
        // Told by the next frame: the market switch that called this clears the notices after it.
        estruturas_btc.falha_da_troca = fmt::format(
            "Não consegui gravar o simulador da {} ({}). A lista dela continua na memória e não abri a da {}: tento "
            "gravar de novo em instantes.",
            nome_da_corretora(!deribit), r.error(), nome_da_corretora(deribit));
        return;
    }
    if (!deribit && estruturas_btc.binance_por_gravar) {
        // Binance's file is older than the list held back: that list comes back, and is saved.
        estruturas_btc.carteira = std::move(*estruturas_btc.binance_por_gravar);
        estruturas_btc.binance_por_gravar.reset();
        gravar_simulador_btc_com_aviso();
        return;
    }
    carregar_carteira_btc(deribit);
}

void Aplicativo::conferir_troca_da_carteira_btc() {
    if (estruturas_btc.falha_da_troca) {
        aviso = std::move(*estruturas_btc.falha_da_troca);
        estruturas_btc.falha_da_troca.reset();
    }
    const auto agora = ambiente_.relogio();
    const bool a_tentar =
        !estruturas_btc.gravacao_tentada || agora - *estruturas_btc.gravacao_tentada >= kNovaTentativaDeGravar;
    if (estruturas_btc.binance_por_gravar && estruturas_btc.carteira.deribit && a_tentar) {
        estruturas_btc.gravacao_tentada = agora;
        auto g = simulador_btc::gravar(*estruturas_btc.binance_por_gravar, pasta_de_estado());
        anotar_gravacao("Não consegui gravar o simulador do BTC: ", g);
        if (g) estruturas_btc.binance_por_gravar.reset();
        return;
    }
    if (!mercado_cripto(mercado) || estruturas_btc.carteira.deribit == (mercado == Mercado::Deribit)) return;
    if (!a_tentar) return;
    trocar_carteira_btc(mercado);
}

void Aplicativo::seguir_analise_cripto() {
    // The frame took the analysis slot once (`tomar_sugestoes`) and left a new list here: the slot's
    // counter is read by one taker only.
    if (!sugestoes.a_acompanhar) return;
    const ia::Pronta lista{std::move(*sugestoes.a_acompanhar)};
    sugestoes.a_acompanhar.reset();
    const ia::Pronta* pronta = &lista;
    estruturas_btc.sugeridas = pronta->estruturas;
    if (!cripto.retrato) return;  // nothing to price them with: dropped
    const bool deribit = estruturas_btc.carteira.deribit;
    if (estruturas_btc.mercado_da_analise && mercado_cripto(*estruturas_btc.mercado_da_analise) &&
        (*estruturas_btc.mercado_da_analise == Mercado::Deribit) != deribit) {
        // Its symbols and prices are the other exchange's: they must not land in this list.
        aviso = fmt::format("A análise era da {}; as estruturas não entraram no simulador da {}.",
                            nome_da_corretora(!deribit), nome_da_corretora(deribit));
        return;
    }
    const auto r = simulador_btc::seguir_sugestoes(estruturas_btc.carteira, pronta->estruturas, cripto.retrato->indice,
                                                   data::em_utc(ambiente_.relogio()), cripto.retrato->series);
    if (r.adicionadas > 0) gravar_simulador_btc_com_aviso();
    if (r.aviso) aviso = *r.aviso;
}

void Aplicativo::pedir_liquidacoes() {
    // Settling asks an exchange: only while one is shown. On B3 the list waits for the next switch.
    if (!mercado_cripto(mercado)) return;
    auto vencimentos = vencimentos_para_pedir(estruturas_btc, data::em_utc(ambiente_.relogio()));
    if (vencimentos.empty()) return;
    const auto agora = steady_clock::now();
    if (!simulador_btc::liquidacao_vencida(estruturas_btc.ultima_liquidacao, agora)) return;
    estruturas_btc.ultima_liquidacao = agora;
    enviar_pedido(BuscarLiquidacoes{estruturas_btc.carteira.deribit, std::move(vencimentos)});
}

void Aplicativo::receber(Liquidacoes v) {
    liquidar_acompanhadas(v);
    cripto.liquidacoes = std::move(v.precos);
}

void Aplicativo::liquidar_acompanhadas(const Liquidacoes& v) {
    // A reply asked for the other exchange's list before a switch settles nothing here.
    if (v.deribit != estruturas_btc.carteira.deribit) return;
    const auto agora = data::em_utc(ambiente_.relogio());
    if (simulador_btc::liquidar_vencidas(estruturas_btc.carteira, v.precos, agora) > 0) gravar_simulador_btc_com_aviso();
    const auto limite = floor<days>(agora) - kEsperaPeloPreco;
    for (const simulador_btc::Data d : v.sem_preco) {
        if (local_days{d} > limite) continue;
        if (!estruturas_btc.sem_preco.insert({v.deribit, d}).second) continue;
        aviso = fmt::format("A {} não tem preço de liquidação para {:02}/{:02}/{}: as estruturas desse vencimento ficam sem "
                            "liquidar.",
                            nome_da_corretora(v.deribit), static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                            static_cast<int>(d.year()));
    }
}

void Aplicativo::manter_simulador_btc() {
    conferir_troca_da_carteira_btc();
    seguir_analise_cripto();
    pedir_liquidacoes();
}

}  // namespace qor::app
