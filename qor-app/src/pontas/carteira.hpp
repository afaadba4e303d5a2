#pragma once

// The records of the tips setup: its parameters, its trades and the state of one instance
// (the simulation, kept in "pontas-btc.json", or the real mode, in "pontas-btc-real.json").
// Prices in USDT per BTC, quantities in BTC; `_pct` fields hold percent numbers (0.25 is
// 0.25 %). Date-times are naive times on the fixed UTC−3 clock of `agora_brasilia`.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "binance_futuros/comandos.hpp"
#include "binance_futuros/conta.hpp"
#include "binance_futuros/ordens.hpp"
#include "candle.hpp"
#include "json/data_hora.hpp"
#include "pontas/motivo.hpp"
#include "pontas/partes.hpp"

namespace qor::app::pontas {

using DataHora = data::json::DataHora;
using data::Lado;

// Which tips are armed.
enum class Lados { AsDuas, SoComprado, SoVendido };

struct Setup {
    std::uint32_t minutos = 5;  // 1, 5 or 30 are usable; the reader takes any value
    double alvo_pct = 0.25;
    double stop_pct = 0.69;
    Lados lados = Lados::AsDuas;
    double recuo_pct = 0.0;
    double furo_pct = 0.01;
    double distancia_minima_pct = 0.02;
    std::int64_t minutos_maximos = 0;  // below 1: no time exit
    double risco_pct = 1.0;
    double capital = 10000.0;
    double alavancagem_maxima = 3.0;
    double taxa_maker_pct = 0.02;
    double taxa_taker_pct = 0.05;
    double escorregada_pct = 0.02;
    double funding_pct = 0.01;

    // None when the parameters are usable, else the first failing text.
    std::optional<std::string> validar() const;

    bool operator==(const Setup&) const = default;
};

// The pair of tips armed from one closed candle.
struct Armadas {
    DataHora candle{};  // open time of that candle
    double maxima = 0.0;
    double minima = 0.0;
    std::optional<double> compra;
    std::optional<double> venda;
    std::string recado;  // what was armed, or why a tip stayed out

    bool operator==(const Armadas&) const = default;
};

// One entry tip the real instance placed or saw on the book: the exchange's order id and its
// client id. Kept with the stored state, so a fill of the tip that comes late (at its cancel,
// after a re-arm, while the app was closed) is still known as the setup's after a restart.
struct PontaEnviada {
    std::int64_t id = 0;
    std::string id_cliente;

    bool operator==(const PontaEnviada&) const = default;
};

// The entry of a trade.
struct Aberta {
    DataHora quando{};
    Lado lado = Lado::Comprado;
    double preco = 0.0;
    double quantidade = 0.0;
    double stop = 0.0;
    double alvo = 0.0;

    // Net result in USDT of closing at `x` for `motivo` at `agora`: maker fee at the entry,
    // maker (target) or taker (any other exit) at the exit, funding for the whole hours held.
    double resultado(double x, Motivo motivo, DataHora agora, const Setup& setup) const;

    bool operator==(const Aberta&) const = default;
};

// One trade; open while `fim` is absent (then `preco_saida`, `motivo` and `resultado` are
// absent too). Only the last trade of a list can be open.
struct Operacao {
    Aberta aberta;
    DataHora candle{};  // the armed pair's candle
    double maxima = 0.0;
    double minima = 0.0;
    std::string porque;
    std::optional<DataHora> fim;
    std::optional<double> preco_saida;
    std::optional<Motivo> motivo;
    std::optional<double> resultado;
    bool apurado = false;          // real mode: figures from the exchange's own trades
    std::uint64_t inicio_ms = 0;   // real mode: exchange time of the entry
    std::optional<double> taxas;   // real mode: fees the exchange reported
    std::int64_t inicio_id = 0;    // real mode: the exchange's id of that first fill (0: not known)

    bool operator==(const Operacao&) const = default;
    bool em_aberto() const { return !fim.has_value(); }
    // Whole minutes from the entry to `fim`, or to `agora` while open.
    std::int64_t minutos(DataHora agora) const;
};

// Real mode: what one stop of ours closes, from the command that sent it or the listing that last
// showed it resting. One that left the book filled no more than that.
struct QuantidadeDoStop {
    std::string id_cliente;
    double quantidade = 0.0;

    bool operator==(const QuantidadeDoStop&) const = default;
};

// Real mode: a trade booked "à mão" while a stop of it had left the book and the look-up of that
// stop had not answered yet. The stop may be the order that closed it (a stop is known by the id of
// the order it became only through its look-up): it is looked up until the exchange says.
struct SaidaAConferir {
    std::string stop;             // the stop's client id
    std::uint64_t inicio_ms = 0;  // the trade's first fill
    std::int64_t ordem = 0;       // the order whose fill closed it
    std::int64_t inicio_id = 0;   // the exchange's id of that first fill (0: not known)

    bool operator==(const SaidaAConferir&) const = default;
};

// One instance of the setup. The fields up to `saidas_a_conferir` are stored; the rest live in
// memory only and start empty on every load.
struct Carteira {
    Setup setup;
    bool ligado = false;
    std::optional<DataHora> desde;
    std::vector<Operacao> operacoes;  // oldest first
    std::uint64_t candles_sem_execucao = 0;
    std::uint64_t candles_ambiguos = 0;
    std::string ultimo_recado;
    double ultimo_preco = 0.0;
    // Real mode: the tips this instance placed on the exchange book and still counts as
    // resting. Stored, so a restart still knows a later fill is its own.
    std::optional<Armadas> no_livro;
    // Real mode: the last moment the setup was known flat on the account (its part S was 0 and
    // everything there was the user's). The account's fills after it, in the exchange's order,
    // say whose part of the position is whose; the reading asks for them from here. A fill at
    // that very millisecond counts when its trade id is above `negocios_desde_id` (0: all of them).
    std::uint64_t negocios_desde_ms = 0;
    std::int64_t negocios_desde_id = 0;
    // Real mode: the Binance environment the user's consent was given under. The tips on the
    // book, the open trade and every order of the instance live there, and only readings of it
    // drive the instance. Absent in files written before it was kept, until the next switch-on.
    std::optional<data::Ambiente> ambiente;
    // Real mode: the latest entry tips this instance placed or saw listed, oldest first, so their
    // fills are told apart from the user's own trades on the same account. Written only when not
    // empty: a file with nothing at stake keeps the layout of the versions before it.
    std::vector<PontaEnviada> pontas_enviadas;
    // Real mode, while a trade is open: the exchange ids of the orders that close it (its targets,
    // its closes at market, the orders its stops became when they triggered), so that only their
    // fills are its exit and a trade the user makes by hand meanwhile is never taken for one (after
    // it ended, those of its targets and closes a listing still shows resting, whose fills are the
    // setup's all the same); and
    // the client ids of its stops seen on the book whose end is not known yet. Written only when
    // not empty, as above.
    std::vector<std::int64_t> saidas_da_operacao;
    std::vector<std::string> stops_da_operacao;
    // Of those exits, the ones that are its targets: a fill of one is the target's, maker or not
    // (a target placed past the market fills at once). Written only when not empty, as above.
    std::vector<std::int64_t> alvos_da_operacao;
    // Of those exits, the closes at market: a fill of one leaves for the reason the close was
    // asked for ("tempo" or "à mão"). Written only when not empty, as above.
    std::vector<std::int64_t> fechamentos_da_operacao;
    // Real mode: the client ids of our orders that the last reading of the instance's environment
    // listed. A target or stop left by a trade that ended, or a tip whose cancel was lost, keeps
    // that environment watched (and its cancel asked again) after a switch of the settings, until
    // a reading lists none. Written only when not empty, as above.
    std::vector<std::string> ordens_no_livro;
    // Kept in files of older versions, read and never used. Written only when not zero.
    double entrada_da_anterior = 0.0;
    // Real mode: entry tips whose send had no known outcome (no reply, and no look-up found them):
    // the exchange may still put one on the book, so a fill at its side and price is the setup's
    // until the listing shows it, or its candle's tips were replaced and a reading lists no tip.
    // Written only when not empty, as above.
    std::vector<PontaSemResposta> pontas_sem_resposta;
    // Real mode: closes at market of ours sent without a known outcome (their client ids). One may
    // still reach the book and fill: it is looked up at every reading until it is seen to end or
    // a wait passes, and no other close goes meanwhile. Written only when not empty, as above.
    std::vector<std::string> fechamentos_sem_resposta;
    // Real mode: stops of ours sent without a known outcome (their client ids), kept after their
    // trade ends: one may still reach the book, and with nothing of the setup's left it would act
    // on the user's position. Looked up at every reading until found or a wait passes, and the
    // account stays watched meanwhile. Written only when not empty, as above.
    std::vector<std::string> stops_sem_resposta;
    // Real mode: targets of ours sent without a known outcome (their client ids). One may still
    // reach the book: no other target goes in meanwhile, and it is looked up at every reading
    // until found or a wait passes, after its trade too (with nothing of the setup's left it would
    // act on the user's position: found resting, the reading cancels it). Written only when not
    // empty, as above.
    std::vector<std::string> alvos_sem_resposta;
    // Real mode: trades booked "à mão" whose stop may have closed them, looked up with every batch
    // until the exchange says; one it names as the stop's is booked "stop". Written only when not
    // empty, as above.
    std::vector<SaidaAConferir> saidas_a_conferir;

    bool modo_real = false;
    std::optional<Armadas> armadas;    // simulation: the pair armed for the current candle
    std::optional<DataHora> candle_lido;
    double maxima_lida = 0.0;
    double minima_lida = 0.0;
    std::optional<Motivo> motivo_pedido;  // real mode: exit reason of a close already asked for
    std::string relato_da_conta;          // real mode: report of the last account request
    // Real mode: the setup's part and the user's of the account's position at the last reading
    // (none: not read since start). A close at market takes the setup's part and no more.
    std::optional<Partes> partes_lidas;
    // Real mode: the account's signed position at the last reading of the instance's environment;
    // a close at market goes only while the account still holds it (none: not read since start).
    std::optional<double> posicao_lida;
    // Real mode: the newest fill (time, trade id) a step has already told about, and what the
    // open trade's tips took of the user's position in the race before their cancel landed, said
    // again at every reading while that trade lasts.
    std::pair<std::uint64_t, std::int64_t> negocio_visto{};
    // Real mode: the fills (time, trade id) since the marker told as an order of the setup's that
    // took the user's part. A fill read first as no such thing (a stop's sale not yet known as the
    // stop's) and shown as one once a look-up answers is told then.
    std::set<std::pair<std::uint64_t, std::int64_t>> corridas_ditas;
    // Real mode: the newest fill (time, trade id) any reading has read, told or not.
    std::pair<std::uint64_t, std::int64_t> negocio_lido{};
    // Real mode: for each stop of the open trade, the newest fill told about or read by an earlier
    // reading when the stop was last sent or seen resting: no fill up to it can be that stop's.
    // Not kept across a restart (every fill may then be).
    std::map<std::string, std::pair<std::uint64_t, std::int64_t>> visto_antes_do_stop;
    // Real mode: what each stop of the open trade closes (see `QuantidadeDoStop`), kept across a
    // restart: a stop that leaves the book before any listing after it still bounds what of the
    // sales may be its own. Written only when not empty, as above.
    std::vector<QuantidadeDoStop> quantidade_do_stop;
    std::string corrida_contada;
    // Real mode: when the first reading after the newest tip without an answer was read (0: none
    // since), the start of the wait for it to reach the book.
    std::uint64_t sem_resposta_desde_ms = 0;
    // Real mode: the time of the first reading after the newest close without an answer (0: none
    // since), the start of the wait for it.
    std::uint64_t fechamento_sem_resposta_desde_ms = 0;
    // Real mode: the last look-up of those closes found one the exchange does not know (yet).
    bool fechamento_nao_achado = false;
    // Real mode: the same two for the stops without an answer, and for the targets.
    std::uint64_t stop_sem_resposta_desde_ms = 0;
    bool stop_nao_achado = false;
    // Real mode: of `stops_sem_resposta`, those a look-up found (resting, or triggering): the wait
    // no longer applies to them, and they stay followed until seen to end. Not written: after a
    // restart the next look-up finds them again.
    std::vector<std::string> stops_achados;
    std::uint64_t alvo_sem_resposta_desde_ms = 0;
    bool alvo_nao_achado = false;
    // Real mode: what a look-up corrected on the scoreboard, told at the next reading.
    std::string corrigido;
    // Real mode: `no_livro` holds a pair asked for in the batch on its way. Its reply keeps in
    // `no_livro` only the tips the exchange accepted; a batch that never sent the pair (held back
    // by a failed cancel) leaves nothing counted as resting.
    bool pontas_pedidas = false;

    // One reading of the candle flow by the simulation instance: `anterior` is the candle
    // that closed last, `atual` the one forming now. True when a trade opened or closed,
    // the moments the caller saves.
    bool passo_simulado(const data::Candle& anterior, const data::Candle& atual, DataHora agora);
    // Closes the open trade at `x`; nothing when flat. The armed pair is left alone.
    void fechar_operacao(Motivo motivo, double x, DataHora agora);
    // Close now at `preco` moved against the position by the slippage. The simulation books
    // it at once and sends nothing; the real instance asks the exchange and books the exit
    // when a reading shows the account flat.
    std::vector<data::ComandoFuturos> fechar_a_mao(double preco, DataHora agora);
    // Switch off (closing an open trade as above). The real instance cancels every order of
    // ours at the exchange in the same breath, so no entry of ours is left resting unwatched.
    std::vector<data::ComandoFuturos> desligar(double preco, DataHora agora);
    // Real mode: one step on a futures-account reading and the instance's last two candles;
    // the commands to send, in order (possibly none). Decides only from what the account shows.
    std::vector<data::ComandoFuturos> passo_real(const data::ContaFuturos& conta, const data::Candle& anterior,
                                                 const data::Candle& atual, DataHora agora);
    // Real mode, flat on a new candle: cancels tips of ours still resting (a candle without a
    // fill) and arms the new pair with one quantity for both tips.
    std::vector<data::ComandoFuturos> armar_real(const data::Candle& anterior, const data::Candle& atual,
                                                 const std::vector<data::OrdemAberta>& ordens);
    // Forgets the closed trades and the counters. What still lives at the exchange is kept
    // by the real instance: its open trade and the tips resting on the book.
    void apagar_placar();

    // The open trade, always the last one; null when flat.
    Operacao* operacao_aberta();
    const Operacao* operacao_aberta() const;
};

// The stored part of two instances is equal (what a save and a load keep).
bool mesmo_registro_gravado(const Carteira& a, const Carteira& b);

}  // namespace qor::app::pontas
