// The "Pontas" tab of the Binance market and the tips setup's share of the application:
// its two state files, the candle flows it follows and its saves.
#include "aplicativo/pontas.hpp"

#include "aplicativo/aplicativo.hpp"
#include <algorithm>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "fmt.hpp"
#include "binance/tempo.hpp"
#include "binance_ordens/cliente_assinado.hpp"
#include "pontas/arquivo.hpp"
#include "pontas/modo_real.hpp"
#include "telas/pontas/tela_pontas.hpp"

namespace qor::app {

std::vector<std::uint32_t> intervalos_do_fluxo(const pontas::Carteira& simulado, const pontas::Carteira& real) {
    std::vector<std::uint32_t> v;
    if (simulado.ligado) v.push_back(simulado.setup.minutos);
    // The real instance is also followed while switched off with something of its own at the
    // exchange, so its readings go on until the fill is protected or the exit booked.
    const bool real_segue = real.ligado || pontas::em_jogo(real);
    if (real_segue && (v.empty() || v.front() != real.setup.minutos)) v.push_back(real.setup.minutos);
    return v;
}

void Aplicativo::carregar_pontas(bool simulado, bool real) {
    // The instances asked for are replaced whole (both at start, those brought by an import);
    // the candle pairs the window held belong to the old records.
    for (bool modo_real : {false, true}) {
        if (!(modo_real ? real : simulado)) continue;
        auto lido = pontas::carregar(modo_real);
        (modo_real ? estado_pontas.real : estado_pontas.simulado) = std::move(lido.registro);
        (modo_real ? estado_pontas.candles_real : estado_pontas.candles_simulado).reset();
        avisar_arquivo(std::move(lido.aviso));
    }
    if (real) retomar_modo_real();
}

void Aplicativo::gravar_pontas_com_aviso(bool real) {
    anotar_gravacao(fmt::format("Não consegui gravar o setup das pontas ({}): ", real ? "real" : "simulador"),
                    pontas::gravar(real ? estado_pontas.real : estado_pontas.simulado));
}

void Aplicativo::receber(UltimosCandles r) {
    pontas::Carteira& sim = estado_pontas.simulado;
    if (!r.anterior || !r.atual) {
        if (r.minutos == sim.setup.minutos) sim.ultimo_recado = "Esperando o fluxo de candles juntar um candle fechado.";
        if (r.minutos == estado_pontas.real.setup.minutos) {
            // Nothing is armed without a closed candle, and the tab says why; the account is still
            // read, so a position of the setup stays protected and the limits are asked for.
            estado_pontas.sem_candles_real =
                r.erro ? "o fluxo do BTCUSDT perpétuo falhou: " + *r.erro : "o fluxo ainda não juntou um candle fechado";
            estado_pontas.candles_real.reset();
            conferir_modo_real({}, false);
        }
        return;
    }
    const DataHora agora = data::agora_brasilia(ambiente_.relogio());
    if (r.minutos == sim.setup.minutos) {
        if (sim.passo_simulado(*r.anterior, *r.atual, agora)) gravar_pontas_com_aviso(false);
        estado_pontas.candles_simulado = r;
    }
    if (r.minutos == estado_pontas.real.setup.minutos) {
        // The real instance decides on the account reading this pair asks for.
        estado_pontas.sem_candles_real.reset();
        estado_pontas.candles_real = std::move(r);
        conferir_modo_real({}, false);
    }
}

std::vector<std::string> o_que_o_real_espera(std::optional<std::chrono::seconds> limites_de_novo_em,
                                             const std::optional<std::string>& sem_candles) {
    std::vector<std::string> v;
    if (limites_de_novo_em) {
        v.push_back(limites_de_novo_em->count() > 0
                        ? fmt::format("sem os limites da Binance: tento de novo em {} s", limites_de_novo_em->count())
                        : std::string("sem os limites da Binance: tentando de novo"));
    }
    if (sem_candles) v.push_back("sem candles: " + *sem_candles);
    return v;
}

void Aplicativo::aplicar_acoes_das_pontas(bool real, const pontas::AcoesDaTela& acoes, double preco, DataHora agora) {
    pontas::Carteira& s = real ? estado_pontas.real : estado_pontas.simulado;
    if (real && acoes.perguntar_a_conta) {
        s.relato_da_conta.clear();
        conferir_modo_real({}, true);
    }
    if (acoes.vazia()) return;
    // A failed reading of the instance that is now switched off says nothing of what comes next; the
    // cancels sent below report on their own.
    if (real && acoes.desligar) s.relato_da_conta.clear();
    std::vector<data::ComandoFuturos> comandos;
    if (acoes.capital_da_conta) s.setup.capital = *acoes.capital_da_conta;
    if (acoes.ligar && real && pontas::em_jogo(s) && s.ambiente && *s.ambiente != ajustes.binance_ambiente) {
        // Its open trade or tips live in the other environment: a consent given here would
        // send this environment's orders over them.
        s.ultimo_recado = fmt::format(
            "O setup tem {} no ambiente {}: para ligá-lo, volte os Ajustes para {}.",
            pontas::o_que_esta_em_jogo(s), texto_ambiente(*s.ambiente),
            texto_ambiente(*s.ambiente));
    } else if (acoes.ligar) {
        s.ligado = true;
        s.desde = agora;
        if (real) {
            // The consent is given for this environment, and only for it. Order ids are each
            // environment's own: the other one's tips (nothing of the setup is left there) say
            // nothing here, and their ids may be the user's own orders in this account.
            // So are its clock and trade ids: the moment the setup was last known flat there, and
            // the newest fills told about and read, mean nothing here, where it starts as new.
            if (s.ambiente != ajustes.binance_ambiente) {
                s.pontas_enviadas.clear();
                s.negocios_desde_ms = 0;
                s.negocios_desde_id = 0;
                s.negocio_visto = {};
                s.negocio_lido = {};
                s.corridas_ditas.clear();
            }
            s.ambiente = ajustes.binance_ambiente;
            const std::int64_t vezes = std::clamp<std::int64_t>(data::arredondar_saturado(s.setup.alavancagem_maxima), 1,
                                                                std::numeric_limits<std::uint32_t>::max());
            comandos.push_back({data::ComandoFuturos::Alavancagem{static_cast<std::uint32_t>(vezes)}});
        }
    }
    if (acoes.desligar) std::ranges::move(s.desligar(preco, agora), std::back_inserter(comandos));
    if (acoes.apagar_placar) s.apagar_placar();
    if (acoes.fechar_a_mercado) std::ranges::move(s.fechar_a_mao(preco, agora), std::back_inserter(comandos));
    if (acoes.ajustes_mudaram) {
        // The next reading starts over as a first reading.
        s.armadas.reset();
        s.candle_lido.reset();
        (real ? estado_pontas.candles_real : estado_pontas.candles_simulado).reset();
    }
    gravar_pontas_com_aviso(real);
    if (!comandos.empty()) conferir_modo_real(std::move(comandos), false);
}

namespace {

pontas::VistaDeCandles vista_de_candles(const std::optional<UltimosCandles>& par, DataHora agora, bool seguido) {
    pontas::VistaDeCandles v;
    if (par) {
        v.fechado = par->anterior;
        v.em_formacao = par->atual;
    }
    v.agora = agora;
    v.fluxo_ligado = seguido;
    return v;
}

}  // namespace

void Aplicativo::aba_pontas() {
    const DataHora agora = data::agora_brasilia(ambiente_.relogio());
    pontas::Carteira& sim = estado_pontas.simulado;
    pontas::Carteira& real = estado_pontas.real;
    const bool mesmo = sim.setup.minutos == real.setup.minutos;
    const auto vs = vista_de_candles(estado_pontas.candles_simulado, agora, sim.ligado || (real.ligado && mesmo));
    const auto vr = vista_de_candles(estado_pontas.candles_real, agora, real.ligado || (sim.ligado && mesmo));
    pontas::VistaDaConta conta;
    conta.ambiente = ajustes.binance_ambiente;
    conta.perguntando = contas.futuros_pendente;
    // Process-wide, kept by the signed-request client: the weight of the last futures reply and
    // any pause the exchange asked for.
    conta.peso = data::peso_usado();
    const auto agora_utc = ambiente_.relogio();
    if (const auto pausa = data::pausas_da_binance()->mais_longa(agora_utc)) {
        const auto resta = std::chrono::ceil<std::chrono::seconds>(pausa->ate - agora_utc);
        conta.pausa = pontas::PausaDaConta{pausa->status, resta.count()};
    }
    std::optional<std::chrono::seconds> limites;
    if (contas.limites_de_novo_ate) {
        const auto agora_mono = std::chrono::steady_clock::now();
        limites = std::max(std::chrono::seconds{0},
                           std::chrono::ceil<std::chrono::seconds>(*contas.limites_de_novo_ate - agora_mono));
    }
    conta.esperando = o_que_o_real_espera(limites, estado_pontas.sem_candles_real);
    conta.outro_ambiente = aviso_de_outro_ambiente(real, ajustes.binance_ambiente,
                                                   real.ambiente && contas.chaves_que_valeram.contains(*real.ambiente));
    if (const auto& r = contas.situacao_futuros) {
        conta.ordens = r->conta.ordens;
        conta.saldo = r->conta.saldo_usdt;
        conta.posicao = r->conta.posicao;
        conta.ambiente = r->ambiente;
        if (contas.futuros_lidos_em) conta.lida_em = data::agora_brasilia(*contas.futuros_lidos_em);
    }
    const auto acoes = pontas::painel_de_ajuda(sim, real, estado_pontas.vista, vs, vr, conta);
    auto preco = [](const std::optional<UltimosCandles>& par, const pontas::Carteira& c) {
        return par && par->atual ? par->atual->fechamento : c.ultimo_preco;
    };
    aplicar_acoes_das_pontas(false, acoes[0], preco(estado_pontas.candles_simulado, sim), agora);
    aplicar_acoes_das_pontas(true, acoes[1], preco(estado_pontas.candles_real, real), agora);
}

}  // namespace qor::app
