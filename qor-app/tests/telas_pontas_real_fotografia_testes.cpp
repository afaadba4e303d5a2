// The real instance's tab with the longest texts the real mode writes: the notice of a restart
// that cancels the tips left resting, and an account line after a refused stop.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cerrno>

#include <curl/curl.h>

#include "aplicativo/pontas.hpp"
#include "binance_futuros/cliente_futuros.hpp"
#include "binance_ordens/assinatura.hpp"
#include "http/cliente.hpp"
#include "textos_de_falha.hpp"
#include "gui/janela_de_teste.hpp"
#include "pontas_suporte.hpp"
#include "telas/pontas/tela_pontas.hpp"

namespace qor::app::pontas {
namespace {

using namespace std::chrono;

// The real instance switched on in demo, as the photos below start from.
Carteira real_ligado_em_demo() {
    Carteira real;
    real.modo_real = true;
    real.ligado = true;
    real.ambiente = data::Ambiente::Demo;
    return real;
}

// The candle of 10:00 closed (tips at 60 300 and 59 700), the one of 10:05 forming, at 10:07.
VistaDeCandles candles_das_dez() {
    VistaDeCandles v;
    v.fechado = teste::candle_das_dez(0, 60000, 60300, 59700, 60000);
    v.em_formacao = teste::candle_das_dez(5, 60000, 60010, 59990, 60005);
    v.agora = local_days{2026y / December / 14} + hours{10} + minutes{7};
    return v;
}

// The tab with the real instance shown, photographed at each size as `nome-LxA.png`.
void fotografar_nos_tamanhos(Carteira& real, const VistaDeCandles& v, const VistaDaConta& conta,
                             std::initializer_list<std::pair<int, int>> tamanhos, std::string_view nome) {
    Carteira sim;
    std::uint8_t vista = 1;
    for (auto [largura, altura] : tamanhos) {
        teste::Fotografia foto;
        foto.largura = largura;
        foto.altura = altura;
        foto.tema_escuro = true;
        auto desenhar = [&] { painel_de_ajuda(sim, real, vista, v, v, conta); };
        ASSERT_TRUE(teste::fotografar(foto, desenhar, fmt::format("{}-{}x{}.png", nome, largura, altura)));
    }
}

TEST(FotografiaDasPontas, RealComOsRecadosMaisLongos) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    Carteira sim;
    Carteira real;
    real.modo_real = true;
    real.setup.capital = 2500;
    real.ultimo_recado =
        "O app foi fechado com o setup ligado. No modo real ele volta desligado de propósito: ligue de novo quando "
        "quiser que ele mande ordem. As pontas de entrada que ele deixou no livro da Binance estão sendo canceladas; "
        "se uma delas executou, a posição recebe alvo e stop.";
    // The refusal as the exchange sends it, read by the futures client into what the user sees.
    const std::string corpo = R"({"code":-2021,"msg":"Order would immediately trigger."})";
    const data::ErroDados recusa = data::recusa_de_futuros(400, data::corpo_json(corpo), corpo);
    real.relato_da_conta = "10:07:12 — proteger 0,240 BTC comprado: alvo 59.849,25, stop 59.288,07: o stop não entrou (" +
                           recusa.texto() + "); para a posição não ficar sem stop, fechei a posição a mercado";
    const VistaDeCandles v = candles_das_dez();
    VistaDaConta conta;
    conta.ambiente = data::Ambiente::Demo;
    conta.saldo = data::SaldoFuturos{"USDT", 2480.25, 2480.25, 0};
    conta.posicao = data::PosicaoFuturos{"BTCUSDT", 0.0, 0, 60005, 0, 3};
    conta.peso = 1430;
    conta.pausa = PausaDaConta{429, 12};
    conta.lida_em = v.agora - seconds{2};
    std::uint8_t vista = 1;
    teste::Fotografia foto;
    foto.largura = 1280;
    foto.altura = 800;
    foto.tema_escuro = true;
    auto desenhar = [&] { painel_de_ajuda(sim, real, vista, v, v, conta); };
    ASSERT_TRUE(teste::fotografar(foto, desenhar, "tela-pontas-real-recados.png"));
}

// Switched on against an exchange that answers neither the symbol's limits nor the candles: the
// tab says what the instance waits for and why, never "lendo a cada 1s" while nothing is sent.
TEST(FotografiaDasPontas, RealLigadoContraUmaCorretoraQueFalha) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    Carteira real = real_ligado_em_demo();
    real.ultimo_recado = "Primeira leitura depois de abrir: o setup arma no candle que vem.";
    // The failures as the futures client and the candle flow word them.
    real.relato_da_conta = "Não consegui os limites do BTCUSDT: " +
                           data::ErroDados::busca("https://demo-fapi.binance.com/fapi/v1/exchangeInfo",
                                                  data::texto_da_falha_http(CURLE_COULDNT_CONNECT, ECONNREFUSED))
                               .texto() +
                           ". Tento de novo em 10 s.";
    VistaDeCandles v;
    v.agora = local_days{2026y / December / 14} + hours{10} + minutes{7};
    v.fluxo_ligado = true;
    VistaDaConta conta;
    conta.ambiente = data::Ambiente::Demo;
    const std::string klines =
        data::ErroDados::busca("https://fapi.binance.com/fapi/v1/klines", data::http::texto_status(503)).texto();
    conta.esperando = o_que_o_real_espera(seconds{10}, "o fluxo do BTCUSDT perpétuo falhou: " + klines);
    fotografar_nos_tamanhos(real, v, conta, {{1280, 800}, {1024, 700}}, "tela-pontas-real-esperando");
}

// A trade open with its stop refused a moment ago: the protection waits for the next reading, and
// the tab's line says what of the setup's part has no stop until then, beside the account's line
// of the refusal.
TEST(FotografiaDasPontas, RealComAProtecaoQueEsperaAProximaLeitura) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    Carteira real = real_ligado_em_demo();
    real.setup.capital = 2500;
    const VistaDeCandles v = candles_das_dez();
    Operacao op;
    op.aberta = Aberta{v.agora - minutes{6}, Lado::Comprado, 59700.0, 0.24, 59288.07, 59849.25};
    op.candle = v.fechado->hora;
    op.maxima = 60300;
    op.minima = 59700;
    real.operacoes.push_back(op);
    real.ultimo_recado = "Comprado a 59.700,00, sem stop no livro: repondo a proteção. Um pedido que a Binance "
                         "acabou de recusar segura esta proteção até a próxima leitura da conta: até lá, 0,240 BTC do "
                         "setup ficam sem stop.";
    const std::string corpo = R"({"code":-2021,"msg":"Order would immediately trigger."})";
    const data::ErroDados recusa = data::recusa_de_futuros(400, data::corpo_json(corpo), corpo);
    const std::string corpo_fecha =
        R"({"code":-4131,"msg":"The counterparty's best price does not meet the PERCENT_PRICE filter limit."})";
    const data::ErroDados fecha = data::recusa_de_futuros(400, data::corpo_json(corpo_fecha), corpo_fecha);
    real.relato_da_conta = "10:07:12 — proteger 0,240 BTC comprado: alvo 59.849,25, stop 59.288,07: o stop não entrou (" +
                           recusa.texto() + ") e não consegui fechar a posição (" + fecha.texto() +
                           "): A POSIÇÃO ESTÁ SEM STOP NA BINANCE — feche-a ou proteja-a à mão";
    VistaDaConta conta;
    conta.ambiente = data::Ambiente::Demo;
    conta.saldo = data::SaldoFuturos{"USDT", 2480.25, 2480.25, 0};
    conta.posicao = data::PosicaoFuturos{"BTCUSDT", 0.24, 59700, 60005, 0, 3};
    conta.ordens.push_back(data::OrdemAberta{"qorp-al-1765700820000", "LIMIT", 81, 59849.25, 0, 0.24, true, false,
                                             data::PapelOrdem::Alvo});
    conta.lida_em = v.agora - seconds{1};
    fotografar_nos_tamanhos(real, v, conta, {{1280, 800}, {1920, 1080}}, "tela-pontas-real-protecao-adiada");
}

// A stop of the trade left the book while the user bought a part of his own, and a late stop of ours
// stands beside it: until the look-up answers, the tab's line says what of the setup's part has no
// stop and what the standing stop closes if it was the old stop that sold. The line is the one the
// step writes for that reading.
TEST(FotografiaDasPontas, RealConferindoOStopQueSaiuDoLivro) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    Carteira real = real_ligado_em_demo();
    real.setup.capital = 2500;
    const VistaDeCandles v = candles_das_dez();
    real.candle_lido = DataHora{v.fechado->hora};
    real.pontas_enviadas.push_back({50, "qorp-pc-1765717200000"});
    const auto stop = [](const char* id, double q) {
        data::OrdemAberta o;
        o.id_cliente = id;
        o.tipo = "STOP_MARKET";
        o.preco_gatilho = 59288.07;
        o.quantidade = q;
        o.vende = true;
        o.algo = true;
        o.papel = data::PapelOrdem::Stop;
        return o;
    };
    const auto negocio = [](std::int64_t ordem, std::uint64_t hora, double preco, double q, bool compra) {
        data::NegocioFuturos n = teste::negocio(hora, preco, q, compra, ordem == 50, 0.1);
        n.id_ordem = ordem;
        return n;
    };
    data::ContaFuturos cf;
    cf.posicao = data::PosicaoFuturos{"BTCUSDT", 0.02, 59700, 60005, 0, 3};
    cf.ordens = {stop("qorp-st-1765717260000", 0.02), stop("qorp-st-1765717320000", 0.008)};
    cf.negocios = {negocio(50, 1765717201000, 59700.0, 0.02, true)};
    real.passo_real(cf, *v.fechado, *v.em_formacao, v.agora);
    ASSERT_TRUE(real.operacao_aberta()) << real.ultimo_recado;
    cf.posicao.quantidade = 0.03;
    cf.ordens.erase(cf.ordens.begin());
    cf.negocios.push_back(negocio(71, 1765717380000, 60000.0, 0.03, true));
    cf.negocios.push_back(negocio(77, 1765717390000, 59280.0, 0.02, false));
    real.passo_real(cf, *v.fechado, *v.em_formacao, v.agora);
    ASSERT_NE(real.ultimo_recado.find("e o stop no livro fecha 0,008 BTC"), std::string::npos) << real.ultimo_recado;
    VistaDaConta conta;
    conta.ambiente = data::Ambiente::Demo;
    conta.saldo = data::SaldoFuturos{"USDT", 2480.25, 2480.25, 0};
    conta.posicao = cf.posicao;
    conta.ordens = cf.ordens;
    conta.lida_em = v.agora - seconds{1};
    fotografar_nos_tamanhos(real, v, conta, {{1280, 800}, {1920, 1080}}, "tela-pontas-real-stop-em-conferencia");
}

}  // namespace
}  // namespace qor::app::pontas
