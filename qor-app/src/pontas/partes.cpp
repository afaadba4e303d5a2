#include "pontas/partes.hpp"

#include <algorithm>
#include <cmath>

namespace qor::app::pontas {

namespace {

// Below a billionth of a bitcoin a part is rounding left by the sums, not a position.
double limpo(double x) { return std::abs(x) < 1e-9 ? 0.0 : x; }

double sinal(double x) { return x < 0.0 ? -1.0 : 1.0; }

// What of `parte` a fill of signed size `resto` against it takes, never more than the part.
double tirar(double& parte, double& resto) {
    if (parte == 0.0 || sinal(parte) == sinal(resto)) return 0.0;
    const double t = std::min(std::abs(parte), std::abs(resto));
    parte = limpo(parte + sinal(resto) * t);
    resto = limpo(resto - sinal(resto) * t);
    return t;
}

// Whether a fill may be a tip's: on its side and at its price, from its send on, and resting on the
// book when it traded (a tip is post-only: it never takes).
bool na_ponta(const data::NegocioFuturos& n, const PontaSemResposta& p) {
    return n.maker && p.compra == n.comprador && n.hora_ms >= p.desde_ms &&
           std::abs(n.preco - p.preco) <= folga_de_preco(p.preco);
}

// The setup's tip a fill with no known order belongs to: the first order at the tip's side and
// price from its send on.
std::optional<std::size_t> ponta_sem_resposta(const data::NegocioFuturos& n, std::span<const PontaSemResposta> pontas,
                                              std::vector<std::optional<std::int64_t>>& adotadas) {
    for (std::size_t i = 0; i < pontas.size(); ++i) {
        if (adotadas[i] && *adotadas[i] == n.id_ordem) return i;
    }
    if (std::ranges::any_of(adotadas, [&](const auto& a) { return a && *a == n.id_ordem; })) return std::nullopt;
    for (std::size_t i = 0; i < pontas.size(); ++i) {
        if (adotadas[i] || !na_ponta(n, pontas[i])) continue;
        adotadas[i] = n.id_ordem;
        return i;
    }
    return std::nullopt;
}

struct Apuracao {
    std::optional<Motivo> ultimo;  // of the latest fill that took from the setup's part
    double valor_entrada = 0.0;
    double valor_saida = 0.0;
};

void fechar_contas(TrechoDoSetup& t, const Apuracao& a) {
    t.preco_entrada = t.entrou > 0.0 ? a.valor_entrada / t.entrou : 0.0;
    t.preco_saida = t.saiu > 0.0 ? a.valor_saida / t.saiu : 0.0;
    t.motivo = a.ultimo;
    const double s = t.lado == data::Lado::Comprado ? 1.0 : -1.0;
    t.resultado = (t.preco_saida - t.preco_entrada) * t.saiu * s - t.taxas;
    if (t.saiu <= 0.0) t.resultado = -t.taxas;
}

}  // namespace

double encolheu(double antes, double depois) {
    if (antes == 0.0) return 0.0;
    if (depois == 0.0 || sinal(depois) != sinal(antes)) return std::abs(antes);
    return std::max(0.0, std::abs(antes) - std::abs(depois));
}

double folga_de_preco(double ponta) { return std::max(std::abs(ponta) * 1e-5, 0.05); }

Partes lancar(Partes p, bool do_setup, double quantidade) {
    double& dele = do_setup ? p.setup : p.usuario;
    double& outra = do_setup ? p.usuario : p.setup;
    double resto = limpo(quantidade);
    tirar(dele, resto);
    tirar(outra, resto);
    dele = limpo(dele + resto);
    return p;
}

Razao repartir_posicao(Partes inicio, std::span<const data::NegocioFuturos> negocios, const OrdensDoSetup& d) {
    std::vector<const data::NegocioFuturos*> em_ordem;
    for (const auto& n : negocios) em_ordem.push_back(&n);
    std::ranges::stable_sort(em_ordem, [](const auto* a, const auto* b) {
        return a->hora_ms != b->hora_ms ? a->hora_ms < b->hora_ms : a->id < b->id;
    });
    // The tips followed by side and price: those without an answer, then the pair resting now,
    // each side of which is taken up front by the known tip order of ours that fills there.
    std::vector<PontaSemResposta> pelo_preco = d.sem_resposta;
    pelo_preco.insert(pelo_preco.end(), d.par_no_livro.begin(), d.par_no_livro.end());
    std::vector<std::optional<std::int64_t>> adotadas(pelo_preco.size());
    for (std::size_t i = d.sem_resposta.size(); i < pelo_preco.size(); ++i) {
        for (const auto* n : em_ordem) {
            const bool ponta_conhecida = std::ranges::any_of(
                d.ordens, [&](const OrdemDoSetup& o) { return o.id == n->id_ordem && !o.saida; });
            if (n->id_ordem == 0 || !ponta_conhecida || !na_ponta(*n, pelo_preco[i])) continue;
            if (std::ranges::find(adotadas, std::optional(n->id_ordem)) != adotadas.end()) continue;
            adotadas[i] = n->id_ordem;
            break;
        }
    }
    Razao r;
    r.partes = {limpo(inicio.setup), limpo(inicio.usuario)};
    // A part of the setup's from before the fills has no entry here: it is followed, not booked.
    bool com_trecho = false;
    Apuracao apuracao;
    for (std::size_t i = 0; i < em_ordem.size(); ++i) {
        const data::NegocioFuturos& n = *em_ordem[i];
        std::optional<OrdemDoSetup> dono;
        if (n.id_ordem != 0) {
            auto it = std::ranges::find(d.ordens, n.id_ordem, &OrdemDoSetup::id);
            if (it != d.ordens.end()) dono = *it;
        }
        const bool adotado = !dono && ponta_sem_resposta(n, pelo_preco, adotadas);
        if (adotado) dono = OrdemDoSetup{n.id_ordem, std::nullopt};
        Lancamento l;
        l.negocio = n;
        l.do_setup = dono.has_value();
        l.pelo_preco = adotado;
        l.antes = r.partes;
        r.partes = lancar(r.partes, l.do_setup, n.comprador ? n.quantidade : -n.quantidade);
        l.depois = r.partes;
        l.tirou_do_setup = encolheu(l.antes.setup, l.depois.setup);
        if (l.do_setup) l.tirou_do_usuario = encolheu(l.antes.usuario, l.depois.usuario);
        if (l.tirou_do_setup > 0.0) {
            l.motivo = !l.do_setup ? Motivo::Mao : dono->saida ? *dono->saida : Motivo::Alvo;
        }

        const double qtd = n.quantidade > 0.0 ? n.quantidade : 1.0;
        // A fill's fee, shared by quantity when it moved both parts.
        const auto taxa = [&](double q) { return q >= qtd ? n.comissao : n.comissao * q / qtd; };
        if (l.tirou_do_setup > 0.0 && com_trecho) {
            TrechoDoSetup& t = r.trechos.back();
            t.saiu += l.tirou_do_setup;
            apuracao.valor_saida += l.tirou_do_setup * n.preco;
            apuracao.ultimo = l.motivo;
            t.ordem_da_saida = n.id_ordem;
            t.taxas += taxa(l.tirou_do_setup);
            if (l.depois.setup == 0.0 || sinal(l.depois.setup) != sinal(l.antes.setup)) t.fim_ms = n.hora_ms;
            fechar_contas(t, apuracao);
        }
        if (l.depois.setup == 0.0) com_trecho = false;
        const bool novo = l.depois.setup != 0.0 && (l.antes.setup == 0.0 || sinal(l.antes.setup) != sinal(l.depois.setup));
        const double entrou = novo ? std::abs(l.depois.setup)
                                   : std::max(0.0, std::abs(l.depois.setup) - std::abs(l.antes.setup));
        if (novo) {
            TrechoDoSetup t;
            t.lado = l.depois.setup > 0.0 ? data::Lado::Comprado : data::Lado::Vendido;
            t.inicio_ms = n.hora_ms;
            t.inicio_id = n.id;
            r.trechos.push_back(t);
            apuracao = {};
            com_trecho = true;
        }
        if (entrou > 0.0 && com_trecho) {
            TrechoDoSetup& t = r.trechos.back();
            t.entrou += entrou;
            apuracao.valor_entrada += entrou * n.preco;
            t.taxas += taxa(entrou);
            fechar_contas(t, apuracao);
        }
        r.lancamentos.push_back(std::move(l));
    }
    return r;
}

}  // namespace qor::app::pontas
