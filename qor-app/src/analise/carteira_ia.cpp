/*
 * Carries each recorded analysis through its life in one list: recorded, judged, entered and
 * settled. analises_a_conferir, entradas_pendentes and liquidacoes_pendentes derive from the list
 * what is still open, and aplicar_conferencia, registrar_entrada and liquidar write the answers
 * back. An answer finds its record by ticker and exact recording instant, plus a trigger index, so
 * one whose record is gone changes nothing. Points, triggers and legs are paired by position, so
 * their stored order must hold between request and answer. The constants at the top describe the
 * JSON form shared by reading, writing and import checking.
 */
#include "analise/carteira_ia.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "b3/calendario.hpp"
#include "openai/estruturas.hpp"
#include "ajustes/campos_de_estado.hpp"

namespace qor::app::ia {

using namespace std::chrono;
namespace js = data::json;

namespace {

namespace e = estado;

// Numbers here read a null as NaN (`NumeroOuNan`): a value that was not finite when
// written comes back as one instead of making the whole file unreadable.
constexpr e::NumeroOuNan kNan{};

// In these masks bit i, counted from the right, marks the i-th field listed as one that must be
// present. Here 0b010001 requires `tocado` (bit 0) and `rompeu` (bit 4). Inserting or reordering a
// field means moving the bits with it.
const auto kTocado = e::registro<Tocado>(
    "struct Tocado", 0b010001, e::campo("tocado", &Tocado::tocado), e::campo("hora", &Tocado::hora),
    e::campo("reacao_30", &Tocado::reacao_30), e::campo("reacao_60", &Tocado::reacao_60),
    e::campo("rompeu", &Tocado::rompeu), e::campo("abriu_alem", &Tocado::abriu_alem));

const auto kEntrada = e::registro<Entrada>("struct Entrada", 0b111, e::campo("data", &Entrada::data),
                                           e::campo("precos", &Entrada::precos, e::lista(kNan)),
                                           e::campo("caixa", &Entrada::caixa, kNan));

const auto kLiquidacao = e::registro<Liquidacao>("struct Liquidacao", 0b111, e::campo("data", &Liquidacao::data),
                                                 e::campo("preco_do_ativo", &Liquidacao::preco_do_ativo, kNan),
                                                 e::campo("resultado", &Liquidacao::resultado, kNan));

// Requires bits 0 and 3, `disparou` and `invalidado`. It nests kEntrada and kLiquidacao, which
// have to be defined above it because constants of one source file are initialised in order of
// definition.
const auto kDisparado = e::registro<Disparado>(
    "struct Disparado", 0b0001001, e::campo("disparou", &Disparado::disparou), e::campo("hora", &Disparado::hora),
    e::campo("preco", &Disparado::preco), e::campo("invalidado", &Disparado::invalidado),
    e::campo("ja_estava", &Disparado::ja_estava), e::campo("entrada", &Disparado::entrada, e::opcional(kEntrada)),
    e::campo("liquidacao", &Disparado::liquidacao, e::opcional(kLiquidacao)));

// Bits 0 to 5 and bit 9 are set, so `negocios`, `iv` and `delta` (bits 6 to 8) may be absent from
// the file.
const auto kPerna = e::registro<PernaGravada>(
    "struct PernaGravada", 0b1000111111, e::campo("simbolo", &PernaGravada::simbolo),
    e::campo("strike", &PernaGravada::strike, kNan), e::campo("call", &PernaGravada::call),
    e::campo("comprada", &PernaGravada::comprada), e::campo("quantidade", &PernaGravada::quantidade, kNan),
    e::campo("referencia", &PernaGravada::referencia, kNan), e::campo("negocios", &PernaGravada::negocios),
    e::campo("iv", &PernaGravada::iv, kNan), e::campo("delta", &PernaGravada::delta, kNan),
    e::campo("vencimento", &PernaGravada::vencimento));

// Only `toque` may be absent: a point has no outcome until its plan is judged.
const auto kPonto = e::registro<PontoGravado>(
    "struct PontoGravado", 0b011111, e::campo("proximo", &PontoGravado::proximo),
    e::campo("preco", &PontoGravado::preco, kNan), e::campo("tipo", &PontoGravado::tipo),
    e::campo("porque", &PontoGravado::porque), e::campo("esperado", &PontoGravado::esperado),
    e::campo("toque", &PontoGravado::toque, e::opcional(kTocado)));

// `invalida_em` (bit 5) and `disparo` (bit 8) may be absent: not every trigger has an invalidation
// level, and none has an outcome before it is judged.
const auto kGatilho = e::registro<GatilhoGravado>(
    "struct GatilhoGravado", 0b011011111, e::campo("proximo", &GatilhoGravado::proximo),
    e::campo("acima", &GatilhoGravado::acima), e::campo("nivel", &GatilhoGravado::nivel, kNan),
    e::campo("confirmacao", &GatilhoGravado::confirmacao), e::campo("nome", &GatilhoGravado::nome),
    e::campo("invalida_em", &GatilhoGravado::invalida_em), e::campo("porque", &GatilhoGravado::porque),
    e::campo("pernas", &GatilhoGravado::pernas, e::lista(kPerna)),
    e::campo("disparo", &GatilhoGravado::disparo, e::opcional(kDisparado)));

// registrada, pregao, ticker, modelo, analise and spot must be there.
const auto kAcompanhada = e::registro<Acompanhada>(
    "struct Acompanhada", (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 6) | (1u << 7),
    e::campo("registrada", &Acompanhada::registrada), e::campo("retrospectiva", &Acompanhada::retrospectiva),
    e::campo("pregao", &Acompanhada::pregao), e::campo("ticker", &Acompanhada::ticker),
    e::campo("modelo", &Acompanhada::modelo), e::campo("prompt_versao", &Acompanhada::prompt_versao),
    e::campo("analise", &Acompanhada::analise), e::campo("spot", &Acompanhada::spot, kNan),
    e::campo("fechamento", &Acompanhada::fechamento, kNan),
    e::campo("pontos", &Acompanhada::pontos, e::lista(kPonto)),
    e::campo("gatilhos", &Acompanhada::gatilhos, e::lista(kGatilho)),
    e::campo("cenario_alta", &Acompanhada::cenario_alta), e::campo("cenario_baixa", &Acompanhada::cenario_baixa),
    e::campo("cenario_lateral", &Acompanhada::cenario_lateral), e::campo("ressalvas", &Acompanhada::ressalvas),
    e::campo("proximo_pregao", &Acompanhada::proximo_pregao), e::campo("conferido_ate", &Acompanhada::conferido_ate));

// The mask is 0, so `analises` is not a required key.
const auto kArquivo = e::arquivo<Carteira>(
    e::registro<Carteira>("struct Carteira", 0, e::campo("analises", &Carteira::analises, e::lista(kAcompanhada))));

double finito_ou_zero(double x) { return std::isfinite(x) ? x : 0.0; }

// The index is checked against the current list because a key may come from a request built
// earlier. The pointer aims into the vectors of `c` and is good only until they change.
const GatilhoGravado* achar_gatilho(const Carteira& c, const ChaveGatilho& k) {
    const Acompanhada* a = c.achar(k.analise);
    if (!a || k.gatilho >= a->gatilhos.size()) return nullptr;
    return &a->gatilhos[k.gatilho];
}

}  // namespace

// A single next-session item moves the whole plan to the next session. A plan with none, or with
// no items at all, belongs to the day it was recorded.
Data sessao_do_plano(const Acompanhada& a) {
    const bool proximo = std::any_of(a.pontos.begin(), a.pontos.end(), [](const auto& p) { return p.proximo; }) ||
                         std::any_of(a.gatilhos.begin(), a.gatilhos.end(), [](const auto& g) { return g.proximo; });
    return sessao_do_item(a, proximo);
}

Data sessao_do_item(const Acompanhada& a, bool proximo) {
    if (!proximo) return year_month_day{floor<days>(a.registrada)};
    Data d = a.proximo_pregao.value_or(data::proximo_pregao(a.registrada));
    // The reply may name a holiday: its plan is judged on the next trading day.
    if (data::sem_pregao(d)) d = data::proximo_pregao(local_days{d});
    return d;
}

// Compares the full instant, not the minute as analise_do_minuto does. The pointer returned may
// dangle after the next registrar, whose push_back can move the list.
const Acompanhada* Carteira::achar(const ChaveAnalise& chave) const {
    for (const auto& a : analises) {
        if (a.ticker == chave.ticker && a.registrada == chave.registrada) return &a;
    }
    return nullptr;
}

Acompanhada* Carteira::achar(const ChaveAnalise& chave) {
    // Casting const away is sound here because this overload runs only on a Carteira that is not
    // const.
    return const_cast<Acompanhada*>(std::as_const(*this).achar(chave));
}

const Acompanhada* analise_do_minuto(const Carteira& c, std::string_view ticker, DataHora instante) {
    // Compares clock minutes, not elapsed time: 10:15:02 and 10:15:58 collide, while 10:14:59 and
    // 10:15:00 do not.
    const auto minuto = floor<minutes>(instante);
    for (const auto& a : c.analises) {
        if (a.ticker == ticker && floor<minutes>(a.registrada) == minuto) return &a;
    }
    return nullptr;
}

std::optional<std::string> recusa_antes_do_pedido(const Carteira& c, const std::vector<std::string>& tickers,
                                                  DataHora instante, std::size_t maximo) {
    // Exactly `maximo` assets pass. The count is tested first, so its message wins over that of an
    // asset already analysed.
    if (tickers.size() > maximo) {
        return fmt::format("Marque no máximo {} ativos por análise: há {} marcados.", maximo, tickers.size());
    }
    for (const auto& t : tickers) {
        if (const Acompanhada* a = analise_do_minuto(c, t, instante)) {
            const auto dia = year_month_day{floor<days>(a->registrada)};
            // Subtracting the midnight of the same day leaves the time of day, cut to whole
            // minutes for the message.
            const hh_mm_ss hora{floor<minutes>(a->registrada - floor<days>(a->registrada))};
            return fmt::format("Já há uma análise de {} às {:02}:{:02} de {:02}/{:02}/{}: escolha outro horário ou espere "
                               "o próximo minuto.",
                               t, hora.hours().count(), hora.minutes().count(), unsigned(dia.day()),
                               unsigned(dia.month()), int(dia.year()));
        }
    }
    return std::nullopt;
}

bool Carteira::registrar(const data::AnaliseIa& n) {
    // Applies the same minute rule as recusa_antes_do_pedido, so the list stays at one analysis
    // per ticker and minute even if that check was not made beforehand.
    if (analise_do_minuto(*this, n.ticker, n.instante)) return true;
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
    // The outcome starts empty, as do the triggers' below and `conferido_ate`. That emptiness is
    // what makes analises_a_conferir pick the plan up.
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
            // The reference is the side of the quote the order would meet. A missing quote that
            // arrives as NaN is stored as 0, so 0 here can mean no price.
            pg.referencia = finito_ou_zero(pg.comprada ? p.ask : p.bid);
            const auto it = n.negocios.find(p.simbolo);
            // A symbol absent from the map counts as 0 trades.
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
    // Outcomes pair with points by position, and the shorter list sets the limit, so surplus items
    // on either side are left alone.
    for (std::size_t i = 0; i < std::min(a->pontos.size(), c.pontos.size()); ++i) a->pontos[i].toque = c.pontos[i];
    for (std::size_t i = 0; i < std::min(a->gatilhos.size(), c.gatilhos.size()); ++i) {
        Disparado novo = c.gatilhos[i];
        // A judgement may be repeated after an entry was recorded. The stored entry and settlement
        // replace whatever the new outcome carries, and on a first judgement both are cleared, so
        // they come only from registrar_entrada and liquidar.
        if (const auto& antigo = a->gatilhos[i].disparo) {
            novo.entrada = antigo->entrada;
            novo.liquidacao = antigo->liquidacao;
        } else {
            novo.entrada.reset();
            novo.liquidacao.reset();
        }
        a->gatilhos[i].disparo = std::move(novo);
    }
    // Marks how far the plan has been judged. Once this reaches the plan's session,
    // analises_a_conferir stops listing it.
    a->conferido_ate = c.conferido_ate;
    return true;
}

bool Carteira::registrar_entrada(const ChaveGatilho& chave, Data dia, const std::vector<double>& precos) {
    auto* g = const_cast<GatilhoGravado*>(achar_gatilho(*this, chave));
    if (!g || !g->disparo || precos.size() != g->pernas.size()) return false;
    // The negated comparison also catches NaN, for which `p > 0.0` is false; isfinite then catches
    // infinity. One bad price refuses the whole entry, before anything is written.
    if (std::any_of(precos.begin(), precos.end(), [](double p) { return !(p > 0.0) || !std::isfinite(p); })) {
        return false;
    }
    double caixa = 0.0;
    for (std::size_t i = 0; i < precos.size(); ++i) {
        const auto& p = g->pernas[i];
        // Buying pays and selling receives. Buying 100 at 2.50 and selling 100 at 1.00 gives -250
        // + 100 = -150, a net cost; a positive total is a net credit.
        caixa += (p.comprada ? -1.0 : 1.0) * p.quantidade * precos[i];
    }
    g->disparo->entrada = Entrada{dia, precos, caixa};
    return true;
}

std::size_t Carteira::liquidar(const std::vector<VencidaConferida>& vencidas) {
    std::size_t n = 0;
    for (const auto& v : vencidas) {
        auto* g = const_cast<GatilhoGravado*>(achar_gatilho(*this, v.chave));
        // Skipping triggers already settled makes a repeated answer harmless: the first settlement
        // stays and the count does not rise.
        if (!g || !g->disparo || !g->disparo->disparou || !g->disparo->entrada || g->disparo->liquidacao) continue;
        if (!(v.fechamento > 0.0) || !std::isfinite(v.fechamento)) continue;
        const Entrada& e = *g->disparo->entrada;
        // An entry read from the file may hold a different number of prices than the trigger has
        // legs; such a trigger is left unsettled.
        if (e.precos.size() != g->pernas.size()) continue;
        g->disparo->liquidacao = Liquidacao{v.pregao, v.fechamento, data::valor_no_vencimento(pernas_sugeridas(g->pernas), e.caixa, v.fechamento)};
        ++n;
    }
    return n;
}

// The stored legs say call and bought where the suggested legs say put and sold, so both flags are
// inverted, mirroring registrar. Quotes, volatility and delta are not copied.
std::vector<data::PernaSugerida> pernas_sugeridas(const std::vector<PernaGravada>& pernas) {
    std::vector<data::PernaSugerida> r;
    r.reserve(pernas.size());
    for (const auto& p : pernas) {
        data::PernaSugerida s;
        s.simbolo = p.simbolo;
        s.strike = p.strike;
        s.put = !p.call;
        s.vencimento = p.vencimento;
        s.quantidade = p.quantidade;
        s.vendida = !p.comprada;
        r.push_back(std::move(s));
    }
    return r;
}

std::vector<std::string> nomes_dos_registros(std::span<const Acompanhada> analises) {
    std::vector<std::string> v;
    v.reserve(analises.size());
    for (const auto& a : analises) v.push_back(a.ticker);
    return v;
}

std::vector<PlanoParaConferir> analises_a_conferir(const Carteira& c, Data hoje) {
    std::vector<PlanoParaConferir> r;
    for (const auto& a : c.analises) {
        const Data sessao = sessao_do_plano(a);
        if (a.conferido_ate && *a.conferido_ate >= sessao) continue;
        // Only the recording day is held against today, so a plan for tomorrow's session is
        // already listed today.
        if (year_month_day{floor<days>(a.registrada)} > hoje) continue;
        PlanoParaConferir p;
        p.chave = a.chave();
        p.spot = a.spot;
        p.sessao = sessao;
        const Data dia = year_month_day{floor<days>(a.registrada)};
        // Each item carries its own session. In a mixed plan made on the 10th for the 11th,
        // same-day items get the 10th and next-session items the 11th. Items go out in stored
        // order, since aplicar_conferencia pairs the outcomes by position.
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
            // Waits until the firing day is over: a trigger fired on the 10th is listed from the
            // 11th on.
            if (!(dia < hoje)) continue;
            DisparoParaConferir d{{a.chave(), i}, dia, {}};
            // Symbols follow the order of the legs, because registrar_entrada multiplies price i
            // by the quantity of leg i.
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
            // The test for empty legs must come first, as front() on an empty vector is undefined
            // behaviour.
            if (g.pernas.empty() || !g.disparo || !g.disparo->disparou || !g.disparo->entrada || g.disparo->liquidacao) {
                continue;
            }
            // The first leg's expiry stands for the whole trigger. The comparison is strict, so
            // nothing is listed on the expiry day itself.
            if (!(g.pernas.front().vencimento < hoje)) continue;
            r.push_back({a.ticker, {a.chave(), i}, g.pernas.front().vencimento});
        }
    }
    return r;
}

std::string texto_do_simulador_ia(const Carteira& c) { return kArquivo.texto(c); }

js::Resultado<Carteira> ler_texto_do_simulador_ia(std::string_view texto) { return kArquivo.ler(texto); }

std::filesystem::path caminho_simulador_ia(const std::filesystem::path& pasta_de_estado) {
    return pasta_de_estado / "simulador-ia.json";
}

EstadoLido<Carteira> ler_simulador_ia(const std::filesystem::path& pasta_de_estado) {
    return kArquivo.carregar(caminho_simulador_ia(pasta_de_estado));
}

std::expected<void, std::string> gravar_simulador_ia(const std::filesystem::path& pasta_de_estado, const Carteira& c) {
    return kArquivo.gravar(caminho_simulador_ia(pasta_de_estado), c);
}

// Checks with the same description that loads the file, and takes no Carteira, so the current list
// is untouched whatever the answer.
std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto) {
    return kArquivo.verificar(nome, texto);
}

}  // namespace qor::app::ia
