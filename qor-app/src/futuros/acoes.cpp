/*
 * Carries out the requests of the tab on the Carteira, saving after each one. Both ways of closing
 * by hand go through fechar_a_mao, which does nothing when preco_de_saida_a_mao finds no price.
 * The order matters: clearing comes before closing by hand, so a trade open when both are asked is
 * erased, not closed.
 */
#include "futuros/acoes.hpp"

#include <cmath>

#include "futuros/regras.hpp"

namespace qor::app::futuros {

namespace {

void fechar_a_mao(Carteira& c, std::optional<double> spot_do_aplicativo, DataHora agora) {
    if (auto preco = preco_de_saida_a_mao(c, spot_do_aplicativo)) c.fechar_operacao(Motivo::Mao, *preco, agora);
}

}  // namespace

std::optional<double> preco_de_saida_a_mao(const Carteira& c, std::optional<double> spot_do_aplicativo) {
    const Operacao* o = c.aberta();
    if (o == nullptr) return std::nullopt;
    // A missing application spot becomes 0.0, which the test below rejects along with negative and
    // non-finite prices.
    const double p = c.ultimo_mapa ? c.ultimo_mapa->spot : spot_do_aplicativo.value_or(0.0);
    if (!std::isfinite(p) || !(p > 0.0)) return std::nullopt;
    return preco_com_escorregada(c.setup, o->aberta.lado, p);
}

void aplicar_acoes(Carteira& c, const AcoesDoFuturos& a, std::optional<double> spot_do_aplicativo, DataHora agora,
                   const std::function<void()>& gravar) {
    if (a.ligar) {
        c.ligado = true;
        // Switching on again keeps the first date, so measuring goes on across pauses.
        if (!c.desde) c.desde = agora;
        gravar();
    }
    if (a.desligar) {
        c.ligado = false;
        fechar_a_mao(c, spot_do_aplicativo, agora);
        gravar();
    }
    if (a.apagar_placar) {
        c.operacoes.clear();
        c.desde.reset();
        c.ultimo_recado.clear();
        gravar();
    }
    if (a.fechar_a_mao) {
        fechar_a_mao(c, spot_do_aplicativo, agora);
        gravar();
    }
    if (a.ajustes_mudaram) gravar();
}

}  // namespace qor::app::futuros
