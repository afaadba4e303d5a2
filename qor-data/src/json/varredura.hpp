#pragma once

#include <string_view>

namespace qor::data::json {

// A checking, allocation-free walk over the flat messages of market streams: one object, or
// a list of objects, whose members are read as raw views into the text. The whole text is
// checked as JSON (strings, numbers, literals, nesting) before the caller trusts what it
// collected; nested values are checked and skipped.

// A member's value as the text holds it.
struct Bruto {
    enum class Tipo { Texto, Numero, Literal, Composto };
    Tipo tipo = Tipo::Literal;
    std::string_view texto;  // a string's content between its quotes, escapes as written
    bool escapado = false;   // the string holds an escape, so `texto` is not its value
};

class Varredura {
public:
    explicit Varredura(std::string_view t) : p_(t.data()), fim_(t.data() + t.size()) {}

    // Walks the text: for every object at the top or as an element of a top-level list,
    // `inicio()`, then `membro(chave, valor)` per member, then `fim()`. Other top-level
    // elements are checked and skipped. False when the text is not JSON.
    template <class Visitante>
    bool percorrer(Visitante& v) {
        espacos();
        if (p_ == fim_) return false;
        if (*p_ == '[') {
            ++p_;
            espacos();
            if (p_ < fim_ && *p_ == ']') {
                ++p_;
            } else {
                while (true) {
                    espacos();
                    if (p_ < fim_ && *p_ == '{') {
                        if (!objeto(v)) return false;
                    } else if (!pular(1)) {
                        return false;
                    }
                    espacos();
                    if (p_ == fim_) return false;
                    if (*p_ == ',') {
                        ++p_;
                        continue;
                    }
                    if (*p_ == ']') {
                        ++p_;
                        break;
                    }
                    return false;
                }
            }
        } else if (*p_ == '{') {
            if (!objeto(v)) return false;
        } else if (!pular(0)) {
            return false;
        }
        espacos();
        return p_ == fim_;
    }

private:
    template <class Visitante>
    bool objeto(Visitante& v) {
        ++p_;  // '{'
        v.inicio();
        espacos();
        if (p_ < fim_ && *p_ == '}') {
            ++p_;
            v.fim();
            return true;
        }
        while (true) {
            espacos();
            Bruto chave;
            if (!texto(chave)) return false;
            espacos();
            if (p_ == fim_ || *p_ != ':') return false;
            ++p_;
            espacos();
            Bruto valor;
            if (!escalar_ou_composto(valor)) return false;
            v.membro(chave, valor);
            espacos();
            if (p_ == fim_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                v.fim();
                return true;
            }
            return false;
        }
    }

    void espacos() {
        while (p_ < fim_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool texto(Bruto& b);
    bool numero(Bruto& b);
    bool escalar_ou_composto(Bruto& b);
    bool pular(int profundidade);

    const char* p_;
    const char* fim_;
};

}  // namespace qor::data::json
