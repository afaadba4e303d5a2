/*
 * Makes a whole market session without real data. For each asset it writes a cash quote and, per
 * expiry and strike, a call and a put priced from a volatility smile, each with an open interest
 * record. The quotes and positions become the two fake source files, which the data library then
 * assembles into the session. Nothing is random, so equal arguments give equal input.
 */
#include "sessao_sintetica.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "b3_falsa.hpp"
#include "cotahist_falso.hpp"
#include "datas.hpp"
#include "precificacao.hpp"

namespace qor::teste {

using namespace std::chrono;

std::vector<AtivoSintetico> ativos_sinteticos(int n, double oi_base) {
    std::vector<AtivoSintetico> r;
    for (int a = 0; a < n; ++a) {
        AtivoSintetico s;
        // For a = 27 the root is "BBAQ", the ticker "BBAQ3" and the spot 19.99; roots stay
        // distinct up to 17,576 assets.
        s.raiz = fmt::format("{}{}{}{}", char('A' + a / 26 % 26), char('A' + a % 26), char('A' + a / 676 % 26), 'Q');
        s.ticker = s.raiz + "3";
        s.spot = 10.0 + a * 0.37;
        s.volume = 1e7 + a * 1e5;
        s.oi_base = oi_base;
        r.push_back(std::move(s));
    }
    return r;
}

data::Pregao sessao_sintetica(year_month_day dia, const std::vector<AtivoSintetico>& ativos,
                              const std::vector<year_month_day>& vencimentos) {
    std::vector<std::string> linhas;
    std::vector<std::pair<std::string, std::vector<RegistroFalso>>> grupos;
    for (const AtivoSintetico& a : ativos) {
        linhas.push_back(LinhaCotahist::acao(a.ticker, a.spot, a.volume).data(dia));
        // The reference stays good through this pass because `grupos` grows again only at the next
        // asset.
        auto& registros = grupos.emplace_back(a.raiz, std::vector<RegistroFalso>{}).second;
        // The share class names the underlying: "PN" for a ticker ending in 4, "ON" otherwise.
        const std::string classe = a.ticker.ends_with('4') ? "PN" : "ON";
        for (std::size_t v = 0; v < vencimentos.size(); ++v) {
            // Calendar days over 365: an expiry 73 days away gives 0.2.
            const double prazo = (sys_days{vencimentos[v]} - sys_days{dia}).count() / 365.0;
            for (int i = 0; i < a.strikes; ++i) {
                // Rounded to cents: a spot of 10 gives 8.00 at i = 0 and 11.80 at i = 19.
                const double k = std::round(a.spot * (0.8 + 0.02 * i) * 100.0) / 100.0;
                const double m = std::log(k / a.spot);
                // Volatility is 0.30 at the money and about 0.36 at 0.8 × spot, so low strikes
                // cost relatively more.
                const double sigma = 0.3 + 0.8 * m * m - 0.1 * m;
                for (const bool put : {false, true}) {
                    const std::string serie =
                        fmt::format("{}{}{}{:02}", a.raiz, char((put ? 'M' : 'A') + v * 2), v, i);
                    const double premio = core::detalhe::preco_sem_validar({a.spot, k, 0.1, 0.0, sigma, prazo}, put);
                    // The floor of one cent keeps a far out-of-the-money series from being quoted
                    // at zero.
                    linhas.push_back(LinhaCotahist::opcao(serie, put, k, std::max(premio, 0.01), vencimentos[v])
                                         .data(dia)
                                         .negocios(a.negocios));
                    // The call and the put of a strike get the same spread: i = 3 and v = 1 add
                    // 122.
                    double oi = a.oi_base + static_cast<double>((i * 37 + static_cast<int>(v) * 11) % 500);
                    if (put ? k < a.spot : k > a.spot) oi += a.oi_fora;
                    registros.push_back({serie, k, "EMPRESA", a.raiz, classe, 0, 0, oi, oi,
                                         data::texto_data_compacta(vencimentos[v]), put ? "80" : "70"});
                }
            }
        }
    }
    data::OpcoesPregao opcoes;
    opcoes.taxa = 0.1;
    return *data::montar_pela_reserva(dia, opcoes, arquivo_posicoes(grupos), arquivo_cotahist(linhas));
}

}  // namespace qor::teste
