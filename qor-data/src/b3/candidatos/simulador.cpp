/*
 * Keeps the lists and operations of a `Carteira` and takes an operation from open to a final
 * state. Operations enter through `juntar_lista`; `fechar_operacao` prices one from two tables of
 * closes, or `encerrar_sem_pregao` gives up on it after its window. `atualizar_operacoes` stores
 * the closed copies, and `calcular_placar` counts the states by rule. Both closing functions
 * ignore an operation that is no longer open, so repeating them is harmless.
 */
#include "b3/candidatos/simulador.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace qor::simulador {

using namespace std::chrono;

namespace {

std::string dia_mes(Data d) {
    return fmt::format("{:02}/{:02}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()));
}

const double* achar(const Fechamentos& f, const std::string& ticker) {
    auto it = f.find(ticker);
    return it == f.end() ? nullptr : &it->second;
}

}  // namespace

bool Carteira::juntar_lista(InfoLista info, std::vector<Operacao> novas) {
    const Data d = info.data;
    auto guardada = std::ranges::find(listas, d, &InfoLista::data);
    // An equal session passes, so a list can be rebuilt from the same levels: with 14/03 stored,
    // 13/03 is refused while 14/03 and 15/03 replace it.
    if (guardada != listas.end() && guardada->pregao_niveis > info.pregao_niveis) return false;
    std::erase_if(listas, [&](const InfoLista& l) { return l.data == d; });
    std::erase_if(operacoes, [&](const Operacao& o) { return o.data == d; });
    listas.push_back(std::move(info));
    operacoes.insert(operacoes.end(), std::make_move_iterator(novas.begin()), std::make_move_iterator(novas.end()));
    return true;
}

void Carteira::atualizar_operacoes(std::vector<Operacao> atualizadas) {
    for (Operacao& nova : atualizadas) {
        if (nova.aberta()) continue;
        auto it = std::ranges::find_if(operacoes, [&](const Operacao& o) {
            return o.data == nova.data && o.ticker == nova.ticker && o.criterio == nova.criterio;
        });
        if (it == operacoes.end() || !it->aberta()) continue;
        if (it->pernas != nova.pernas || it->preco_sinal != nova.preco_sinal || it->nivel != nova.nivel) continue;
        *it = std::move(nova);
    }
}

void fechar_operacao(Operacao& op, const Fechamentos& sinal, const Fechamentos& saida, Data data_saida) {
    if (!op.aberta()) return;
    if (op.pernas.empty()) {
        op.estado = SemNegocio{"sem opção sugerida"};
        return;
    }
    double entrada = 0.0;
    double soma_saida = 0.0;
    bool estimada = false;
    for (const Perna& p : op.pernas) {
        double preco_entrada = 0.0;
        // A close found on the signal day wins even when it is zero; the recorded premium is read
        // only when the series is absent from that table.
        if (const double* f = achar(sinal, p.simbolo)) {
            preco_entrada = *f;
        } else if (p.preco_ref > 0.0) {
            preco_entrada = p.preco_ref;
            estimada = true;
        } else {
            op.estado = SemNegocio{p.simbolo + " sem preço de entrada"};
            return;
        }
        const double* f = achar(saida, p.simbolo);
        if (!f) {
            op.estado = SemNegocio{p.simbolo + " não negociou em " + dia_mes(data_saida)};
            return;
        }
        entrada += preco_entrada;
        soma_saida += *f;
    }
    std::optional<double> ret;
    // A missing close of the asset does not stop the closing, it only leaves `ret` empty. From
    // 20.00 to 21.00 gives 0.05.
    if (const double* f = achar(saida, op.ticker); f && op.preco_sinal > 0.0) ret = *f / op.preco_sinal - 1.0;
    op.estado = Fechada{entrada, estimada, soma_saida, data_saida, ret};
}

void encerrar_sem_pregao(Operacao& op, bool sinal_publicado, Data hoje) {
    if (!op.aberta() || !op.data.ok()) return;
    // Going through `sys_days` carries the sum over month ends. The last day still waits: a signal
    // of 28/03 has its end on 04/04 and closes from 05/04 on.
    const Data fim{sys_days{op.data} + days{kDiasParaSaida}};
    if (!(hoje > fim)) return;
    op.estado = SemNegocio{sinal_publicado ? "nenhum pregão publicado até " + dia_mes(fim)
                                           : "a B3 não publicou o pregão de " + dia_mes(op.data)};
}

std::vector<LinhaPlacar> calcular_placar(const Carteira& carteira) {
    std::vector<LinhaPlacar> linhas;
    linhas.reserve(std::size(kCriterios));
    for (Criterio c : kCriterios) {
        LinhaPlacar l;
        l.criterio = c;
        double soma = 0.0;
        for (const Operacao& o : carteira.operacoes) {
            if (o.criterio != c) continue;
            if (o.aberta()) {
                ++l.abertas;
            } else if (const Fechada* f = std::get_if<Fechada>(&o.estado)) {
                // The entry is the divisor below, so an operation with none above zero counts as
                // not traded.
                if (f->entrada > 0.0) {
                    ++l.fechadas;
                    const double r = f->saida / f->entrada - 1.0;
                    soma += r;
                    if (r > 0.0) ++l.positivas;
                } else {
                    ++l.sem_negocio;
                }
            } else {
                ++l.sem_negocio;
            }
        }
        // Each operation weighs the same whatever its premium: returns of 0.5 and -0.1 average
        // 0.2.
        if (l.fechadas > 0) l.retorno_medio = soma / static_cast<double>(l.fechadas);
        linhas.push_back(l);
    }
    return linhas;
}

}  // namespace qor::simulador
