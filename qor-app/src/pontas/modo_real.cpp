#include "pontas/modo_real.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "binance_ordens/assinatura.hpp"
#include "binance_ordens/cliente_assinado.hpp"
#include "binance_futuros/ordens.hpp"
#include "datas.hpp"
#include "fmt.hpp"
#include "pontas/conta_real.hpp"
#include "pontas/partes.hpp"
#include "pontas/passo.hpp"

namespace qor::app::pontas {

namespace {

using data::ComandoFuturos;
using namespace std::chrono;

Lado lado_da_posicao(double posicao) { return posicao < 0.0 ? Lado::Vendido : Lado::Comprado; }
double sinal_do(Lado lado) { return lado == Lado::Comprado ? 1.0 : -1.0; }

// How many tips are kept: a few candles' worth, enough for any fill a reading still lists.
constexpr std::size_t kPontasGuardadas = 16;

// The order id the ledger gives the entry of an open trade that the reading's fills no longer
// hold (a trade kept from before the fills asked for): no order of the exchange has it.
constexpr std::int64_t kEntradaAnterior = std::numeric_limits<std::int64_t>::min();

// Whether a trade of the scoreboard is the one whose first fill is this. The exchange stamps fills
// by the millisecond, and a burst can open a trade, close it and open the next on the same side
// within one: the fill's id tells them apart where it is known. A trade kept from a file of before
// the id was kept, and the entry made up for a trade whose fills the reading no longer holds, have
// none.
bool comeca_em(const Operacao& op, std::uint64_t hora_ms, std::int64_t id) {
    if (op.inicio_ms != hora_ms) return false;
    return op.inicio_id == 0 || id == 0 || id == kEntradaAnterior || op.inicio_id == id;
}

// What a stop of ours closes, as last known; none while not known.
template <class C>
auto quantidade_guardada(C& c, const std::string& id_cliente) -> decltype(&c.quantidade_do_stop.front()) {
    const auto q = std::ranges::find(c.quantidade_do_stop, id_cliente, &QuantidadeDoStop::id_cliente);
    return q != c.quantidade_do_stop.end() ? &*q : nullptr;
}

template <class V, class T>
bool tem(const V& v, const T& x) {
    return std::ranges::find(v, x) != v.end();
}

void lembrar_ponta(Carteira& c, std::int64_t id, const std::string& id_cliente) {
    if (id == 0) return;
    auto& v = c.pontas_enviadas;
    if (std::ranges::any_of(v, [&](const PontaEnviada& p) { return p.id == id; })) return;
    v.push_back({id, id_cliente});
    if (v.size() > kPontasGuardadas) v.erase(v.begin());
}

// The tips the listing shows: their ids are known from now on, and a tip of that side whose send
// had no answer is the one listed.
void lembrar_pontas(Carteira& c, const std::vector<data::OrdemAberta>& ordens) {
    for (const auto& o : ordens) {
        const bool compra = o.papel == data::PapelOrdem::PontaCompra;
        if (!compra && o.papel != data::PapelOrdem::PontaVenda) continue;
        lembrar_ponta(c, o.id, o.id_cliente);
        if (o.id != 0) {
            std::erase_if(c.pontas_sem_resposta, [&](const PontaSemResposta& p) {
                return p.compra == compra && std::abs(p.preco - o.preco) <= folga_de_preco(p.preco);
            });
        }
    }
}

// The open trade's own exits: the order ids whose fills close it, and its stops to watch.
void lembrar_saida(Carteira& c, std::int64_t id) {
    if (id == 0 || tem(c.saidas_da_operacao, id)) return;
    c.saidas_da_operacao.push_back(id);
}

// A stop seen resting had not triggered then: no fill told before, or read by an earlier reading
// (listed before that listing of the book), is its own.
void lembrar_stop(Carteira& c, const std::string& id_cliente) {
    if (id_cliente.empty()) return;
    if (!tem(c.stops_da_operacao, id_cliente)) c.stops_da_operacao.push_back(id_cliente);
    auto& visto = c.visto_antes_do_stop[id_cliente];
    visto = std::max({visto, c.negocio_visto, c.negocio_lido});
}

void lembrar_alvo(Carteira& c, std::int64_t id) {
    lembrar_saida(c, id);
    if (id != 0 && !tem(c.alvos_da_operacao, id)) c.alvos_da_operacao.push_back(id);
}

void lembrar_fechamento(Carteira& c, std::int64_t id) {
    lembrar_saida(c, id);
    if (id != 0 && !tem(c.fechamentos_da_operacao, id)) c.fechamentos_da_operacao.push_back(id);
}

void lembrar_saidas(Carteira& c, const std::vector<data::OrdemAberta>& ordens) {
    if (!c.operacao_aberta()) return;
    for (const auto& o : ordens) {
        if (o.papel == data::PapelOrdem::Alvo && !o.algo) lembrar_alvo(c, o.id);
        if (o.papel == data::PapelOrdem::Stop) lembrar_stop(c, o.id_cliente);
    }
}

// The trade's stops that left the book, of which the listing cannot say whether they triggered.
std::vector<std::string> stops_sumidos(const Carteira& c, const std::vector<data::OrdemAberta>& ordens) {
    std::vector<std::string> v;
    for (const auto& id : c.stops_da_operacao) {
        if (std::ranges::none_of(ordens, [&](const data::OrdemAberta& o) { return o.id_cliente == id; })) {
            v.push_back(id);
        }
    }
    return v;
}

// A fill after the moment the setup was last known flat.
bool depois_do_marco(const Carteira& c, const data::NegocioFuturos& n) {
    return n.hora_ms > c.negocios_desde_ms || (n.hora_ms == c.negocios_desde_ms && n.id > c.negocios_desde_id);
}

// The setup's orders as the ledger knows them: its tips (by id, and by side and price those
// whose send had no answer and the pair resting now), and the open trade's exits with the reason
// each leaves by.
OrdensDoSetup ordens_do_setup(const Carteira& c) {
    OrdensDoSetup d;
    for (const auto& p : c.pontas_enviadas) d.ordens.push_back({p.id, std::nullopt});
    for (std::int64_t id : c.saidas_da_operacao) {
        Motivo m = Motivo::Stop;
        if (tem(c.alvos_da_operacao, id)) m = Motivo::Alvo;
        if (tem(c.fechamentos_da_operacao, id)) m = c.motivo_pedido.value_or(Motivo::Mao);
        d.ordens.push_back({id, m});
    }
    d.sem_resposta = c.pontas_sem_resposta;
    // The pair resting now, from the moment its fills are read.
    if (c.no_livro) {
        if (c.no_livro->compra) d.par_no_livro.push_back({true, *c.no_livro->compra, c.negocios_desde_ms, {}});
        if (c.no_livro->venda) d.par_no_livro.push_back({false, *c.no_livro->venda, c.negocios_desde_ms, {}});
    }
    return d;
}

// The ledger of one reading: the account's fills since the setup was last known flat, folded
// from there (the setup flat, the account's position then, the one now less those fills, all
// the user's). An open trade whose entry the fills no longer hold (kept from before they were
// asked for) enters the fold as a fill of its own at its first fill's time.
Razao razao_da_conta(const Carteira& c, const data::ContaFuturos& conta) {
    std::vector<data::NegocioFuturos> desde;
    for (const auto& n : conta.negocios) {
        if (depois_do_marco(c, n)) desde.push_back(n);
    }
    OrdensDoSetup d = ordens_do_setup(c);
    // A tip of the pair the listing shows is known by its order id, which its fills carry: a trade
    // at its side and price by another order (a limit order of the user's resting there) is his.
    std::erase_if(d.par_no_livro, [&](const PontaSemResposta& p) {
        const data::PapelOrdem papel = p.compra ? data::PapelOrdem::PontaCompra : data::PapelOrdem::PontaVenda;
        return std::ranges::any_of(conta.ordens, [&](const data::OrdemAberta& o) {
            return o.id != 0 && o.papel == papel && std::abs(o.preco - p.preco) <= folga_de_preco(p.preco);
        });
    });
    const auto dobrar = [&](const std::vector<data::NegocioFuturos>& negocios) {
        double movido = 0.0;
        for (const auto& n : negocios) movido += n.comprador ? n.quantidade : -n.quantidade;
        return repartir_posicao({0.0, conta.posicao.quantidade - movido}, negocios, d);
    };
    Razao r = dobrar(desde);
    const Operacao* op = c.operacao_aberta();
    if (!op || std::ranges::any_of(r.trechos, [&](const TrechoDoSetup& t) { return comeca_em(*op, t.inicio_ms, t.inicio_id); }) ||
        std::ranges::any_of(desde, [&](const data::NegocioFuturos& n) { return comeca_em(*op, n.hora_ms, n.id); })) {
        return r;
    }
    // What of it the account can still hold: the position before the fills read, on its side,
    // up to its quantity. The rest left by fills the reading does not hold.
    double antes = conta.posicao.quantidade;
    for (const auto& n : desde) antes -= n.comprador ? n.quantidade : -n.quantidade;
    const double s = sinal_do(op->aberta.lado);
    const double parte = std::clamp(s * antes, 0.0, op->aberta.quantidade);
    if (parte <= kMeioLote) return r;
    data::NegocioFuturos entrada;
    entrada.id = kEntradaAnterior;
    entrada.id_ordem = kEntradaAnterior;
    entrada.hora_ms = op->inicio_ms;
    entrada.preco = op->aberta.preco;
    entrada.quantidade = parte;
    entrada.comissao = op->taxas.value_or(0.0) * parte / op->aberta.quantidade;
    entrada.comprador = op->aberta.lado == Lado::Comprado;
    entrada.maker = true;
    desde.push_back(entrada);
    d.ordens.push_back({kEntradaAnterior, std::nullopt});
    return dobrar(desde);
}

// Our orders of role `papel` on the side that closes a position of `lado`: the quantity they
// cover and their client ids. A stop listed without a quantity closes the whole position: it
// covers the setup's part only while the position is the setup's alone.
struct Cobertura {
    double quantidade = 0.0;
    std::vector<std::string> ids;
    std::optional<std::string> da_parte;  // one of them that covers the part alone
};

Cobertura cobertura(const std::vector<data::OrdemAberta>& ordens, data::PapelOrdem papel, Lado lado, double parte,
                    bool so_dele) {
    Cobertura c;
    for (const auto& o : ordens) {
        if (o.papel != papel || o.vende != (lado == Lado::Comprado)) continue;
        const double q = o.quantidade > 0.0 ? o.quantidade : (so_dele ? parte : std::numeric_limits<double>::infinity());
        c.quantidade += q;
        c.ids.push_back(o.id_cliente);
        if (!c.da_parte && std::abs(q - parte) <= kMeioLote) c.da_parte = o.id_cliente;
    }
    return c;
}

// Our targets and stops that cannot close a position of `lado` (left by a trade of the other
// side, or of a side the listing did not say): they protect nothing, and one that triggers
// would act on the position the wrong way.
std::vector<std::string> do_outro_lado(const std::vector<data::OrdemAberta>& ordens, Lado lado) {
    std::vector<std::string> v;
    for (const auto& o : ordens) {
        const bool saida = o.papel == data::PapelOrdem::Alvo || o.papel == data::PapelOrdem::Stop;
        if (saida && o.vende != (lado == Lado::Comprado)) v.push_back(o.id_cliente);
    }
    return v;
}

// A stop of the open trade left the book, and the account shows a sale (a purchase, for a short
// trade) by no order of the setup's while the setup held a part: it may be the stop's (under the
// id of the order the stop became) or a sale by hand. The stop is looked up before anything is
// booked, and the targets leave with the look-up: if the stop filled, one left on the book would
// act on what the account holds besides; if it did not, the next reading puts the protection back.
// Where nothing was the user's when those fills came, the setup's part is the same whoever they
// were (a stop's exit and a sale by hand both take it from S), and the trade goes on: the part keeps
// its protection, and only the look-up goes along (`so_consulta`), for the reason it books.
struct Conferencia {
    std::vector<ComandoFuturos> comandos;
    bool so_consulta = false;
};

// The setup's part on its trade's side (0 when none is left there) with the fills no order of the
// setup's explains after `antes_deles`, on the closing side, read as the stops' that left: the first
// of them, up to what those stops closed when last listed or were sent to close (unbounded for one
// known neither way) and to the part they found, took the setup's part, and the rest were the user's.
double parte_se_foi_o_stop(const Carteira& c, const Razao& r, const std::vector<std::string>& sumidos, bool comprado,
                           std::pair<std::uint64_t, std::int64_t> antes_deles) {
    double por_dar = 0.0;
    for (const auto& id : sumidos) {
        const QuantidadeDoStop* q = quantidade_guardada(c, id);
        por_dar += q ? q->quantidade : std::numeric_limits<double>::infinity();
    }
    const double lado = comprado ? 1.0 : -1.0;
    Partes p = r.lancamentos.empty() ? r.partes : r.lancamentos.front().antes;
    for (const auto& l : r.lancamentos) {
        const double q = l.negocio.comprador ? l.negocio.quantidade : -l.negocio.quantidade;
        double do_stop = 0.0;
        if (!l.do_setup && l.negocio.comprador != comprado && std::pair{l.negocio.hora_ms, l.negocio.id} > antes_deles) {
            do_stop = std::min({l.negocio.quantidade, por_dar, std::max(0.0, lado * p.setup)});
            por_dar -= do_stop;
        }
        if (do_stop > 0.0) p = lancar(p, true, -lado * do_stop);
        p = lancar(p, l.do_setup, q + lado * do_stop);
    }
    return std::max(0.0, lado * p.setup);
}

std::optional<Conferencia> conferir_stop_sumido(Carteira& c, const data::ContaFuturos& conta, const Razao& r,
                                                const Operacao& op) {
    const std::vector<std::string> sumidos = stops_sumidos(c, conta.ordens);
    if (sumidos.empty()) return std::nullopt;
    const Aberta& a = op.aberta;
    const bool comprado = a.lado == Lado::Comprado;
    // A fill already told about or read when those stops were sent or last seen resting is none
    // of theirs. Nor is one the exchange stamped before a stop was sent: its client id holds the
    // computer's time of the request that sent it, and the exchange takes no request stamped more
    // than the receive window off its own clock. After a restart, with nothing read beside the
    // stop yet, that alone keeps the fills of before it out.
    std::pair<std::uint64_t, std::int64_t> antes_deles{};
    for (std::size_t i = 0; i < sumidos.size(); ++i) {
        const auto it = c.visto_antes_do_stop.find(sumidos[i]);
        auto visto = it != c.visto_antes_do_stop.end() ? it->second : std::pair<std::uint64_t, std::int64_t>{};
        if (const auto enviado = data::hora_do_id_cliente(sumidos[i]); enviado && *enviado > data::kJanelaDeRecepcaoMs) {
            visto = std::max(visto, {*enviado - data::kJanelaDeRecepcaoMs, 0});
        }
        antes_deles = i == 0 ? visto : std::min(antes_deles, visto);
    }
    // Those fills: what they took (up to the part the setup held). A sale of the user's from his
    // own part alone is still one the stop may have made.
    double sem_dono = 0.0;
    bool do_usuario = false;
    // The trade's own fills may have ended it in this reading (its target, a close): a stop of it
    // still standing then sells what the user holds, as a fill no order of the setup's explains.
    const auto dela = std::ranges::find_if(r.trechos, [&](const TrechoDoSetup& t) {
        return comeca_em(op, t.inicio_ms, t.inicio_id) && t.lado == a.lado;
    });
    const std::optional<std::uint64_t> saiu_em = dela != r.trechos.end() ? dela->fim_ms : std::nullopt;
    double depois_da_saida = 0.0;
    for (const auto& l : r.lancamentos) {
        if (l.do_setup || l.negocio.comprador == comprado) continue;
        if (std::pair{l.negocio.hora_ms, l.negocio.id} <= antes_deles) continue;
        const double da_parte = comprado ? l.antes.setup : -l.antes.setup;
        if (da_parte <= kMeioLote) {
            const double tirou = encolheu(l.antes.usuario, l.depois.usuario);
            if (saiu_em && l.negocio.hora_ms >= *saiu_em && std::abs(l.antes.setup) <= kMeioLote && tirou > kMeioLote) {
                depois_da_saida += std::min(tirou, a.quantidade);
            }
            continue;
        }
        sem_dono += std::min(l.negocio.quantidade, da_parte);
        if (std::abs(l.antes.usuario) > kMeioLote) do_usuario = true;
    }
    if (sem_dono + depois_da_saida <= kMeioLote) return std::nullopt;
    const double como_do_stop = parte_se_foi_o_stop(c, r, sumidos, comprado, antes_deles);
    // Every stop that left is looked up at once: one answer settles the reading.
    std::vector<ComandoFuturos> comandos;
    for (const auto& id : sumidos) comandos.push_back({ComandoFuturos::ConferirStop{id}});
    const double parte = std::abs(r.partes.setup);
    if (parte > kMeioLote && !do_usuario) return Conferencia{std::move(comandos), true};
    // The trade ended in this reading by exits the fills name, and another opened after it: whoever
    // made those fills, the part left is the new trade's, which is protected now. Only the old
    // trade's booking waits on the look-up. Not so where the user held a part as they came and the
    // new trade is on the old one's side: read as the stop's, they took the new trade's part, not
    // his, and it is protected as any part whose stop left, with the lesser of the two readings.
    const bool outra = std::ranges::any_of(r.trechos, [&](const TrechoDoSetup& t) {
        return comeca_em(op, t.inicio_ms, t.inicio_id) && t.lado == a.lado && !t.aberto();
    }) && r.trechos.back().aberto() && !comeca_em(op, r.trechos.back().inicio_ms, r.trechos.back().inicio_id);
    if (outra && !(do_usuario && r.trechos.back().lado == a.lado)) return Conferencia{std::move(comandos), true};
    c.ultimo_recado = fmt::format(
        "O stop do setup saiu do livro e a conta mostra uma saída de {} BTC que o app ainda não ligou a ele: "
        "conferindo na Binance se foi o stop que executou.",
        texto_da_quantidade(sem_dono + depois_da_saida));
    // Read as the user's, those fills took his part first and the setup's after it (the ledger's
    // part); read as the stop's, as much of them as the stop closed took the setup's, and the user's
    // own later sales his part first: the lesser of the two (`segura`). With nothing of the setup's
    // left in the ledger, nothing is left either way: no exit of ours stays. Otherwise `segura` is the setup's whoever sold: a stop of
    // it goes in where less stands. No stop leaves before the answer: if the old one did not fill,
    // the part is the ledger's, and a stop taken off would leave it bare. A standing stop beyond the
    // ledger's part is said.
    const double segura = std::clamp(como_do_stop, 0.0, parte);
    const bool zerada = parte <= kMeioLote;
    double de_pe = 0.0;
    std::vector<std::string> saem;
    for (const auto& o : conta.ordens) {
        if (o.papel == data::PapelOrdem::Alvo || (o.papel == data::PapelOrdem::Stop && (zerada || o.vende != comprado))) {
            saem.push_back(o.id_cliente);
        } else if (o.papel == data::PapelOrdem::Stop) {
            de_pe += o.quantidade > 0.0 ? o.quantidade : std::numeric_limits<double>::infinity();
        }
    }
    if (!saem.empty()) comandos.push_back({ComandoFuturos::CancelarOrdens{std::move(saem)}});
    if (zerada) return Conferencia{std::move(comandos), false};
    double coberto = de_pe;
    if (de_pe < segura - kMeioLote) {
        comandos.push_back({ComandoFuturos::ColocarStop{segura - de_pe, a.stop, a.lado, de_pe > kMeioLote}});
        coberto = segura;
        // Until it goes in (it may be refused), only what stands protects the part.
        if (parte - de_pe > kMeioLote) {
            c.ultimo_recado += fmt::format(" Até o stop novo, de {} BTC, entrar, {} BTC do setup ficam sem stop.",
                                           texto_da_quantidade(segura - de_pe), texto_da_quantidade(parte - de_pe));
        }
    }
    // Read as the stop's, those fills left the setup less than the stop that stands closes: until
    // the answer, the rest of it is on what may be the user's.
    const std::string se_foi = segura <= kMeioLote
                                   ? std::string(": se foi o stop que executou, nada disso é do setup.")
                                   : fmt::format(": se foi o stop que executou, só {} BTC são do setup.",
                                                 texto_da_quantidade(segura));
    const std::string alem = coberto - segura > kMeioLote && std::isfinite(coberto)
                                 ? fmt::format("o stop no livro fecha {} BTC", texto_da_quantidade(coberto)) + se_foi
                                 : std::string{};
    if (parte - coberto > kMeioLote) {
        c.ultimo_recado += fmt::format(" Até a resposta, {} BTC do setup ficam sem stop{}", texto_da_quantidade(parte - coberto),
                                       alem.empty() ? std::string(".") : ", e " + alem);
    } else if (coberto - parte > kMeioLote && std::isfinite(coberto)) {
        c.ultimo_recado += fmt::format(" Até a resposta, o stop no livro fecha {} BTC, mais que os {} BTC do setup{}",
                                       texto_da_quantidade(coberto), texto_da_quantidade(parte),
                                       parte - segura <= kMeioLote ? std::string(".") : se_foi);
    } else if (!alem.empty()) {
        c.ultimo_recado += " Até a resposta, " + alem;
    }
    return Conferencia{std::move(comandos), false};
}

// The trade of the scoreboard a trade of the ledger is: the same first fill and side.
Operacao* operacao_do_trecho(Carteira& c, const TrechoDoSetup& t) {
    for (auto it = c.operacoes.rbegin(); it != c.operacoes.rend(); ++it) {
        if (comeca_em(*it, t.inicio_ms, t.inicio_id) && it->aberta.lado == t.lado) return &*it;
    }
    return nullptr;
}

// A trade of the ledger not on the scoreboard yet: a tip of the setup's filled.
Operacao& abrir_do_trecho(Carteira& c, const TrechoDoSetup& t, const TrechoDoSetup* virou, DataHora agora) {
    const double s = sinal_do(t.lado);
    Operacao o;
    o.aberta = {agora, t.lado, t.preco_entrada, t.entrou, t.preco_entrada * (1.0 - s * c.setup.stop_pct / 100.0),
                t.preco_entrada * (1.0 + s * c.setup.alvo_pct / 100.0)};
    const char* ponta = t.lado == Lado::Comprado ? "compra" : "venda";
    if (virou) {
        o.candle = c.candle_lido.value_or(agora);
        o.porque = fmt::format("A ponta de {} do setup executou a {} além da saída da operação {}: o que passou dela "
                               "abriu esta operação.",
                               ponta, texto_do_preco(t.preco_entrada), virou->lado == Lado::Comprado ? "comprada" : "vendida");
    } else if (c.no_livro) {
        o.candle = c.no_livro->candle;
        o.maxima = c.no_livro->maxima;
        o.minima = c.no_livro->minima;
        o.porque = fmt::format("Executou na Binance a ordem da {} do candle de {} ({}).",
                               t.lado == Lado::Comprado ? "mínima" : "máxima", data::texto_dia_mes_hora(c.no_livro->candle),
                               texto_do_preco(t.preco_entrada));
    } else {
        // A tip of an earlier candle, no longer counted as resting, filled late.
        o.candle = c.candle_lido.value_or(agora);
        o.porque = fmt::format("Executou na Binance o resto de uma ponta do setup de um candle anterior ({}).",
                               texto_do_preco(t.preco_entrada));
    }
    o.apurado = true;
    o.inicio_ms = t.inicio_ms;
    o.inicio_id = t.inicio_id;
    o.taxas = t.taxas;
    c.operacoes.push_back(std::move(o));
    return c.operacoes.back();
}

// What one reading changed on the scoreboard.
struct Placar {
    std::string fechou;     // the exits booked, for the user
    std::string cresceu;    // the open trade grew by a late fill of its tip
    bool abriu = false;     // a trade opened
    bool virou = false;     // it opened from a fill that closed the trade before it
    std::vector<const TrechoDoSetup*> a_mao;  // the trades it booked "à mão"
    std::string corrigiu;   // what a look-up corrected on it since the last reading
};

// The scoreboard follows the ledger: every trade of the setup's the fills show is a trade, with
// the quantity, entry, exit reason and result of the fills that moved the setup's part.
Placar acompanhar(Carteira& c, const Razao& r, DataHora agora) {
    Placar p;
    const TrechoDoSetup* anterior = nullptr;
    for (const TrechoDoSetup& t : r.trechos) {
        const TrechoDoSetup* virou = anterior && anterior->fim_ms == t.inicio_ms ? anterior : nullptr;
        anterior = &t;
        Operacao* o = operacao_do_trecho(c, t);
        if (o && !o->em_aberto()) continue;  // booked already
        if (!o) {
            // Only the last trade of the list can be open: one left open that the fills no longer
            // show as the setup's is over.
            if (Operacao* velha = c.operacao_aberta()) {
                velha->fim = agora;
                velha->motivo = velha->motivo.value_or(Motivo::Mao);
                velha->preco_saida = velha->aberta.preco;
                velha->resultado = 0.0;
            }
            o = &abrir_do_trecho(c, t, virou, agora);
            p.abriu = true;
            p.virou = virou != nullptr;
        } else if (t.entrou > o->aberta.quantidade + kMeioLote) {
            p.cresceu = fmt::format(" A ponta executou mais {} BTC depois da entrada: a operação passou a {} BTC.",
                                    texto_da_quantidade(t.entrou - o->aberta.quantidade), texto_da_quantidade(t.entrou));
        }
        Aberta& a = o->aberta;
        a.quantidade = t.entrou;
        if (t.preco_entrada > 0.0) a.preco = t.preco_entrada;
        o->taxas = t.taxas;
        o->apurado = true;
        if (t.aberto()) continue;
        o->fim = agora;
        o->preco_saida = t.preco_saida;
        o->motivo = t.motivo.value_or(Motivo::Stop);
        o->resultado = t.resultado;
        if (o->motivo == Motivo::Mao) p.a_mao.push_back(&t);
        if (!p.fechou.empty()) p.fechou += " ";
        p.fechou += fmt::format("Fechou por {} a {} na Binance: {} USDT, com {} de taxa.", texto_do_motivo(*o->motivo),
                                texto_do_preco(t.preco_saida), core::formatar_com_sinal(t.resultado, 2),
                                core::formatar_numero(t.taxas, 2));
    }
    return p;
}

// An open trade the fills no longer show as the setup's (its part left by fills the reading does
// not hold): it is booked closed at the price of now, and says so.
std::string fechar_sem_negocios(Carteira& c, const data::ContaFuturos& conta, const Razao& r, Operacao& op,
                                DataHora agora) {
    // The fees are those of the setup's own fills read since its entry.
    double taxas = 0.0;
    bool lidas = false;
    for (const auto& l : r.lancamentos) {
        if (!l.do_setup || l.negocio.hora_ms < op.inicio_ms || l.negocio.id_ordem == kEntradaAnterior) continue;
        taxas += l.negocio.comissao;
        lidas = true;
    }
    if (!lidas) taxas = op.taxas.value_or(0.0);
    const double marca = conta.posicao.preco_marca;
    double x = std::isnan(marca) ? c.ultimo_preco : std::isnan(c.ultimo_preco) ? marca : std::max(marca, c.ultimo_preco);
    if (!(x > 0.0)) x = op.aberta.preco;
    const Motivo motivo = c.motivo_pedido.value_or(Motivo::Stop);
    op.fim = agora;
    op.preco_saida = x;
    op.motivo = motivo;
    // Only what the fills read say is booked: the fees.
    op.taxas = taxas;
    op.resultado = -taxas;
    op.apurado = false;
    return fmt::format("Fechou por {} a {} na Binance: {} USDT, com {} de taxa. (o extrato da conta ainda não trouxe o "
                       "negócio de saída)",
                       texto_do_motivo(motivo), texto_do_preco(x), core::formatar_com_sinal(*op.resultado, 2),
                       core::formatar_numero(op.taxas.value_or(0.0), 2));
}

// The fills of this reading not told before in which a tip of the setup's closed part of the
// user's position (it filled against it before its cancel landed): what the user must know.
std::string corrida_contra_o_usuario(Carteira& c, const Razao& r) {
    std::string texto;
    for (const auto& l : r.lancamentos) {
        const std::pair<std::uint64_t, std::int64_t> chave{l.negocio.hora_ms, l.negocio.id};
        if (!l.do_setup || l.tirou_do_usuario <= kMeioLote || !c.corridas_ditas.insert(chave).second) continue;
        if (tem(c.fechamentos_da_operacao, l.negocio.id_ordem)) {
            // A close sent without an answer that reached the book after the part had left.
            texto += fmt::format(" O fechamento a mercado que ficou sem resposta da Binance chegou ao livro depois que a "
                                 "parte do setup já tinha saído e fechou também {} BTC que eram seus.",
                                 texto_da_quantidade(l.tirou_do_usuario));
            continue;
        }
        if (tem(c.saidas_da_operacao, l.negocio.id_ordem)) {
            // A target or stop that stayed on the book after the part it closed had left.
            texto += fmt::format(" O {} do setup executou depois que a parte do setup já tinha saído e fechou também {} "
                                 "BTC que eram seus.",
                                 tem(c.alvos_da_operacao, l.negocio.id_ordem) ? "alvo" : "stop",
                                 texto_da_quantidade(l.tirou_do_usuario));
            continue;
        }
        texto += fmt::format(" A ponta de {} do setup executou contra a posição sua antes de sair do livro e fechou "
                             "também {} BTC que eram seus.",
                             l.negocio.comprador ? "compra" : "venda", texto_da_quantidade(l.tirou_do_usuario));
    }
    for (const auto& l : r.lancamentos) c.negocio_visto = std::max(c.negocio_visto, {l.negocio.hora_ms, l.negocio.id});
    return texto;
}

// With the setup's part back at 0 and nothing of it in doubt, the fills read so far are done
// with: the next readings start after the last one, and the closed trade's exits are forgotten,
// but for a target or close the listing still shows resting (its cancel not landed yet, or lost
// by the exchange): it can still fill, and its fill is the setup's, on what is the user's.
void avancar_marco(Carteira& c, const Razao& r, const std::vector<data::OrdemAberta>& ordens) {
    if (r.partes.setup != 0.0 || c.operacao_aberta()) return;
    const auto fora_do_livro = [&](std::int64_t id) {
        return std::ranges::none_of(ordens, [&](const data::OrdemAberta& o) { return !o.algo && o.id == id; });
    };
    const auto so_as_de_pe = [&] {
        std::erase_if(c.saidas_da_operacao, fora_do_livro);
        std::erase_if(c.alvos_da_operacao, fora_do_livro);
        std::erase_if(c.fechamentos_da_operacao, fora_do_livro);
    };
    if (r.lancamentos.empty()) {
        // No fill since the marker: an exit the listing (taken before the fills) no longer shows
        // ended with nothing of its own to read.
        so_as_de_pe();
        return;
    }
    const data::NegocioFuturos& ultimo = r.lancamentos.back().negocio;
    c.negocios_desde_ms = ultimo.hora_ms;
    c.negocios_desde_id = ultimo.id;
    c.corrida_contada.clear();
    c.corridas_ditas.clear();
    // The ended trade's stops go with it; its targets and closes the listing still shows resting
    // stay the setup's, since a lost cancel can leave them there to fill later.
    c.quantidade_do_stop.clear();
    c.stops_da_operacao.clear();
    c.visto_antes_do_stop.clear();
    so_as_de_pe();
}

// What the account holds besides the setup's part, for the user; nothing when it holds none.
std::string de_quem_abriu(const Partes& partes) {
    if (std::abs(partes.usuario) <= kMeioLote) return {};
    return fmt::format(" A posição na Binance tem {} BTC: {} BTC além dos {} do setup são seus, e o setup não mexe neles.",
                       texto_da_quantidade(std::abs(partes.posicao())), texto_da_quantidade(std::abs(partes.usuario)),
                       texto_da_quantidade(std::abs(partes.setup)));
}

// The setup's part is open: its trade's protection, sized to that part, the time limit, and
// nothing on the wrong side. What the account holds besides it is the user's and is never
// protected, closed or booked here.
std::vector<ComandoFuturos> proteger_a_parte(Carteira& c, const data::ContaFuturos& conta, Operacao& op,
                                             const Partes& partes, const OrdensNossas& nossas, const std::string& antes,
                                             DataHora agora) {
    const Aberta& a = op.aberta;
    const double parte = std::abs(partes.setup);
    const bool so_dele = std::abs(partes.usuario) <= kMeioLote;
    const std::string de_quem = antes + de_quem_abriu(partes);
    const Cobertura stops = cobertura(conta.ordens, data::PapelOrdem::Stop, a.lado, parte, so_dele);
    const Cobertura alvos = cobertura(conta.ordens, data::PapelOrdem::Alvo, a.lado, parte, so_dele);
    const std::vector<std::string> contrarias = do_outro_lado(conta.ordens, a.lado);
    // The time exit goes once the exits on the book close no more than the setup's part: a close
    // refused leaves them standing, and one beyond the part would then act on the user's. Until
    // they are the part's (this very reading puts them right), it waits a reading.
    const bool saidas_da_parte = stops.quantidade <= parte + kMeioLote && alvos.quantidade <= parte + kMeioLote &&
                                 contrarias.empty();
    if (c.setup.minutos_maximos > 0 && op.minutos(agora) >= c.setup.minutos_maximos && !c.motivo_pedido &&
        c.fechamentos_sem_resposta.empty() && saidas_da_parte) {
        c.motivo_pedido = Motivo::Tempo;
        c.ultimo_recado = kFechandoPeloTempo + de_quem;
        // The close goes first and what is left is cancelled after it: a close that is refused
        // leaves the run there, with the stop still on the book. With a part of the user's in the
        // account the target leaves first: one filling meanwhile makes the run stop before the
        // close, which would otherwise take the user's part.
        std::vector<ComandoFuturos> comandos;
        if (!so_dele && nossas.alvo) comandos.push_back({ComandoFuturos::CancelarAlvo{}});
        comandos.push_back({ComandoFuturos::FecharAMercado{parte, a.lado, conta.posicao.quantidade}});
        comandos.push_back({ComandoFuturos::CancelarTudo{}});
        return comandos;
    }
    // Our orders of one role that close more than the setup's part: what the message says, and
    // the ids that leave (all but one of the part, with the exits on the wrong side).
    const auto grandes = [&](const char* qual, const Cobertura& cob) {
        c.ultimo_recado =
            fmt::format("{} a {}: o {} no livro fecha {} BTC, mais que os {} BTC do setup; trocando por um {} de {} BTC.",
                        texto_do_lado(a.lado), texto_do_preco(a.preco), qual,
                        std::isfinite(cob.quantidade) ? texto_da_quantidade(cob.quantidade) : std::string("a posição toda"),
                        texto_da_quantidade(parte), qual, texto_da_quantidade(parte)) +
            de_quem;
        std::vector<std::string> sair = cob.ids;
        if (cob.da_parte) std::erase(sair, *cob.da_parte);
        return sair;
    };
    // Exits on the wrong side protect nothing: they leave first, so that a refused protection after
    // them (which stops its batch) never keeps them on the book.
    std::vector<ComandoFuturos> comandos;
    if (!contrarias.empty()) comandos.push_back({ComandoFuturos::CancelarOrdens{contrarias}});
    if (stops.quantidade > parte + kMeioLote) {
        // The stops close more than the setup's part (its target filled in part, or part was sold
        // by hand): triggered, they would take what the account holds besides it. A stop of the
        // part goes in first and the old ones leave after it, so the position is never bare; a
        // refused new stop leaves the old one standing. One of the part that already stands
        // (placed at an earlier reading whose cancel failed) stays, and no new one is added.
        std::vector<std::string> sair = grandes("stop", stops);
        if (alvos.quantidade > parte + kMeioLote) {
            // Targets beyond the part leave first (one of the part stays): a target protects
            // nothing, so its cancel waits for no stop, and a refused new stop leaves none of
            // them to fill on the user's part. The next reading puts one of the part back.
            std::vector<std::string> alvos_fora;
            for (const auto& id : alvos.ids) {
                if (id != alvos.da_parte) alvos_fora.push_back(id);
            }
            comandos.push_back({ComandoFuturos::CancelarOrdens{std::move(alvos_fora)}});
        }
        if (!stops.da_parte) comandos.push_back({ComandoFuturos::ColocarStop{parte, a.stop, a.lado, true}});
        comandos.push_back({ComandoFuturos::CancelarOrdens{std::move(sair)}});
        return comandos;
    }
    const double falta_stop = parte - stops.quantidade;
    const double falta_alvo = parte - alvos.quantidade;
    if (falta_stop <= kMeioLote && alvos.quantidade > parte + kMeioLote) {
        // The targets close more than the setup's part (a stop of part of it filled, or part was
        // sold by hand): filled, they would take the user's. They leave (one of the part stays),
        // and the next reading puts one of the part back; the stop holds the position meanwhile.
        comandos.push_back({ComandoFuturos::CancelarOrdens{grandes("alvo", alvos)}});
        return comandos;
    }
    // A close of the part sent without an answer may still reach the book: once it fills, a target
    // left there would act on what the account holds besides. The targets leave, none goes in, and
    // the stop holds the part until that close is seen to end.
    const bool fechamento_a_caminho = !c.fechamentos_sem_resposta.empty();
    if (fechamento_a_caminho && falta_stop <= kMeioLote) {
        c.ultimo_recado = fmt::format("{} a {}, stop no livro; o fechamento a mercado mandado antes ficou sem resposta "
                                      "da Binance e ainda pode chegar ao livro: nenhum alvo fica até ele aparecer.",
                                      texto_do_lado(a.lado), texto_do_preco(a.preco)) +
                          de_quem;
        if (!alvos.ids.empty()) comandos.push_back({ComandoFuturos::CancelarOrdens{alvos.ids}});
        if (nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        return comandos;
    }
    // A target sent without an answer may still reach the book: none other goes in until its
    // look-up finds it or the wait for it ends (the stop holds the part meanwhile).
    const bool alvo_a_caminho = !c.alvos_sem_resposta.empty() || fechamento_a_caminho;
    if (falta_stop <= kMeioLote && falta_alvo <= kMeioLote) {
        c.ultimo_recado = fmt::format("{} a {} na Binance, alvo em {} ({}% daqui), stop em {}, os dois no livro.",
                                      texto_do_lado(a.lado), texto_do_preco(a.preco), texto_do_preco(a.alvo),
                                      core::formatar_numero(std::abs(a.alvo - c.ultimo_preco) / c.ultimo_preco * 100.0, 2),
                                      texto_do_preco(a.stop)) +
                          de_quem;
        // An entry tip of ours still resting (its cancel was lost) would trade against the
        // position: it goes now, with any exit of ours on the wrong side.
        if (nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        return comandos;
    }
    const bool tem_stop = falta_stop < parte - kMeioLote;
    const char* falta = falta_stop <= kMeioLote ? "sem alvo" : falta_alvo <= kMeioLote ? "sem stop" : "sem alvo e sem stop";
    c.ultimo_recado =
        fmt::format("{} a {}, {} no livro: repondo a proteção.", texto_do_lado(a.lado), texto_do_preco(a.preco), falta) + de_quem;
    if (falta_stop <= kMeioLote && alvo_a_caminho) {
        c.ultimo_recado = fmt::format("{} a {}, stop no livro; o alvo mandado ficou sem resposta da Binance: espero ele "
                                      "aparecer no livro antes de pôr outro.",
                                      texto_do_lado(a.lado), texto_do_preco(a.preco)) +
                          de_quem;
        if (nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        return comandos;
    }
    if (falta_stop <= kMeioLote) {
        // Only the target is missing (refused, say, by the price band): it goes in alone. The
        // standing stop is never cancelled to be placed again, which would leave the position
        // bare for a request and for good if the new stop were refused. A leftover entry tip
        // goes first: it could add to the position, while the stop already holds it.
        if (nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        comandos.push_back({ComandoFuturos::ColocarAlvo{falta_alvo, a.alvo, a.lado}});
        return comandos;
    }
    if (tem_stop || !contrarias.empty()) {
        // A stop covers part of the setup's part (it grew after it was protected), or the exits on
        // the book are a closed trade's, on the wrong side: the rest gets its own stop and target
        // first, and what must leave leaves after it, so the part is never bare.
        const double falta_alvo_aqui = std::max(0.0, std::min(falta_stop, falta_alvo));
        if (falta_alvo_aqui > kMeioLote && !alvo_a_caminho) {
            comandos.push_back({ComandoFuturos::Proteger{falta_stop, a.alvo, a.stop, a.lado, conta.posicao.quantidade}});
        } else {
            comandos.push_back({ComandoFuturos::ColocarStop{falta_stop, a.stop, a.lado, tem_stop}});
        }
        if (nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        return comandos;
    }
    // No stop of the part stands: what of ours is listed goes, and the whole protection goes in.
    if (nossas.protecao()) comandos.push_back({ComandoFuturos::CancelarTudo{}});
    if (alvo_a_caminho) {
        comandos.push_back({ComandoFuturos::ColocarStop{parte, a.stop, a.lado, false}});
    } else {
        comandos.push_back({ComandoFuturos::Proteger{parte, a.alvo, a.stop, a.lado, conta.posicao.quantidade}});
    }
    // Without a target or stop to cancel, tips left over are cancelled after the protection
    // is in, so that a failed cancel never holds the protection back.
    if (!nossas.protecao() && nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
    return comandos;
}

// Flat and switched off: whatever of ours is still on the book goes, and the tips are
// forgotten once the book shows none of them.
std::vector<ComandoFuturos> desligado_sem_posicao(Carteira& c, const OrdensNossas& nossas) {
    if (nossas.alguma_ponta() || nossas.protecao()) {
        c.ultimo_recado = "Desligado: cancelando as ordens do setup que ficaram no livro da Binance.";
        return {{ComandoFuturos::CancelarTudo{}}};
    }
    c.no_livro.reset();
    if (c.ultimo_recado.empty()) c.ultimo_recado = "Desligado.";
    return {};
}

// The user's part alone is open: the setup arms nothing while it is there, and its own orders
// leave the book (a tip filled would trade against it, a target or stop left by a trade that
// ended would act on it).
std::vector<ComandoFuturos> posicao_do_usuario(Carteira& c, const data::ContaFuturos& conta, const Partes& partes,
                                               const OrdensNossas& nossas, const std::string& antes) {
    const Lado lado = lado_da_posicao(partes.usuario);
    c.ultimo_recado = antes + (antes.empty() ? "" : " ");
    if (antes.empty()) {
        c.ultimo_recado += fmt::format(
            "A conta está {} {} BTC a {}, e o app não pôs esta posição. Nada foi gravado no placar: resolva na "
            "Binance antes de continuar.",
            texto_do_lado(lado), texto_da_quantidade(std::abs(partes.usuario)), texto_do_preco(conta.posicao.preco_entrada));
    } else {
        c.ultimo_recado += fmt::format("A posição que ficou na Binance ({} BTC) não é do setup, e ele não mexe nela.",
                                       texto_da_quantidade(std::abs(partes.usuario)));
    }
    c.ultimo_recado += " O setup não arma pontas enquanto houver posição sua na conta.";
    if (!nossas.alguma_ponta() && !nossas.protecao()) {
        c.no_livro.reset();
        return {};
    }
    if (nossas.alguma_ponta()) c.ultimo_recado += " As pontas do setup saem do livro: executadas, elas mexeriam na sua posição.";
    return {{ComandoFuturos::CancelarTudo{}}};
}

struct Candles {
    const data::Candle* anterior = nullptr;
    const data::Candle* atual = nullptr;
};

// How long after its send a tip without an answer may still reach the book.
constexpr std::uint64_t kChegadaTardiaMs = 120'000;

// A tip whose send had no answer and that the ledger found filled is known by its order id from
// now on. One that never showed stops counting once a reading well after its send lists no tip of
// ours: nothing of it can fill any more.
void acertar_sem_resposta(Carteira& c, const Razao& r, const OrdensNossas& nossas, DataHora agora) {
    for (const auto& l : r.lancamentos) {
        if (!l.pelo_preco) continue;
        lembrar_ponta(c, l.negocio.id_ordem, {});
        std::erase_if(c.pontas_sem_resposta, [&](const PontaSemResposta& p) {
            return p.compra == l.negocio.comprador && std::abs(p.preco - l.negocio.preco) <= folga_de_preco(p.preco);
        });
    }
    const std::uint64_t agora_ms = ms_unix_de_brasilia(agora);
    if (c.pontas_sem_resposta.empty()) {
        c.sem_resposta_desde_ms = 0;
        return;
    }
    if (c.sem_resposta_desde_ms == 0) c.sem_resposta_desde_ms = agora_ms;
    if (nossas.alguma_ponta() || agora_ms < c.sem_resposta_desde_ms + kChegadaTardiaMs) return;
    c.pontas_sem_resposta.clear();
    c.sem_resposta_desde_ms = 0;
}

// A close or target of the open trade sent without an answer that this batch's look-up did not
// find may have reached the book right after the look-up and filled before the listing: a fill the
// reading shows for the first time, by an order the setup does not know, that closes the trade (a
// target's at its price or better), may be that order's. Read as the user's it takes from the
// user's part first and leaves the rest of the setup's part, which would get a stop sized to it,
// part of it on what is the user's if the fill was ours. Where that differs, nothing is decided on
// the reading: the tab says what is being looked up and what the standing stop covers meanwhile,
// and the next look-up (or the end of the wait for it) tells whose fill it is.
struct PorAchar {
    bool fechamento = false;
    bool alvo = false;
};

std::optional<std::string> fill_por_achar(const Carteira& c, const data::ContaFuturos& conta, const Razao& r,
                                          PorAchar por_achar) {
    const Operacao* op = c.operacao_aberta();
    const double parte = std::abs(r.partes.setup);
    if ((!por_achar.fechamento && !por_achar.alvo) || !op || parte <= kMeioLote) return std::nullopt;
    const Aberta& a = op->aberta;
    const bool fecha_comprando = a.lado == Lado::Vendido;
    // What each order not the setup's filled that way, and what of it the ledger took from the user.
    std::map<std::int64_t, std::pair<double, double>> por_ordem;
    for (const auto& l : r.lancamentos) {
        const data::NegocioFuturos& n = l.negocio;
        const std::pair<std::uint64_t, std::int64_t> chave{n.hora_ms, n.id};
        if (l.do_setup || chave <= c.negocio_visto || n.comprador != fecha_comprando) continue;
        const bool no_preco_do_alvo =
            fecha_comprando ? n.preco <= a.alvo + folga_de_preco(a.alvo) : n.preco >= a.alvo - folga_de_preco(a.alvo);
        if (!por_achar.fechamento && !no_preco_do_alvo) continue;
        auto& [quantidade, do_usuario] = por_ordem[n.id_ordem];
        quantidade += n.quantidade;
        do_usuario += encolheu(l.antes.usuario, l.depois.usuario);
    }
    double quantidade = 0.0;
    for (const auto& [id, q] : por_ordem) {
        if (q.first <= a.quantidade + kMeioLote && q.second > kMeioLote) quantidade += q.first;
    }
    if (quantidade <= kMeioLote) return std::nullopt;
    const char* qual = por_achar.fechamento ? "o fechamento a mercado" : "o alvo";
    std::string texto = fmt::format(
        "A conta mostra uma {} de {} BTC que o app ainda não ligou a uma ordem dele, e {} mandado sem resposta da "
        "Binance ainda não apareceu na consulta: conferindo na Binance se foi {} que executou. Nada muda no livro até "
        "a resposta.",
        fecha_comprando ? "compra" : "venda", texto_da_quantidade(quantidade), qual, qual);
    const bool so_dele = std::abs(r.partes.usuario) <= kMeioLote;
    const double de_pe = cobertura(conta.ordens, data::PapelOrdem::Stop, a.lado, parte, so_dele).quantidade;
    // Read as that order's, the fills took the setup's part first: what is left of it then.
    const double segura = std::max(0.0, parte - quantidade);
    if (de_pe > parte + kMeioLote && std::isfinite(de_pe)) {
        texto += fmt::format(" Até a resposta, o stop no livro fecha {} BTC, mais que os {} BTC do setup.",
                             texto_da_quantidade(de_pe), texto_da_quantidade(parte));
    } else if (de_pe < parte - kMeioLote) {
        texto += fmt::format(" Até a resposta, {} BTC do setup ficam sem stop.", texto_da_quantidade(parte - de_pe));
    } else if (de_pe > segura + kMeioLote && std::isfinite(de_pe)) {
        // The stop stays (if the fill was the user's, the part is the ledger's), and the rest of it
        // is on what is the user's if the fill was ours.
        texto += segura <= kMeioLote
                     ? fmt::format(" Até a resposta, o stop no livro fecha {} BTC: se foi {} que executou, nada disso "
                                   "é do setup.",
                                   texto_da_quantidade(de_pe), qual)
                     : fmt::format(" Até a resposta, o stop no livro fecha {} BTC: se foi {} que executou, só {} BTC "
                                   "são do setup.",
                                   texto_da_quantidade(de_pe), qual, texto_da_quantidade(segura));
    }
    return texto;
}

// An exit of ours sent without an answer that may have filled after its trade had ended, while the
// reading shows a fill the app does not know taking from the user's position: a stop found resting
// that left the book (it may have triggered between its look-up and the listing), or a close or a
// target this batch's look-up did not find yet (it may have reached the book right after the
// look-up). Nothing is decided on that reading; the look-up, which goes with every batch, tells
// whose fill it was.
std::optional<std::string> saida_por_achar(const Carteira& c, const data::ContaFuturos& conta, const Razao& r,
                                           PorAchar por_achar) {
    if (c.operacao_aberta()) return std::nullopt;
    const std::vector<std::string> sumidos = stops_sumidos(c, conta.ordens);
    const bool stop = std::ranges::any_of(sumidos, [&](const std::string& id) { return tem(c.stops_sem_resposta, id); });
    if (!stop && !por_achar.fechamento && !por_achar.alvo) return std::nullopt;
    // A target fills only at its price or better.
    const bool so_alvo = !stop && !por_achar.fechamento;
    const Aberta* ultima = c.operacoes.empty() ? nullptr : &c.operacoes.back().aberta;
    if (so_alvo && !ultima) return std::nullopt;
    double quantidade = 0.0;
    bool compra = false;
    for (const auto& l : r.lancamentos) {
        const data::NegocioFuturos& n = l.negocio;
        const std::pair<std::uint64_t, std::int64_t> chave{n.hora_ms, n.id};
        // It took from the user's position, or from a trade of the setup's that opened in this very
        // reading (a tip that filled before that exit did).
        const bool tirou = encolheu(l.antes.usuario, l.depois.usuario) > kMeioLote ||
                           encolheu(l.antes.setup, l.depois.setup) > kMeioLote;
        if (l.do_setup || chave <= c.negocio_visto || !tirou) continue;
        if (so_alvo) {
            const bool fecha_comprando = ultima->lado == Lado::Vendido;
            const double alvo = ultima->alvo;
            const bool no_preco = fecha_comprando ? n.preco <= alvo + folga_de_preco(alvo) : n.preco >= alvo - folga_de_preco(alvo);
            if (n.comprador != fecha_comprando || !no_preco) continue;
        }
        quantidade += n.quantidade;
        compra = n.comprador;
    }
    if (quantidade <= kMeioLote) return std::nullopt;
    const char* qual = stop ? "o stop" : por_achar.fechamento ? "o fechamento a mercado" : "o alvo";
    const std::string o_que =
        stop ? std::string("um stop do setup mandado sem resposta da Binance saiu do livro")
             : fmt::format("{} mandado sem resposta da Binance ainda não apareceu na consulta", qual);
    return fmt::format(
        "A conta mostra uma {} de {} BTC que o app ainda não ligou a uma ordem dele, e {} depois que a operação já "
        "tinha fechado: conferindo na Binance se foi {} que executou. Nada muda no livro até a resposta.",
        compra ? "compra" : "venda", texto_da_quantidade(quantidade), o_que, qual);
}

// Nothing of the setup's is open and nothing of the user's: the tips of the candle, armed, kept or
// cancelled.
std::vector<ComandoFuturos> sem_operacao(Carteira& c, const data::ContaFuturos& conta, Candles candles,
                                         const OrdensNossas& nossas, DataHora agora) {
    if (!c.ligado) return desligado_sem_posicao(c, nossas);
    if (auto erro = c.setup.validar()) {
        c.ultimo_recado = *erro;
        return {};
    }
    bool primeira = false;
    bool novo = false;
    if (candles.atual) {
        const DataHora aberto{candles.atual->hora};
        primeira = !c.candle_lido;
        novo = c.candle_lido && *c.candle_lido != aberto;
        c.maxima_lida = candles.atual->maxima;
        c.minima_lida = candles.atual->minima;
        c.candle_lido = aberto;
    }
    std::vector<ComandoFuturos> comandos;
    if (!conta.ordens.empty() && !nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarTudo{}});
    if (nossas.alguma_ponta() && nossas.protecao()) {
        // A stop or target left by a trade that ended (its cancel lost or refused) beside the tips
        // resting now: it closes nothing of the setup's and would act on what comes next. It goes
        // alone; the tips stay.
        std::vector<std::string> saidas;
        for (const auto& o : conta.ordens) {
            if (o.papel == data::PapelOrdem::Stop || o.papel == data::PapelOrdem::Alvo) saidas.push_back(o.id_cliente);
        }
        comandos.push_back({ComandoFuturos::CancelarOrdens{std::move(saidas)}});
    }
    std::uint32_t l = alavancagem_inteira(c.setup.alavancagem_maxima);
    if (conta.posicao.alavancagem > 0.0) {
        l = std::max<std::uint32_t>(l, 1);
        if (conta.posicao.alavancagem != double(l)) comandos.push_back({ComandoFuturos::Alavancagem{l}});
    }
    // Entry tips of ours the setup no longer counts as resting were left by a cancel that
    // was lost: they go on this reading, not at the next "cancelar tudo".
    const bool pontas_perdidas = !c.no_livro && nossas.alguma_ponta();
    if (primeira) {
        c.ultimo_recado = "Primeira leitura depois de abrir: o setup arma no candle que vem.";
        if (pontas_perdidas) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        return comandos;
    }
    if (novo && candles.anterior) {
        auto armar = c.armar_real(*candles.anterior, *candles.atual, conta.ordens);
        if (c.pontas_pedidas) {
            // The new pair can fill only from its send on: a trade the user made at one of its
            // prices since the candle opened (and closed again, or the setup would not arm) is
            // not one of its fills. The exchange's clock may run ahead of ours by the window it
            // accepts a request's time in.
            const std::uint64_t envio = ms_unix_de_brasilia(agora);
            const std::uint64_t desde = envio > data::kJanelaDeRecepcaoMs ? envio - data::kJanelaDeRecepcaoMs : 0;
            if (desde > c.negocios_desde_ms) {
                c.negocios_desde_ms = desde;
                c.negocios_desde_id = 0;
            }
        }
        comandos.insert(comandos.end(), armar.begin(), armar.end());
        return comandos;
    }
    if (!c.no_livro) {
        if (c.ultimo_recado.empty()) c.ultimo_recado = "Esperando o candle novo para armar as ordens.";
        if (pontas_perdidas) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        return comandos;
    }
    if (nossas.alguma_ponta()) return comandos;
    c.no_livro.reset();
    c.ultimo_recado = "Nenhuma ponta ficou no livro neste candle.";
    return comandos;
}

std::vector<ComandoFuturos> passo_do_setup(Carteira& c, const data::ContaFuturos& conta, Candles candles,
                                           DataHora agora, PorAchar por_achar) {
    if (candles.atual) c.ultimo_preco = candles.atual->fechamento;
    const std::optional<double> posicao_antes = c.posicao_lida;
    c.posicao_lida = conta.posicao.quantidade;
    lembrar_pontas(c, conta.ordens);
    lembrar_saidas(c, conta.ordens);
    c.ordens_no_livro.clear();
    for (const auto& o : conta.ordens) c.ordens_no_livro.push_back(o.id_cliente);
    const OrdensNossas nossas = ordens_nossas(conta.ordens);
    const Razao razao = razao_da_conta(c, conta);
    const Partes& partes = razao.partes;
    for (const auto& o : conta.ordens) {
        if (o.papel != data::PapelOrdem::Stop || !(o.quantidade > 0.0)) continue;
        if (QuantidadeDoStop* q = quantidade_guardada(c, o.id_cliente)) {
            q->quantidade = o.quantidade;
        } else {
            c.quantidade_do_stop.push_back({o.id_cliente, o.quantidade});
        }
    }
    if (!c.ligado && !em_jogo(c) && !nossas.alguma_ponta() && !nossas.protecao() && razao.trechos.empty()) {
        c.partes_lidas = partes;
        // A tip whose cancel came too late may have filled against the user's position in this
        // very reading: switched off or not, he is told.
        c.ultimo_recado = "Desligado." + corrida_contra_o_usuario(c, razao);
        return {};
    }
    if (auto duvida = fill_por_achar(c, conta, razao, por_achar)) {
        // The split stays the last one known, with the position it was read with: a close asked
        // meanwhile goes only where the account still holds that position.
        c.posicao_lida = posicao_antes;
        c.ultimo_recado = std::move(*duvida);
        // A stop of the trade that left the book is looked up meanwhile: if it was the stop that
        // sold, its answer tells so, without waiting for the end of the close's wait.
        std::vector<ComandoFuturos> consulta;
        for (const auto& id : stops_sumidos(c, conta.ordens)) consulta.push_back({ComandoFuturos::ConferirStop{id}});
        return consulta;
    }
    if (auto duvida = saida_por_achar(c, conta, razao, por_achar)) {
        c.posicao_lida = posicao_antes;
        c.ultimo_recado = std::move(*duvida);
        return {};
    }
    std::vector<ComandoFuturos> consulta;
    if (c.operacao_aberta()) {
        if (auto conferir = conferir_stop_sumido(c, conta, razao, *c.operacao_aberta())) {
            if (!conferir->so_consulta) {
                // Until the answer the split stays the last one known, with the position it was
                // read with: a close asked meanwhile goes only where the account still holds that
                // position, and never sells the user's part with what was the setup's before the sale.
                c.posicao_lida = posicao_antes;
                return std::move(conferir->comandos);
            }
            consulta = std::move(conferir->comandos);
        }
    }
    c.partes_lidas = partes;
    acertar_sem_resposta(c, razao, nossas, agora);
    Placar placar = acompanhar(c, razao, agora);
    // A trade opened in this reading: the exits of ours the listing shows (left by an earlier trade,
    // whose cancel was held back) are counted as its cover, so they are its own from now on, and
    // one that leaves the book is looked up like any stop of the trade.
    if (placar.abriu) lembrar_saidas(c, conta.ordens);
    placar.corrigiu = std::exchange(c.corrigido, {});
    // A trade booked "à mão" while a stop of it left the book unexplained: the stop may have
    // closed it, under the id of the order it became. The look-up goes on until it answers.
    bool a_conferir = false;
    for (const ComandoFuturos& x : consulta) {
        const auto* stop = std::get_if<ComandoFuturos::ConferirStop>(&x.valor);
        for (const TrechoDoSetup* t : placar.a_mao) {
            if (!stop || t->ordem_da_saida == 0) continue;
            SaidaAConferir s{stop->id_cliente, t->inicio_ms, t->ordem_da_saida, t->inicio_id};
            if (!tem(c.saidas_a_conferir, s)) c.saidas_a_conferir.push_back(std::move(s));
            a_conferir = true;
        }
    }
    if (a_conferir) {
        placar.fechou += " O stop dessa operação tinha saído do livro sem o app saber se executou: conferindo na Binance se foi o stop que executou.";
    }
    std::string corrida = corrida_contra_o_usuario(c, razao);
    Operacao* op = c.operacao_aberta();
    if (op && std::ranges::none_of(razao.trechos, [&](const TrechoDoSetup& t) {
            return comeca_em(*op, t.inicio_ms, t.inicio_id) && t.lado == op->aberta.lado;
        })) {
        placar.fechou += (placar.fechou.empty() ? "" : " ") + fechar_sem_negocios(c, conta, razao, *op, agora);
        // Without the exit's fills the split of this reading is not known: nothing is told of it.
        corrida.clear();
        op = nullptr;
    }
    if (op) {
        // The setup's part is open: its tip filled, it grew, or it is being watched. What its tips
        // took of the user's is said for as long as it lasts.
        if (placar.abriu) c.corrida_contada.clear();
        c.corrida_contada += corrida;
        corrida = c.corrida_contada;
        std::string antes = placar.corrigiu.empty() ? std::string() : placar.corrigiu + " ";
        if (!placar.fechou.empty()) antes += placar.fechou + " ";
        if (placar.abriu) {
            c.no_livro.reset();
            if (placar.virou) {
                antes += fmt::format("A ponta de {} passou da saída e abriu uma operação nova: ",
                                     op->aberta.lado == Lado::Comprado ? "compra" : "venda");
            }
        }
        std::vector<ComandoFuturos> comandos =
            proteger_a_parte(c, conta, *op, partes, nossas, placar.cresceu + corrida, agora);
        if (placar.abriu) {
            const Aberta& a = op->aberta;
            c.ultimo_recado = fmt::format("{} {} BTC a {} na Binance. Alvo {}, stop {}.", texto_do_lado(a.lado),
                                          texto_da_quantidade(a.quantidade), texto_do_preco(a.preco),
                                          texto_do_preco(a.alvo), texto_do_preco(a.stop)) +
                              corrida + de_quem_abriu(partes);
        }
        if (!antes.empty()) c.ultimo_recado = antes + c.ultimo_recado;
        // A trade just opened: the tips of its candle leave (the other one, or the rest of this
        // one, would trade against it), whether or not the listing still shows them.
        if (placar.abriu &&
            std::ranges::none_of(comandos, [](const ComandoFuturos& x) {
                return std::holds_alternative<ComandoFuturos::CancelarPontas>(x.valor) ||
                       std::holds_alternative<ComandoFuturos::CancelarTudo>(x.valor);
            })) {
            comandos.push_back({ComandoFuturos::CancelarPontas{}});
        }
        // The look-up goes last: it changes nothing on the book.
        comandos.insert(comandos.end(), consulta.begin(), consulta.end());
        return comandos;
    }
    const bool fechou = !placar.fechou.empty();
    if (fechou) {
        c.motivo_pedido.reset();
        c.no_livro.reset();
    }
    avancar_marco(c, razao, conta.ordens);
    const std::string corrigiu = placar.corrigiu.empty() ? std::string() : placar.corrigiu + " ";
    if (std::abs(partes.usuario) > kMeioLote) {
        auto comandos = posicao_do_usuario(c, conta, partes, nossas, placar.fechou + corrida);
        c.ultimo_recado.insert(0, corrigiu);
        return comandos;
    }
    if (fechou || !corrida.empty()) {
        // The setup's part left (the trade is booked), or an exit of ours that filled after it had
        // left took what was the user's: that reading says so before anything else, and what is
        // left of ours goes with it.
        c.ultimo_recado = placar.fechou + corrida;
        if (c.ultimo_recado.starts_with(' ')) c.ultimo_recado.erase(0, 1);
        c.ultimo_recado.insert(0, corrigiu);
        if (nossas.protecao() || nossas.alguma_ponta()) return {{ComandoFuturos::CancelarTudo{}}};
        return {};
    }
    std::vector<ComandoFuturos> comandos = sem_operacao(c, conta, candles, nossas, agora);
    c.ultimo_recado.insert(0, corrigiu);
    return comandos;
}

// Orders of ours sent without an answer wait for a late arrival from the first reading after the
// newest of them. They are forgotten only once a look-up made after the wait still did not find
// one: a late fill read after a long pause is still known as the setup's. Those a look-up found
// (`achados`) are no longer waited for, and stay.
void esperar_sem_resposta(std::vector<std::string>& ids, std::uint64_t& desde_ms, bool& nao_achado, DataHora agora,
                          const std::vector<std::string>& achados = {}) {
    if (!ids.empty()) {
        const std::uint64_t agora_ms = ms_unix_de_brasilia(agora);
        if (desde_ms == 0) desde_ms = agora_ms;
        if (agora_ms >= desde_ms + kChegadaTardiaMs && nao_achado) {
            std::erase_if(ids, [&](const std::string& id) { return !tem(achados, id); });
        }
    }
    nao_achado = false;
}

// Closes, stops and targets without an answer are looked up with every batch (`consultas_sem_resposta`)
// until each is found (a close, until it is seen to end) or the wait for it passes.
std::vector<ComandoFuturos> passo(Carteira& c, const data::ContaFuturos& conta, Candles candles, DataHora agora) {
    PorAchar por_achar{c.fechamento_nao_achado, c.alvo_nao_achado};
    esperar_sem_resposta(c.fechamentos_sem_resposta, c.fechamento_sem_resposta_desde_ms, c.fechamento_nao_achado, agora);
    esperar_sem_resposta(c.stops_sem_resposta, c.stop_sem_resposta_desde_ms, c.stop_nao_achado, agora,
                         c.stops_achados);
    std::erase_if(c.stops_achados, [&](const std::string& id) { return !tem(c.stops_sem_resposta, id); });
    esperar_sem_resposta(c.alvos_sem_resposta, c.alvo_sem_resposta_desde_ms, c.alvo_nao_achado, agora);
    // Those the wait gave up on are the user's from now on.
    por_achar.fechamento = por_achar.fechamento && !c.fechamentos_sem_resposta.empty();
    por_achar.alvo = por_achar.alvo && !c.alvos_sem_resposta.empty();
    std::vector<ComandoFuturos> comandos = passo_do_setup(c, conta, candles, agora, por_achar);
    // Told or not (a reading held for a look-up tells nothing), every fill of this reading came
    // before the next reading's listing of the book.
    for (const auto& n : conta.negocios) c.negocio_lido = std::max(c.negocio_lido, {n.hora_ms, n.id});
    return comandos;
}

}  // namespace

// An exit of a trade that ended, still known by its order id, is at stake too: it rests on the
// book, or a look-up found it filled and no reading has read that fill yet (it may have taken what
// is the user's, and he is to be told).
bool em_jogo(const Carteira& c) {
    return c.operacao_aberta() || c.no_livro || !c.ordens_no_livro.empty() || !c.pontas_sem_resposta.empty() ||
           !c.fechamentos_sem_resposta.empty() || !c.stops_sem_resposta.empty() || !c.alvos_sem_resposta.empty() ||
           !c.saidas_da_operacao.empty();
}

const char* o_que_esta_em_jogo(const Carteira& c) {
    if (c.operacao_aberta()) return "uma operação aberta";
    if (c.no_livro || !c.pontas_sem_resposta.empty()) return "pontas no livro";
    if (!c.fechamentos_sem_resposta.empty()) return "um fechamento a mercado sem resposta";
    if (!c.stops_sem_resposta.empty()) return "um stop sem resposta";
    if (!c.alvos_sem_resposta.empty()) return "um alvo sem resposta";
    if (!c.ordens_no_livro.empty()) return "ordens no livro";
    return c.saidas_da_operacao.empty() ? nullptr : "uma ordem de saída da última operação";
}

namespace {

// The client ids of ours with this prefix ("qorp-st-" for stops and closes, "qorp-al-" for
// targets, then digits) a failure names.
std::vector<std::string> ids_nomeados(std::string_view texto, std::string_view prefixo) {
    std::vector<std::string> ids;
    for (auto i = texto.find(prefixo); i != std::string_view::npos; i = texto.find(prefixo, i + 1)) {
        auto j = i + prefixo.size();
        while (j < texto.size() && std::isdigit(static_cast<unsigned char>(texto[j]))) ++j;
        if (j > i + prefixo.size()) ids.emplace_back(texto.substr(i, j - i));
    }
    return ids;
}

// The client id a look-up's result is about, when its label is `rotulo` followed by the id.
std::optional<std::string> conferido(const data::ResultadoComando& r, std::string_view rotulo) {
    if (!r.rotulo.starts_with(rotulo)) return std::nullopt;
    return r.rotulo.substr(rotulo.size());
}

// The exchange does not know the order looked up (-2013): not yet, or never.
bool nao_achada(const data::ResultadoComando& r) { return r.erro && r.erro->find("-2013") != std::string::npos; }

// An order looked up is off the book for good: nothing more of it can fill.
bool acabou(const data::OrdemFuturos& o) {
    const std::string& s = o.situacao;
    return s == "FILLED" || s == "CANCELED" || s == "EXPIRED" || s == "REJECTED" || s == "EXPIRED_IN_MATCH";
}

// The result of a look-up (`rotulo` and a client id) of an order of ours sent without an answer
// and followed in `seguidos`: its client id and the order it found. Nothing for another result,
// an order no longer followed, or one the exchange does not know (yet), which sets `nao_achado`.
struct Achada {
    std::string id_cliente;
    const data::OrdemFuturos* ordem = nullptr;
};

std::optional<Achada> achada(const data::ResultadoComando& r, std::string_view rotulo,
                             const std::vector<std::string>& seguidos, bool& nao_achado) {
    auto id_cliente = conferido(r, rotulo);
    if (!id_cliente || !tem(seguidos, *id_cliente)) return std::nullopt;
    if (r.ordens.empty()) {
        if (nao_achada(r)) nao_achado = true;
        return std::nullopt;
    }
    return Achada{std::move(*id_cliente), &r.ordens.front()};
}

// A close at market sent without an answer (alone, or after a refused stop) is followed by its
// client id, which the failure names; its look-up tells the order id its fills carry, and its end.
void anotar_fechamento(Carteira& c, const data::ResultadoComando& r) {
    constexpr std::string_view kConferir = "conferir o fechamento ";
    if (r.rotulo.starts_with(kConferir)) {
        const auto a = achada(r, kConferir, c.fechamentos_sem_resposta, c.fechamento_nao_achado);
        if (!a) return;
        if (a->ordem->id != 0) lembrar_fechamento(c, a->ordem->id);
        if (acabou(*a->ordem)) std::erase(c.fechamentos_sem_resposta, a->id_cliente);
        return;
    }
    if (!r.erro || r.erro->find(data::kEstadoDesconhecido) == std::string::npos) return;
    std::string_view do_fechamento;
    if (r.rotulo.starts_with("fechar ")) {
        do_fechamento = *r.erro;
    } else if (r.rotulo.starts_with("proteger ")) {
        const auto i = r.erro->find(" e não consegui fechar");
        if (i == std::string::npos) return;
        do_fechamento = std::string_view(*r.erro).substr(i);
    } else {
        return;
    }
    for (const std::string& id : ids_nomeados(do_fechamento, "qorp-st-")) {
        if (tem(c.fechamentos_sem_resposta, id)) continue;
        c.fechamentos_sem_resposta.push_back(id);
        c.fechamento_sem_resposta_desde_ms = 0;
        // The send's own look-up did not find it: it may reach the book right after that and fill
        // before the listing of this very batch.
        c.fechamento_nao_achado = true;
    }
}

// A stop sent without an answer that a look-up found resting is, with a trade open, one of its
// stops from then on (watched as they are, known by the order it becomes when it triggers).
// With none open it stays followed until it is seen to end: the reading cancels it, and until
// then the account stays watched.
void anotar_stop_sem_resposta(Carteira& c, const data::ResultadoComando& r) {
    const auto a = achada(r, "conferir o stop ", c.stops_sem_resposta, c.stop_nao_achado);
    if (!a) return;
    if (!tem(c.stops_achados, a->id_cliente)) c.stops_achados.push_back(a->id_cliente);
    const data::OrdemFuturos& o = *a->ordem;
    const bool de_pe = o.id == 0 && (!o.desfecho || *o.desfecho == data::DesfechoDoStop::Pendente);
    if (de_pe && !c.operacao_aberta()) {
        // Resting after its trade ended: the reading cancels it, and one that leaves the book
        // before that is looked up again (`saida_por_achar`).
        lembrar_stop(c, a->id_cliente);
        return;
    }
    std::erase(c.stops_sem_resposta, a->id_cliente);
    if (de_pe) lembrar_stop(c, a->id_cliente);
    if (c.operacao_aberta()) return;
    // With no trade open it ended: one that became an order sold what was the user's, under that
    // order's id, and its fills are the setup's (the reading tells the user).
    std::erase(c.stops_da_operacao, a->id_cliente);
    lembrar_saida(c, o.id);
}

// The look-up of a stop that may have closed a trade booked "à mão": once it says what became of
// the stop, the trade's exit is the stop's when the order it became is the one whose fill closed
// the trade. While it says nothing yet (the exchange does not answer, or the stop is still
// triggering) it is asked again.
void conferir_saida_a_mao(Carteira& c, const data::ResultadoComando& r) {
    const auto id = conferido(r, "conferir o stop ");
    if (!id) return;
    const auto deste = [&](const SaidaAConferir& s) { return s.stop == *id; };
    if (std::ranges::none_of(c.saidas_a_conferir, deste)) return;
    if (r.ordens.empty()) {
        if (nao_achada(r)) std::erase_if(c.saidas_a_conferir, deste);
        return;
    }
    const data::OrdemFuturos& o = r.ordens.front();
    if (o.id == 0 && (!o.desfecho || *o.desfecho == data::DesfechoDoStop::Pendente)) return;
    for (const SaidaAConferir& s : c.saidas_a_conferir) {
        if (!deste(s) || o.id != s.ordem) continue;
        for (Operacao& op : c.operacoes) {
            if (!comeca_em(op, s.inicio_ms, s.inicio_id) || !op.fim || op.motivo != Motivo::Mao) continue;
            op.motivo = Motivo::Stop;
            if (!c.corrigido.empty()) c.corrigido += " ";
            c.corrigido += fmt::format("A Binance confirmou que foi o stop que fechou a operação {} de {}: no placar ela "
                                       "passa de à mão para stop.",
                                       op.aberta.lado == Lado::Comprado ? "comprada" : "vendida",
                                       data::texto_dia_mes_hora(op.aberta.quando));
        }
    }
    std::erase_if(c.saidas_a_conferir, deste);
}

// A target sent without an answer: its failure names its client id (only a send without a known
// outcome names one). Its look-up found it: with a trade open it is one of the trade's targets,
// its fills the setup's, and it is followed no more. With none open it stays followed until it is
// seen to end: the reading cancels it, and until then the account stays watched. One that filled
// there, after the part it was to close had left, sold what was the user's: its fills are the
// setup's, and the reading tells the user.
void anotar_alvo_sem_resposta(Carteira& c, const data::ResultadoComando& r) {
    const bool do_alvo = r.rotulo.starts_with("proteger ") || r.rotulo.starts_with("pôr só o alvo");
    if (do_alvo && r.erro && r.erro->find("o alvo não entrou") != std::string::npos &&
        r.erro->find(data::kEstadoDesconhecido) != std::string::npos) {
        for (const std::string& id : ids_nomeados(*r.erro, "qorp-al-")) {
            if (tem(c.alvos_sem_resposta, id)) continue;
            c.alvos_sem_resposta.push_back(id);
            c.alvo_sem_resposta_desde_ms = 0;
        }
        return;
    }
    const auto a = achada(r, "conferir o alvo ", c.alvos_sem_resposta, c.alvo_nao_achado);
    if (!a) return;
    // Found, it is the setup's by its order id: one resting with no trade open may still fill (its
    // cancel may meet the market), and that fill is the setup's, on what the user holds.
    lembrar_alvo(c, a->ordem->id);
    if (!c.operacao_aberta() && !acabou(*a->ordem)) return;
    std::erase(c.alvos_sem_resposta, a->id_cliente);
}

// An entry tip sent without an answer, looked up by its client id. Found, it is known by its order
// id from now on, and its fills by it. Not known to the exchange when looked up, none of the fills
// before that moment is its own: a trade at its side and price before then is another order's.
// The exchange's clock is within the receive window of this computer's, so that moment is taken
// that much earlier. It stays followed by its price after it, since it may still reach the book.
void anotar_ponta_sem_resposta(Carteira& c, const data::ResultadoComando& r) {
    const auto id = conferido(r, "conferir a ponta ");
    if (!id) return;
    const auto desta = [&](const PontaSemResposta& p) { return p.id_cliente == *id; };
    if (!r.ordens.empty()) {
        if (r.ordens.front().id == 0) return;
        lembrar_ponta(c, r.ordens.front().id, *id);
        std::erase_if(c.pontas_sem_resposta, desta);
        // Found, it rests on the book or has traded: the readings go on reading the account's
        // fills until a listing no longer shows it, even with nothing else of the setup's in play.
        if (!tem(c.ordens_no_livro, *id)) c.ordens_no_livro.push_back(*id);
        return;
    }
    if (!nao_achada(r) || r.enviado_ms <= data::kJanelaDeRecepcaoMs) return;
    for (PontaSemResposta& p : c.pontas_sem_resposta) {
        if (desta(p)) p.desde_ms = std::max(p.desde_ms, r.enviado_ms - data::kJanelaDeRecepcaoMs);
    }
}

// What a stop sent by this result was sent to close bounds what it can sell, until a listing shows
// its quantity.
void lembrar_quantidade_do_stop(Carteira& c, const std::string& id_cliente, const data::ResultadoComando& r) {
    if (!(r.quantidade_do_stop > 0.0) || quantidade_guardada(c, id_cliente)) return;
    c.quantidade_do_stop.push_back({id_cliente, r.quantidade_do_stop});
}

// The exits of the open trade a batch placed or looked up: its targets and closes by their order
// ids, its stops by their client ids until they end, and a stop that triggered by the id of the
// order it became.
void anotar_saidas(Carteira& c, const data::ResultadoComando& r) {
    if (!c.operacao_aberta()) return;
    if (const auto conferido_stop = conferido(r, "conferir o stop ")) {
        const std::string& id_cliente = *conferido_stop;
        if (r.ordens.empty()) {
            // The exchange does not know the stop: it never stood, and nothing of it can fill.
            if (nao_achada(r)) std::erase(c.stops_da_operacao, id_cliente);
            return;
        }
        const data::OrdemFuturos& o = r.ordens.front();
        if (o.id != 0) {
            lembrar_saida(c, o.id);
            std::erase(c.stops_da_operacao, id_cliente);
        } else if (o.desfecho && *o.desfecho != data::DesfechoDoStop::Pendente) {
            // Ended with no order behind it: asking again would only say the same. A stop that
            // finished with nothing executed never filled.
            std::erase(c.stops_da_operacao, id_cliente);
        }
        return;
    }
    // A close's or a target's look-up is read where that order is followed: a close found there
    // carries a stop's prefix and is no stop of the trade.
    if (r.rotulo.starts_with("conferir ")) return;
    // A stop sent without an answer may reach the book later and fill under an order id only its
    // look-up gives: it is watched as any stop of the trade. Its client id is in the failure.
    const bool com_stop = r.rotulo.starts_with("proteger ") || r.rotulo.starts_with("trocar o stop") ||
                          r.rotulo.starts_with("pôr um stop");
    if (com_stop && r.erro && r.erro->find(data::kEstadoDesconhecido) != std::string::npos) {
        // Only the stop's own failure: the close at market that follows a refused stop is no stop.
        std::string_view do_stop = *r.erro;
        for (const char* fim : {" e não consegui fechar", "; para a posição", "; nada foi fechado"}) {
            do_stop = do_stop.substr(0, do_stop.find(fim));
        }
        for (const std::string& id : ids_nomeados(do_stop, "qorp-st-")) {
            lembrar_stop(c, id);
            lembrar_quantidade_do_stop(c, id, r);
            if (!tem(c.stops_sem_resposta, id)) {
                c.stops_sem_resposta.push_back(id);
                c.stop_sem_resposta_desde_ms = 0;
            }
        }
    }
    // A stop refused ends in a close at market: every order of that result is a close.
    const bool fechamentos = r.rotulo.starts_with("fechar ") ||
                             (r.rotulo.starts_with("proteger ") && r.erro && r.erro->starts_with("o stop não entrou"));
    for (const auto& o : r.ordens) {
        if (!fechamentos && o.papel == data::PapelOrdem::Alvo) {
            lembrar_alvo(c, o.id);
        } else if (fechamentos) {
            lembrar_fechamento(c, o.id);
        } else if (o.papel == data::PapelOrdem::Stop) {
            lembrar_stop(c, o.id_cliente);
            lembrar_quantidade_do_stop(c, o.id_cliente, r);
        }
    }
}

}  // namespace

namespace {

// Whether an arm's failure leaves the tip of this side without a known outcome: a failure says
// so, and names that tip's client id (or no tip's at all, when it cannot tell them apart).
bool ponta_sem_desfecho(const data::ResultadoComando& r, data::PapelOrdem papel) {
    if (!r.erro || r.erro->find(data::kEstadoDesconhecido) == std::string::npos) return false;
    if (std::ranges::any_of(r.ordens, [&](const data::OrdemFuturos& o) { return o.papel == papel; })) return false;
    const std::string deste = fmt::format("qorp-{}-", data::codigo_do_papel(papel));
    return r.erro->find(deste) != std::string::npos ||
           (r.erro->find("qorp-pc-") == std::string::npos && r.erro->find("qorp-pv-") == std::string::npos);
}

}  // namespace

std::optional<std::string> anotar_resultados(Carteira& c, const std::vector<data::ResultadoComando>& resultados) {
    std::optional<std::string> aviso;
    if (std::exchange(c.pontas_pedidas, false) && c.no_livro) {
        // Only the tips the exchange took rest: a fill is matched against what is really there.
        // A tip whose send has no known outcome (no reply and no look-up answered) may rest all
        // the same, with no id of it known: it stays counted, so that its fill is still matched
        // by its price and protected.
        bool compra = false;
        bool venda = false;
        for (const auto& r : resultados) {
            if (!r.rotulo.starts_with("armar ")) continue;
            compra = compra || ponta_sem_desfecho(r, data::PapelOrdem::PontaCompra);
            venda = venda || ponta_sem_desfecho(r, data::PapelOrdem::PontaVenda);
            for (const auto& o : r.ordens) {
                compra = compra || o.papel == data::PapelOrdem::PontaCompra;
                venda = venda || o.papel == data::PapelOrdem::PontaVenda;
            }
        }
        // A side whose send had no answer is followed by its price until the listing shows it,
        // from the pair's send on (where the fills are read from).
        for (const auto& r : resultados) {
            if (!r.rotulo.starts_with("armar ")) continue;
            const auto sem = [&](bool lado_compra, const std::optional<double>& preco) {
                if (!preco) return;
                const data::PapelOrdem papel = lado_compra ? data::PapelOrdem::PontaCompra : data::PapelOrdem::PontaVenda;
                if (!ponta_sem_desfecho(r, papel)) return;
                const auto ids = ids_nomeados(*r.erro, lado_compra ? "qorp-pc-" : "qorp-pv-");
                PontaSemResposta p{lado_compra, *preco, c.negocios_desde_ms, ids.empty() ? std::string() : ids.front()};
                if (tem(c.pontas_sem_resposta, p)) return;
                c.pontas_sem_resposta.push_back(p);
                c.sem_resposta_desde_ms = 0;
            };
            sem(true, c.no_livro->compra);
            sem(false, c.no_livro->venda);
        }
        if (!compra) c.no_livro->compra.reset();
        if (!venda) c.no_livro->venda.reset();
        if (!compra && !venda) c.no_livro.reset();
    }
    for (const auto& r : resultados) {
        for (const auto& o : r.ordens) {
            if (o.papel == data::PapelOrdem::PontaCompra || o.papel == data::PapelOrdem::PontaVenda) {
                lembrar_ponta(c, o.id, o.id_cliente);
            }
        }
        anotar_saidas(c, r);
        conferir_saida_a_mao(c, r);
        anotar_stop_sem_resposta(c, r);
        anotar_fechamento(c, r);
        anotar_alvo_sem_resposta(c, r);
        anotar_ponta_sem_resposta(c, r);
        // A target no longer on the book when the close was to follow: the close did not go.
        const bool alvo_fora = r.erro && r.rotulo == "cancelar o alvo";
        if (!alvo_fora && (!r.erro || !r.rotulo.starts_with("fechar ") || !r.ordens.empty())) continue;
        // The close did not go out, and nothing after it in its batch ran: the stop is still on
        // the book. The exit is labelled by whatever closes it in the end, and a time exit is
        // asked again on the next reading.
        const bool tempo = c.motivo_pedido == Motivo::Tempo;
        c.motivo_pedido.reset();
        // A target the last reading listed stays too, unless this batch took it off before the close.
        const bool alvo_tirado = std::ranges::any_of(
            resultados, [](const data::ResultadoComando& x) { return x.rotulo == "cancelar o alvo" && !x.erro; });
        const auto listada = [&](data::PapelOrdem papel) {
            return std::ranges::any_of(c.ordens_no_livro, [&](const std::string& id) { return data::papel_da_ordem(id) == papel; });
        };
        const bool alvo_fica = !alvo_tirado && listada(data::PapelOrdem::Alvo);
        // Where the last listing showed no stop of ours (one refused, or the user took it off), the
        // part is bare until the next reading puts one back, and that is what is said.
        std::string fica = fmt::format("{} no livro da Binance e a posição segue protegida",
                                       alvo_fica ? "O stop e o alvo do setup continuam" : "O stop continua");
        if (const Operacao* op = c.operacao_aberta(); op && !listada(data::PapelOrdem::Stop)) {
            const double parte = c.partes_lidas ? std::abs(c.partes_lidas->setup) : op->aberta.quantidade;
            fica = fmt::format("Nenhum stop do setup está no livro da Binance: {} BTC do setup ficam sem stop",
                               texto_da_quantidade(parte));
        }
        const std::string o_que = fmt::format("fechamento a mercado não saiu ({}). {}{}", *r.erro, fica,
                                              tempo ? "; o fechamento pelo tempo é pedido de novo na próxima leitura."
                                                    : ". Peça \"Fechar agora a mercado\" de novo quando quiser.");
        aviso = "Modo real: o " + o_que;
        // The tab no longer says the close is on its way: until a reading comes (a pause may hold
        // it back), it says what stands.
        if (c.ultimo_recado == kFechandoAMercado || c.ultimo_recado == kDesligando ||
            c.ultimo_recado.starts_with(kFechandoPeloTempo)) {
            c.ultimo_recado = std::string(c.ligado ? "O " : "Desligado. O ") + o_que;
        }
    }
    return aviso;
}

std::vector<data::ComandoFuturos> consultas_sem_resposta(const Carteira& c, const std::vector<ComandoFuturos>& comandos) {
    const auto ja_vai = [&](const ComandoFuturos& consulta) { return tem(comandos, consulta); };
    std::vector<ComandoFuturos> v;
    for (const auto& id : c.fechamentos_sem_resposta) {
        ComandoFuturos x{ComandoFuturos::ConferirFechamento{id}};
        if (!ja_vai(x)) v.push_back(std::move(x));
    }
    for (const auto& id : c.stops_sem_resposta) {
        ComandoFuturos x{ComandoFuturos::ConferirStop{id}};
        if (!ja_vai(x)) v.push_back(std::move(x));
    }
    for (const auto& id : c.alvos_sem_resposta) {
        ComandoFuturos x{ComandoFuturos::ConferirAlvo{id}};
        if (!ja_vai(x)) v.push_back(std::move(x));
    }
    for (const auto& s : c.saidas_a_conferir) {
        ComandoFuturos x{ComandoFuturos::ConferirStop{s.stop}};
        if (!ja_vai(x) && !tem(v, x)) v.push_back(std::move(x));
    }
    for (const auto& p : c.pontas_sem_resposta) {
        if (p.id_cliente.empty()) continue;
        ComandoFuturos x{ComandoFuturos::ConferirPonta{p.id_cliente}};
        if (!ja_vai(x) && !tem(v, x)) v.push_back(std::move(x));
    }
    return v;
}

std::string protecao_adiada(const Carteira& c, const data::ContaFuturos& conta,
                            const std::vector<ComandoFuturos>& adiados) {
    const Operacao* op = c.operacao_aberta();
    const bool stop = std::ranges::any_of(adiados, [](const ComandoFuturos& x) {
        return std::holds_alternative<ComandoFuturos::Proteger>(x.valor) ||
               std::holds_alternative<ComandoFuturos::ColocarStop>(x.valor);
    });
    if (!op || !stop || !c.partes_lidas) return {};
    const double parte = std::abs(c.partes_lidas->setup);
    const bool so_dele = std::abs(c.partes_lidas->usuario) <= kMeioLote;
    const double coberto = cobertura(conta.ordens, data::PapelOrdem::Stop, op->aberta.lado, parte, so_dele).quantidade;
    if (parte - coberto <= kMeioLote) return {};
    return fmt::format(" Um pedido que a Binance acabou de recusar segura esta proteção até a próxima leitura da conta: "
                       "até lá, {} BTC do setup ficam sem stop.",
                       texto_da_quantidade(parte - coberto));
}

std::vector<data::ComandoFuturos> conferir_sem_candles(Carteira& c, const data::ContaFuturos& conta, DataHora agora) {
    return passo(c, conta, {}, agora);
}

std::vector<data::ComandoFuturos> Carteira::passo_real(const data::ContaFuturos& conta, const data::Candle& anterior,
                                                       const data::Candle& atual, DataHora agora) {
    return passo(*this, conta, {&anterior, &atual}, agora);
}

std::vector<data::ComandoFuturos> Carteira::armar_real(const data::Candle& anterior, const data::Candle& atual,
                                                       const std::vector<data::OrdemAberta>& ordens) {
    std::vector<ComandoFuturos> comandos;
    if (ordens_nossas(ordens).alguma_ponta()) {
        // The previous candle's tips never filled.
        ++candles_sem_execucao;
        comandos.push_back({ComandoFuturos::CancelarPontas{}});
    }
    Armadas a = armar(setup, anterior, atual.abertura);
    ultimo_recado = texto_das_armadas(a);
    if (!a.compra && !a.venda) {
        no_livro.reset();
        return comandos;
    }
    double q = std::numeric_limits<double>::infinity();
    if (a.compra) q = std::min(q, quantidade_da_ponta(setup, *a.compra, *a.compra * (1.0 - setup.stop_pct / 100.0)));
    if (a.venda) q = std::min(q, quantidade_da_ponta(setup, *a.venda, *a.venda * (1.0 + setup.stop_pct / 100.0)));
    if (!(q > 0.0)) {
        no_livro.reset();
        ultimo_recado = "Nem o lote mínimo cabe no risco do setup: nenhuma ordem foi enviada.";
        return comandos;
    }
    comandos.push_back({ComandoFuturos::ArmarPontas{a.compra, a.venda, q}});
    // The fills of these tips are read from the candle's open on: older trades of the account
    // belong to nothing the setup holds (no trade is open while it arms), and the exchange
    // answers only a window of days after the start asked for.
    negocios_desde_ms = std::max(negocios_desde_ms, ms_unix_de_brasilia(DataHora{atual.hora}));
    no_livro = std::move(a);
    pontas_pedidas = true;
    return comandos;
}

}  // namespace qor::app::pontas
