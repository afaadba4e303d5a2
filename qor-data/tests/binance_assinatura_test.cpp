#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "binance_futuros/cliente_futuros.hpp"
#include "binance_ordens/assinatura.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "corretora_falsa.hpp"
#include "servidor_falso.hpp"
#include "utf8.hpp"

using namespace qor::data;
using namespace std::chrono;
using qor::teste::CorretoraFalsa;

namespace {

std::string bytes(std::size_t n, char c) { return std::string(n, c); }

}  // namespace

TEST(Assinatura, VetoresPublicos) {
    const struct {
        std::string segredo;
        std::string mensagem;
        const char* hex;
    } casos[] = {
        // The exchange's own documented example.
        {"NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j",
         "symbol=LTCBTC&side=BUY&type=LIMIT&timeInForce=GTC&quantity=1&price=0.1&recvWindow=5000&timestamp="
         "1499827319559",
         "c8db56825ae71d6d79447849e617115f4a920fa2acdcab2b053c4b2838bd6b71"},
        // RFC 4231, cases 1, 2 and 6 (a key longer than the block is hashed first).
        {bytes(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {bytes(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : casos) EXPECT_EQ(assinar_hmac_sha256(c.segredo, c.mensagem), c.hex) << c.mensagem;
}

TEST(Assinatura, ConsultaNaOrdemDoChamadorComJanelaERelogio) {
    const Parametros p{{"symbol", "LTCBTC"}, {"side", "BUY"},    {"type", "LIMIT"},
                       {"timeInForce", "GTC"}, {"quantity", "1"}, {"price", "0.1"}};
    EXPECT_EQ(consulta_assinada(p, 1499827319559, "NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j"),
              "symbol=LTCBTC&side=BUY&type=LIMIT&timeInForce=GTC&quantity=1&price=0.1&recvWindow=5000&timestamp="
              "1499827319559&signature=c8db56825ae71d6d79447849e617115f4a920fa2acdcab2b053c4b2838bd6b71");
    EXPECT_EQ(consulta_para_assinar({}, 7), "recvWindow=5000&timestamp=7");
    EXPECT_EQ(milissegundos_utc(system_clock::time_point{} - seconds{1}), 0u);
    EXPECT_EQ(milissegundos_utc(system_clock::time_point{microseconds{1499827319559999}}), 1499827319559u);
}

TEST(Assinatura, PedidoAssinadoVaiComChaveNoCabecalhoENadaNoCorpo) {
    CorretoraFalsa corretora;
    const auto agora = system_clock::time_point{milliseconds{1700000000123}};
    auto cliente = ClienteOrdens::novo(Ambiente::Real, std::string("  ") + qor::teste::kChaveFalsa + " \n",
                                       qor::teste::kSegredoFalso, corretora.servico(seconds{5}, agora));
    ASSERT_TRUE(cliente) << cliente.error();
    ASSERT_TRUE(cliente->pedido_assinado(http::Metodo::Post, "/order", {{"symbol", "X"}, {"side", "BUY"}}));
    ASSERT_TRUE(cliente->pedido_assinado(http::Metodo::Get, "/position", {}));
    const auto pedidos = corretora.pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].caminho, "/eapi/v1/order");
    EXPECT_TRUE(pedidos[0].consulta.starts_with("symbol=X&side=BUY&recvWindow=5000&timestamp=1700000000123&signature="));
    EXPECT_EQ(pedidos[0].corpo, "");
    EXPECT_EQ(pedidos[0].cabecalho("X-MBX-APIKEY"), qor::teste::kChaveFalsa);  // trimmed
    EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), "qor");
    const std::string& q = pedidos[1].consulta;
    ASSERT_TRUE(q.starts_with("recvWindow=5000&timestamp=1700000000123&signature="));
    const std::string assinatura = q.substr(q.find("signature=") + 10);
    EXPECT_EQ(assinatura.size(), 64u);
    EXPECT_EQ(assinatura.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(corretora.assinaturas_invalidas(), 0u);
}

TEST(Assinatura, RespostaDaBinance) {
    const struct {
        int status;
        std::string corpo;
        std::int64_t codigo;
        std::string mensagem;
    } casos[] = {
        {400, R"({"code":-2019,"msg":"Margin is insufficient."})", -2019, "Margin is insufficient."},
        {400, R"({"code":"-2019","msg":"texto"})", 400, "texto"},          // a code in a text is no code
        {418, R"({"code":1.5})", 418, R"({"code":1.5})"},                  // a fraction neither; no msg: the body
        {503, R"({"code":18446744073709551615,"msg":"x"})", 503, "x"},      // beyond 64 signed bits
        {502, "<html>" + std::string(300, 'x') + "</html>", 502, "<html>" + std::string(194, 'x')},
    };
    for (const auto& c : casos) {
        // The user reads the refusal in Portuguese; the exchange's own words go to the diagnostic output.
        testing::internal::CaptureStderr();
        auto r = recusa_da_binance(c.status, corpo_json(c.corpo), c.corpo);
        const std::string diagnostico = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.codigo, c.codigo) << c.corpo;
        EXPECT_EQ(r.mensagem, "a Binance recusou o pedido") << c.corpo;
        EXPECT_NE(diagnostico.find(": " + c.mensagem + "\n"), std::string::npos) << diagnostico;
    }
    // Multi-byte characters are cut between characters, never inside one.
    std::string acentos;
    for (int i = 0; i < 250; ++i) acentos += "ç";
    testing::internal::CaptureStderr();
    (void)recusa_da_binance(500, corpo_json(acentos), acentos);
    const std::string diagnostico = testing::internal::GetCapturedStderr();
    const std::string cortado = acentos.substr(0, 400);
    EXPECT_NE(diagnostico.find(": " + cortado + "\n"), std::string::npos) << diagnostico;
    EXPECT_TRUE(utf8_valido(diagnostico));
    EXPECT_TRUE(corpo_json("").e_nulo());
    EXPECT_TRUE(corpo_json("não é json").e_nulo());
}

TEST(Assinatura, RespostaVaziaComSucessoEhNuloEFalhaDeTransporteSemAssinatura) {
    CorretoraFalsa corretora;
    corretora.responder_proximo("GET", "/eapi/v1/position", {200, {}, "", {}});
    auto cliente = ClienteOrdens::novo(Ambiente::Demo, qor::teste::kChaveFalsa, qor::teste::kSegredoFalso,
                                       corretora.servico());
    ASSERT_TRUE(cliente);
    auto vazio = cliente->pedido_assinado(http::Metodo::Get, "/position", {});
    ASSERT_TRUE(vazio);
    EXPECT_TRUE(vazio->e_nulo());

    qor::teste::PortaFechada fechada;
    ServicoAssinado s;
    s.real = s.demo = fechada.endereco();
    auto c2 = ClienteOrdens::novo(Ambiente::Real, "k", "segredo", s);
    ASSERT_TRUE(c2);
    auto falha = c2->pedido_assinado(http::Metodo::Post, "/order", {{"symbol", "X"}});
    ASSERT_FALSE(falha);
    const auto* busca = falha.error().como<ErroDados::Busca>();
    ASSERT_TRUE(busca);
    EXPECT_EQ(busca->alvo, "/order");
    EXPECT_EQ(falha.error().texto().find("signature"), std::string::npos) << falha.error().texto();
    EXPECT_EQ(falha.error().texto().find("timestamp"), std::string::npos) << falha.error().texto();
}

// The key header and the signed query go over HTTPS, or over plain HTTP only to this
// machine: the whole program can be pointed elsewhere (a test base address), and a remote
// plain address would carry the key in the clear. The address of the chosen environment
// is refused before anything is sent, by the options and the futures clients alike.
TEST(EnderecoDaBinance, ChaveSoViajaPorHttpsOuAEsteComputador) {
    CorretoraFalsa corretora;
    const std::string local = corretora.endereco();
    const std::string porta = local.substr(local.rfind(':') + 1);
    const struct {
        std::string host;
        const char* motivo;  // part of the refusal; nullptr: built
    } casos[] = {
        {"https://eapi.binance.com", nullptr},
        {"HTTPS://Testnet.BinanceFuture.com:443", nullptr},
        {local, nullptr},
        {"http://localhost:" + porta, nullptr},
        {"http://eapi.binance.com", "o endereço da Binance precisa começar com https://"},
        {"http://servicos.exemplo.com.br:8080", "precisa começar com https://"},
        {"http://127.0.0.1.exemplo.com:" + porta, "precisa começar com https://"},
        {"ws://127.0.0.1:" + porta, "é inválido"},
        {"http://usuario:senha@127.0.0.1:" + porta, "não pode ter usuário ou senha"},
        {"http://127.0.0.1:" + porta + "@outro.exemplo", "não pode ter usuário ou senha"},
        {"", "o endereço da Binance é inválido"},
    };
    for (const auto& c : casos) {
        for (Ambiente ambiente : {Ambiente::Demo, Ambiente::Real}) {
            ServicoAssinado s = corretora.servico();
            // Only the host of the chosen environment counts.
            (ambiente == Ambiente::Demo ? s.demo : s.real) = c.host;
            (ambiente == Ambiente::Demo ? s.real : s.demo) = "http://outro.exemplo";
            auto opcoes = ClienteOrdens::novo(ambiente, qor::teste::kChaveFalsa, qor::teste::kSegredoFalso, s);
            auto futuros = ClienteFuturos::novo(ambiente, qor::teste::kChaveFalsa, qor::teste::kSegredoFalso, s);
            ASSERT_EQ(opcoes.has_value(), c.motivo == nullptr) << c.host;
            ASSERT_EQ(futuros.has_value(), c.motivo == nullptr) << c.host;
            if (c.motivo) {
                for (const ErroDados& e : {opcoes.error(), futuros.error()}) {
                    EXPECT_NE(e.texto().find(c.motivo), std::string::npos) << c.host << " → " << e.texto();
                    EXPECT_EQ(e.texto().find(qor::teste::kChaveFalsa), std::string::npos) << e.texto();
                }
            }
        }
    }
    // The refused addresses that lead to the fake all the same never reached it.
    EXPECT_TRUE(corretora.pedidos().empty());
}

TEST(Assinatura, TextoDeErroHttpTiraOEnderecoEAAssinatura) {
    const std::string url = "http://h:1/eapi/v1/order?symbol=X&recvWindow=5000&timestamp=1&signature=abc123";
    const struct {
        std::string descricao;
        std::string esperado;
    } casos[] = {
        {"Failed to connect to " + url + ": refused", "Failed to connect to : refused"},
        {"bad http://h:1/eapi/v1/order here", "bad  here"},
        {"resto signature=abcdef fim", "resto  fim"},
    };
    for (const auto& c : casos) {
        auto e = texto_erro_http("/order", c.descricao, url);
        EXPECT_EQ(e.como<ErroDados::Busca>()->detalhe, c.esperado);
        EXPECT_EQ(e.texto().find("abc123"), std::string::npos);
    }
}

TEST(NumerosDaBinance, CasasTextosECortes) {
    const std::pair<const char*, std::size_t> casas[] = {
        {"0.0100", 2}, {"5", 0}, {"1.000", 0}, {"0.5", 1}, {"0.00050000", 4}, {"10.", 0}};
    for (auto [t, n] : casas) EXPECT_EQ(casas_decimais(t), n) << t;

    EXPECT_EQ(cortar_texto("ação", 2), "aç");
    EXPECT_EQ(cortar_texto("ação", 0), "");
    EXPECT_EQ(cortar_texto("ação", 9), "ação");

    const struct {
        const char* json;
        std::optional<double> esperado;
    } numeros[] = {
        {"1.5", 1.5},   {"\"-0.01\"", -0.01}, {"\"1e999\"", std::nullopt}, {"null", std::nullopt},
        {"true", std::nullopt}, {"\"abc\"", std::nullopt}, {"\" 1\"", std::nullopt}, {"\"+1\"", std::nullopt},
        {"[1]", std::nullopt},  {"\"nan\"", std::nullopt}, {"-7", -7.0},
    };
    for (const auto& c : numeros) EXPECT_EQ(numero_finito(*json::Valor::ler(c.json)), c.esperado) << c.json;

    EXPECT_EQ(texto_fixo(0.003, 3), "0.003");
    EXPECT_EQ(texto_fixo(0.0015, 4), "0.0015");
    EXPECT_EQ(texto_fixo(12.0, 0), "12");
    EXPECT_EQ(texto_fixo(0.0, 3), "0.000");
}

TEST(NumerosDaBinance, ArredondarAoPasso) {
    const struct {
        double valor, passo;
        bool para_cima;
        double esperado;
    } casos[] = {
        {12.3, 0.5, false, 12.0},         {12.3, 0.5, true, 12.5},        {1237, 5, true, 1240},
        {1237, 5, false, 1235},           {1240.000001, 5, false, 1240},  {1240.000001, 5, true, 1240},
        {0.0049, 0.001, false, 0.004},    {0.0029999999, 0.001, false, 0.003}, {0.025, 0.01, false, 0.02},
        {0.029999999, 0.01, false, 0.03}, {7.3, 0.0, true, 7.3},          {7.3, -1.0, true, 7.3},
    };
    for (const auto& c : casos) {
        EXPECT_NEAR(arredondar_ao_passo(c.valor, c.passo, c.para_cima), c.esperado, 1e-12) << c.valor;
    }
    EXPECT_TRUE(std::isnan(arredondar_ao_passo(std::nan(""), 0.5, true)));
    EXPECT_EQ(arredondar_ao_passo(5.0, std::numeric_limits<double>::infinity(), true), 5.0);
}
