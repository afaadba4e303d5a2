/*
 * Builds the scripted replies of the two fake services by splicing values into fixed JSON text.
 * The spliced values go through the JSON writer first, while the body of a refusal is sent just as
 * the test gave it.
 */
#include "ia_falsa.hpp"

#include "json/escritor.hpp"

namespace qor::teste {

namespace {

// The literals around each call hold no quotes for the value, so the text returned here has to
// bring its own.
std::string texto_json(std::string_view s) {
    std::string r;
    data::json::anexar_texto_json(r, s);
    return r;
}

}  // namespace

RespostaFalsa ChatFalso::resposta(std::string_view conteudo, std::chrono::milliseconds atraso) {
    RespostaFalsa r;
    r.status = 200;
    r.cabecalhos = {{"Content-Type", "application/json"}};
    r.corpo = R"({"id":"chatcmpl-1","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":)" +
              texto_json(conteudo) + R"(},"finish_reason":"stop"}]})";
    r.atraso = atraso;
    return r;
}

// The body is not checked or escaped, so a test can also send text that is not JSON.
RespostaFalsa ChatFalso::recusa(int status, std::string corpo) {
    return RespostaFalsa{status, {{"Content-Type", "application/json"}}, std::move(corpo), {}};
}

RespostaFalsa PromptFalso::prompt(std::string_view texto, std::string_view versao, std::string_view modelo,
                                  std::chrono::milliseconds atraso) {
    RespostaFalsa r;
    r.atraso = atraso;
    r.cabecalhos = {{"Content-Type", "application/json"}};
    r.corpo = R"({"prompt_id":7,"ordem":1,"versao":)" + texto_json(versao) + R"(,"modelo":)" + texto_json(modelo) +
              R"(,"prompt":)" + texto_json(texto) + R"(,"dias":null,"intervalo_dias":null})";
    return r;
}

}  // namespace qor::teste
