/*
 * Turns the simulator's records into the strings, tones and flags that the tab draws, with no
 * drawing and no state kept between calls. The row builders share the same helpers: premio_pago
 * picks the premium, simulador::analisar_vencimento works out the payoff from the legs and that
 * premium, and the "para ganhar" functions put the result into words. Text cells with nothing to
 * show get a dash or stay empty. The functions that choose lists or order operations return
 * pointers into the caller's storage, which must outlive them.
 */
#include "telas/candidatos/textos.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "fmt.hpp"
#include "worker/listas.hpp"

namespace qor::app::telas::candidatos {

using namespace std::chrono;
using simulador::AnaliseDoVencimento;
using simulador::Criterio;
using simulador::Operacao;

namespace {

// textos_da_regra uses the numeric value of Criterio as the index here, so the rows must stay in
// the enum's order, and a new rule needs its row at the matching position.
constexpr TextosDaRegra kRegras[] = {
    {"C1", "PUT", CorDaRegra::Vermelho, "QOR positivo colado na parede de call",
     "a parede segura a alta e o preço recua"},
    {"C2", "CALL", CorDaRegra::Azul, "QOR positivo colado na parede de put", "a parede segura a queda e o preço reage"},
    {"C3a", "CALL", CorDaRegra::Azul, "QOR negativo, cruzou a virada para cima", "o movimento de alta continua"},
    {"C3b", "PUT", CorDaRegra::Vermelho, "QOR negativo, cruzou a virada para baixo", "o movimento de queda continua"},
    {"C4", "CALL + PUT", CorDaRegra::Ambar, "QOR negativo colado na virada, sem cruzar",
     "movimento forte, sem direção definida"},
};

// The comparison is strict: 19 trades count as few, 20 do not.
constexpr std::uint32_t kPoucosNegocios = 20;

std::string reais(double v) { return core::formatar_numero(v, 2); }

// The separator goes only between items, so one item comes back unchanged and an empty vector
// gives an empty string.
std::string juntar(const std::vector<std::string>& partes, std::string_view sep) {
    std::string r;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        if (i > 0) r += sep;
        r += partes[i];
    }
    return r;
}

// A capped gain is the one reached with the asset at zero, so such a set wins below its
// break-even; without a cap it wins above. This only makes sense when there is a single
// break-even.
const char* lado(const AnaliseDoVencimento& a) { return a.ganho_maximo ? "abaixo" : "acima"; }

constexpr const char* kDicaAberta =
    "Prêmio gravado na lista. Vale até o fechamento do dia do sinal sair; se a série não negociar, fica este.";
constexpr const char* kDicaEstimada =
    "A série não negociou no dia do sinal. A entrada é o último preço conhecido, gravado na lista.";

}  // namespace

const TextosDaRegra& textos_da_regra(Criterio c) { return kRegras[static_cast<std::size_t>(c)]; }

// Infinity and NaN are caught before formatting. A fraction of 0.25 becomes 25.0 and is shown as
// "+25,0%".
std::string retorno_com_sinal(double fracao) {
    if (!std::isfinite(fracao)) return "—";
    return core::formatar_com_sinal(fracao * 100.0, 1) + "%";
}

std::string dia_e_mes(year_month_day d) {
    return fmt::format("{:02}/{:02}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()));
}

std::string dia_mes_ano(year_month_day d) {
    return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                       static_cast<int>(d.year()));
}

// A closed operation answers with its own entry, which may differ from the premiums recorded in
// the legs. Any other state adds up preco_ref over the legs, so an operation without legs gives 0.
double premio_pago(const Operacao& o) {
    if (const auto* f = std::get_if<simulador::Fechada>(&o.estado)) return f->entrada;
    double soma = 0.0;
    for (const simulador::Perna& p : o.pernas) soma += p.preco_ref;
    return soma;
}

// nunca_ganha is tested first because the last return is a catch-all: a set that never wins and
// has no break-even would otherwise read "qualquer preço". The tests must keep the same order as
// in texto_para_ganhar, or the cell and its hover text would disagree.
std::string resumo_para_ganhar(const AnaliseDoVencimento& a) {
    if (a.nunca_ganha()) return "nenhum preço";
    if (a.empates.size() == 1) return fmt::format("{} de {}", lado(a), reais(a.empates[0]));
    if (a.empates.size() == 2) return fmt::format("fora de {} a {}", reais(a.empates[0]), reais(a.empates[1]));
    return "qualquer preço";
}

std::string texto_para_ganhar(const AnaliseDoVencimento& a, std::string_view ticker) {
    std::string ganhar;
    if (a.nunca_ganha()) {
        ganhar = fmt::format("{} em nenhum preço: o prêmio pago passa do máximo que a estrutura pode valer", ticker);
    } else if (a.empates.size() == 1) {
        ganhar = fmt::format("{} {} de {} no vencimento", ticker, lado(a), reais(a.empates[0]));
    } else if (a.empates.size() == 2) {
        ganhar = fmt::format("{} abaixo de {} ou acima de {} no vencimento", ticker, reais(a.empates[0]),
                             reais(a.empates[1]));
    } else {
        ganhar = fmt::format("{} em qualquer preço: a estrutura já vale o prêmio", ticker);
    }
    const std::string ganho =
        a.ganho_maximo
            ? fmt::format("{} por opção, com {} em zero no vencimento", reais(*a.ganho_maximo), ticker)
            : fmt::format("sem teto: quanto mais {} passar do empate para cima, maior o ganho", ticker);
    // The zone is where the maximum loss applies, and a missing bound means it is open on that
    // side. With only perda_ate = 30 it reads "30,00 ou abaixo"; with both bounds at 35 it shrinks
    // to "exatamente em 35,00". The 1e-9 tolerance keeps rounding noise from printing a range
    // between two equal numbers.
    std::string zona;
    if (!a.perda_desde && !a.perda_ate) {
        zona = fmt::format("{} em qualquer preço", ticker);
    } else if (!a.perda_desde) {
        zona = fmt::format("{} em {} ou abaixo", ticker, reais(*a.perda_ate));
    } else if (!a.perda_ate) {
        zona = fmt::format("{} em {} ou acima", ticker, reais(*a.perda_desde));
    } else if (std::abs(*a.perda_desde - *a.perda_ate) < 1e-9) {
        zona = fmt::format("{} exatamente em {}", ticker, reais(*a.perda_desde));
    } else {
        zona = fmt::format("{} entre {} e {}", ticker, reais(*a.perda_desde), reais(*a.perda_ate));
    }
    return fmt::format(
        "Para ganhar: {}.\nGanho máximo: {}.\nPerda máxima: {} por opção, com {} no vencimento.\nPrêmio pago: {} por "
        "opção.\nContas do vencimento, sem corretagem; antes dele o prêmio ainda tem tempo.",
        ganhar, ganho, reais(a.perda_maxima), zona, reais(a.premio));
}

CelulaDaOpcao textos_da_opcao(const Operacao& o) {
    CelulaDaOpcao c;
    // Returning here leaves copia empty and also protects the front() call below, which needs at
    // least one leg.
    if (o.pernas.empty()) {
        c.texto = "sem opção";
        c.dica = "Nenhum vencimento com séries suficientes: vale só o sinal.";
        c.sem_opcao = true;
        return c;
    }
    const auto nomes = nomes_das_linhas(o.pernas);
    c.texto = juntar(nomes, " + ");
    c.copia = juntar(nomes, " ");
    // The least traded leg decides for the whole set: legs with 150 and 12 trades give 12, so the
    // cell is flagged and the hover text quotes 12.
    std::uint32_t n = o.pernas.front().negocios;
    for (const simulador::Perna& p : o.pernas) n = std::min(n, p.negocios);
    c.poucos_negocios = n < kPoucosNegocios;
    c.dica = c.poucos_negocios ? fmt::format("Poucos negócios no pregão anterior ({}); não havia série mais líquida "
                                             "no vencimento.\nClique para copiar.",
                                             n)
                               : "Clique para copiar";
    return c;
}

LinhaDoDia linha_do_dia(const Operacao& o) {
    LinhaDoDia l;
    std::vector<std::string> strikes;
    std::vector<std::string> premios;
    for (const simulador::Perna& p : o.pernas) {
        strikes.push_back(reais(p.strike));
        premios.push_back(reais(p.preco_ref));
    }
    l.strikes = juntar(strikes, " / ");
    l.premios = juntar(premios, " + ");
    if (!o.pernas.empty()) l.vencimento = dia_mes_ano(o.pernas.front().vencimento);
    l.preco = reais(o.preco_sinal);
    l.nivel = reais(o.nivel);
    // The analysis may be absent, and then the cell is a dash with no hover text. Going through
    // premio_pago makes a closed operation use its real entry here, while the premios column still
    // shows the recorded leg premiums.
    if (const auto a = simulador::analisar_vencimento(o.pernas, premio_pago(o))) {
        l.para_ganhar = {resumo_para_ganhar(*a), texto_para_ganhar(*a, o.ticker)};
    } else {
        l.para_ganhar = {"—", ""};
    }
    return l;
}

LinhaDoHistorico linha_do_historico(const Operacao& o) {
    LinhaDoHistorico l;
    l.dia = dia_e_mes(o.data);
    // Every value cell starts as a dash and the branches below overwrite only what their state
    // knows, so a new state shows dashes instead of blanks.
    const CelulaDoHistorico traco{"—", Tom::Normal, ""};
    l.entrada = l.saida = l.rendeu = l.andou = traco;
    if (o.aberta()) {
        // A candidate without an option has no premium: a dash, not "~0,00".
        if (!o.pernas.empty()) l.entrada = {"~" + reais(premio_pago(o)), Tom::Fraco, kDicaAberta};
        l.situacao = {"aberta", Tom::Fraco, ""};
    } else if (const auto* f = std::get_if<simulador::Fechada>(&o.estado)) {
        // The "~" marks an entry that was estimated, as it also does for the provisional premium
        // of an open operation.
        l.entrada = f->entrada_estimada ? CelulaDoHistorico{"~" + reais(f->entrada), Tom::Normal, kDicaEstimada}
                                        : CelulaDoHistorico{reais(f->entrada), Tom::Normal, ""};
        l.saida = {reais(f->saida), Tom::Normal, ""};
        // A zero entry would make the division meaningless, so the return stays a dash. An entry
        // of 1.20 and an exit of 1.50 give 0.25, shown as "+25,0%"; a return of exactly zero takes
        // the positive tone.
        if (f->entrada > 0.0) {
            const double r = f->saida / f->entrada - 1.0;
            l.rendeu = {retorno_com_sinal(r), r < 0.0 ? Tom::Negativo : Tom::Positivo, ""};
        }
        if (f->ret_ativo) l.andou = {retorno_com_sinal(*f->ret_ativo), Tom::Normal, ""};
        l.situacao = {"fechada em " + dia_e_mes(f->data_saida), Tom::Fraco, ""};
    } else {
        // std::get throws if the state is not SemNegocio, so any state added to the variant needs
        // its own branch above this one.
        l.situacao = {std::get<simulador::SemNegocio>(o.estado).motivo, Tom::Fraco, ""};
    }
    // These two cells do not depend on the state: open, closed and untraded operations all show
    // them whenever the analysis exists.
    l.ganho = l.perda = traco;
    if (const auto a = simulador::analisar_vencimento(o.pernas, premio_pago(o))) {
        const std::string dica = texto_para_ganhar(*a, o.ticker);
        l.ganho = {a->ganho_maximo ? reais(*a->ganho_maximo) : "sem teto", Tom::Positivo, dica};
        l.perda = {reais(a->perda_maxima), Tom::Negativo, dica};
    }
    return l;
}

LinhaDoPlacarEmTexto linha_do_placar(const simulador::LinhaPlacar& l) {
    const TextosDaRegra& t = textos_da_regra(l.criterio);
    LinhaDoPlacarEmTexto r;
    r.rotulo = std::string(t.rotulo);
    r.dica = std::string(t.titulo);
    r.fechadas = core::formatar_numero(double(l.fechadas), 0);
    // With no closed operations the cell is a dash rather than "0 de 0".
    r.positivas = l.fechadas > 0 ? fmt::format("{} de {}", core::formatar_numero(double(l.positivas), 0), r.fechadas) : "—";
    // positivo stays unset without a mean, which is how the drawing knows to leave the dash
    // uncoloured. A mean of zero counts as positive.
    if (l.retorno_medio) {
        r.retorno = retorno_com_sinal(*l.retorno_medio);
        r.positivo = !(*l.retorno_medio < 0.0);
    } else {
        r.retorno = "—";
    }
    r.sem_negocio = core::formatar_numero(double(l.sem_negocio), 0);
    r.abertas = core::formatar_numero(double(l.abertas), 0);
    return r;
}

const simulador::InfoLista* lista_mostrada(std::span<const simulador::InfoLista> listas) {
    const simulador::InfoLista* r = nullptr;
    for (const simulador::InfoLista& l : listas) {
        // Replacing on equal dates too is what makes the last stored list win when a day appears
        // more than once.
        if (!r || !(l.data < r->data)) r = &l;
    }
    return r;
}

std::vector<const Operacao*> operacoes_em_ordem(std::span<const Operacao> operacoes) {
    std::vector<const Operacao*> r;
    r.reserve(operacoes.size());
    for (const Operacao& o : operacoes) r.push_back(&o);
    std::ranges::stable_sort(r, [](const Operacao* a, const Operacao* b) {
        // The date comparison is reversed to put the newest first; the ticker only decides within
        // one day, and the stable sort keeps stored order when both are equal.
        if (a->data != b->data) return a->data > b->data;
        return a->ticker < b->ticker;
    });
    return r;
}

std::string linha_da_lista(const simulador::InfoLista& info) {
    // The time is held in minutes since midnight, and five are added for display: 985 becomes 990,
    // shown as 16:30. The modulo 24 wraps a sum past midnight, so 1442 reads 00:02.
    const std::uint32_t m = info.hora_sinal + 5;
    return fmt::format("Preço das {:02}:{:02} · níveis do pregão de {} · {} ativos líquidos, {} sem candles",
                       m / 60 % 24, m % 60, dia_e_mes(info.pregao_niveis), info.analisados, info.sem_candles);
}

std::uint32_t pregoes_de_atraso(const simulador::InfoLista& info) {
    std::uint32_t k = 0;
    // An invalid date cannot be walked day by day, so it counts as no delay and raises no warning.
    if (!info.pregao_niveis.ok() || !info.data.ok()) return 0;
    // Both ends are excluded. Levels from Friday for a Monday list give 0, while levels from
    // Thursday give 1, the Friday. Levels dated on or after the list never enter the loop.
    for (sys_days d = sys_days{info.pregao_niveis} + days{1}; d < sys_days{info.data}; d += days{1}) {
        const weekday w{d};
        if (w != Saturday && w != Sunday) ++k;
    }
    return k;
}

std::vector<std::string> avisos_da_lista(const simulador::InfoLista& info) {
    std::vector<std::string> r;
    // The two warnings are independent, so a list can carry both.
    if (const auto k = pregoes_de_atraso(info); k > 0) {
        r.push_back(fmt::format(
            "Prévia: os níveis têm {} pregão(ões) de atraso. O backtest usou sempre o pregão anterior ao sinal, "
            "então esta lista ainda não é a que foi testada — o app recarrega o pregão de quinze em quinze minutos "
            "e refaz a lista assim que tiver os níveis certos.",
            k));
    }
    if (info.parcial) r.emplace_back("Atenção: a lista foi montada antes das 16h30, o preço não é o do horário.");
    return r;
}

Botoes botoes_da_lista(const simulador::Carteira& c, bool ocupado, year_month_day hoje) {
    Botoes b;
    const bool de_hoje = std::ranges::any_of(c.listas, [&](const simulador::InfoLista& l) { return l.data == hoje; });
    b.lista = de_hoje ? "Refazer a lista de hoje" : "Montar a lista agora";
    b.lista_habilitado = !ocupado;
    // Open operations are counted over the whole portfolio, not just today's list. With none open
    // the refresh button stays disabled even when no request is running.
    const auto n = std::ranges::count_if(c.operacoes, [](const Operacao& o) { return o.aberta(); });
    b.atualizar = fmt::format("Atualizar resultados ({} abertas)", n);
    b.atualizar_habilitado = n > 0 && !ocupado;
    return b;
}

}  // namespace qor::app::telas::candidatos
