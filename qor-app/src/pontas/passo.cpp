#include "pontas/passo.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "datas.hpp"
#include "fmt.hpp"
#include "pontas/conta_real.hpp"

namespace qor::app::pontas {

using namespace std::chrono;

namespace {

constexpr double kLote = 0.001;

// What a close at market of the open trade may take: the setup's part at the last reading
// (never the user's own part), or the trade's quantity before any reading.
double parte_da_operacao(const Carteira& c) {
    const double q = c.operacao_aberta()->aberta.quantidade;
    return c.partes_lidas ? std::abs(c.partes_lidas->setup) : q;
}

// The close at market of the open trade's part, asked by the user: it goes only while the
// account still holds the position the last reading showed.
data::ComandoFuturos::FecharAMercado fechamento(const Carteira& c) {
    return {parte_da_operacao(c), c.operacao_aberta()->aberta.lado,
            c.posicao_lida.value_or(std::numeric_limits<double>::quiet_NaN())};
}

// With a part of the user's in the account, the targets leave before the close: one that fills
// meanwhile stops the run, instead of the close (reducing only) taking the user's part.
std::vector<data::ComandoFuturos> alvos_antes_do_fechamento(const Carteira& c) {
    if (!c.partes_lidas || std::abs(c.partes_lidas->usuario) <= kMeioLote) return {};
    return {{data::ComandoFuturos::CancelarAlvo{}}};
}

constexpr const char* kFechamentoSemResposta =
    "O fechamento a mercado mandado antes ficou sem resposta da Binance e ainda pode chegar ao livro: nenhum outro "
    "vai até ela dizer o que houve com ele. O stop segue no livro.";

// A price moved against the position by the slippage, as every exit at market is.
double contra(Lado lado, double preco, double escorregada_pct) {
    const double e = escorregada_pct / 100.0;
    return lado == Lado::Comprado ? preco * (1.0 - e) : preco * (1.0 + e);
}

Leitura leitura_do_candle(const data::Candle& atual, bool subiu, bool desceu) {
    return Leitura{subiu, atual.maxima, desceu, atual.minima, atual.fechamento};
}

}  // namespace

const char* texto_do_lado(Lado lado) { return lado == Lado::Comprado ? "comprado" : "vendido"; }

std::optional<std::string> Setup::validar() const {
    if (minutos != 1 && minutos != 5 && minutos != 30) return "O tempo gráfico do BTC na Binance é 1, 5 ou 30 min.";
    if (!(alvo_pct > 0.0)) return "O alvo tem de ser maior que zero.";
    if (!(stop_pct > 0.0)) return "O stop tem de ser maior que zero.";
    if (!(risco_pct > 0.0 && risco_pct <= 100.0)) return "O risco por operação tem de ficar entre 0 e 100%.";
    if (!(capital > 0.0)) return "O capital tem de ser maior que zero.";
    if (!(alavancagem_maxima > 0.0)) return "A alavancagem máxima tem de ser maior que zero.";
    return std::nullopt;
}

std::int64_t Operacao::minutos(DataHora agora) const {
    const DataHora ate = fim.value_or(agora);
    return duration_cast<seconds>(ate - aberta.quando).count() / 60;
}

double Aberta::resultado(double x, Motivo motivo, DataHora agora, const Setup& s) const {
    const double bruto = lado == Lado::Comprado ? (x - preco) * quantidade : (preco - x) * quantidade;
    const double entrada = s.taxa_maker_pct / 100.0 * preco * quantidade;
    const double saida = (motivo == Motivo::Alvo ? s.taxa_maker_pct : s.taxa_taker_pct) / 100.0 * x * quantidade;
    const double horas = static_cast<double>(duration_cast<seconds>(agora - quando).count() / 60) / 60.0;
    const double sinal = lado == Lado::Comprado ? 1.0 : -1.0;
    const double funding = sinal * quantidade * preco * s.funding_pct / 100.0 * std::max(horas, 0.0) / 8.0;
    return bruto - (entrada + saida + funding);
}

Armadas armar(const Setup& s, const data::Candle& candle, double preco) {
    Armadas a;
    a.candle = candle.hora;
    a.maxima = candle.maxima;
    a.minima = candle.minima;
    std::vector<std::string> motivos;
    if (s.lados != Lados::SoComprado) {
        const double v = candle.maxima * (1.0 + s.recuo_pct / 100.0);
        if (v > preco * (1.0 + s.distancia_minima_pct / 100.0)) {
            a.venda = v;
        } else {
            motivos.emplace_back("a máxima está colada no preço");
        }
    }
    if (s.lados != Lados::SoVendido) {
        const double c = candle.minima * (1.0 - s.recuo_pct / 100.0);
        if (c < preco * (1.0 - s.distancia_minima_pct / 100.0)) {
            a.compra = c;
        } else {
            motivos.emplace_back("a mínima está colada no preço");
        }
    }
    if (!a.compra && !a.venda) {
        a.recado = fmt::format("Nenhuma ordem neste candle: {}.", fmt::join(motivos, " e "));
    } else if (!motivos.empty()) {
        a.recado = fmt::format("Uma ponta ficou de fora: {}.", motivos.front());
    }
    return a;
}

std::string texto_do_preco(double x) { return core::formatar_numero(x, 2); }

std::string texto_da_quantidade(double q) { return core::formatar_numero(q, 3); }

std::string texto_das_armadas(const Armadas& a) {
    std::string t;
    if (a.compra && a.venda) {
        t = fmt::format("Compra em {} e venda em {}, as pontas do candle de {}.", texto_do_preco(*a.compra),
                        texto_do_preco(*a.venda), data::texto_hora_minuto(a.candle));
    } else if (a.venda) {
        t = fmt::format("Só venda, em {}.", texto_do_preco(*a.venda));
    } else if (a.compra) {
        t = fmt::format("Só compra, em {}.", texto_do_preco(*a.compra));
    } else {
        return a.recado;
    }
    if (!a.recado.empty()) t += " " + a.recado;
    return t;
}

double quantidade_da_ponta(const Setup& s, double p, double stop) {
    if (!(p > 0.0) || p == stop) return 0.0;
    const double q1 = s.capital * s.risco_pct / 100.0 / std::abs(p - stop);
    const double q2 = s.capital * s.alavancagem_maxima / p;
    const double q = q2 < q1 ? q2 : q1;  // q1 when the comparison is undefined
    return std::floor(q / kLote) * kLote;
}

double nocional_da_ponta(const Setup& s) {
    const double pelo_risco = s.stop_pct > 0.0 ? s.capital * s.risco_pct / s.stop_pct
                                               : std::numeric_limits<double>::infinity();
    return std::min(pelo_risco, s.capital * s.alavancagem_maxima);
}

Executou abrir(const Setup& s, Lado lado, double p, const Armadas& par) {
    Executou e;
    e.lado = lado;
    e.preco = p;
    if (lado == Lado::Comprado) {
        e.stop = p * (1.0 - s.stop_pct / 100.0);
        e.alvo = p * (1.0 + s.alvo_pct / 100.0);
    } else {
        e.stop = p * (1.0 + s.stop_pct / 100.0);
        e.alvo = p * (1.0 - s.alvo_pct / 100.0);
    }
    e.quantidade = quantidade_da_ponta(s, p, e.stop);
    e.porque = fmt::format("Executou a ordem da {} do candle de {} ({}).",
                           lado == Lado::Comprado ? "mínima" : "máxima", data::texto_dia_mes_hora(par.candle),
                           texto_do_preco(p));
    return e;
}

Execucao verificar_execucao(const Setup& s, const Armadas& par, const Leitura& l) {
    const double f = s.furo_pct / 100.0;
    const bool venda = par.venda && l.subiu && l.maxima >= *par.venda * (1.0 + f);
    const bool compra = par.compra && l.desceu && *par.compra * (1.0 - f) >= l.minima;
    if (venda && compra) {
        return Ambigua{"As duas pontas foram tocadas na mesma janela: o candle não diz qual executou primeiro, e o "
                       "candle foi perdido."};
    }
    if (compra) return abrir(s, Lado::Comprado, *par.compra, par);
    if (venda) return abrir(s, Lado::Vendido, *par.venda, par);
    return Nada{};
}

std::optional<Saida> stop_ja_passado(const Aberta& a, double preco, double escorregada_pct) {
    if (!(preco > 0.0)) return std::nullopt;
    const bool passou = a.lado == Lado::Comprado ? preco <= a.stop : preco >= a.stop;
    if (!passou) return std::nullopt;
    const double e = std::isfinite(escorregada_pct) ? escorregada_pct : 0.0;
    return Saida{Motivo::Stop, contra(a.lado, preco, e)};
}

std::optional<Saida> stop_tocado(const Setup& s, const Aberta& a, const Leitura& l) {
    const bool tocou = a.lado == Lado::Vendido ? l.subiu && l.maxima >= a.stop : l.desceu && l.minima <= a.stop;
    if (tocou) return Saida{Motivo::Stop, contra(a.lado, a.stop, s.escorregada_pct)};
    return stop_ja_passado(a, l.preco, s.escorregada_pct);
}

std::optional<Saida> verificar_saida(const Setup& s, const Aberta& a, const Leitura& l, DataHora agora) {
    if (auto stop = stop_tocado(s, a, l)) return stop;
    if (a.lado == Lado::Vendido) {
        if (l.desceu && l.minima <= a.alvo) return Saida{Motivo::Alvo, a.alvo};
    } else {
        if (l.subiu && l.maxima >= a.alvo) return Saida{Motivo::Alvo, a.alvo};
    }
    if (s.minutos_maximos > 0) {
        const std::int64_t passados = duration_cast<seconds>(agora - a.quando).count() / 60;
        if (passados >= s.minutos_maximos) return Saida{Motivo::Tempo, contra(a.lado, l.preco, s.escorregada_pct)};
    }
    return std::nullopt;
}

std::pair<double, std::string> tamanho_da_ponta(const Carteira& c, const data::Candle& candle, double preco) {
    if (!(preco > 0.0)) return {0.0, "Sem preço ainda."};
    const Armadas a = armar(c.setup, candle, preco);
    if (!a.compra && !a.venda) return {0.0, a.recado};
    const Setup& s = c.setup;
    std::optional<double> q;
    if (a.compra) q = quantidade_da_ponta(s, *a.compra, *a.compra * (1.0 - s.stop_pct / 100.0));
    if (a.venda) {
        const double qv = quantidade_da_ponta(s, *a.venda, *a.venda * (1.0 + s.stop_pct / 100.0));
        q = q ? std::min(*q, qv) : qv;
    }
    return {*q, ""};
}

void Carteira::fechar_operacao(Motivo motivo, double x, DataHora agora) {
    Operacao* o = operacao_aberta();
    if (!o) return;
    o->fim = agora;
    o->preco_saida = x;
    o->motivo = motivo;
    o->resultado = o->aberta.resultado(x, motivo, agora, setup);
    ultimo_recado = fmt::format("Fechou por {} a {}: {} USDT.", texto_do_motivo(motivo), texto_do_preco(x),
                                core::formatar_com_sinal(*o->resultado, 2));
}

std::vector<data::ComandoFuturos> Carteira::fechar_a_mao(double preco, DataHora agora) {
    const Operacao* o = operacao_aberta();
    if (modo_real) {
        if (!o) return {};
        if (!fechamentos_sem_resposta.empty()) {
            // The close sent before may still reach the book: another would take what the
            // account holds besides the setup's part once the first fills.
            ultimo_recado = kFechamentoSemResposta;
            return {};
        }
        motivo_pedido = Motivo::Mao;
        ultimo_recado = kFechandoAMercado;
        // The close first, then what is left of ours: a refused close leaves the stop standing.
        std::vector<data::ComandoFuturos> comandos = alvos_antes_do_fechamento(*this);
        comandos.push_back({fechamento(*this)});
        comandos.push_back({data::ComandoFuturos::CancelarTudo{}});
        return comandos;
    }
    if (preco > 0.0 && o) fechar_operacao(Motivo::Mao, contra(o->aberta.lado, preco, setup.escorregada_pct), agora);
    return {};
}

std::vector<data::ComandoFuturos> Carteira::desligar(double preco, DataHora agora) {
    ligado = false;
    armadas.reset();
    if (modo_real) {
        std::vector<data::ComandoFuturos> comandos;
        if (operacao_aberta() && !fechamentos_sem_resposta.empty()) {
            // A close sent before may still reach the book: nothing else is closed, and the stop
            // stays with the trade until the readings that go on see that close end.
            ultimo_recado = std::string("Desligado. ") + kFechamentoSemResposta;
            return {{data::ComandoFuturos::CancelarPontas{}}};
        }
        if (operacao_aberta()) {
            // The close first: the stop is cancelled only once the close went out.
            motivo_pedido = Motivo::Mao;
            comandos = alvos_antes_do_fechamento(*this);
            comandos.push_back({fechamento(*this)});
        }
        comandos.push_back({data::ComandoFuturos::CancelarTudo{}});
        // `no_livro` stays: a tip that fills while the cancellation is on its way is still ours
        // and must be protected; the next reading that lists no tip of ours clears it.
        ultimo_recado = kDesligando;
        return comandos;
    }
    fechar_a_mao(preco, agora);
    return {};
}

void Carteira::apagar_placar() {
    // In real mode an open trade and resting tips are orders and a position at the exchange:
    // forgetting them would leave the position unwatched and a later fill taken for someone
    // else's. They stay; everything already decided goes.
    std::optional<Operacao> viva;
    if (modo_real && operacao_aberta()) viva = operacoes.back();
    operacoes.clear();
    if (viva) operacoes.push_back(std::move(*viva));
    desde.reset();
    ultimo_recado.clear();
    candles_sem_execucao = 0;
    candles_ambiguos = 0;
    armadas.reset();
    if (!modo_real) {
        no_livro.reset();
        motivo_pedido.reset();
    }
}

bool Carteira::passo_simulado(const data::Candle& anterior, const data::Candle& atual, DataHora agora) {
    ultimo_preco = atual.fechamento;
    if (!ligado) {
        ultimo_recado = "Desligado.";
        return false;
    }
    if (auto erro = setup.validar()) {
        // No arming, no fill, no exit by target or time on unusable parameters; but a stop the
        // price has already passed still closes the trade.
        if (const Operacao* o = operacao_aberta()) {
            if (auto s = stop_ja_passado(o->aberta, atual.fechamento, setup.escorregada_pct)) {
                fechar_operacao(s->motivo, s->preco, agora);
                return true;
            }
        }
        ultimo_recado = *erro;
        return false;
    }
    if (!candle_lido) {
        maxima_lida = atual.maxima;
        minima_lida = atual.minima;
        candle_lido = atual.hora;
        // The reading starts over (start, settings edited): nothing is decided yet, but a
        // trade whose stop the price has passed is not left open until the extremes move.
        if (const Operacao* o = operacao_aberta()) {
            if (auto s = stop_ja_passado(o->aberta, atual.fechamento, setup.escorregada_pct)) {
                fechar_operacao(s->motivo, s->preco, agora);
                return true;
            }
        }
        ultimo_recado = "Primeira leitura do candle: o setup começa a decidir na próxima.";
        return false;
    }
    const DataHora aberto_em = atual.hora;
    Leitura l;
    if (aberto_em == *candle_lido) {
        l = leitura_do_candle(atual, atual.maxima > maxima_lida, minima_lida > atual.minima);
    } else {
        l = leitura_do_candle(atual, true, true);
        if (operacao_aberta()) {
            armadas.reset();
            ultimo_recado = "Posicionado: nenhuma ordem neste candle. Espera a operação terminar.";
        } else {
            if (armadas) ++candles_sem_execucao;
            armadas = armar(setup, anterior, atual.abertura);
            ultimo_recado = texto_das_armadas(*armadas);
        }
    }
    maxima_lida = atual.maxima;
    minima_lida = atual.minima;
    candle_lido = aberto_em;

    if (const Operacao* o = operacao_aberta()) {
        if (auto s = verificar_saida(setup, o->aberta, l, agora)) {
            fechar_operacao(s->motivo, s->preco, agora);
            return true;
        }
        const Aberta& a = o->aberta;
        ultimo_recado = fmt::format("{} a {}, alvo em {} ({}% daqui), stop em {}.", texto_do_lado(a.lado),
                                    texto_do_preco(a.preco), texto_do_preco(a.alvo),
                                    core::formatar_numero(std::abs(a.alvo - ultimo_preco) / ultimo_preco * 100.0, 2),
                                    texto_do_preco(a.stop));
        return false;
    }
    if (!armadas) {
        if (ultimo_recado.empty()) ultimo_recado = "Esperando o candle novo para armar as ordens.";
        return false;
    }
    Execucao r = verificar_execucao(setup, *armadas, l);
    if (std::holds_alternative<Nada>(r)) return false;
    if (auto* amb = std::get_if<Ambigua>(&r)) {
        armadas.reset();
        ++candles_ambiguos;
        ultimo_recado = amb->texto;
        return false;
    }
    Executou& e = std::get<Executou>(r);
    if (e.quantidade <= 0.0) {
        armadas.reset();
        ultimo_recado = "A ponta executou, mas nem o lote mínimo cabe no risco do setup.";
        return false;
    }
    ultimo_recado = fmt::format("{} {} BTC a {}. Alvo {}, stop {}.", texto_do_lado(e.lado),
                                texto_da_quantidade(e.quantidade), texto_do_preco(e.preco), texto_do_preco(e.alvo),
                                texto_do_preco(e.stop));
    Operacao o;
    o.aberta = {agora, e.lado, e.preco, e.quantidade, e.stop, e.alvo};
    o.candle = armadas->candle;
    o.maxima = armadas->maxima;
    o.minima = armadas->minima;
    o.porque = std::move(e.porque);
    operacoes.push_back(std::move(o));
    armadas.reset();
    // The stop lies beyond the tip on the side the price came from, so an extreme of this reading past the
    // stop was made after the fill: the stop fired in this reading. The target is left for the next one,
    // since this reading cannot tell whether its other extreme came before the fill.
    if (auto s = stop_tocado(setup, operacoes.back().aberta, l)) fechar_operacao(s->motivo, s->preco, agora);
    return true;
}

}  // namespace qor::app::pontas
