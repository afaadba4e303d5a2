/*
 * Drives the renko screen from a build to a live tape. A build thread gets its own copy of the
 * parameters and reports only through a queue; draining that queue applies each message to the
 * state, and the finished series is handed to a tape whose bricks are then copied back when their
 * count changes. Every change of the bricks shown goes through one helper, which keeps the count
 * and the list in step.
 */
#include "renko/estado.hpp"

#include "worker/worker.hpp"

namespace qor::app::renko {

using namespace std::chrono;

namespace {

data::fita::LancadorDeThread lancador(const EstadoRenko& e) {
    if (e.ambiente.lancar) return e.ambiente.lancar;
    return [](const std::string& nome, std::function<void()> corpo) {
        return lancar_thread_nomeada(nome, std::move(corpo));
    };
}

void mostrar(EstadoRenko& e, std::vector<data::Tijolo> tijolos) {
    // The count is read before the move empties the vector. A new list is allocated each time, so
    // whoever still holds the old pointer keeps an unchanged one.
    e.mostrados = tijolos.size();
    e.tijolos = std::make_shared<const std::vector<data::Tijolo>>(std::move(tijolos));
}

}  // namespace

void iniciar_montagem(EstadoRenko& e, const std::filesystem::path& pasta) {
    e.iniciado = true;
    auto [tx, rx] = Canal<MensagemMontagem>::criar();
    // Replacing the receiver drops the previous build's queue, so its late messages cannot mix
    // with this build's.
    e.receptor = std::move(rx);
    e.situacao.valor = SituacaoMontagem::Montando{};
    e.descartados = 0;
    mostrar(e, {});
    const year_month_day hoje{floor<days>(e.ambiente.relogio())};
    // With 5 days and today the 10th, this gives the 5th to the 9th.
    const auto [primeiro, ultimo] = dias_da_montagem(hoje, e.dias);
    ParametrosMontagem p;
    p.pasta = pasta;
    p.acervo = e.ambiente.acervo;
    p.candles = e.ambiente.candles;
    p.passo = e.passo;
    p.reversao = e.reversao;
    p.primeiro = primeiro;
    p.ultimo = ultimo;
    if (!lancador(e)("renko-montagem", [p = std::move(p), tx = std::move(tx)] { montar_serie(p, tx); })) {
        parar_programa("subir a thread da montagem do renko");
    }
}

void aplicar_mensagem(EstadoRenko& e, MensagemMontagem m) {
    std::visit(
        [&](auto&& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, MensagemMontagem::Progresso>) {
                e.situacao.valor = SituacaoMontagem::Montando{v.tijolos, v.dia};
            } else if constexpr (std::is_same_v<T, MensagemMontagem::DoCache>) {
                // Counted before the bricks are moved out; the situation stays `Montando` because
                // later archive days may still follow.
                const std::uint64_t n = v.tijolos.size();
                mostrar(e, std::move(v.tijolos));
                e.situacao.valor = SituacaoMontagem::Montando{n, v.ate};
            } else if constexpr (std::is_same_v<T, MensagemMontagem::Pronta>) {
                // Copied, not moved: the tape below takes the whole series.
                mostrar(e, v.serie.tijolos);
                e.descartados = v.descartados;
                auto fita = data::fita::iniciar(std::move(v.serie), true, e.ambiente.fita, lancador(e));
                if (!fita) parar_programa("subir a thread da fita");
                e.situacao.valor = SituacaoMontagem::AoVivo{std::move(*fita)};
            } else {
                e.situacao.valor = SituacaoMontagem::Falhou{std::move(v.texto)};
            }
        },
        std::move(m.valor));
}

void drenar_mensagens(EstadoRenko& e) {
    while (e.receptor) {
        auto m = e.receptor->tentar_receber();
        if (!m) break;
        aplicar_mensagem(e, std::move(*m));
    }
}

void acompanhar_fita(EstadoRenko& e) {
    const auto* vivo = std::get_if<SituacaoMontagem::AoVivo>(&e.situacao.valor);
    if (!vivo) return;
    if (vivo->fita.quantos_tijolos() != e.mostrados) mostrar(e, vivo->fita.copiar_tijolos());
}

void parar(EstadoRenko& e) {
    e.iniciado = true;
    e.situacao.valor = SituacaoMontagem::NaoMontada{};
    e.descartados = 0;
    // The build thread is not stopped by this: `montar_serie` ignores the result of each send and
    // runs on unheard.
    e.receptor.reset();
    mostrar(e, {});
}

}  // namespace qor::app::renko
