/*
 * Feeds live trades into a renko series on one thread while other threads read copies of it.
 * `iniciar` builds three shared pieces (the series, its status and the stop flag) and gives them
 * both to the thread and to the returned handle. In `rodar_ao_vivo` each message goes through
 * `ler_mensagem`, then `alimentar_negocio` under the series' lock, then the counters under the
 * status' lock. The two locks are never held together, so there is no lock order to keep. A failed
 * connection is reported in the status and opened again after a wait.
 */
#include "fita/ao_vivo.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "fita/acervo.hpp"
#include "json/valor.hpp"

namespace qor::data::fita {

FitaAoVivo::FitaAoVivo(std::shared_ptr<Serie> serie, std::shared_ptr<Situacao> situacao,
                       std::shared_ptr<std::atomic<bool>> parar)
    : serie_(std::move(serie)), situacao_(std::move(situacao)), parar_(std::move(parar)) {}

// A moved-from handle has no flag left, so destroying it does not stop the tape that now belongs
// to another handle.
FitaAoVivo::~FitaAoVivo() {
    if (parar_) parar_->store(true);
}

// Written by hand because a defaulted move would drop the old flag without raising it, and the
// thread behind the replaced handle would run on. Assigning a handle to itself must not stop its
// own tape, hence the test.
FitaAoVivo& FitaAoVivo::operator=(FitaAoVivo&& o) noexcept {
    if (this != &o) {
        if (parar_) parar_->store(true);
        serie_ = std::move(o.serie_);
        situacao_ = std::move(o.situacao_);
        parar_ = std::move(o.parar_);
    }
    return *this;
}

SituacaoFita FitaAoVivo::situacao() const {
    if (!situacao_) return {};
    std::lock_guard l(situacao_->trava);
    return situacao_->dados;
}

std::size_t FitaAoVivo::quantos_tijolos() const {
    if (!serie_) return 0;
    std::lock_guard l(serie_->trava);
    return serie_->inutil ? 0 : serie_->renko.tijolos.size();
}

std::vector<Tijolo> FitaAoVivo::copiar_tijolos() const {
    if (!serie_) return {};
    std::lock_guard l(serie_->trava);
    if (serie_->inutil) return {};
    return serie_->renko.tijolos;
}

std::optional<Tijolo> FitaAoVivo::tijolo_em_formacao() const {
    if (!serie_) return std::nullopt;
    std::lock_guard l(serie_->trava);
    if (serie_->inutil) return std::nullopt;
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return fita::tijolo_em_formacao(serie_->renko);
}

// Nothing until the series has an edge, a last price and a time. The wick is stretched to cover
// both ends: edge 100, last price 97, high 101 and low 98 give a brick from 100 to 97 with high
// 101 and low 97. A last price equal to the edge counts as a rise.
std::optional<Tijolo> tijolo_em_formacao(const Renko& r) {
    if (!r.borda || !r.ultimo || !r.hora) return std::nullopt;
    Tijolo t;
    t.abre = *r.borda;
    t.fecha = *r.ultimo;
    t.alto = std::max({r.alto, *r.borda, *r.ultimo});
    t.baixo = std::min({r.baixo, *r.borda, *r.ultimo});
    t.fim = *r.hora;
    t.subiu = *r.ultimo >= *r.borda;
    t.aproximado = r.aproximado;
    return t;
}

std::string endereco_do_fluxo(std::string_view base, bool perp) {
    return fmt::format("{}{}/btcusdt@aggTrade", base, perp ? "/market/ws" : "/ws");
}

std::optional<std::pair<double, json::DataHora>> ler_mensagem(std::string_view texto) {
    auto lido = json::Valor::ler(texto);
    if (!lido) return std::nullopt;
    const json::Valor* v = &*lido;
    // A combined stream wraps the event in a "data" member; a bare event is read as it is.
    if (const auto* o = v->como_objeto(); o && !o->empty()) {
        if (const json::Valor* dados = v->membro("data")) v = dados;
    }
    if (!v->como_objeto()) return std::nullopt;
    const json::Valor* e = v->membro("e");
    if (!e || !e->como_texto() || *e->como_texto() != "aggTrade") return std::nullopt;
    // The stream is Bitcoin's: a trade that names another symbol is not one of its trades.
    if (const json::Valor* s = v->membro("s"); s && (!s->como_texto() || *s->como_texto() != "BTCUSDT")) {
        return std::nullopt;
    }
    const json::Valor* p = v->membro("p");
    if (!p || !p->como_texto()) return std::nullopt;
    // The price as the archives read it: the same syntax, the whole text, finite and above zero.
    const auto preco = ler_preco(*p->como_texto());
    if (!preco || !std::isfinite(*preco) || !(*preco > 0.0)) return std::nullopt;
    const json::Valor* t = v->membro("T");
    if (!t) return std::nullopt;
    auto ms = json::valor_para_inteiro(*t);
    if (!ms) return std::nullopt;
    auto hora = hora_de_ms(*ms);
    if (!hora) return std::nullopt;
    return std::pair{*preco, *hora};
}

void rodar_ao_vivo(bool perp, const OpcoesFita& opcoes, std::shared_ptr<FitaAoVivo::Serie> serie,
                   std::shared_ptr<FitaAoVivo::Situacao> situacao, std::shared_ptr<std::atomic<bool>> parar) {
    const std::string endereco = endereco_do_fluxo(opcoes.base_fluxo, perp);
    // Touches only these two fields, so the counters and the full mark carry over from one
    // connection to the next.
    const auto mudar = [&](bool vivo, std::optional<std::string> erro) {
        std::lock_guard l(situacao->trava);
        situacao->dados.vivo = vivo;
        situacao->dados.erro = std::move(erro);
    };
    websocket::Reconexao reconexao(opcoes.ritmo);
    while (!parar->load()) {
        websocket::FimDaConexao fim;
        auto falha = websocket::seguir_conexao(
            // Live from the first trade the connection brings: an open socket alone is not.
            endereco, opcoes.conexao, *parar, opcoes.relogio, opcoes.ritmo, [&] { mudar(false, std::nullopt); },
            [&](std::string_view texto) {
                auto negocio = ler_mensagem(texto);
                if (!negocio) return false;
                std::uint64_t descartado = 0;
                bool cheia = false;
                {
                    // The catch sits inside this lock, so no reader can copy the series between
                    // the failed step and the mark that makes it unusable.
                    std::lock_guard l(serie->trava);
                    if (!serie->inutil) {
                        try {
                            alimentar_negocio(serie->renko, negocio->first, negocio->second, descartado);
                            cheia = serie->renko.cheia();
                        } catch (...) {
                            // Out of memory midway through a step: the series may be half changed.
                            serie->inutil = true;
                        }
                    }
                }
                std::lock_guard l(situacao->trava);
                situacao->dados.vivo = true;
                situacao->dados.cheia = cheia;
                if (descartado > 0) {
                    situacao->dados.descartados += descartado;
                } else {
                    ++situacao->dados.negocios;
                }
                return true;
            },
            &fim);
        // Only a failure is retried; a connection that ends without one ends the loop.
        if (!falha) break;
        const auto espera = reconexao.depois(fim);
        mudar(false, *falha + texto_da_nova_tentativa(espera));
        if (!websocket::esperar_ou_parar(espera, *parar, opcoes.relogio, opcoes.ritmo.fatia)) break;
    }
    mudar(false, std::nullopt);
}

std::optional<FitaAoVivo> iniciar(Renko renko, bool perp, const OpcoesFita& opcoes, const LancadorDeThread& lancar) {
    auto serie = std::make_shared<FitaAoVivo::Serie>();
    serie->renko = std::move(renko);
    auto situacao = std::make_shared<FitaAoVivo::Situacao>();
    auto parar = std::make_shared<std::atomic<bool>>(false);
    // The captures are copies: the thread is detached, so the caller's options and this function's
    // locals may be gone while it runs.
    const bool lancada = lancar("binance-fita", [perp, opcoes, serie, situacao, parar] {
        rodar_ao_vivo(perp, opcoes, serie, situacao, parar);
    });
    if (!lancada) return std::nullopt;
    return FitaAoVivo(std::move(serie), std::move(situacao), std::move(parar));
}

}  // namespace qor::data::fita
