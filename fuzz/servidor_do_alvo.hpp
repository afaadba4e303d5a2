// A loopback server that answers every request with the bytes of the current fuzz input, for
// the readers that only exist behind an HTTP request. The first byte picks the status (mostly
// success, some refusals), the rest is the body. Statuses that the clients answer by waiting
// and asking again (429, 418, 5xx) would make each run take seconds: their bodies are fuzzed
// through the refusal readers directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "servidor_falso.hpp"

namespace qor::fuzz {

class ServidorDoAlvo {
public:
    static ServidorDoAlvo& um() {
        static ServidorDoAlvo s;
        return s;
    }

    // Sets the answer from the input and returns the body part.
    std::string_view preparar(const std::uint8_t* dados, std::size_t tamanho) {
        static constexpr std::array<int, 8> kStatus{200, 200, 200, 200, 200, 200, 400, 404};
        std::lock_guard l(trava_);
        resposta_.status = tamanho > 0 ? kStatus[dados[0] % kStatus.size()] : 200;
        resposta_.corpo.assign(reinterpret_cast<const char*>(dados) + (tamanho > 0 ? 1 : 0),
                               tamanho > 0 ? tamanho - 1 : 0);
        resposta_.cabecalhos = {{"Content-Type", "application/json"}};
        return resposta_.corpo;
    }

    std::string endereco() const { return servidor_.endereco(); }

private:
    ServidorDoAlvo() {
        servidor_.responder_com([this](const teste::PedidoGravado&) {
            std::lock_guard l(trava_);
            return resposta_;
        });
    }

    teste::ServidorFalso servidor_;
    std::mutex trava_;
    teste::RespostaFalsa resposta_;
};

}  // namespace qor::fuzz
