/*
 * Decides whether a value may go into a request and words the reason when it may not.
 * `por_que_nao_pode_ir` joins the two steps, and no result means the value passes.
 */
#include "valor_enviado.hpp"

#include <fmt/format.h>

#include "utf8.hpp"

namespace qor::data {

DefeitoDoValor defeito_do_valor(const CampoEnviado& campo, std::string_view valor) {
    // In a trimmed field, a line break at either end is therefore no defect.
    const std::string_view v = campo.aparado ? aparar(valor) : valor;
    // Unsigned matters: as negative signed values, the bytes of accented letters would fall below
    // 0x20 and count as control characters.
    for (unsigned char c : v) {
        if (c == '\r' || c == '\n') return DefeitoDoValor::QuebraDeLinha;
        if (c == '\0') return DefeitoDoValor::Nulo;
        if (c == '\t') return DefeitoDoValor::Tabulacao;
        // Must come last, as the characters named above are also below 0x20.
        if (c < 0x20 || c == 0x7F) return DefeitoDoValor::Controle;
    }
    if (v.size() > campo.maximo) return DefeitoDoValor::Longo;
    return DefeitoDoValor::Nenhum;
}

std::string texto_do_defeito(const CampoEnviado& campo, DefeitoDoValor defeito) {
    const char* qual = nullptr;
    switch (defeito) {
        case DefeitoDoValor::Nenhum: return {};
        case DefeitoDoValor::Longo:
            return fmt::format("{} passa do tamanho máximo ({} caracteres).", campo.nome, campo.maximo);
        case DefeitoDoValor::QuebraDeLinha: qual = "quebra de linha"; break;
        case DefeitoDoValor::Nulo: qual = "caractere nulo"; break;
        case DefeitoDoValor::Tabulacao: qual = "tabulação"; break;
        case DefeitoDoValor::Controle: qual = "caractere de controle"; break;
    }
    return fmt::format("{} tem um caractere que não pode ir num pedido ({}).", campo.nome, qual);
}

std::optional<std::string> por_que_nao_pode_ir(const CampoEnviado& campo, std::string_view valor) {
    const auto d = defeito_do_valor(campo, valor);
    if (d == DefeitoDoValor::Nenhum) return std::nullopt;
    return texto_do_defeito(campo, d);
}

}  // namespace qor::data
