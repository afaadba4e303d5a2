#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "servidor_falso.hpp"

namespace qor::teste {

// Loopback fakes of the two services of the AI analysis, answering as they do. Each owns
// its server; `endereco()` is the base address the clients take.

// The chat-completions service: POST /v1/chat/completions.
class ChatFalso {
public:
    static constexpr const char* kCaminho = "/v1/chat/completions";

    std::string endereco() const { return servidor.endereco(); }

    // A 200 whose `choices[0].message.content` holds `conteudo`.
    static RespostaFalsa resposta(std::string_view conteudo, std::chrono::milliseconds atraso = {});
    // A refusal with its status and body (429 with a code, 401, 500...).
    static RespostaFalsa recusa(int status, std::string corpo = "{}");

    void responder(RespostaFalsa r) { servidor.responder("POST", kCaminho, std::move(r)); }
    void responder_em_sequencia(std::vector<RespostaFalsa> r) {
        servidor.responder_em_sequencia("POST", kCaminho, std::move(r));
    }
    std::size_t chamadas() const { return servidor.contar("POST", kCaminho); }

    ServidorFalso servidor;
};

// The analysis-prompt service: GET /APIApp/qor-ia-prompt.php.
class PromptFalso {
public:
    static constexpr const char* kCaminho = "/APIApp/qor-ia-prompt.php";

    // The base address the client takes: ends in "/APIApp".
    std::string endereco() const { return servidor.endereco() + "/APIApp"; }

    // A 200 holding a `Prompt` object with these values.
    static RespostaFalsa prompt(std::string_view texto, std::string_view versao = "v1", std::string_view modelo = "",
                                std::chrono::milliseconds atraso = {});

    void responder(RespostaFalsa r) { servidor.responder("GET", kCaminho, std::move(r)); }
    std::size_t chamadas() const { return servidor.contar("GET", kCaminho); }

    ServidorFalso servidor;
};

}  // namespace qor::teste
