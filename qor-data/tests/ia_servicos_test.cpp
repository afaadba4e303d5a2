#include <gtest/gtest.h>

#include "ia_falsa.hpp"
#include "openai/analise_btc.hpp"
#include "openai/chat.hpp"
#include "openai/prompt.hpp"
#include "openai_b3/analise_b3.hpp"
#include "servidor_falso.hpp"

using namespace qor::data;
using namespace std::chrono;
using namespace std::chrono_literals;
using qor::teste::ChatFalso;
using qor::teste::PromptFalso;

namespace {

const std::string kChave = "sk-segredo-de-teste-123";
const std::string kToken = "token-do-prompt-456";

ServicoChat servico(const ChatFalso& f) { return {f.endereco(), 2000ms, 5000ms}; }

TEST(PedirChat, DevolveOConteudoEEnviaOPedidoComoOServicoEspera) {
    ChatFalso f;
    f.responder(ChatFalso::resposta(R"({"analise":"ok"})"));
    auto r = pedir_chat({kChave, "modelo-x", "", ""}, "sistema", "usuário", servico(f));
    ASSERT_TRUE(r) << r.error().texto();
    EXPECT_EQ(*r, R"({"analise":"ok"})");
    const auto p = f.servidor.pedidos().at(0);
    EXPECT_EQ(p.caminho, "/v1/chat/completions");
    EXPECT_EQ(p.cabecalho("Authorization"), "Bearer " + kChave);
    EXPECT_EQ(p.cabecalho("User-Agent"), "qor");
    EXPECT_EQ(p.cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(p.corpo, corpo_do_chat({kChave, "modelo-x", "", ""}, "sistema", "usuário"));
}

TEST(PedirChat, FalhasViramErrosDaIa) {
    struct Caso {
        qor::teste::RespostaFalsa resposta;
        std::string texto;
        std::optional<RecusaIa> recusa;
    } casos[] = {
        {ChatFalso::recusa(429, R"({"error":{"code":"rate_limit"}})"), "a IA está limitando o volume de pedidos (HTTP 429)",
         RecusaIa::LimiteDeUso},
        {ChatFalso::recusa(429, R"({"error":{"code":"project_spend_limit_exceeded"}})"),
         "a IA desta conta está bloqueada por segurança; fale com o suporte (HTTP 429)", RecusaIa::ContaBloqueada},
        {ChatFalso::recusa(401), "", RecusaIa::ChaveInvalida},
        {ChatFalso::recusa(503, "fora do ar"), "a IA recusou o pedido — HTTP 503: fora do ar", RecusaIa::Recusado},
        {{200, {}, "<html>", {}}, "a IA: formato inesperado — resposta não é JSON: ", std::nullopt},
        {{200, {}, R"({"choices":[]})", {}}, "a IA: formato inesperado — resposta sem conteúdo — {\"choices\":[]}",
         std::nullopt},
        {{200, {}, R"({"choices":[{"message":{"content":null}}]})", {}}, "a IA: formato inesperado — resposta sem conteúdo",
         std::nullopt},
        {{200, {}, R"({"choices":{"message":{}}})", {}}, "a IA: formato inesperado — resposta sem conteúdo", std::nullopt},
    };
    for (const auto& c : casos) {
        ChatFalso f;
        f.responder(c.resposta);
        auto r = pedir_chat({kChave, "", "", ""}, "s", "u", servico(f));
        ASSERT_FALSE(r) << c.resposta.corpo;
        EXPECT_TRUE(r.error().texto().starts_with(c.texto)) << r.error().texto();
        const auto* m = r.error().como<ErroDados::Mensagem>();
        EXPECT_EQ(m ? m->recusa : std::nullopt, c.recusa);
        EXPECT_EQ(r.error().texto().find(kChave), std::string::npos);
    }
    ChatFalso eco;  // a server that echoes the key back
    eco.responder(ChatFalso::recusa(500, "chave " + kChave + " recusada"));
    EXPECT_EQ(pedir_chat({kChave, "", "", ""}, "s", "u", servico(eco)).error().texto(),
              "a IA recusou o pedido — HTTP 500: chave *** recusada");

    ChatFalso vazio;
    vazio.responder(ChatFalso::resposta(""));
    EXPECT_EQ(pedir_chat({kChave, "", "", ""}, "s", "u", servico(vazio)).value(), "");
}

TEST(PedirChat, SemChaveNaoSaiDaqui_LentoEsgotaOTempo_RedirecionamentoNaoESeguido) {
    ChatFalso f;
    auto sem = pedir_chat({"", "", "", ""}, "s", "u", servico(f));
    ASSERT_FALSE(sem);
    EXPECT_TRUE(sem.error().texto().starts_with("a IA: formato inesperado — "));
    EXPECT_EQ(f.chamadas(), 0u);

    f.responder(ChatFalso::resposta("{}", 5s));
    auto lento = pedir_chat({kChave, "", "", ""}, "s", "u", {f.endereco(), 1000ms, 100ms});
    ASSERT_FALSE(lento);
    EXPECT_TRUE(lento.error().texto().starts_with("falha ao buscar a IA: ")) << lento.error().texto();

    ChatFalso outro;
    outro.responder(ChatFalso::resposta("roubado"));
    ChatFalso r;
    r.responder({302, {{"Location", outro.endereco() + "/v1/chat/completions"}}, "", {}});
    auto redir = pedir_chat({kChave, "", "", ""}, "s", "u", servico(r));
    ASSERT_FALSE(redir);
    EXPECT_EQ(outro.chamadas(), 0u);
}

TEST(BuscarPromptIa, LeOPromptEMontaOPedido) {
    PromptFalso f;
    f.responder({200, {}, R"({"prompt":"  siga  ","versao":" v9 "})", {}});
    auto p = buscar_prompt_ia(kToken, OrigemIa::B3, "PETR4 /x", {f.endereco()});
    ASSERT_TRUE(p) << p.error();
    const auto pedido = f.servidor.pedidos().at(0);
    EXPECT_EQ(pedido.caminho, "/APIApp/qor-ia-prompt.php");
    EXPECT_EQ(pedido.consulta, "origem=b3&ativo=PETR4x");
    EXPECT_EQ(pedido.cabecalho("Authorization"), "Bearer " + kToken);
    EXPECT_EQ(pedido.cabecalho("User-Agent"), "QOR/0.1.1");

    const ContextoIa ctx{" " + kChave + " ", " gpt-b3 ", "gpt-btc", kToken, OrigemIa::B3};
    EXPECT_EQ(montar_pedido_ia(ctx, OrigemIa::B3, *p), (PedidoIa{kChave, "gpt-b3", "siga", "v9"}));
    Prompt com_modelo = *p;
    com_modelo.modelo = "  ";
    EXPECT_EQ(montar_pedido_ia(ctx, OrigemIa::Bitcoin, com_modelo).modelo, "gpt-btc");
    com_modelo.modelo = " proprio ";
    EXPECT_EQ(montar_pedido_ia(ctx, OrigemIa::Bitcoin, com_modelo).modelo, "proprio");
    EXPECT_EQ(aplicar_prompt({"k", "m", "a", "b"}, "x", "   "), (PedidoIa{"k", "m", "a", "b"}));

    EXPECT_EQ(limpar_ticker(std::string(40, 'A')), std::string(32, 'A'));
    EXPECT_EQ(limpar_ticker("BTC-27DEC.x é"), "BTC-27DEC.x");
}

TEST(BuscarPromptIa, FormatosEFalhasDoServidor) {
    struct Caso {
        qor::teste::RespostaFalsa resposta;
        std::string erro;  // prefix
    } casos[] = {
        {{200, {}, R"({"prompt":"   "})", {}}, "A análise está indisponível neste momento. Tente mais tarde."},
        {{200, {}, R"({"prompt":"p","dias":"7"})", {}}, "resposta estranha do servidor: "},
        {{200, {}, R"({"prompt":"p","prompt_id":7.0})", {}}, "resposta estranha do servidor: "},
        {{200, {}, R"({"prompt":"p","prompt":"q"})", {}}, "resposta estranha do servidor: "},
        {{200, {}, "<html>", {}}, "resposta estranha do servidor: "},
        {{403, {}, R"({"error":"token vencido"})", {}}, "token vencido"},
        {{500, {}, "<html>oops</html>", {}}, "o servidor recusou o pedido"},
    };
    for (const auto& c : casos) {
        PromptFalso f;
        f.responder(c.resposta);
        auto p = buscar_prompt_ia(kToken, OrigemIa::Bitcoin, "BTC", {f.endereco()});
        ASSERT_FALSE(p) << c.resposta.corpo;
        EXPECT_TRUE(p.error().starts_with(c.erro)) << p.error();
    }
    // The array form, with trailing defaults; a null `dias` is none.
    auto arr = ler_prompt(R"([1, 2, "v", "m", "p", null])");
    ASSERT_TRUE(arr);
    EXPECT_EQ(arr->prompt, "p");
    EXPECT_FALSE(arr->dias);
    EXPECT_FALSE(ler_prompt(R"([1,2,"v","m","p",null,null,8])"));

    PromptFalso lento;
    lento.responder(PromptFalso::prompt("p", "v", "", 5s));
    EXPECT_EQ(buscar_prompt_ia(kToken, OrigemIa::B3, "X", {lento.endereco(), 100ms}).error(),
              "o servidor não respondeu a tempo");
    qor::teste::PortaFechada fechada;
    EXPECT_EQ(buscar_prompt_ia(kToken, OrigemIa::B3, "X", {fechada.endereco() + "/APIApp"}).error(),
              "não consegui falar com o servidor; verifique a internet");
    EXPECT_FALSE(buscar_prompt_ia(kToken, OrigemIa::B3, "X", {"http://example.com/APIApp"}));  // would send the token in the clear
}

}  // namespace
