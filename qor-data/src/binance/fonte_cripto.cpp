#include "binance/fonte_cripto.hpp"

#include <algorithm>
#include <cctype>

namespace qor::data {

std::optional<ErroDados> FonteCripto::recusar(const std::string& ticker) const {
    if (deribit_) {
        if (ticker != "BTC") return ErroDados{ErroDados::AtivoNaoEncontrado{ticker}};
        return std::nullopt;
    }
    const bool btc = ticker.size() == 3 && std::equal(ticker.begin(), ticker.end(), "BTC", [](char a, char b) {
                         return std::toupper(static_cast<unsigned char>(a)) == b;
                     });
    if (!btc) return ErroDados::sem_dados(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(cadeia_.quando)});
    return std::nullopt;
}

std::expected<std::vector<core::SerieOpcao>, ErroDados> FonteCripto::series_do_ativo(const std::string& ticker) const {
    if (auto e = recusar(ticker)) return std::unexpected(*e);
    return cadeia_.series;
}

std::expected<double, ErroDados> FonteCripto::cotacao_do_ativo(const std::string& ticker) const {
    // Binance gives its index for any ticker; Deribit only for "BTC".
    if (deribit_) {
        if (auto e = recusar(ticker)) return std::unexpected(*e);
    }
    return cadeia_.indice;
}

std::expected<core::MercadoMapa, ErroDados> FonteCripto::mercado_do_ativo(const std::string& ticker) const {
    if (deribit_) {
        if (auto e = recusar(ticker)) return std::unexpected(*e);
    }
    return core::MercadoMapa{cadeia_.indice, cadeia_.taxa, 0.0, cadeia_.quando};
}

std::vector<core::SerieOpcao> filtrar_series_vencimento(const std::vector<SerieCripto>& linhas,
                                                        std::chrono::year_month_day vencimento) {
    std::vector<core::SerieOpcao> series;
    for (const auto& l : linhas) {
        if (l.vencimento != vencimento) continue;
        core::SerieOpcao s;
        s.preco = l.marca;
        if (l.iv_marca > 0.0) s.iv = l.iv_marca;
        s.simbolo = l.simbolo;
        s.ativo = "BTC";
        s.strike = l.strike;
        s.oi = l.open_interest;
        s.multiplicador = 1.0;
        s.vencimento = l.vencimento;
        s.put = l.put;
        series.push_back(std::move(s));
    }
    return series;
}

std::optional<core::MapaGamma> mapa_cripto(const std::vector<SerieCripto>& linhas, double spot, double taxa,
                                           std::chrono::year_month_day vencimento, bool convencao_invertida,
                                           core::DataHora agora) {
    const auto series = filtrar_series_vencimento(linhas, vencimento);
    if (series.empty()) return std::nullopt;
    core::ParametrosMapa p;
    p.min_oi = 0.01;
    p.iv_min = 0.01;
    p.iv_max = 5.0;
    p.faixa_min = 0.8;
    p.faixa_max = 1.2;
    p.pontos = 161;
    p.dias_no_ano = 365.0;
    p.intradiario = true;
    p.hora_vencimento = std::chrono::hours{8};
    p.convencao_invertida = convencao_invertida;
    auto mapa = core::calcular_mapa(series, core::MercadoMapa{spot, taxa, 0.0, agora}, p);
    if (!mapa) return std::nullopt;
    return std::move(*mapa);
}

}  // namespace qor::data
