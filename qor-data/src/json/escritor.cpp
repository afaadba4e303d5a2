/*
 * Builds one JSON text by appending to a single string. Each value writer goes through
 * antes_do_valor, which settles the comma and line break from a stack holding one count per open
 * container. A key does that work itself and sets a flag, so the value after it adds no separator.
 * Calls must nest as the JSON does, with each container closed by its matching call.
 */
#include "json/escritor.hpp"

#include <cmath>

#include <fmt/format.h>

#include "numero_curto.hpp"

namespace qor::data::json {

void anexar_texto_json(std::string& saida, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    saida.push_back('"');
    for (const char ch : s) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and
        // pass the c < 0x20 test.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': saida += "\\\""; break;
            case '\\': saida += "\\\\"; break;
            case 0x08: saida += "\\b"; break;
            case 0x09: saida += "\\t"; break;
            case 0x0A: saida += "\\n"; break;
            case 0x0C: saida += "\\f"; break;
            case 0x0D: saida += "\\r"; break;
            default:
                if (c < 0x20) {
                    saida += "\\u00";
                    saida.push_back(kHex[c >> 4]);
                    saida.push_back(kHex[c & 0xF]);
                } else {
                    saida.push_back(ch);
                }
        }
    }
    saida.push_back('"');
}

void Escritor::quebra(std::size_t nivel) {
    if (estilo_ == Estilo::Compacto) return;
    saida_.push_back('\n');
    saida_.append(2 * nivel, ' ');
}

void Escritor::antes_do_valor() {
    // chave has already counted the member and written its comma and line break.
    if (depois_da_chave_) {
        depois_da_chave_ = false;
        return;
    }
    // A top-level value has no container, hence no separator.
    if (contagem_.empty()) return;
    if (contagem_.back()++ > 0) saida_.push_back(',');
    quebra(contagem_.size());
}

// Needs an open object: back() on an empty stack is undefined.
void Escritor::chave(std::string_view nome) {
    if (contagem_.back()++ > 0) saida_.push_back(',');
    quebra(contagem_.size());
    anexar_texto_json(saida_, nome);
    saida_ += estilo_ == Estilo::Bonito ? ": " : ":";
    depois_da_chave_ = true;
}

void Escritor::abrir_objeto() {
    antes_do_valor();
    saida_.push_back('{');
    contagem_.push_back(0);
}

void Escritor::fechar_objeto() {
    const bool vazio = contagem_.back() == 0;
    contagem_.pop_back();
    // After the pop the size is the parent's depth, which lines the bracket up with the line that
    // opened it.
    if (!vazio) quebra(contagem_.size());
    saida_.push_back('}');
}

void Escritor::abrir_lista() {
    antes_do_valor();
    saida_.push_back('[');
    contagem_.push_back(0);
}

void Escritor::fechar_lista() {
    const bool vazio = contagem_.back() == 0;
    contagem_.pop_back();
    if (!vazio) quebra(contagem_.size());
    saida_.push_back(']');
}

void Escritor::nulo() {
    antes_do_valor();
    saida_ += "null";
}

void Escritor::booleano(bool v) {
    antes_do_valor();
    saida_ += v ? "true" : "false";
}

void Escritor::numero(double v) {
    antes_do_valor();
    // JSON has no form for infinity or not-a-number; Leitor::ler_numero turns this null back into
    // not-a-number.
    saida_ += std::isfinite(v) ? core::texto_numero_json(v) : std::string("null");
}

void Escritor::inteiro(std::int64_t v) {
    antes_do_valor();
    fmt::format_to(std::back_inserter(saida_), "{}", v);
}

void Escritor::inteiro_sem_sinal(std::uint64_t v) {
    antes_do_valor();
    fmt::format_to(std::back_inserter(saida_), "{}", v);
}

void Escritor::texto(std::string_view s) {
    antes_do_valor();
    anexar_texto_json(saida_, s);
}

void Escritor::data(std::chrono::year_month_day d) { texto(texto_data(d)); }

void Escritor::data_hora(DataHora t) { texto(texto_data_hora(t)); }

}  // namespace qor::data::json
