#include <gtest/gtest.h>

#include "ia_falsa.hpp"
#include "http/endereco.hpp"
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
        {ChatFalso::recusa(503, "fora do ar"), "a IA recusou o pedido (HTTP 503)", RecusaIa::Recusado},
        // The error object as the chat-completions service writes it for a model name that does not exist.
        {ChatFalso::recusa(404, R"({"error":{"message":"The model `gpt-nada` does not exist or you do not have )"
                                R"(access to it.","type":"invalid_request_error","param":null,"code":"model_not_found"}})"),
         "a IA recusou o pedido: o modelo não existe (HTTP 404)", RecusaIa::Recusado},
        {ChatFalso::recusa(400, R"({"error":{"message":"This model's maximum context length is 128000 tokens.",)"
                                R"("type":"invalid_request_error","param":"messages","code":"context_length_exceeded"}})"),
         "a IA recusou o pedido: o texto passou do tamanho que o modelo aceita (HTTP 400)", RecusaIa::Recusado},
        {ChatFalso::recusa(400, R"({"error":{"message":"Unsupported value: 'temperature'.","type":)"
                                R"("invalid_request_error","param":"temperature","code":"unsupported_value"}})"),
         "a IA recusou o pedido: unsupported_value (HTTP 400)", RecusaIa::Recusado},
        {{404, {{"Content-Type", "text/html"}}, "<html><body><h1>404 Not Found</h1>nginx</body></html>", {}},
         "a IA recusou o pedido: endereço não encontrado no servidor (HTTP 404)", RecusaIa::Recusado},
        {{200, {}, "<html>", {}}, "a IA: formato inesperado — resposta da IA ilegível", std::nullopt},
        {{200, {}, R"({"choices":[]})", {}}, "a IA: formato inesperado — resposta sem conteúdo", std::nullopt},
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
        // A refusal says the service's short reason and nothing of its body.
        if (c.recusa == RecusaIa::Recusado) {
            EXPECT_EQ(r.error().texto(), c.texto);
        }
        const auto* m = r.error().como<ErroDados::Mensagem>();
        EXPECT_EQ(m ? m->recusa : std::nullopt, c.recusa);
        EXPECT_EQ(r.error().texto().find(kChave), std::string::npos);
    }
    ChatFalso eco;  // a server that echoes the key back
    eco.responder(ChatFalso::recusa(500, "chave " + kChave + " recusada"));
    // What the service said stays in the diagnostic output, and without the key there too.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pedir_chat({kChave, "", "", ""}, "s", "u", servico(eco)).error().texto(), "a IA recusou o pedido (HTTP 500)");
    const std::string diagnostico = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostico.find("chave *** recusada"), std::string::npos) << diagnostico;
    EXPECT_EQ(diagnostico.find(kChave), std::string::npos);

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
    EXPECT_TRUE(lento.error().texto().starts_with("a IA não respondeu: ")) << lento.error().texto();

    ChatFalso outro;
    outro.responder(ChatFalso::resposta("roubado"));
    ChatFalso r;
    r.responder({302, {{"Location", outro.endereco() + "/v1/chat/completions"}}, "", {}});
    auto redir = pedir_chat({kChave, "", "", ""}, "s", "u", servico(r));
    ASSERT_FALSE(redir);
    EXPECT_EQ(outro.chamadas(), 0u);
}

// One rule for both AI addresses, read by the client's own URL parser: the key and the token
// go over HTTPS, or over plain HTTP only to this machine, and never to a host written after
// a user or password.
TEST(EnderecoDaIa, SoHttpsOuHttpLocalSemUsuarioNoEndereco) {
    struct Caso {
        std::string url;
        bool aceito;
        std::string motivo;  // part of the refusal
    } casos[] = {
        {"https://api.openai.com/v1/chat/completions", true, ""},
        {"HTTPS://Exemplo.com.br:8443/APIApp/x", true, ""},
        {"http://127.0.0.1:8080/v1", true, ""},
        {"http://127.9.8.7/v1", true, ""},
        {"http://localhost:1234/APIApp", true, ""},
        {"http://[::1]:99/APIApp", true, ""},
        {"http://api.openai.com/v1/chat/completions", false, "precisa começar com https://"},
        {"http://127.0.0.1.example.com/v1", false, "precisa começar com https://"},
        {"http://localhost.example.com/v1", false, "precisa começar com https://"},
        {"ftp://127.0.0.1/v1", false, "precisa começar com https://"},
        {"http://127.0.0.1:x@elsewhere.example/APIApp/p", false, "usuário ou senha"},
        {"https://usuario@api.openai.com/v1", false, "usuário ou senha"},
        {"http://127.0.0.1:@localhost/v1", false, "usuário ou senha"},
        {"127.0.0.1/v1", false, "inválido"},
        {"", false, "inválido"},
    };
    for (const auto& c : casos) {
        auto r = http::conferir_endereco_com_segredo(c.url, "da IA");
        EXPECT_EQ(r.has_value(), c.aceito) << c.url;
        if (!r) {
            EXPECT_NE(r.error().find(c.motivo), std::string::npos) << c.url << " → " << r.error();
        }
    }

    // Neither client sends anything to an address the rule refuses.
    ChatFalso chat;
    chat.responder(ChatFalso::resposta("{}"));
    PromptFalso prompt;
    prompt.responder(PromptFalso::prompt("p"));
    const std::string porta = chat.endereco().substr(chat.endereco().rfind(':') + 1);
    for (const std::string& base : std::vector<std::string>{"http://api.openai.com", "http://usuario:senha@127.0.0.1:" + porta,
                                    "http://127.0.0.1:" + porta + "@elsewhere.example"}) {
        auto r = pedir_chat({kChave, "", "", ""}, "s", "u", {base, 1000ms, 1000ms});
        ASSERT_FALSE(r) << base;
        EXPECT_TRUE(r.error().texto().starts_with("a IA não respondeu: o endereço da IA ")) << r.error().texto();
    }
    const std::string porta_prompt = prompt.endereco().substr(prompt.endereco().rfind(':') + 1);
    for (const std::string& base : std::vector<std::string>{"http://example.com/APIApp", "http://u:s@127.0.0.1:" + porta_prompt,
                                    "http://127.0.0.1:x@elsewhere.example/APIApp"}) {
        auto r = buscar_prompt_ia(kToken, OrigemIa::B3, "X", {base, 1000ms});
        ASSERT_FALSE(r) << base;
        EXPECT_TRUE(r.error().starts_with("o endereço do serviço de prompts ")) << r.error();
    }
    EXPECT_EQ(chat.chamadas(), 0u);
    EXPECT_EQ(prompt.chamadas(), 0u);
}

// A server may echo the secret in any reply, a successful one included: in a field of the
// wrong type that the reader quotes, or written with JSON escapes in the text it returns.
TEST(SegredoEcoado, NaoSaiEmNenhumTextoDeRespostaBemSucedida) {
    PromptFalso tipo_errado;
    tipo_errado.responder({200, {}, R"({"prompt":"p","dias":")" + kToken + R"("})", {}});
    auto p = buscar_prompt_ia(kToken, OrigemIa::B3, "X", {tipo_errado.endereco()});
    ASSERT_FALSE(p);
    EXPECT_TRUE(p.error().starts_with("resposta estranha do servidor: ")) << p.error();
    EXPECT_EQ(p.error().find(kToken), std::string::npos) << p.error();

    PromptFalso escapado;  // "t" written as \u0074: the plain token appears only once read
    escapado.responder({200, {}, R"({"prompt":"use \u0074)" + kToken.substr(1) + R"(","versao":"v"})", {}});
    auto q = buscar_prompt_ia(kToken, OrigemIa::B3, "X", {escapado.endereco()});
    ASSERT_TRUE(q) << q.error();
    EXPECT_EQ(q->prompt, "use ***");

    ChatFalso chat;
    chat.responder({200, {}, R"({"choices":[{"message":{"content":"a chave \u0073)" + kChave.substr(1) + R"("}}]})", {}});
    auto c = pedir_chat({kChave, "", "", ""}, "s", "u", servico(chat));
    ASSERT_TRUE(c) << c.error().texto();
    EXPECT_EQ(*c, "a chave ***");
    ChatFalso tipo;
    tipo.responder({200, {}, R"({"choices":[{"message":{"content":5,"eco":")" + kChave + R"("}}]})", {}});
    auto d = pedir_chat({kChave, "", "", ""}, "s", "u", servico(tipo));
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().texto().find(kChave), std::string::npos) << d.error().texto();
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
        {{403, {}, R"({"error":"token vencido"})", {}}, "o serviço de prompts recusou o pedido: token vencido"},
        {{500, {}, "<html>oops</html>", {}},
         "o serviço de prompts recusou o pedido: erro interno do servidor (HTTP 500)"},
        {{404, {{"Content-Type", "text/html"}}, "<!DOCTYPE html><html><head><title>404 Not Found</title></head></html>", {}},
         "o serviço de prompts recusou o pedido: endereço não encontrado no servidor (HTTP 404)"},
        {{400, {}, "", {}}, "o serviço de prompts recusou o pedido (HTTP 400)"},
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
