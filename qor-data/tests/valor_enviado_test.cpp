// Settings that travel in requests: a value that could not be sent is named for what it is, and refused
// before any request leaves, so the failure is never put on the service.
#include <gtest/gtest.h>

#include "binance_futuros/cliente_futuros.hpp"
#include "binance_futuros/conta.hpp"
#include "corretora_falsa.hpp"
#include "ia_falsa.hpp"
#include "openai/chat.hpp"
#include "openai/prompt.hpp"
#include "valor_enviado.hpp"

using namespace qor::data;
using namespace std::chrono_literals;
using namespace std::string_literals;
using qor::teste::ChatFalso;
using qor::teste::CorretoraFalsa;
using qor::teste::PromptFalso;

namespace {

TEST(ValorEnviado, DefeitosComOTextoDeCadaCampo) {
    struct Caso {
        const CampoEnviado* campo;
        std::string valor;
        std::optional<std::string> texto;
    } casos[] = {
        {&kChaveBinance, "abc\r\nX-Outro: 1", "A chave da Binance tem um caractere que não pode ir num pedido (quebra de linha)."},
        {&kChaveBinance, "abc\0def"s, "A chave da Binance tem um caractere que não pode ir num pedido (caractere nulo)."},
        {&kSegredoBinance, "abc\ndef", "O segredo da Binance tem um caractere que não pode ir num pedido (quebra de linha)."},
        {&kChaveIa, "sk-\tabc", "A chave da IA tem um caractere que não pode ir num pedido (tabulação)."},
        {&kAcessoIa, "tok\x1b[0m", "O acesso ao serviço de prompts tem um caractere que não pode ir num pedido (caractere de controle)."},
        {&kModeloBtc, "gpt\x7f", "O modelo das análises do Bitcoin tem um caractere que não pode ir num pedido (caractere de controle)."},
        {&kModeloB3, std::string(201, 'm'), "O modelo das análises da B3 passa do tamanho máximo (200 caracteres)."},
        {&kServidorChat, "https://" + std::string(10 << 20, 'a'), "O endereço do serviço de IA passa do tamanho máximo (512 caracteres)."},
        {&kServidorPrompt, "https://x/APIApp\r\n", "O endereço do serviço de prompts tem um caractere que não pode ir num pedido (quebra de linha)."},
        {&kChaveBinance, std::string(257, 'k'), "A chave da Binance passa do tamanho máximo (256 caracteres)."},
        // Blanks at the ends of a value that is trimmed before it is sent are no defect, nor the limit itself.
        {&kChaveBinance, "abc\r\n", std::nullopt},
        {&kModeloB3, "  gpt-6.1-sol\n", std::nullopt},
        {&kModeloB3, std::string(200, 'm'), std::nullopt},
        {&kChaveBinance, std::string(64, 'k'), std::nullopt},
        {&kServidorChat, "https://api.openai.com", std::nullopt},
        {&kServidorPrompt, "", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo->nome);
        EXPECT_EQ(por_que_nao_pode_ir(*c.campo, c.valor), c.texto);
    }
}

// A key with a line break or a NUL, from wherever it came (the file, the store, the environment), never
// reaches the exchange, and the text says what is wrong with the key, not that the exchange did not answer.
TEST(ValorEnviado, ChaveDefeituosaNaoSaiNemCulpaACorretora) {
    struct Caso {
        std::string chave;
        std::string segredo;
        std::string texto;
    } casos[] = {
        {"chave-de-\r\nteste", qor::teste::kSegredoFalso,
         "A chave da Binance tem um caractere que não pode ir num pedido (quebra de linha)."},
        {"chave-de-teste\0lixo"s, qor::teste::kSegredoFalso,
         "A chave da Binance tem um caractere que não pode ir num pedido (caractere nulo)."},
        {qor::teste::kChaveFalsa, "segredo\ncortado", "O segredo da Binance tem um caractere que não pode ir num pedido (quebra de linha)."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        CorretoraFalsa corretora;
        auto cliente = ClienteFuturos::novo(Ambiente::Demo, c.chave, c.segredo, corretora.servico());
        ASSERT_FALSE(cliente);
        EXPECT_EQ(cliente.error().texto(), c.texto);
        EXPECT_TRUE(corretora.pedidos().empty());
    }
}

TEST(ValorEnviado, PedidosDaIaComValorDefeituosoNaoSaem) {
    ChatFalso chat;
    chat.responder(ChatFalso::resposta("{}"));
    const ServicoChat servico{chat.endereco(), 2000ms, 5000ms};
    auto r = pedir_chat({"sk-a", std::string(10 << 20, 'm'), "", ""}, "s", "u", servico);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto(), "O modelo da IA passa do tamanho máximo (200 caracteres).");
    r = pedir_chat({"sk-a\r\nX: y", "m", "", ""}, "s", "u", servico);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto(), "A chave da IA tem um caractere que não pode ir num pedido (quebra de linha).");
    EXPECT_EQ(chat.chamadas(), 0u);

    PromptFalso prompt;
    prompt.responder(PromptFalso::prompt("p"));
    const ServicoPrompt sp{prompt.endereco(), 5000ms};
    const auto p = buscar_prompt_ia("tok\0en"s, OrigemIa::B3, "PETR4", sp);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), "O acesso ao serviço de prompts tem um caractere que não pode ir num pedido (caractere nulo).");
    EXPECT_EQ(prompt.chamadas(), 0u);
}

}  // namespace
