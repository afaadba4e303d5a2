#include "pontas/modo_real.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "binance_ordens/cliente_assinado.hpp"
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

// How many tips are kept: a few candles' worth, enough for any fill a reading still lists.
constexpr std::size_t kPontasGuardadas = 16;

void lembrar_ponta(Carteira& c, std::int64_t id, const std::string& id_cliente) {
    if (id == 0) return;
    auto& v = c.pontas_enviadas;
    if (std::ranges::any_of(v, [&](const PontaEnviada& p) { return p.id == id; })) return;
    v.push_back({id, id_cliente});
    if (v.size() > kPontasGuardadas) v.erase(v.begin());
}

void lembrar_pontas(Carteira& c, const std::vector<data::OrdemAberta>& ordens) {
    for (const auto& o : ordens) {
        if (o.papel == data::PapelOrdem::PontaCompra || o.papel == data::PapelOrdem::PontaVenda) {
            lembrar_ponta(c, o.id, o.id_cliente);
        }
    }
}

std::vector<std::int64_t> ids_das_pontas(const Carteira& c) {
    std::vector<std::int64_t> v;
    for (const auto& p : c.pontas_enviadas) v.push_back(p.id);
    return v;
}

// The open trade's own exits: the order ids whose fills close it, and its stops to watch.
void lembrar_saida(Carteira& c, std::int64_t id) {
    if (id == 0 || std::ranges::find(c.saidas_da_operacao, id) != c.saidas_da_operacao.end()) return;
    c.saidas_da_operacao.push_back(id);
}

void lembrar_stop(Carteira& c, const std::string& id_cliente) {
    if (id_cliente.empty() || std::ranges::find(c.stops_da_operacao, id_cliente) != c.stops_da_operacao.end()) return;
    c.stops_da_operacao.push_back(id_cliente);
}

void lembrar_alvo(Carteira& c, std::int64_t id) {
    lembrar_saida(c, id);
    if (id != 0 && std::ranges::find(c.alvos_da_operacao, id) == c.alvos_da_operacao.end()) {
        c.alvos_da_operacao.push_back(id);
    }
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

// Whether the open trade's exits are known by their orders. A trade opened by a version that did
// not keep them is read as before: every exit trade since its entry is its exit.
bool saidas_conhecidas(const Carteira& c) { return !c.saidas_da_operacao.empty() || !c.stops_da_operacao.empty(); }

// The order ids whose fills are the setup's: its tips and the open trade's exits.
std::vector<std::int64_t> ids_do_setup(const Carteira& c) {
    std::vector<std::int64_t> v = ids_das_pontas(c);
    v.insert(v.end(), c.saidas_da_operacao.begin(), c.saidas_da_operacao.end());
    return v;
}

void esquecer_saidas(Carteira& c) {
    c.saidas_da_operacao.clear();
    c.stops_da_operacao.clear();
    c.alvos_da_operacao.clear();
    c.entrada_da_anterior = 0.0;
    c.com_parte_do_usuario = false;
}

// The split of the account between the open trade and the user, folded over the fills since the
// trade's first one: before it the setup held nothing there, and the account's position then (the
// one now less those fills) was the user's. The trade's orders are its tips, its targets, and its
// other exits (its stops, as the orders they became, and the closes at market, whose reason is
// the one asked for).
Razao razao_da_operacao(const Carteira& c, const data::ContaFuturos& conta, const Operacao& op) {
    std::vector<data::NegocioFuturos> desde;
    double movido = 0.0;
    for (const auto& n : conta.negocios) {
        if (n.hora_ms < op.inicio_ms) continue;
        desde.push_back(n);
        movido += n.comprador ? n.quantidade : -n.quantidade;
    }
    OrdensDoSetup d;
    for (const auto& p : c.pontas_enviadas) d.ordens.push_back({p.id, std::nullopt});
    for (std::int64_t id : c.saidas_da_operacao) {
        const bool alvo = std::ranges::find(c.alvos_da_operacao, id) != c.alvos_da_operacao.end();
        d.ordens.push_back({id, alvo ? Motivo::Alvo : c.motivo_pedido.value_or(Motivo::Stop)});
    }
    return repartir_posicao({0.0, conta.posicao.quantidade - movido}, desde, d);
}

// The open trade's own figures from that split: its first trade, when the fills show it.
std::optional<TrechoDoSetup> trecho_da_operacao(const Carteira& c, const data::ContaFuturos& conta,
                                                const Operacao& op) {
    Razao r = razao_da_operacao(c, conta, op);
    if (r.trechos.empty() || r.trechos.front().lado != op.aberta.lado) return std::nullopt;
    return r.trechos.front();
}

// Our orders of role `papel` on the side that closes a position of `lado`: the quantity they
// cover and their client ids. A stop listed without a quantity closes the whole position: it
// covers the trade only while the position is the trade's alone.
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
        const double q = o.quantidade > 0.0 ? o.quantidade : (so_dele ? parte : 0.0);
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

std::vector<ComandoFuturos> saida_na_conta(Carteira& c, const data::ContaFuturos& conta, Operacao& op,
                                           const OrdensNossas& nossas, DataHora agora);
std::vector<ComandoFuturos> posicao_sem_operacao(Carteira& c, const data::ContaFuturos& conta, DataHora agora);

// The account holds the other side of the open trade, and the setup's own orders explain it: a
// tip of the other side filled past the trade (the market reached it as its cancel went out),
// closing the trade and opening the other side with the rest. The trade is booked closed by that
// fill, and the rest is a new trade of the setup's, protected at once; the old trade's target and
// stop, on the wrong side now, leave after the new stop is in. Nothing without such fills.
std::optional<std::vector<ComandoFuturos>> virada_pela_ponta(Carteira& c, const data::ContaFuturos& conta,
                                                             Operacao& op, const OrdensNossas& nossas, DataHora agora) {
    const Aberta& a = op.aberta;
    const std::vector<std::int64_t> do_setup = ids_do_setup(c);
    const SaidaNaConta s = apurar_saida(conta.negocios, op.inicio_ms, a.lado, a.preco, conta.posicao.preco_marca,
                                        c.ultimo_preco, &do_setup);
    if (!s.negocios_de_saida || s.quantidade < a.quantidade + kMeioLote) return std::nullopt;
    const Lado novo = lado_da_posicao(conta.posicao.quantidade);
    const std::optional<EntradaNaConta> e =
        entrada_da_ponta(conta.negocios, novo, std::nullopt, ids_das_pontas(c), op.inicio_ms);
    if (!e) return std::nullopt;
    const std::size_t velha = std::size_t(&op - c.operacoes.data());
    const Lado lado_velho = a.lado;
    // The old trade's exits other than these fills took the rest of it; these closed what was left.
    const double a_fechar = a.quantidade - (s.quantidade - e->quantidade);
    saida_na_conta(c, conta, op, nossas, agora);
    const std::string saida = c.ultimo_recado;
    // The new trade's entry is read from the crossing tip's first fill, which is in both trades;
    // the old trade's own entry, before it, is not the new one's. The readings go on from there.
    c.negocios_desde_ms = e->inicio_ms;
    std::vector<ComandoFuturos> comandos = posicao_sem_operacao(c, conta, agora);
    Operacao* nova = c.operacao_aberta();
    if (!nova) return comandos;
    // What of those fills closed the old trade (what it still held when they came) is not the new
    // one's, now or when more of its side fills.
    c.entrada_da_anterior = std::clamp(a_fechar, 0.0, e->quantidade);
    // The crossing fill's fee is shared by quantity between the trade it closed and the one it opened.
    const double parte_da_taxa = e->taxas * std::min(1.0, nova->aberta.quantidade / e->quantidade);
    nova->taxas = parte_da_taxa;
    Operacao& fechada = c.operacoes[velha];
    if (fechada.taxas) *fechada.taxas -= parte_da_taxa;
    if (fechada.resultado) *fechada.resultado += parte_da_taxa;
    const char* ponta = novo == Lado::Comprado ? "compra" : "venda";
    nova->porque = fmt::format("A ponta de {} do setup executou a {} além da saída da operação {}: o que passou dela "
                               "abriu esta operação.",
                               ponta, texto_do_preco(e->preco), lado_velho == Lado::Comprado ? "comprada" : "vendida");
    c.ultimo_recado = fmt::format("{} A ponta de {} passou da saída e abriu uma operação nova: {}", saida, ponta,
                                  c.ultimo_recado);
    // The new stop goes in first; then everything of ours listed before it leaves: the old
    // trade's exits (on the wrong side now) and the tips.
    std::vector<std::string> velhas;
    for (const auto& o : conta.ordens) {
        if (o.papel) velhas.push_back(o.id_cliente);
    }
    std::erase_if(comandos, [](const ComandoFuturos& x) { return !std::holds_alternative<ComandoFuturos::Proteger>(x.valor); });
    if (!velhas.empty()) comandos.push_back({ComandoFuturos::CancelarOrdens{std::move(velhas)}});
    return comandos;
}

// A stop of the open trade left the book, and the account shows an exit no order of the setup
// explains: it may be the stop's fill (under the id of the order the stop became) or a trade by
// hand. The stop is looked up before anything is sent over the position or the exit is booked.
// Stops gone without such a fill were cancelled (by the setup, or by hand) and are forgotten.
std::optional<ComandoFuturos> conferir_stop_sumido(Carteira& c, const data::ContaFuturos& conta, const Operacao& op) {
    const std::vector<std::string> sumidos = stops_sumidos(c, conta.ordens);
    if (sumidos.empty()) return std::nullopt;
    const Aberta& a = op.aberta;
    const std::vector<std::int64_t> do_setup = ids_do_setup(c);
    const SaidaNaConta nossa = apurar_saida(conta.negocios, op.inicio_ms, a.lado, a.preco, conta.posicao.preco_marca,
                                            c.ultimo_preco, &do_setup);
    const SaidaNaConta todas =
        apurar_saida(conta.negocios, op.inicio_ms, a.lado, a.preco, conta.posicao.preco_marca, c.ultimo_preco);
    const double sem_dono =
        (todas.negocios_de_saida ? todas.quantidade : 0.0) - (nossa.negocios_de_saida ? nossa.quantidade : 0.0);
    if (sem_dono > kMeioLote) {
        c.ultimo_recado = fmt::format(
            "O stop do setup saiu do livro e a conta mostra uma saída de {} BTC que o app ainda não ligou a ele: "
            "conferindo na Binance se foi o stop que executou.",
            texto_da_quantidade(sem_dono));
        return ComandoFuturos{ComandoFuturos::ConferirStop{sumidos.front()}};
    }
    for (const auto& id : sumidos) std::erase(c.stops_da_operacao, id);
    return std::nullopt;
}

// A position and an open trade of the same side: the trade's own fills, its exit, the time
// limit, then the protection. Every order acts on the trade's own part: what the account holds
// besides it is the user's and is never protected, closed or booked here.
std::vector<ComandoFuturos> com_posicao_e_operacao(Carteira& c, const data::ContaFuturos& conta, Operacao& op,
                                                   const OrdensNossas& nossas, DataHora agora) {
    Aberta& a = op.aberta;
    const Lado na_conta = lado_da_posicao(conta.posicao.quantidade);
    if (na_conta != a.lado) {
        if (auto virada = virada_pela_ponta(c, conta, op, nossas, agora)) return std::move(*virada);
        c.ultimo_recado = fmt::format("O placar diz {} e a conta diz {}: não mexo em nada até isso bater.",
                                      texto_do_lado(a.lado), texto_do_lado(na_conta));
        return {};
    }
    const double na_conta_qtd = std::abs(conta.posicao.quantidade);
    // The rest of a partly filled tip that filled before its cancel landed is the trade's too:
    // it grows by it, at the tip's own price, and gets its protection.
    std::string cresceu;
    // A trade opened by the rest of a fill that closed the trade before it counts that fill net of
    // what closed the other.
    // What the setup's own fills gave it, never what they took from a position of the user's
    // (a tip that filled against a short of the user's closed that first: only its rest is the
    // setup's).
    const std::optional<TrechoDoSetup> trecho = trecho_da_operacao(c, conta, op);
    if (auto e = entrada_da_ponta(conta.negocios, a.lado, a.preco, ids_das_pontas(c), op.inicio_ms);
        e && e->quantidade - c.entrada_da_anterior > a.quantidade + kMeioLote &&
        (!trecho || trecho->entrou > a.quantidade + kMeioLote)) {
        const double q = trecho ? std::min(trecho->entrou, e->quantidade - c.entrada_da_anterior)
                                : e->quantidade - c.entrada_da_anterior;
        cresceu = fmt::format(" A ponta executou mais {} BTC depois da entrada: a operação passou a {} BTC.",
                              texto_da_quantidade(q - a.quantidade), texto_da_quantidade(q));
        a.preco = e->preco;
        a.quantidade = q;
        op.taxas = e->taxas * (q / e->quantidade);
    }
    // The trade's part has left when the fills of its own exit orders cover its quantity (its
    // target or stop filled, or its close at market went out): what stays in the account is the
    // user's. A trade the user makes by hand meanwhile is never one of them.
    const std::vector<std::int64_t> do_setup = ids_do_setup(c);
    const SaidaNaConta s = apurar_saida(conta.negocios, op.inicio_ms, a.lado, a.preco, conta.posicao.preco_marca,
                                        c.ultimo_preco, saidas_conhecidas(c) ? &do_setup : nullptr);
    const double saiu = s.negocios_de_saida ? s.quantidade : 0.0;
    if (s.negocios_de_saida && a.quantidade - saiu <= kMeioLote) {
        c.parte_lida.reset();
        auto comandos = saida_na_conta(c, conta, op, nossas, agora);
        c.ultimo_recado += fmt::format(" A posição que ficou na Binance ({} BTC) não é do setup, e ele não mexe nela.",
                                       texto_da_quantidade(na_conta_qtd));
        return comandos;
    }
    if (auto conferir = conferir_stop_sumido(c, conta, op)) return {std::move(*conferir)};
    // What the account holds below the setup's part was sold by hand: the rest is the setup's.
    const double parte = std::min(a.quantidade - saiu, na_conta_qtd);
    c.parte_lida = parte;
    const bool so_dele = na_conta_qtd <= parte + kMeioLote;
    c.com_parte_do_usuario = !so_dele;
    const std::string de_quem =
        so_dele ? cresceu
                : cresceu + fmt::format(" A posição na Binance tem {} BTC: {} BTC além dos {} do setup são seus, e o "
                                        "setup não mexe neles.",
                                        texto_da_quantidade(na_conta_qtd), texto_da_quantidade(na_conta_qtd - parte),
                                        texto_da_quantidade(parte));
    if (c.setup.minutos_maximos > 0 && op.minutos(agora) >= c.setup.minutos_maximos && !c.motivo_pedido) {
        c.motivo_pedido = Motivo::Tempo;
        c.ultimo_recado = "Tempo máximo em posição: fechando a mercado." + de_quem;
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
    const Cobertura stops = cobertura(conta.ordens, data::PapelOrdem::Stop, a.lado, parte, so_dele);
    const Cobertura alvos = cobertura(conta.ordens, data::PapelOrdem::Alvo, a.lado, parte, so_dele);
    const std::vector<std::string> contrarias = do_outro_lado(conta.ordens, a.lado);
    // Our orders of one role that close more than the setup's part: what the message says, and
    // the ids that leave (all but one of the part, with the exits on the wrong side).
    const auto grandes = [&](const char* qual, const Cobertura& cob) {
        c.ultimo_recado =
            fmt::format("{} a {}: o {} no livro fecha {} BTC, mais que os {} BTC do setup; trocando por um {} de {} BTC.",
                        texto_do_lado(a.lado), texto_do_preco(a.preco), qual, texto_da_quantidade(cob.quantidade),
                        texto_da_quantidade(parte), qual, texto_da_quantidade(parte)) +
            de_quem;
        std::vector<std::string> sair = cob.ids;
        if (cob.da_parte) std::erase(sair, *cob.da_parte);
        sair.insert(sair.end(), contrarias.begin(), contrarias.end());
        return sair;
    };
    if (stops.quantidade > parte + kMeioLote) {
        // The stops close more than the setup's part (its target filled in part, or part was sold
        // by hand): triggered, they would take what the account holds besides it. A stop of the
        // part goes in first and the old ones leave after it, so the position is never bare; a
        // refused new stop leaves the old one standing. One of the part that already stands
        // (placed at an earlier reading whose cancel failed) stays, and no new one is added.
        std::vector<std::string> sair = grandes("stop", stops);
        if (stops.da_parte) return {{ComandoFuturos::CancelarOrdens{std::move(sair)}}};
        return {{ComandoFuturos::ColocarStop{parte, a.stop, a.lado}}, {ComandoFuturos::CancelarOrdens{std::move(sair)}}};
    }
    const double falta_stop = parte - stops.quantidade;
    const double falta_alvo = parte - alvos.quantidade;
    if (falta_stop <= kMeioLote && alvos.quantidade > parte + kMeioLote) {
        // The targets close more than the setup's part (a stop of part of it filled, or part was
        // sold by hand): filled, they would take the user's. They leave (one of the part stays),
        // and the next reading puts one of the part back; the stop holds the position meanwhile.
        return {{ComandoFuturos::CancelarOrdens{grandes("alvo", alvos)}}};
    }
    std::vector<ComandoFuturos> comandos;
    if (falta_stop <= kMeioLote && falta_alvo <= kMeioLote) {
        c.ultimo_recado = fmt::format("{} a {} na Binance, alvo em {} ({}% daqui), stop em {}, os dois no livro.",
                                      texto_do_lado(a.lado), texto_do_preco(a.preco), texto_do_preco(a.alvo),
                                      core::formatar_numero(std::abs(a.alvo - c.ultimo_preco) / c.ultimo_preco * 100.0, 2),
                                      texto_do_preco(a.stop)) +
                          de_quem;
        // An entry tip of ours still resting (its cancel was lost) would trade against the
        // position: it goes now, with any exit of ours on the wrong side.
        if (nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        if (!contrarias.empty()) comandos.push_back({ComandoFuturos::CancelarOrdens{contrarias}});
        return comandos;
    }
    const bool tem_stop = falta_stop < parte - kMeioLote;
    const char* falta = falta_stop <= kMeioLote ? "sem alvo" : falta_alvo <= kMeioLote ? "sem stop" : "sem alvo e sem stop";
    c.ultimo_recado =
        fmt::format("{} a {}, {} no livro: repondo a proteção.", texto_do_lado(a.lado), texto_do_preco(a.preco), falta) + de_quem;
    if (falta_stop <= kMeioLote) {
        // Only the target is missing (refused, say, by the price band): it goes in alone. The
        // standing stop is never cancelled to be placed again, which would leave the position
        // bare for a request and for good if the new stop were refused. A leftover entry tip
        // goes first: it could add to the position, while the stop already holds it.
        if (nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        if (!contrarias.empty()) comandos.push_back({ComandoFuturos::CancelarOrdens{contrarias}});
        comandos.push_back({ComandoFuturos::ColocarAlvo{falta_alvo, a.alvo, a.lado}});
        return comandos;
    }
    if (tem_stop) {
        // A stop covers part of the trade (it grew after it was protected): the rest gets its
        // own stop and target, and the standing ones stay.
        comandos.push_back({ComandoFuturos::Proteger{falta_stop, a.alvo, a.stop, a.lado}});
        if (nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
        if (!contrarias.empty()) comandos.push_back({ComandoFuturos::CancelarOrdens{contrarias}});
        return comandos;
    }
    if (nossas.protecao()) comandos.push_back({ComandoFuturos::CancelarTudo{}});
    comandos.push_back({ComandoFuturos::Proteger{parte, a.alvo, a.stop, a.lado}});
    // Without a target or stop to cancel, tips left over are cancelled after the protection
    // is in, so that a failed cancel never holds the protection back.
    if (!nossas.protecao() && nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarPontas{}});
    return comandos;
}

// A position and no trade open: the instance's own tip filled, or someone else's position.
std::vector<ComandoFuturos> posicao_sem_operacao(Carteira& c, const data::ContaFuturos& conta, DataHora agora) {
    const double posicao = conta.posicao.quantidade;
    const Lado lado = lado_da_posicao(posicao);
    std::optional<double> ponta;
    if (c.no_livro) ponta = lado == Lado::Vendido ? c.no_livro->venda : c.no_livro->compra;
    // Only fills of the instance's own tips make a trade: a position opened or grown by hand on
    // the same account is never protected, closed or booked here, and a fill of the setup's tip
    // on top of it is the setup's, for its own quantity.
    // A fill of any tip the setup placed is its own, whether or not it still counts that tip as
    // resting (the rest of an old tip whose cancel failed fills after the trade it opened ended).
    // Fills before `negocios_desde_ms` belong to trades already booked.
    const std::vector<std::int64_t> ids = ids_das_pontas(c);
    const std::optional<EntradaNaConta> entrada = entrada_da_ponta(conta.negocios, lado, ponta, ids, c.negocios_desde_ms);
    if (!entrada) {
        c.ultimo_recado = fmt::format(
            "A conta está {} {} BTC a {}, e o app não pôs esta posição. Nada foi gravado no placar: resolva na "
            "Binance antes de continuar.",
            texto_do_lado(lado), texto_da_quantidade(std::abs(posicao)), texto_do_preco(conta.posicao.preco_entrada));
        // A target or stop of ours still listed belongs to a trade already gone (its cancel was
        // lost): left there, it would act on the user's own position.
        const OrdensNossas nossas = ordens_nossas(conta.ordens);
        if (nossas.protecao()) return {{ComandoFuturos::CancelarTudo{}}};
        // A tip of ours on the other side would trade against the user's position: filled, it
        // would close the user's part (one account holds one net position) and leave the setup's
        // exit, reducing only, unable to give it back. It leaves the book; the same side stays.
        const bool contra = lado == Lado::Comprado ? nossas.ponta_venda : nossas.ponta_compra;
        if (contra) {
            c.ultimo_recado += fmt::format(" A ponta de {} do setup saiu do livro: executada, ela fecharia a sua posição.",
                                           lado == Lado::Comprado ? "venda" : "compra");
            return {{ComandoFuturos::CancelarPontas{lado == Lado::Comprado ? data::PapelOrdem::PontaVenda
                                                                           : data::PapelOrdem::PontaCompra}}};
        }
        return {};
    }
    // Both tips filled between two readings: the other one's fills took part of this side's
    // back. The trade holds this side's fills, and the other tip's order counts among its exits,
    // so what it still holds is what the account shows.
    // The same holds for a tip of the other side that is no longer counted as resting (the pair
    // of the candle before, both filled as their cancels went out): what they took back is not in
    // the account, and a position the user opened meanwhile is not the setup's.
    const Lado outro = lado == Lado::Comprado ? Lado::Vendido : Lado::Comprado;
    std::vector<std::int64_t> da_outra;
    double outra_q = 0.0;
    std::uint64_t inicio_ms = entrada->inicio_ms;
    for (const auto& n : conta.negocios) {
        const bool dela = n.hora_ms >= c.negocios_desde_ms && (n.comprador == (outro == Lado::Comprado)) &&
                          std::ranges::find(ids, n.id_ordem) != ids.end();
        if (!dela) continue;
        outra_q += n.quantidade;
        inicio_ms = std::min(inicio_ms, n.hora_ms);
        if (std::ranges::find(da_outra, n.id_ordem) == da_outra.end()) da_outra.push_back(n.id_ordem);
    }
    const double na_conta = std::abs(posicao);
    const double q = da_outra.empty() ? std::min(entrada->quantidade, na_conta) : entrada->quantidade;
    // What the setup still holds: its side's fills less what the other tip took back.
    const double do_setup = std::max(0.0, q - outra_q);
    const bool so_dele = na_conta <= do_setup + kMeioLote;
    const double preco = so_dele ? conta.posicao.preco_entrada : entrada->preco;
    const double s = lado == Lado::Comprado ? 1.0 : -1.0;
    const double alvo = preco * (1.0 + s * c.setup.alvo_pct / 100.0);
    const double stop = preco * (1.0 - s * c.setup.stop_pct / 100.0);
    c.ultimo_recado = fmt::format("{} {} BTC a {} na Binance. Alvo {}, stop {}.", texto_do_lado(lado),
                                  texto_da_quantidade(q), texto_do_preco(preco), texto_do_preco(alvo), texto_do_preco(stop));
    if (!so_dele) {
        c.ultimo_recado += fmt::format(" A posição na Binance tem {} BTC: {} BTC além dos {} do setup são seus, e o "
                                       "setup não mexe neles.",
                                       texto_da_quantidade(na_conta), texto_da_quantidade(na_conta - do_setup),
                                       texto_da_quantidade(do_setup));
    }
    Operacao o;
    o.aberta = {agora, lado, preco, q, stop, alvo};
    if (c.no_livro) {
        o.candle = c.no_livro->candle;
        o.maxima = c.no_livro->maxima;
        o.minima = c.no_livro->minima;
        o.porque = fmt::format("Executou na Binance a ordem da {} do candle de {} ({}).",
                               lado == Lado::Comprado ? "mínima" : "máxima",
                               data::texto_dia_mes_hora(c.no_livro->candle), texto_do_preco(preco));
    } else {
        // A tip of an earlier candle, no longer counted as resting, filled late.
        o.candle = c.candle_lido.value_or(agora);
        o.porque = fmt::format("Executou na Binance o resto de uma ponta do setup de um candle anterior ({}).",
                               texto_do_preco(preco));
    }
    o.apurado = true;
    o.inicio_ms = inicio_ms;
    o.taxas = entrada->taxas;
    c.operacoes.push_back(std::move(o));
    c.no_livro.reset();
    esquecer_saidas(c);
    for (std::int64_t id : da_outra) lembrar_saida(c, id);
    const double protegida = std::min(do_setup, na_conta);
    if (protegida <= kMeioLote) {
        // The tips took back all they gave: the trade ends at the next reading, and the position
        // left is the user's, which nothing here protects or closes.
        c.parte_lida = 0.0;
        c.ultimo_recado = fmt::format("As duas pontas do setup executaram e se desfizeram: a posição de {} BTC na "
                                      "Binance é sua, e o setup não mexe nela.",
                                      texto_da_quantidade(na_conta));
        return {{ComandoFuturos::CancelarPontas{}}};
    }
    c.parte_lida = protegida;
    return {{ComandoFuturos::CancelarPontas{}}, {ComandoFuturos::Proteger{protegida, alvo, stop, lado}}};
}

// Flat with no trade open, and both tips filled between two readings for one quantity: the
// round trip is booked as one trade, entered by the tip that filled first and left by the other
// (a maker fill, booked as the target is). False when the trades show no such pair.
bool ida_e_volta(Carteira& c, const data::ContaFuturos& conta, DataHora agora) {
    const Armadas& armadas = *c.no_livro;
    if (!armadas.compra || !armadas.venda) return false;
    const std::vector<std::int64_t> ids = ids_das_pontas(c);
    const auto compra = entrada_da_ponta(conta.negocios, Lado::Comprado, armadas.compra, ids, c.negocios_desde_ms);
    const auto venda = entrada_da_ponta(conta.negocios, Lado::Vendido, armadas.venda, ids, c.negocios_desde_ms);
    if (!compra || !venda || std::abs(compra->quantidade - venda->quantidade) > kMeioLote) return false;
    const bool comprou_antes = compra->inicio_ms <= venda->inicio_ms;
    const Lado lado = comprou_antes ? Lado::Comprado : Lado::Vendido;
    const EntradaNaConta& e = comprou_antes ? *compra : *venda;
    const EntradaNaConta& x = comprou_antes ? *venda : *compra;
    const double sinal = lado == Lado::Comprado ? 1.0 : -1.0;
    const double taxas = e.taxas + x.taxas;
    const double resultado = (x.preco - e.preco) * sinal * e.quantidade - taxas;
    Operacao o;
    o.aberta = {agora, lado, e.preco, e.quantidade, e.preco * (1.0 - sinal * c.setup.stop_pct / 100.0),
                e.preco * (1.0 + sinal * c.setup.alvo_pct / 100.0)};
    o.candle = armadas.candle;
    o.maxima = armadas.maxima;
    o.minima = armadas.minima;
    o.porque = fmt::format("As duas pontas do candle de {} executaram na Binance entre duas leituras: entrada a {}, "
                           "saída pela outra ponta a {}.",
                           data::texto_dia_mes_hora(armadas.candle), texto_do_preco(e.preco), texto_do_preco(x.preco));
    o.fim = agora;
    o.preco_saida = x.preco;
    o.motivo = Motivo::Alvo;
    o.resultado = resultado;
    o.apurado = true;
    o.inicio_ms = e.inicio_ms;
    o.taxas = taxas;
    c.operacoes.push_back(std::move(o));
    c.no_livro.reset();
    for (const auto& n : conta.negocios) c.negocios_desde_ms = std::max(c.negocios_desde_ms, n.hora_ms + 1);
    c.ultimo_recado = fmt::format(
        "As duas pontas executaram entre duas leituras: {} {} BTC a {} e saída pela outra ponta a {}, {} USDT com {} de "
        "taxa.",
        texto_do_lado(lado), texto_da_quantidade(e.quantidade), texto_do_preco(e.preco), texto_do_preco(x.preco),
        core::formatar_com_sinal(resultado, 2), core::formatar_numero(taxas, 2));
    return true;
}

// No position and a trade open: the position ended at the exchange.
std::vector<ComandoFuturos> saida_na_conta(Carteira& c, const data::ContaFuturos& conta, Operacao& op,
                                           const OrdensNossas& nossas, DataHora agora) {
    // Booked from the fills of the setup's own orders when they show the exit; else from every
    // trade since the entry (an exit whose order the setup never learned).
    const std::vector<std::int64_t> do_setup = ids_do_setup(c);
    SaidaNaConta s = apurar_saida(conta.negocios, op.inicio_ms, op.aberta.lado, op.aberta.preco,
                                  conta.posicao.preco_marca, c.ultimo_preco, &do_setup);
    if (!s.negocios_de_saida) {
        s = apurar_saida(conta.negocios, op.inicio_ms, op.aberta.lado, op.aberta.preco, conta.posicao.preco_marca,
                         c.ultimo_preco);
    }
    Motivo motivo = s.negocios_de_saida && s.todos_maker ? Motivo::Alvo : Motivo::Stop;
    // With the trade's exits known, the reason is the order that took its part: a sale by hand
    // is "à mão" and a target that filled at once past the market is still the target. A trade
    // kept by a version that did not know them is read as before.
    if (saidas_conhecidas(c)) {
        if (auto t = trecho_da_operacao(c, conta, op); t && t->motivo) motivo = *t->motivo;
    }
    if (c.motivo_pedido) motivo = *c.motivo_pedido;
    c.motivo_pedido.reset();
    c.parte_lida.reset();
    const double resultado = s.pnl - s.taxas;
    op.fim = agora;
    op.preco_saida = s.preco;
    op.motivo = motivo;
    op.resultado = resultado;
    op.taxas = s.taxas;
    op.apurado = s.negocios_de_saida;
    c.no_livro.reset();
    esquecer_saidas(c);
    if (s.ultimo_ms) c.negocios_desde_ms = *s.ultimo_ms + 1;
    c.ultimo_recado = fmt::format("Fechou por {} a {} na Binance: {} USDT, com {} de taxa.", texto_do_motivo(motivo),
                                  texto_do_preco(s.preco), core::formatar_com_sinal(resultado, 2),
                                  core::formatar_numero(s.taxas, 2));
    if (!s.negocios_de_saida) c.ultimo_recado += " (o extrato da conta ainda não trouxe o negócio de saída)";
    // Protection left over, and an entry tip whose cancel was lost, go with the trade.
    if (nossas.protecao() || nossas.alguma_ponta()) return {{ComandoFuturos::CancelarTudo{}}};
    return {};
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

struct Candles {
    const data::Candle* anterior = nullptr;
    const data::Candle* atual = nullptr;
};

std::vector<ComandoFuturos> passo(Carteira& c, const data::ContaFuturos& conta, Candles candles, DataHora agora) {
    if (candles.atual) c.ultimo_preco = candles.atual->fechamento;
    c.posicao_lida = conta.posicao.quantidade;
    lembrar_pontas(c, conta.ordens);
    lembrar_saidas(c, conta.ordens);
    c.ordens_no_livro.clear();
    for (const auto& o : conta.ordens) c.ordens_no_livro.push_back(o.id_cliente);
    Operacao* op = c.operacao_aberta();
    const OrdensNossas nossas = ordens_nossas(conta.ordens);
    const bool posicao = conta.posicao.quantidade != 0.0;
    // Switched off, a position that a tip of the setup's filled (its cancel lost to the market)
    // is still the setup's own: it is booked and protected like any other.
    const bool da_ponta = posicao && !op &&
                          entrada_da_ponta(conta.negocios, lado_da_posicao(conta.posicao.quantidade), std::nullopt,
                                           ids_das_pontas(c), c.negocios_desde_ms);
    if (!c.ligado && !em_jogo(c) && !nossas.alguma_ponta() && !nossas.protecao() && !da_ponta) {
        c.ultimo_recado = "Desligado.";
        return {};
    }
    // What is already at the exchange is watched whatever the parameters say: the open trade
    // keeps its protection and its exit is booked.
    if (posicao && op) return com_posicao_e_operacao(c, conta, *op, nossas, agora);
    if (!posicao && op) {
        if (auto conferir = conferir_stop_sumido(c, conta, *op)) return {std::move(*conferir)};
        return saida_na_conta(c, conta, *op, nossas, agora);
    }
    if (!posicao && !c.ligado) return desligado_sem_posicao(c, nossas);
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
    if (posicao) return posicao_sem_operacao(c, conta, agora);
    if (c.no_livro) ida_e_volta(c, conta, agora);

    std::vector<ComandoFuturos> comandos;
    if (!conta.ordens.empty() && !nossas.alguma_ponta()) comandos.push_back({ComandoFuturos::CancelarTudo{}});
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

}  // namespace

bool em_jogo(const Carteira& c) { return c.operacao_aberta() || c.no_livro || !c.ordens_no_livro.empty(); }

const char* o_que_esta_em_jogo(const Carteira& c) {
    if (c.operacao_aberta()) return "uma operação aberta";
    if (c.no_livro) return "pontas no livro";
    return c.ordens_no_livro.empty() ? nullptr : "ordens no livro";
}

namespace {

// The exits of the open trade a batch placed or looked up: its targets and closes by their order
// ids, its stops by their client ids until they end, and a stop that triggered by the id of the
// order it became.
void anotar_saidas(Carteira& c, const data::ResultadoComando& r) {
    if (!c.operacao_aberta()) return;
    if (r.rotulo.starts_with("conferir o stop ")) {
        const std::string id_cliente = r.rotulo.substr(std::string_view("conferir o stop ").size());
        if (r.ordens.empty()) {
            // The exchange does not know the stop: it never stood, and nothing of it can fill.
            if (r.erro && r.erro->find("-2013") != std::string::npos) std::erase(c.stops_da_operacao, id_cliente);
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
    // A stop refused ends in a close at market: every order of that result is a close.
    const bool fechamentos = r.rotulo.starts_with("fechar ") ||
                             (r.rotulo.starts_with("proteger ") && r.erro && r.erro->starts_with("o stop não entrou"));
    for (const auto& o : r.ordens) {
        if (!fechamentos && o.papel == data::PapelOrdem::Alvo) {
            lembrar_alvo(c, o.id);
        } else if (fechamentos) {
            lembrar_saida(c, o.id);
        } else if (o.papel == data::PapelOrdem::Stop) {
            lembrar_stop(c, o.id_cliente);
        }
    }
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
            if (r.erro && r.erro->find(data::kEstadoDesconhecido) != std::string::npos) compra = venda = true;
            for (const auto& o : r.ordens) {
                compra = compra || o.papel == data::PapelOrdem::PontaCompra;
                venda = venda || o.papel == data::PapelOrdem::PontaVenda;
            }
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
        // A target no longer on the book when the close was to follow: the close did not go.
        const bool alvo_fora = r.erro && r.rotulo == "cancelar o alvo";
        if (!alvo_fora && (!r.erro || !r.rotulo.starts_with("fechar ") || !r.ordens.empty())) continue;
        // The close did not go out, and nothing after it in its batch ran: the stop is still on
        // the book. The exit is labelled by whatever closes it in the end, and a time exit is
        // asked again on the next reading.
        const bool tempo = c.motivo_pedido == Motivo::Tempo;
        c.motivo_pedido.reset();
        aviso = fmt::format("Modo real: o fechamento a mercado não saiu ({}). O stop continua no livro da Binance e a "
                            "posição segue protegida{}",
                            *r.erro,
                            tempo ? "; o fechamento pelo tempo é pedido de novo na próxima leitura."
                                  : ". Peça \"Fechar agora a mercado\" de novo quando quiser.");
    }
    return aviso;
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
