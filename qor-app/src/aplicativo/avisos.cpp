// The worker's progress lines and failures, and where each failure is told.
#include "aplicativo/avisos.hpp"

#include "aplicativo/aplicativo.hpp"

namespace qor::app {

using namespace std::chrono;

namespace {

constexpr seconds kTrocaDaLinha{30};

}  // namespace

void FalhasDeFundo::anotar(DeFundo de, std::string texto, steady_clock::time_point agora) {
    auto& f = falhas_[static_cast<std::size_t>(de)];
    if (f && f->texto == texto) return;
    if (f && agora >= f->desde && agora - f->desde < kTrocaDaLinha) return;
    f = Falha{std::move(texto), agora};
}

void FalhasDeFundo::limpar(DeFundo de) {
    falhas_[static_cast<std::size_t>(de)].reset();
}

std::vector<std::string> FalhasDeFundo::da_aba(Aba aba) const {
    std::vector<DeFundo> kinds;
    switch (aba) {
    case Aba::Grafico:
        kinds = {DeFundo::Grafico};
        break;
    case Aba::Opcoes:
        kinds = {DeFundo::Retrato};
        break;
    case Aba::Simulador:
        kinds = {DeFundo::Retrato, DeFundo::Liquidacoes};
        break;
    case Aba::Posicoes:
        kinds = {DeFundo::Retrato, DeFundo::Conta};
        break;
    default:
        break;
    }
    std::vector<std::string> linhas;
    for (const DeFundo de : kinds) {
        if (const auto& f = falhas_[static_cast<std::size_t>(de)]) linhas.push_back(f->texto);
    }
    return linhas;
}

DeFundo fundo_do_retorno(const Retorno& r) {
    if (std::holds_alternative<RetratoDeOpcoes>(r)) return DeFundo::Retrato;
    if (std::holds_alternative<PosicoesDeOpcoes>(r)) return DeFundo::Conta;
    if (std::holds_alternative<Liquidacoes>(r)) return DeFundo::Liquidacoes;
    if (std::holds_alternative<Candles>(r)) return DeFundo::Grafico;
    return DeFundo::Nao;
}

void Aplicativo::receber(Progresso r) {
    status = std::move(r.texto);
}

void Aplicativo::receber(Erro r) {
    // As a crypto summary arriving on B3 is dropped, so is its failure.
    if (r.da_corretora && !mercado_cripto(mercado)) return;
    switch (r.de_fundo) {
    case DeFundo::Nao:
        break;
    default:
        falhas_de_fundo.anotar(r.de_fundo, std::move(r.texto), steady_clock::now());
        return;
    }
    status.reset();
    if (!r.mapa_de.empty()) falha_do_mapa = {r.mapa_de, r.texto};
    if (ia.lista_pedida) {
        ia.lista_pedida = false;
        ia.falha_da_lista = r.texto;
    }
    // Any failure, the awaited session's included, cancels the pending day list.
    candidatos.depois_do_pregao = DepoisDoPregao::Nada;
    if (candidatos.lista_pedida) {
        // The day list's failure is read on its tab, not over the ranking at start-up.
        candidatos.lista_pedida = false;
        candidatos.falha_da_lista = std::move(r.texto);
        return;
    }
    aviso = std::move(r.texto);
}

}  // namespace qor::app
