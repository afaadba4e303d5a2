#include "analise/carteira_ia.hpp"

#include <algorithm>
#include <cmath>

#include "b3/calendario.hpp"
#include "json/escritor.hpp"
#include "json/registro.hpp"

namespace qor::app::ia {

using namespace std::chrono;
namespace js = data::json;

namespace {

// ---- writing ----

void escrever_tocado(js::Escritor& e, const Tocado& t) {
    e.abrir_objeto();
    e.chave("tocado");
    e.booleano(t.tocado);
    e.chave("hora");
    e.data_hora_ou_nulo(t.hora);
    e.chave("reacao_30");
    e.numero_ou_nulo(t.reacao_30);
    e.chave("reacao_60");
    e.numero_ou_nulo(t.reacao_60);
    e.chave("rompeu");
    e.booleano(t.rompeu);
    e.chave("abriu_alem");
    e.booleano(t.abriu_alem);
    e.fechar_objeto();
}

void escrever_disparado(js::Escritor& e, const Disparado& d) {
    e.abrir_objeto();
    e.chave("disparou");
    e.booleano(d.disparou);
    e.chave("hora");
    e.data_hora_ou_nulo(d.hora);
    e.chave("preco");
    e.numero_ou_nulo(d.preco);
    e.chave("invalidado");
    e.booleano(d.invalidado);
    e.chave("ja_estava");
    e.booleano(d.ja_estava);
    e.chave("entrada");
    if (d.entrada) {
        e.abrir_objeto();
        e.chave("data");
        e.data(d.entrada->data);
        e.chave("precos");
        e.abrir_lista();
        for (double p : d.entrada->precos) e.numero(p);
        e.fechar_lista();
        e.chave("caixa");
        e.numero(d.entrada->caixa);
        e.fechar_objeto();
    } else {
        e.nulo();
    }
    e.chave("liquidacao");
    if (d.liquidacao) {
        e.abrir_objeto();
        e.chave("data");
        e.data(d.liquidacao->data);
        e.chave("preco_do_ativo");
        e.numero(d.liquidacao->preco_do_ativo);
        e.chave("resultado");
        e.numero(d.liquidacao->resultado);
        e.fechar_objeto();
    } else {
        e.nulo();
    }
    e.fechar_objeto();
}

void escrever_perna(js::Escritor& e, const PernaGravada& p) {
    e.abrir_objeto();
    e.chave("simbolo");
    e.texto(p.simbolo);
    e.chave("strike");
    e.numero(p.strike);
    e.chave("call");
    e.booleano(p.call);
    e.chave("comprada");
    e.booleano(p.comprada);
    e.chave("quantidade");
    e.numero(p.quantidade);
    e.chave("referencia");
    e.numero(p.referencia);
    e.chave("negocios");
    e.inteiro_sem_sinal(p.negocios);
    e.chave("iv");
    e.numero(p.iv);
    e.chave("delta");
    e.numero(p.delta);
    e.chave("vencimento");
    e.data(p.vencimento);
    e.fechar_objeto();
}

void escrever_acompanhada(js::Escritor& e, const Acompanhada& a) {
    e.abrir_objeto();
    e.chave("registrada");
    e.data_hora(a.registrada);
    e.chave("retrospectiva");
    e.booleano(a.retrospectiva);
    e.chave("pregao");
    e.data(a.pregao);
    e.chave("ticker");
    e.texto(a.ticker);
    e.chave("modelo");
    e.texto(a.modelo);
    e.chave("prompt_versao");
    e.texto(a.prompt_versao);
    e.chave("analise");
    e.texto(a.analise);
    e.chave("spot");
    e.numero(a.spot);
    e.chave("fechamento");
    e.numero(a.fechamento);
    e.chave("pontos");
    e.abrir_lista();
    for (const auto& p : a.pontos) {
        e.abrir_objeto();
        e.chave("proximo");
        e.booleano(p.proximo);
        e.chave("preco");
        e.numero(p.preco);
        e.chave("tipo");
        e.texto(p.tipo);
        e.chave("porque");
        e.texto(p.porque);
        e.chave("esperado");
        e.texto(p.esperado);
        e.chave("toque");
        if (p.toque) {
            escrever_tocado(e, *p.toque);
        } else {
            e.nulo();
        }
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.chave("gatilhos");
    e.abrir_lista();
    for (const auto& g : a.gatilhos) {
        e.abrir_objeto();
        e.chave("proximo");
        e.booleano(g.proximo);
        e.chave("acima");
        e.booleano(g.acima);
        e.chave("nivel");
        e.numero(g.nivel);
        e.chave("confirmacao");
        e.texto(g.confirmacao);
        e.chave("nome");
        e.texto(g.nome);
        e.chave("invalida_em");
        e.numero_ou_nulo(g.invalida_em);
        e.chave("porque");
        e.texto(g.porque);
        e.chave("pernas");
        e.abrir_lista();
        for (const auto& p : g.pernas) escrever_perna(e, p);
        e.fechar_lista();
        e.chave("disparo");
        if (g.disparo) {
            escrever_disparado(e, *g.disparo);
        } else {
            e.nulo();
        }
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.chave("cenario_alta");
    e.texto(a.cenario_alta);
    e.chave("cenario_baixa");
    e.texto(a.cenario_baixa);
    e.chave("cenario_lateral");
    e.texto(a.cenario_lateral);
    e.chave("ressalvas");
    e.texto(a.ressalvas);
    e.chave("proximo_pregao");
    e.data_ou_nulo(a.proximo_pregao);
    e.chave("conferido_ate");
    e.data_ou_nulo(a.conferido_ate);
    e.fechar_objeto();
}

// ---- reading ----

using js::guardar;

// Numbers read through `ler_numero`, which turns a null into NaN: a value that was not
// finite when written comes back as one instead of making the whole file unreadable.
js::Resultado<void> numero(js::Leitor& l, double& campo) { return guardar(l.ler_numero(), campo); }

js::Resultado<void> numero_opt(js::Leitor& l, std::optional<double>& campo) {
    return guardar(js::ler_numero_opcional(l), campo);
}

js::Resultado<Tocado> ler_tocado(js::Leitor& l) {
    static constexpr std::string_view kCampos[] = {"tocado", "hora", "reacao_30", "reacao_60", "rompeu", "abriu_alem"};
    Tocado t;
    auto r = js::ler_registro(l, "struct Tocado", kCampos, 0b010001, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_booleano(), t.tocado);
            case 1: return guardar(js::ler_data_hora_opcional(l), t.hora);
            case 2: return numero_opt(l, t.reacao_30);
            case 3: return numero_opt(l, t.reacao_60);
            case 4: return guardar(l.ler_booleano(), t.rompeu);
            default: return guardar(l.ler_booleano(), t.abriu_alem);
        }
    });
    if (!r) return std::unexpected(r.error());
    return t;
}

js::Resultado<Entrada> ler_entrada(js::Leitor& l) {
    static constexpr std::string_view kCampos[] = {"data", "precos", "caixa"};
    Entrada en;
    auto r = js::ler_registro(l, "struct Entrada", kCampos, 0b111, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_data(), en.data);
            case 1: return guardar(js::ler_lista<double>(l, [](js::Leitor& x) { return x.ler_numero(); }), en.precos);
            default: return numero(l, en.caixa);
        }
    });
    if (!r) return std::unexpected(r.error());
    return en;
}

js::Resultado<Liquidacao> ler_liquidacao(js::Leitor& l) {
    static constexpr std::string_view kCampos[] = {"data", "preco_do_ativo", "resultado"};
    Liquidacao q;
    auto r = js::ler_registro(l, "struct Liquidacao", kCampos, 0b111, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_data(), q.data);
            case 1: return numero(l, q.preco_do_ativo);
            default: return numero(l, q.resultado);
        }
    });
    if (!r) return std::unexpected(r.error());
    return q;
}

js::Resultado<Disparado> ler_disparado(js::Leitor& l) {
    static constexpr std::string_view kCampos[] = {"disparou",  "hora",    "preco",     "invalidado",
                                                   "ja_estava", "entrada", "liquidacao"};
    Disparado d;
    auto r = js::ler_registro(l, "struct Disparado", kCampos, 0b0001001, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_booleano(), d.disparou);
            case 1: return guardar(js::ler_data_hora_opcional(l), d.hora);
            case 2: return numero_opt(l, d.preco);
            case 3: return guardar(l.ler_booleano(), d.invalidado);
            case 4: return guardar(l.ler_booleano(), d.ja_estava);
            case 5: return guardar(js::ler_opcional<Entrada>(l, ler_entrada), d.entrada);
            default: return guardar(js::ler_opcional<Liquidacao>(l, ler_liquidacao), d.liquidacao);
        }
    });
    if (!r) return std::unexpected(r.error());
    return d;
}

js::Resultado<PernaGravada> ler_perna(js::Leitor& l) {
    static constexpr std::string_view kCampos[] = {"simbolo",    "strike",   "call", "comprada", "quantidade",
                                                   "referencia", "negocios", "iv",   "delta",    "vencimento"};
    PernaGravada p;
    auto r = js::ler_registro(l, "struct PernaGravada", kCampos, 0b1000111111, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_texto(), p.simbolo);
            case 1: return numero(l, p.strike);
            case 2: return guardar(l.ler_booleano(), p.call);
            case 3: return guardar(l.ler_booleano(), p.comprada);
            case 4: return numero(l, p.quantidade);
            case 5: return numero(l, p.referencia);
            case 6: return guardar(l.ler_u32(), p.negocios);
            case 7: return numero(l, p.iv);
            case 8: return numero(l, p.delta);
            default: return guardar(l.ler_data(), p.vencimento);
        }
    });
    if (!r) return std::unexpected(r.error());
    return p;
}

js::Resultado<PontoGravado> ler_ponto(js::Leitor& l) {
    static constexpr std::string_view kCampos[] = {"proximo", "preco", "tipo", "porque", "esperado", "toque"};
    PontoGravado p;
    auto r = js::ler_registro(l, "struct PontoGravado", kCampos, 0b011111, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_booleano(), p.proximo);
            case 1: return numero(l, p.preco);
            case 2: return guardar(l.ler_texto(), p.tipo);
            case 3: return guardar(l.ler_texto(), p.porque);
            case 4: return guardar(l.ler_texto(), p.esperado);
            default: return guardar(js::ler_opcional<Tocado>(l, ler_tocado), p.toque);
        }
    });
    if (!r) return std::unexpected(r.error());
    return p;
}

js::Resultado<GatilhoGravado> ler_gatilho(js::Leitor& l) {
    static constexpr std::string_view kCampos[] = {"proximo",     "acima", "nivel",  "confirmacao", "nome",
                                                   "invalida_em", "porque", "pernas", "disparo"};
    GatilhoGravado g;
    auto r = js::ler_registro(l, "struct GatilhoGravado", kCampos, 0b011011111, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_booleano(), g.proximo);
            case 1: return guardar(l.ler_booleano(), g.acima);
            case 2: return numero(l, g.nivel);
            case 3: return guardar(l.ler_texto(), g.confirmacao);
            case 4: return guardar(l.ler_texto(), g.nome);
            case 5: return numero_opt(l, g.invalida_em);
            case 6: return guardar(l.ler_texto(), g.porque);
            case 7: return guardar(js::ler_lista<PernaGravada>(l, ler_perna), g.pernas);
            default: return guardar(js::ler_opcional<Disparado>(l, ler_disparado), g.disparo);
        }
    });
    if (!r) return std::unexpected(r.error());
    return g;
}

js::Resultado<Acompanhada> ler_acompanhada(js::Leitor& l) {
    static constexpr std::string_view kCampos[] = {
        "registrada", "retrospectiva", "pregao",       "ticker",        "modelo",          "prompt_versao",
        "analise",    "spot",          "fechamento",   "pontos",        "gatilhos",        "cenario_alta",
        "cenario_baixa", "cenario_lateral", "ressalvas", "proximo_pregao", "conferido_ate"};
    Acompanhada a;
    // registrada, pregao, ticker, modelo, analise and spot must be there.
    constexpr std::uint64_t kObrigatorios = (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 6) | (1u << 7);
    auto r = js::ler_registro(l, "struct Acompanhada", kCampos, kObrigatorios, [&](std::size_t i) -> js::Resultado<void> {
        switch (i) {
            case 0: return guardar(l.ler_data_hora(), a.registrada);
            case 1: return guardar(l.ler_booleano(), a.retrospectiva);
            case 2: return guardar(l.ler_data(), a.pregao);
            case 3: return guardar(l.ler_texto(), a.ticker);
            case 4: return guardar(l.ler_texto(), a.modelo);
            case 5: return guardar(l.ler_texto(), a.prompt_versao);
            case 6: return guardar(l.ler_texto(), a.analise);
            case 7: return numero(l, a.spot);
            case 8: return numero(l, a.fechamento);
            case 9: return guardar(js::ler_lista<PontoGravado>(l, ler_ponto), a.pontos);
            case 10: return guardar(js::ler_lista<GatilhoGravado>(l, ler_gatilho), a.gatilhos);
            case 11: return guardar(l.ler_texto(), a.cenario_alta);
            case 12: return guardar(l.ler_texto(), a.cenario_baixa);
            case 13: return guardar(l.ler_texto(), a.cenario_lateral);
            case 14: return guardar(l.ler_texto(), a.ressalvas);
            case 15: return guardar(js::ler_data_opcional(l), a.proximo_pregao);
            default: return guardar(js::ler_data_opcional(l), a.conferido_ate);
        }
    });
    if (!r) return std::unexpected(r.error());
    return a;
}

double finito_ou_zero(double x) { return std::isfinite(x) ? x : 0.0; }

const GatilhoGravado* achar_gatilho(const Carteira& c, const ChaveGatilho& k) {
    const Acompanhada* a = c.achar(k.analise);
    if (!a || k.gatilho >= a->gatilhos.size()) return nullptr;
    return &a->gatilhos[k.gatilho];
}

}  // namespace

Data sessao_do_plano(const Acompanhada& a) {
    const bool proximo = std::any_of(a.pontos.begin(), a.pontos.end(), [](const auto& p) { return p.proximo; }) ||
                         std::any_of(a.gatilhos.begin(), a.gatilhos.end(), [](const auto& g) { return g.proximo; });
    if (!proximo) return year_month_day{floor<days>(a.registrada)};
    Data d = a.proximo_pregao.value_or(data::proximo_pregao(a.registrada));
    // The reply may name a holiday: its plan is judged on the next trading day.
    if (data::sem_pregao(d)) d = data::proximo_pregao(local_days{d});
    return d;
}

const Acompanhada* Carteira::achar(const ChaveAnalise& chave) const {
    for (const auto& a : analises) {
        if (a.ticker == chave.ticker && a.registrada == chave.registrada) return &a;
    }
    return nullptr;
}

Acompanhada* Carteira::achar(const ChaveAnalise& chave) {
    return const_cast<Acompanhada*>(std::as_const(*this).achar(chave));
}

bool Carteira::registrar(const data::AnaliseIa& n) {
    const auto minuto = floor<minutes>(n.instante);
    for (const auto& a : analises) {
        if (a.ticker == n.ticker && floor<minutes>(a.registrada) == minuto) return true;
    }
    Acompanhada a;
    a.registrada = n.instante;
    a.retrospectiva = n.retrospectiva;
    a.pregao = n.pregao;
    a.ticker = n.ticker;
    a.modelo = n.modelo;
    a.prompt_versao = n.prompt_versao;
    a.analise = n.analise;
    a.spot = finito_ou_zero(n.spot);
    a.fechamento = finito_ou_zero(n.fechamento);
    for (const auto& p : n.pontos) a.pontos.push_back({p.proximo, p.preco, p.tipo, p.porque, p.esperado, std::nullopt});
    for (const auto& g : n.gatilhos) {
        GatilhoGravado gg{g.proximo, g.acima, g.nivel, g.confirmacao, g.nome, g.invalida_em, g.porque, {}, std::nullopt};
        for (const auto& p : g.pernas) {
            PernaGravada pg;
            pg.simbolo = p.simbolo;
            pg.strike = p.strike;
            pg.call = !p.put;
            pg.comprada = !p.vendida;
            pg.quantidade = p.quantidade;
            pg.referencia = finito_ou_zero(pg.comprada ? p.ask : p.bid);
            const auto it = n.negocios.find(p.simbolo);
            pg.negocios = it == n.negocios.end() ? 0 : it->second;
            pg.iv = finito_ou_zero(p.iv);
            pg.delta = finito_ou_zero(p.delta);
            pg.vencimento = p.vencimento;
            gg.pernas.push_back(std::move(pg));
        }
        a.gatilhos.push_back(std::move(gg));
    }
    a.cenario_alta = n.cenario_alta;
    a.cenario_baixa = n.cenario_baixa;
    a.cenario_lateral = n.cenario_lateral;
    a.ressalvas = n.ressalvas;
    a.proximo_pregao = n.proximo_pregao;
    analises.push_back(std::move(a));
    return false;
}

bool Carteira::aplicar_conferencia(const PlanoConferido& c) {
    Acompanhada* a = achar(c.chave);
    if (!a) return false;
    for (std::size_t i = 0; i < std::min(a->pontos.size(), c.pontos.size()); ++i) a->pontos[i].toque = c.pontos[i];
    for (std::size_t i = 0; i < std::min(a->gatilhos.size(), c.gatilhos.size()); ++i) {
        Disparado novo = c.gatilhos[i];
        if (const auto& antigo = a->gatilhos[i].disparo) {
            novo.entrada = antigo->entrada;
            novo.liquidacao = antigo->liquidacao;
        } else {
            novo.entrada.reset();
            novo.liquidacao.reset();
        }
        a->gatilhos[i].disparo = std::move(novo);
    }
    a->conferido_ate = c.conferido_ate;
    return true;
}

bool Carteira::registrar_entrada(const ChaveGatilho& chave, Data dia, const std::vector<double>& precos) {
    auto* g = const_cast<GatilhoGravado*>(achar_gatilho(*this, chave));
    if (!g || !g->disparo || precos.size() != g->pernas.size()) return false;
    if (std::any_of(precos.begin(), precos.end(), [](double p) { return !(p > 0.0) || !std::isfinite(p); })) {
        return false;
    }
    double caixa = 0.0;
    for (std::size_t i = 0; i < precos.size(); ++i) {
        const auto& p = g->pernas[i];
        caixa += (p.comprada ? -1.0 : 1.0) * p.quantidade * precos[i];
    }
    g->disparo->entrada = Entrada{dia, precos, caixa};
    return true;
}

std::size_t Carteira::liquidar(const std::vector<VencidaConferida>& vencidas) {
    std::size_t n = 0;
    for (const auto& v : vencidas) {
        auto* g = const_cast<GatilhoGravado*>(achar_gatilho(*this, v.chave));
        if (!g || !g->disparo || !g->disparo->disparou || !g->disparo->entrada || g->disparo->liquidacao) continue;
        if (!(v.fechamento > 0.0) || !std::isfinite(v.fechamento)) continue;
        const Entrada& e = *g->disparo->entrada;
        if (e.precos.size() != g->pernas.size()) continue;
        g->disparo->liquidacao = Liquidacao{v.pregao, v.fechamento, valor_no_vencimento(g->pernas, e.caixa, v.fechamento)};
        ++n;
    }
    return n;
}

double valor_no_vencimento(const std::vector<PernaGravada>& pernas, double caixa, double preco) {
    double v = caixa;
    for (const auto& p : pernas) {
        const double intrinseco = p.call ? std::max(preco - p.strike, 0.0) : std::max(p.strike - preco, 0.0);
        v += (p.comprada ? 1.0 : -1.0) * p.quantidade * intrinseco;
    }
    return v;
}

std::vector<PlanoParaConferir> analises_a_conferir(const Carteira& c, Data hoje) {
    std::vector<PlanoParaConferir> r;
    for (const auto& a : c.analises) {
        const Data sessao = sessao_do_plano(a);
        if (a.conferido_ate && *a.conferido_ate >= sessao) continue;
        if (year_month_day{floor<days>(a.registrada)} > hoje) continue;
        PlanoParaConferir p;
        p.chave = a.chave();
        p.spot = a.spot;
        p.sessao = sessao;
        const Data dia = year_month_day{floor<days>(a.registrada)};
        for (const auto& pt : a.pontos) p.pontos.push_back({pt.preco, pt.proximo ? sessao : dia});
        for (const auto& g : a.gatilhos) p.gatilhos.push_back({g.nivel, g.acima, g.invalida_em, g.proximo ? sessao : dia});
        r.push_back(std::move(p));
    }
    return r;
}

std::vector<DisparoParaConferir> entradas_pendentes(const Carteira& c, Data hoje) {
    std::vector<DisparoParaConferir> r;
    for (const auto& a : c.analises) {
        for (std::size_t i = 0; i < a.gatilhos.size(); ++i) {
            const auto& g = a.gatilhos[i];
            if (!g.disparo || !g.disparo->disparou || g.disparo->entrada || !g.disparo->hora) continue;
            const Data dia = year_month_day{floor<days>(*g.disparo->hora)};
            if (!(dia < hoje)) continue;
            DisparoParaConferir d{{a.chave(), i}, dia, {}};
            for (const auto& p : g.pernas) d.opcoes.push_back(p.simbolo);
            r.push_back(std::move(d));
        }
    }
    return r;
}

std::vector<VencidaParaConferir> liquidacoes_pendentes(const Carteira& c, Data hoje) {
    std::vector<VencidaParaConferir> r;
    for (const auto& a : c.analises) {
        for (std::size_t i = 0; i < a.gatilhos.size(); ++i) {
            const auto& g = a.gatilhos[i];
            if (g.pernas.empty() || !g.disparo || !g.disparo->disparou || !g.disparo->entrada || g.disparo->liquidacao) {
                continue;
            }
            if (!(g.pernas.front().vencimento < hoje)) continue;
            r.push_back({a.ticker, {a.chave(), i}, g.pernas.front().vencimento});
        }
    }
    return r;
}

std::string texto_do_simulador_ia(const Carteira& c) {
    js::Escritor e{js::Escritor::Estilo::Bonito};
    e.abrir_objeto();
    e.chave("analises");
    e.abrir_lista();
    for (const auto& a : c.analises) escrever_acompanhada(e, a);
    e.fechar_lista();
    e.fechar_objeto();
    return std::move(e).texto();
}

js::Resultado<Carteira> ler_texto_do_simulador_ia(std::string_view texto) {
    return js::ler_documento<Carteira>(texto, [](js::Leitor& l) -> js::Resultado<Carteira> {
        static constexpr std::string_view kCampos[] = {"analises"};
        Carteira c;
        auto r = js::ler_registro(l, "struct Carteira", kCampos, 0, [&](std::size_t) -> js::Resultado<void> {
            return guardar(js::ler_lista<Acompanhada>(l, ler_acompanhada), c.analises);
        });
        if (!r) return std::unexpected(r.error());
        return c;
    });
}

std::filesystem::path caminho_simulador_ia(const std::filesystem::path& pasta_de_estado) {
    return pasta_de_estado / "simulador-ia.json";
}

EstadoLido<Carteira> ler_simulador_ia(const std::filesystem::path& pasta_de_estado) {
    return carregar_arquivo_de_estado(caminho_simulador_ia(pasta_de_estado), ler_texto_do_simulador_ia, Carteira{});
}

std::expected<void, std::string> gravar_simulador_ia(const std::filesystem::path& pasta_de_estado, const Carteira& c) {
    return gravar_arquivo_de_estado(caminho_simulador_ia(pasta_de_estado), texto_do_simulador_ia(c));
}

}  // namespace qor::app::ia
