// The worker's progress lines and failures, and where each failure is told.
#include "aplicativo/avisos.hpp"

#include "aplicativo/aplicativo.hpp"

#include <limits>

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
    // Cached bars come first in every chart request: they do not answer the failure that said the chart
    // shows them, fresh ones do.
    if (const auto* c = std::get_if<Candles>(&r)) return c->guardados ? DeFundo::Nao : DeFundo::Grafico;
    return DeFundo::Nao;
}

bool responde_ao_aguardado(const OrigemDoPedido& aguardado, const OrigemDoPedido& de) {
    return aguardado.tipo == de.tipo && aguardado.de_fundo == de.de_fundo &&
           (aguardado.ativo.empty() || aguardado.ativo == de.ativo);
}

bool sem_espera(const OrigemDoPedido& de) {
    if (de.de_fundo != DeFundo::Nao) return true;
    switch (de.tipo) {
    case tipo_de<BuscarCandlesDoAtivo>():
    case tipo_de<BuscarCandles>():
    case tipo_de<LerFluxoDeCandles>():
    case tipo_de<LerRetratoDeOpcoes>():
    case tipo_de<BuscarLiquidacoes>():
    case tipo_de<LerContaDeFuturos>():
    case tipo_de<ConferirOrdemDeOpcao>():
        return true;
    default:
        return false;
    }
}

void Aplicativo::esperar(OrigemDoPedido pedido, std::string texto) {
    status = std::move(texto);
    pedido_aguardado = std::move(pedido);
}

bool Aplicativo::encerrar_espera(const OrigemDoPedido& de) {
    if (!status) {
        pedido_aguardado.reset();
        return !sem_espera(de);
    }
    if (pedido_aguardado ? !responde_ao_aguardado(*pedido_aguardado, de) : sem_espera(de)) return false;
    status.reset();
    pedido_aguardado.reset();
    return true;
}

void Aplicativo::receber(Progresso r) {
    if (r.de) {
        // Another request's progress never replaces the line of the one awaited; with none awaited,
        // the request that says it is under way becomes the awaited one.
        if (status && pedido_aguardado && !responde_ao_aguardado(*pedido_aguardado, *r.de)) return;
        if (sem_espera(*r.de)) return;
    }
    // A line made by hand names no request in particular.
    pedido_aguardado = std::move(r.de);
    status = std::move(r.texto);
}

void Aplicativo::receber(Erro r) {
    // A failure made by hand names no request: it reads as the awaited request's, or as that of whatever
    // the line shows.
    const OrigemDoPedido de =
        r.de ? std::move(*r.de) : pedido_aguardado.value_or(OrigemDoPedido{std::numeric_limits<std::uint32_t>::max()});
    // As a crypto summary arriving on B3 is dropped, so is its failure.
    if (de.da_corretora && !mercado_cripto(mercado)) return;
    if (de.de_fundo != DeFundo::Nao) {
        falhas_de_fundo.anotar(de.de_fundo, std::move(r.texto), steady_clock::now());
        return;
    }
    // What the failed request itself left pending, and nothing else.
    if (de.tipo == tipo_de<CalcularAtivo>() && !de.ativo.empty()) falha_do_mapa = {de.ativo, r.texto};
    if (de.tipo == tipo_de<CarregarPregao>() || de.tipo == tipo_de<CarregarCripto>()) falha_da_carga = r.texto;
    // The awaited session's failure cancels the day list that waited for it.
    if (de.tipo == tipo_de<CarregarPregao>()) candidatos.depois_do_pregao = DepoisDoPregao::Nada;
    if (de.tipo == tipo_de<ListarAtivos>() && ia.lista_pedida) {
        ia.lista_pedida = false;
        ia.falha_da_lista = r.texto;
    }
    const bool aguardado = encerrar_espera(de);
    if (de.tipo == tipo_de<MontarListaDoDia>() && candidatos.lista_pedida) {
        // The day list's failure is read on its tab, not over the ranking at start-up.
        candidatos.lista_pedida = false;
        candidatos.falha_da_lista = std::move(r.texto);
        return;
    }
    // A failure nobody waits for is said only while nothing else is being said or waited for.
    if (aguardado || (!status && !aviso)) aviso = std::move(r.texto);
}

}  // namespace qor::app
