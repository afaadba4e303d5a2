// Settlement prices on the worker: each exchange's own, and awaited expiries out of the latest window.
#include <gtest/gtest.h>

#include "binance_falsa.hpp"
#include "deribit_falsa.hpp"
#include "worker/cripto.hpp"
#include "worker_suporte.hpp"

namespace qor::app {
namespace {

using namespace std::chrono;

// Gives 08:00 UTC of a day in milliseconds since 1970, the form in which the Binance fake receives
// its settlement rows. For 27/06/2025 it is 1751011200000.
std::int64_t ms_de(year_month_day d) {
    return duration_cast<milliseconds>((sys_days{d} + hours{8}).time_since_epoch()).count();
}

// Sends one request through the worker with a fresh state, so nothing carries over between calls.
// The checks are `EXPECT` because a fatal `ASSERT` cannot be used in a function that returns a
// value; on a failure the caller gets an empty `Liquidacoes`.
Liquidacoes pedir(const BuscarLiquidacoes& p, const ServicosWorker& servicos) {
    EstadoCriptoDoTrabalho estado;
    teste::Coletor coletor;
    atender_cripto(p, estado, coletor.saida, servicos);
    auto rs = coletor.drenar();
    EXPECT_EQ(rs.size(), 1u);
    auto* l = rs.empty() ? nullptr : std::get_if<Liquidacoes>(&rs[0]);
    EXPECT_TRUE(l) << (rs.empty() ? "" : teste::resumo(rs)[0]);
    return l ? *l : Liquidacoes{};
}

}  // namespace

TEST(LiquidacoesNoTrabalho, BinanceProcuraNoProprioDiaOVencimentoForaDaJanela) {
    teste::BinanceFalsa b;
    std::vector<std::pair<std::int64_t, double>> linhas;
    const year_month_day primeiro = 2023y / August / 1d;
    // One settlement a day from 01/08/2023, priced 30000 plus the index. The price identifies the
    // day: index 0 gives 30000 and index 1099 gives 31099.
    for (int i = 0; i < 1100; ++i) linhas.push_back({ms_de(year_month_day{sys_days{primeiro} + days{i}}), 30000.0 + i});
    b.exercicios(linhas);
    ServicosWorker servicos;
    servicos.cripto = b.servicos();

    const year_month_day sem_registro = 2023y / July / 1d;
    const year_month_day recente{sys_days{primeiro} + days{1099}};
    // The three days cover the three outcomes: never recorded, recorded but older than the latest
    // window, and inside that window. The first two each cost a request of their own.
    const auto l = pedir(BuscarLiquidacoes{false, {sem_registro, primeiro, recente}}, servicos);
    EXPECT_FALSE(l.deribit);
    EXPECT_EQ(l.precos.at(primeiro), 30000.0);
    EXPECT_EQ(l.precos.at(recente), 31099.0);
    EXPECT_EQ(l.sem_preco, std::vector<year_month_day>{sem_registro});
    // The latest window, then one request per missing day.
    EXPECT_EQ(b.servidor().contar("GET", "/eapi/v1/exerciseHistory"), 3u);
}

TEST(LiquidacoesNoTrabalho, BinancePedeNoMaximoDezDiasPorVez) {
    teste::BinanceFalsa b;
    b.exercicios({});
    ServicosWorker servicos;
    servicos.cripto = b.servicos();
    std::vector<year_month_day> dias;
    // Twelve days, none of them recorded, so each one would need its own request and the limit per
    // call is exceeded.
    for (int i = 1; i <= 12; ++i) dias.push_back(2024y / January / day(i));
    const auto l = pedir(BuscarLiquidacoes{false, dias}, servicos);
    // The first request is the latest window; the limit applies only to the requests by day that
    // follow it.
    EXPECT_EQ(b.servidor().contar("GET", "/eapi/v1/exerciseHistory"), 1u + kDiasPorPedidoDeLiquidacao);
    // Only the days really asked for are known to have no price.
    EXPECT_EQ(l.sem_preco.size(), kDiasPorPedidoDeLiquidacao);
}

TEST(LiquidacoesNoTrabalho, DeribitLiquidaComOsPrecosDeEntregaDaDeribit) {
    teste::BinanceFalsa b;
    // Binance holds another price for the same day, so 90123.5 below can only be Deribit's.
    b.exercicios({{ms_de(2026y / December / 11d), 99999.0}});
    teste::DeribitFalsa d;
    d.entregas({{"2026-12-11", 90123.5}, {"2026-12-10", 89000.0}});
    ServicosWorker servicos;
    servicos.cripto = b.servicos();
    servicos.cripto.deribit = d.servicos().deribit;

    const auto l = pedir(BuscarLiquidacoes{true, {2026y / December / 11d, 2026y / December / 9d}}, servicos);
    EXPECT_TRUE(l.deribit);
    EXPECT_EQ(l.precos.at(2026y / December / 11d), 90123.5);
    // The day missing from Deribit's list is reported as having no price; it is not looked up on
    // Binance, as the count of zero requests confirms.
    EXPECT_EQ(l.sem_preco, std::vector<year_month_day>{2026y / December / 9d});
    EXPECT_EQ(b.servidor().contar("GET", "/eapi/v1/exerciseHistory"), 0u);
}

// A reply that is valid JSON but not the list of prices proves nothing about any expiry: it fails
// the request (asked again later) and never gives an expiry up as having no price.
TEST(LiquidacoesNoTrabalho, RespostaForaDoFormatoNaoDaNenhumVencimentoComoSemPreco) {
    const std::string erro_com_200 = R"({"code":-1001,"msg":"Internal error; unable to process your request. Please try again."})";
    // `deribit` chooses which exchange is asked, and `corpo` is the reply it gives, with status
    // 200 in the Deribit fake.
    struct Caso {
        const char* nome;
        bool deribit;
        std::string corpo;
    } casos[] = {
        {"Binance: objeto vazio", false, "{}"},
        {"Binance: erro da corretora com status 200", false, erro_com_200},
        {"Deribit: resultado sem data", true, R"({"jsonrpc":"2.0","result":{}})"},
        {"Deribit: resultado em lista", true, R"({"jsonrpc":"2.0","result":[]})"},
        {"Deribit: data que não é lista", true, R"({"jsonrpc":"2.0","result":{"data":{},"records_total":0}})"},
    };
    const std::vector<year_month_day> vencimentos = {2026y / December / 4d, 2026y / December / 11d};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::BinanceFalsa b;
        // Both fakes get the same body, and the request's flag decides which of them is read.
        b.historico_exercicio(c.corpo);
        teste::DeribitFalsa d;
        d.servidor().responder("GET", "/api/v2/public/get_delivery_prices", {200, {}, c.corpo, {}});
        data::ServicosCripto servicos = b.servicos();
        servicos.deribit = d.servicos().deribit;
        // Calls the search itself rather than the worker, because the worker's answer is only a
        // text and the kind of the error is what matters here.
        const auto r = buscar_liquidacoes(BuscarLiquidacoes{c.deribit, vencimentos}, servicos);
        ASSERT_FALSE(r) << r->sem_preco.size() << " vencimentos dados como sem preço";
        EXPECT_TRUE(r.error().e<data::ErroDados::Formato>()) << r.error().texto();
    }
}

}  // namespace qor::app
