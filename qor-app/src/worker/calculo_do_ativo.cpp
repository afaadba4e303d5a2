/*
 * Builds the gamma map of one asset: it takes the option series, drops the expiries that have
 * died, settles on one expiry or on all of them, and hands what remains to `core::calcular_mapa`
 * with the market figures. `calcular_mapa_do_ativo` does this over a market source and turns a
 * failure into a text; `mapa_cripto` is the short path over rows already in memory and answers
 * nothing instead. Both draw their parameters from `parametros_do_mapa`, so their maps stay
 * comparable. No state is kept between calls.
 */
#include "worker/calculo_do_ativo.hpp"

#include "binance/fonte_cripto.hpp"

#include <algorithm>

#include "datas.hpp"

namespace qor::app {

using namespace std::chrono;

// One pass that keeps the best so far. With totals 5, 9, 9 the second replaces the first and the
// third replaces the second, because 9 < 9 is false; the tie goes to the later date only because
// the list is ascending.
std::optional<year_month_day> vencimento_de_maior_oi(const std::vector<std::pair<year_month_day, double>>& oi) {
    std::optional<year_month_day> escolhido;
    double maior = 0.0;
    for (const auto& [data, total] : oi) {
        // `!(total < maior)` lets a later tie win and never lets a NaN total lose the first pick.
        if (!escolhido || !(total < maior)) {
            escolhido = data;
            maior = total;
        }
    }
    return escolhido;
}

// The fixed values live in one place so that the source-based map and `mapa_cripto` compute on the
// same terms; changing one here changes both.
core::ParametrosMapa parametros_do_mapa(double min_oi, nanoseconds hora_vencimento, bool convencao_invertida) {
    core::ParametrosMapa p;
    p.min_oi = min_oi;
    p.iv_min = 0.01;
    p.iv_max = 5.0;
    p.faixa_min = 0.8;
    p.faixa_max = 1.2;
    p.pontos = 161;
    p.dias_no_ano = 365.0;
    p.intradiario = true;
    p.hora_vencimento = hora_vencimento;
    p.convencao_invertida = convencao_invertida;
    return p;
}

// The exact moment already counts as expired: with `hora` at 8 h, an expiry is alive at 07:59:59
// UTC of its day and dead at 08:00:00.
bool vencimento_expirado(year_month_day vencimento, nanoseconds hora, sys_time<nanoseconds> agora) {
    return !(sys_days{vencimento} + hora > agora);
}

std::expected<CalculoDoAtivo, std::string> calcular_mapa_do_ativo(const data::FonteDeMercado& fonte,
                                                                  const std::string& ativo,
                                                                  const EscolhaVencimento& vencimento,
                                                                  bool convencao_invertida, const std::string& moeda,
                                                                  double min_oi,
                                                                  std::optional<sys_time<nanoseconds>> agora) {
    auto series = fonte.series_do_ativo(ativo);
    if (!series) {
        return std::unexpected(ativo + ": " + series.error().texto());
    }
    // Without `agora` nothing counts as expired, so the filter below removes nothing and a past
    // date asked for is kept.
    const auto expirado = [&](year_month_day d) {
        return agora && vencimento_expirado(d, fonte.hora_do_vencimento(), *agora);
    };
    // A chain read just after 08:00 UTC may still carry the expiry that has just died: its figures
    // are no map of anything still traded.
    std::erase_if(*series, [&](const core::SerieOpcao& s) { return expirado(s.vencimento); });
    // Taken after the dead expiries are gone and before the series are cut down to the chosen one,
    // so the result lists the live expiries whatever the choice.
    auto vencimentos = core::oi_por_vencimento(*series);

    // Stays empty when every expiry is to be used, and also when `MaiorOi` finds no expiry at all;
    // the series are then not narrowed.
    std::optional<year_month_day> escolhido;
    std::optional<std::string> recado;
    switch (vencimento.tipo) {
        case EscolhaVencimento::Tipo::MaiorOi: escolhido = vencimento_de_maior_oi(vencimentos); break;
        case EscolhaVencimento::Tipo::Todos: break;
        case EscolhaVencimento::Tipo::Data:
            // The empty date is no calendar day, so it has to leave the switch before `expirado`
            // converts it to `sys_days`.
            if (vencimento.data == year_month_day{}) break;
            escolhido = vencimento.data;
            if (expirado(vencimento.data)) {
                const auto velho = data::texto_data_brasileira(vencimento.data);
                // The list is ascending and holds no dead expiry, so the first later date is the
                // nearest live one: asked for the 10th with the 12th and the 17th alive, the map
                // moves to the 12th.
                const auto proximo = std::ranges::find_if(
                    vencimentos, [&](const auto& v) { return v.first > vencimento.data; });
                if (proximo == vencimentos.end()) {
                    return std::unexpected(ativo + ": o vencimento de " + velho +
                                           " já expirou e a cadeia não tem outro vencimento vivo");
                }
                escolhido = proximo->first;
                recado = "O vencimento de " + velho + " já expirou; o mapa passou para o de " +
                         data::texto_data_brasileira(proximo->first) + ".";
            }
            break;
    }
    // A live date that the chain does not have is not replaced by another: the series end up empty
    // and go to `calcular_mapa` like that.
    if (escolhido) {
        std::erase_if(*series, [&](const core::SerieOpcao& s) { return s.vencimento != *escolhido; });
    }

    auto mercado = fonte.mercado_do_ativo(ativo);
    if (!mercado) {
        return std::unexpected(ativo + ": " + mercado.error().texto());
    }
    // The same expiry time that `expirado` used, so the filter and the computation agree on when
    // an expiry ends.
    const auto parametros = parametros_do_mapa(min_oi, fonte.hora_do_vencimento(), convencao_invertida);
    auto mapa = core::calcular_mapa(*series, *mercado, parametros);
    if (!mapa) {
        return std::unexpected(ativo + ": " + mapa.error().texto());
    }
    CalculoDoAtivo r;
    r.mapa = std::move(*mapa);
    r.ativo = ativo;
    r.vencimentos = std::move(vencimentos);
    r.moeda = moeda;
    r.unidade = fonte.unidade(ativo).value_or(moeda);
    r.spot = mercado->spot;
    r.vencimento = escolhido.value_or(year_month_day{});
    r.rotulo = data::texto_data_hora(fonte.rotulo_pregao());
    r.recado = std::move(recado);
    return r;
}

std::vector<core::SerieOpcao> filtrar_series_vencimento(const std::vector<data::SerieCripto>& linhas,
                                                        year_month_day vencimento) {
    std::vector<core::SerieOpcao> series;
    for (const auto& l : linhas) {
        if (l.vencimento == vencimento) series.push_back(data::serie_opcao_de(l));
    }
    return series;
}

std::optional<core::MapaGamma> mapa_cripto(const std::vector<data::SerieCripto>& linhas, double spot, double taxa,
                                           year_month_day vencimento, bool convencao_invertida, core::DataHora agora) {
    // Unlike the source-based path, this one does not drop an expiry that has passed; the caller's
    // choice of date is taken as it comes.
    const auto series = filtrar_series_vencimento(linhas, vencimento);
    if (series.empty()) return std::nullopt;
    auto mapa = core::calcular_mapa(series, core::MercadoMapa{spot, taxa, 0.0, agora},
                                    parametros_do_mapa(0.01, hours{8}, convencao_invertida));
    if (!mapa) return std::nullopt;
    // The dereferenced map is an lvalue, so without the move it would be copied into the optional.
    return std::move(*mapa);
}

}  // namespace qor::app
