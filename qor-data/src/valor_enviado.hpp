#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qor::data {

// A setting that travels in the requests of a service: a key, a secret, a token, a model name or an
// address. A control character would break the request (a line break ends a header, a NUL cuts it where
// the transfer reads it as a C text) and a value of megabytes would go out with every request, so such
// values are refused where they come in (typed, read from the file, the credential store or the
// environment) and again before anything is sent.
struct CampoEnviado {
    std::string_view nome;  // the field as the user knows it, capitalised, with its article
    std::size_t maximo;     // bytes
    bool aparado;           // blanks at either end are dropped before it is sent, so they do not count
};

// Binance's keys and secrets are 64 characters; the margin leaves room for its longer key kinds.
inline constexpr CampoEnviado kChaveBinance{"A chave da Binance", 256, true};
inline constexpr CampoEnviado kSegredoBinance{"O segredo da Binance", 256, true};
inline constexpr CampoEnviado kChaveIa{"A chave da IA", 2048, true};
inline constexpr CampoEnviado kAcessoIa{"O acesso ao serviço de prompts", 2048, false};
inline constexpr CampoEnviado kModeloB3{"O modelo das análises da B3", 200, true};
inline constexpr CampoEnviado kModeloBtc{"O modelo das análises do Bitcoin", 200, true};
// The model a request carries, whether from the settings or from the prompt service.
inline constexpr CampoEnviado kModeloIa{"O modelo da IA", 200, true};
inline constexpr CampoEnviado kServidorChat{"O endereço do serviço de IA", 512, false};
inline constexpr CampoEnviado kServidorPrompt{"O endereço do serviço de prompts", 512, false};

enum class DefeitoDoValor { Nenhum, QuebraDeLinha, Nulo, Tabulacao, Controle, Longo };

// What makes the value unfit to be sent, the first found: a control character, else the length.
DefeitoDoValor defeito_do_valor(const CampoEnviado& campo, std::string_view valor);

// The user's text of a defect, naming the field: "A chave da Binance tem um caractere que não pode ir
// num pedido (quebra de linha)."; "O modelo das análises da B3 passa do tamanho máximo (200 caracteres)."
std::string texto_do_defeito(const CampoEnviado& campo, DefeitoDoValor defeito);

// Both at once: the text when the value is unfit, nothing when it may be sent.
std::optional<std::string> por_que_nao_pode_ir(const CampoEnviado& campo, std::string_view valor);

}  // namespace qor::data
