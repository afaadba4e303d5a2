/*
 * Turns the program's settings into TOML text and back, and keeps them on disk with the secrets
 * apart in the credential store. Reading starts from the defaults and lets each known key of the
 * text overwrite its field, then checks the values that travel in requests and resets those that
 * could not go. `GuardaDosAjustes` joins the two places: loading merges file and store, saving
 * splits them again. It remembers what the store is known to hold, so a save touches the store
 * only for a secret that differs from that memory. For this to work, `carregar` should run before
 * the first `gravar`. An import goes through the same reader, then takes the machine's own values
 * from the local settings.
 */
#include "ajustes/ajustes.hpp"

#include <array>
#include <cmath>
#include <span>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <toml++/toml.h>

#include "ajustes/arquivo_estado.hpp"
#include "ajustes/pastas.hpp"
#include "json/erro.hpp"
#include "json/registro.hpp"
#include "numero_curto.hpp"
#include "plataforma/credenciais.hpp"
#include "utf8.hpp"
#include "valor_enviado.hpp"

namespace qor::app {

namespace fs = std::filesystem;

namespace {

// Entry names in the credential store. A secret already saved is found again only under the same
// name, so changing one here leaves the old entry behind unread.
constexpr std::string_view kNomeSegredo = "binance_segredo";
constexpr std::string_view kNomeChaveIa = "ia_chave";
constexpr std::string_view kNomeAcessoIa = "ia_acesso";

// The position in each table is the numeric value of the enum: `ler_membro` casts the index to the
// enum and the `texto_*` functions index with it. So "descoberto", at index 1, is
// `static_cast<BaseOi>(1)`. Reordering a table without its enum would change what existing files
// mean, and a new enum value needs its name at the matching place.
constexpr std::array<std::string_view, 3> kBaseOi = {"total", "descoberto", "descoberto-trava"};
constexpr std::array<std::string_view, 2> kConvencao = {"classica", "invertida"};
constexpr std::array<std::string_view, 3> kAmbiente = {"papel", "demo", "real"};
constexpr std::array<std::string_view, 5> kColuna = {"Ticker", "Qor", "Normalizado", "Flip", "Volume"};

// ---- writing ----

void texto_toml(std::string& s, std::string_view v) {
    // A text with a backslash (every Windows path) reads better as a literal string,
    // which TOML allows when it holds no quote and no control character but tab.
    bool literal_possivel = true;
    // The bytes are taken as unsigned so that those of a multi-byte UTF-8 character (0x80 and up)
    // do not turn negative and pass for control characters. A line break counts as a control
    // character here, so it rules out the literal form too.
    for (unsigned char c : v) {
        if (c == '\'' || c == 0x7F || (c < 0x20 && c != '\t')) literal_possivel = false;
    }
    // For example, C:\dados is written as 'C:\dados', while C:\d'or holds a quote and falls
    // through to the basic string below, as "C:\\d'or".
    if (literal_possivel && v.find('\\') != std::string_view::npos) {
        s += '\'';
        s += v;
        s += '\'';
        return;
    }
    s += '"';
    for (unsigned char c : v) {
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\b': s += "\\b"; break;
            case '\t': s += "\\t"; break;
            case '\n': s += "\\n"; break;
            case '\f': s += "\\f"; break;
            case '\r': s += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    s += fmt::format("\\u{:04X}", c);
                } else {
                    s += static_cast<char>(c);
                }
        }
    }
    s += '"';
}

// Gathers the file line by line, in the order of the calls. Keys are written bare, without quotes
// or escapes, so they must be plain TOML names.
struct Linhas {
    std::string s;
    void texto(std::string_view chave, std::string_view v) {
        s += chave;
        s += " = ";
        texto_toml(s, v);
        s += '\n';
    }
    void numero(std::string_view chave, double v) { s += fmt::format("{} = {}\n", chave, core::texto_numero_toml(v)); }
    void booleano(std::string_view chave, bool v) { s += fmt::format("{} = {}\n", chave, v ? "true" : "false"); }
    // The name goes between quotes with no escaping, which holds because the callers pass names
    // from the fixed tables above. Free text must go through `texto`.
    void membro(std::string_view chave, std::string_view nome) { s += fmt::format("{} = \"{}\"\n", chave, nome); }
};

// ---- reading ----

std::string descrever(const toml::node& n) {
    // Gives the found value in the words of the type error messages. The order of the tests is
    // free, since a node has a single type.
    if (auto s = n.as_string()) return data::json::descricao_texto(s->get());
    if (auto i = n.as_integer()) return fmt::format("integer `{}`", i->get());
    if (auto f = n.as_floating_point()) return fmt::format("floating point `{}`", core::texto_numero_toml(f->get()));
    if (auto b = n.as_boolean()) return fmt::format("boolean `{}`", b->get() ? "true" : "false");
    if (n.is_table()) return "map";
    if (n.is_array()) return "sequence";
    // What is left after the six types above is a date, a time or both together, and the three
    // share this one word.
    return "datetime";
}

// The position is that of the value, not of its key, and is meant to be appended to a message that
// is already complete.
std::string onde(const toml::node& n, std::string_view chave) {
    const auto& b = n.source().begin;
    return fmt::format(" for key `{}` at line {} column {}", chave, b.line, b.column);
}

using Leitura = std::expected<void, std::string>;

std::unexpected<std::string> tipo_errado(const toml::node& n, std::string_view chave, std::string_view esperado) {
    return std::unexpected(data::json::erro_tipo_invalido(descrever(n), std::string(esperado)) + onde(n, chave));
}

// Takes a TOML integer as well, since a number typed by hand without a decimal point, such as
// `min_oi = 100`, is parsed as an integer and would otherwise be refused. On a type error
// `destino` keeps what it had, as in the readers below.
Leitura ler_f64(const toml::node& n, std::string_view chave, double& destino) {
    if (auto f = n.as_floating_point()) {
        destino = f->get();
    } else if (auto i = n.as_integer()) {
        destino = static_cast<double>(i->get());
    } else {
        return tipo_errado(n, chave, "f64");
    }
    return {};
}

Leitura ler_bool(const toml::node& n, std::string_view chave, bool& destino) {
    auto b = n.as_boolean();
    if (!b) return tipo_errado(n, chave, "a boolean");
    destino = b->get();
    return {};
}

Leitura ler_str(const toml::node& n, std::string_view chave, std::string& destino) {
    auto s = n.as_string();
    if (!s) return tipo_errado(n, chave, "a string");
    destino = s->get();
    return {};
}

// Finds the text in the table and turns its position into the enum: "invertida" sits at index 1 of
// `kConvencao`, so it gives `static_cast<Convencao>(1)`. The comparison is exact, so "Invertida"
// is refused, with an error that receives the whole table of accepted names.
template <class E, std::size_t N>
Leitura ler_membro(const toml::node& n, std::string_view chave, const std::array<std::string_view, N>& nomes,
                   E& destino) {
    auto s = n.as_string();
    if (!s) return tipo_errado(n, chave, "a variant name");
    for (std::size_t i = 0; i < N; ++i) {
        if (nomes[i] == s->get()) {
            destino = static_cast<E>(i);
            return {};
        }
    }
    return std::unexpected(data::json::erro_variante_desconhecida(s->get(), std::span<const std::string_view>(nomes)) +
                           onde(n, chave));
}

// Fields whose keys are absent keep what `f` already held, which is the default when called
// through `ler_ajustes_de_texto`. An error stops at the first bad key with earlier fields already
// changed; that is harmless there because the caller drops the whole object.
Leitura ler_ranking(const toml::node& n, FiltrosRanking& f) {
    const toml::table* t = n.as_table();
    if (!t) return tipo_errado(n, "ranking", "struct FiltrosRanking");
    for (auto&& [k, v] : *t) {
        const std::string_view c = k.str();
        // Starts as a success, so a key that matches no branch is skipped instead of failing the
        // file.
        Leitura r;
        if (c == "so_negativo") {
            r = ler_bool(v, "ranking.so_negativo", f.so_negativo);
        } else if (c == "so_perto_do_flip") {
            r = ler_bool(v, "ranking.so_perto_do_flip", f.so_perto_do_flip);
        } else if (c == "perto_pct") {
            r = ler_f64(v, "ranking.perto_pct", f.perto_pct);
        } else if (c == "esconder_iliquidos") {
            r = ler_bool(v, "ranking.esconder_iliquidos", f.esconder_iliquidos);
        } else if (c == "coluna") {
            r = ler_membro(v, "ranking.coluna", kColuna, f.coluna);
        } else if (c == "crescente") {
            r = ler_bool(v, "ranking.crescente", f.crescente);
        }
        if (!r) return r;
    }
    return {};
}

// Sends one root key to its field. The keys must be spelled as `serializar` writes them, since a
// mismatch would be skipped in silence and the setting would go back to its default at the next
// load. There is no branch for `ia_chave` or `ia_acesso`: those secrets come from the credential
// store, and a file that has such keys does not set them.
Leitura ler_chave(std::string_view c, const toml::node& v, Ajustes& a) {
    if (c == "base_oi") return ler_membro(v, c, kBaseOi, a.base_oi);
    if (c == "convencao") return ler_membro(v, c, kConvencao, a.convencao);
    if (c == "min_oi") return ler_f64(v, c, a.min_oi);
    if (c == "cache") {
        // Read into a local text first because the field is a path and `ler_str` fills a string.
        // The optional fields below use a local for the same reason, and stay unset if the type is
        // wrong.
        std::string s;
        if (auto r = ler_str(v, c, s); !r) return r;
        a.cache = fs::path(s);
        return {};
    }
    if (c == "taxa_manual") {
        double x = 0;
        if (auto r = ler_f64(v, c, x); !r) return r;
        a.taxa_manual = x;
        return {};
    }
    if (c == "ultimo_ativo" || c == "ia_escolhido") {
        std::string s;
        if (auto r = ler_str(v, c, s); !r) return r;
        (c == "ultimo_ativo" ? a.ultimo_ativo : a.ia_escolhido) = std::move(s);
        return {};
    }
    if (c == "tema_escuro") return ler_bool(v, c, a.tema_escuro);
    if (c == "escala") {
        double x = 0;
        if (auto r = ler_f64(v, c, x); !r) return r;
        // The file holds the 32-bit value widened to double, so narrowing it here gives back the
        // same scale that was saved.
        a.escala = static_cast<float>(x);
        return {};
    }
    if (c == "binance_ambiente") return ler_membro(v, c, kAmbiente, a.binance_ambiente);
    if (c == "binance_chave") return ler_str(v, c, a.binance_chave);
    if (c == "binance_segredo") return ler_str(v, c, a.binance_segredo);
    if (c == "contratos_por_perna") return ler_f64(v, c, a.contratos_por_perna);
    if (c == "contratos_por_perna_deribit") return ler_f64(v, c, a.contratos_por_perna_deribit);
    if (c == "menu_recolhido") return ler_bool(v, c, a.menu_recolhido);
    if (c == "ranking") return ler_ranking(v, a.ranking);
    if (c == "ia_modelo_b3") return ler_str(v, c, a.ia_modelo_b3);
    if (c == "ia_modelo_btc") return ler_str(v, c, a.ia_modelo_btc);
    if (c == "ia_servidor_chat") return ler_str(v, c, a.ia_servidor_chat);
    if (c == "ia_servidor_prompt") return ler_str(v, c, a.ia_servidor_prompt);
    return {};  // a key we do not know is skipped, whatever it holds
}

// Why a settings text is not ours, when it is not: it holds no key this program writes. A
// text that does not parse is left to the reader, which says where it breaks.
std::optional<std::string> nao_sao_ajustes(std::string_view texto) {
    toml::table raiz;
    try {
        raiz = toml::parse(texto);
    } catch (const toml::parse_error&) {
        // No reason here does not mean the text is good: `ajustes_importados` parses it again with
        // `ler_ajustes_de_texto`, whose error carries the line and column.
        return std::nullopt;
    }
    // A text of nothing but comments or blank lines parses to an empty table as well, and is
    // refused here.
    if (raiz.empty()) return std::string("não é um arquivo de ajustes do QOR: está vazio");
    // Built once, on the first call, by running the real writer, so a key added to `serializar` is
    // recognised without a second list to maintain. A key written only under a condition must also
    // be given a value here that meets the condition. The values themselves do not matter; only
    // the key names are looked up.
    static const toml::table kNossas = [] {
        // Every key the writer can write: the ones it leaves out at their defaults filled in.
        Ajustes a;
        a.taxa_manual = 1.0;
        a.ultimo_ativo = a.ia_escolhido = "x";
        a.ia_modelo_b3 = a.ia_modelo_btc = a.ia_servidor_chat = a.ia_servidor_prompt = "x";
        return toml::parse(a.serializar().value_or(""));
    }();
    std::vector<std::string> chaves;
    for (auto&& [k, v] : raiz) {
        // One known root key is enough to accept the text. The loop goes on past three unknown
        // keys, because a known one may come later; three is just how many the message quotes.
        if (kNossas.contains(k.str())) return std::nullopt;
        if (chaves.size() < 3) chaves.emplace_back(k.str());
    }
    return fmt::format("não é um arquivo de ajustes do QOR: nenhuma das chaves dele ({}) é do QOR",
                       fmt::join(chaves, ", "));
}

}  // namespace

// Ties the description of each value that goes in a request to the field that holds it, so that
// one loop can check them through member pointers. A new setting of this kind needs a row here, or
// `ler_ajustes_de_texto` would keep it unchecked. The two AI secrets are listed although the file
// reader has no key for them; `carregar` checks the stored ones itself.
const std::array<std::pair<const data::CampoEnviado*, std::string Ajustes::*>, 8> kCamposEnviados{{
    {&data::kChaveBinance, &Ajustes::binance_chave},
    {&data::kSegredoBinance, &Ajustes::binance_segredo},
    {&data::kChaveIa, &Ajustes::ia_chave},
    {&data::kAcessoIa, &Ajustes::ia_acesso},
    {&data::kModeloB3, &Ajustes::ia_modelo_b3},
    {&data::kModeloBtc, &Ajustes::ia_modelo_btc},
    {&data::kServidorChat, &Ajustes::ia_servidor_chat},
    {&data::kServidorPrompt, &Ajustes::ia_servidor_prompt},
}};

// Joins the reasons with spaces and closes with a sentence that agrees in number: one reason gives
// "Esse valor ficou de lado", two give "Esses valores ficaram de lado". An empty list gives an
// empty text, so there is nothing to show.
std::string aviso_de_valores_recusados(const std::vector<std::string>& recusados) {
    if (recusados.empty()) return {};
    return fmt::format("{} {} de lado; informe outro nos Ajustes.", fmt::join(recusados, " "),
                       recusados.size() == 1 ? "Esse valor ficou" : "Esses valores ficaram");
}

fs::path caminho_dos_ajustes() { return pasta_de_dados() / "config.toml"; }

// Returning `data()` as a C string works because the tables hold views of whole string literals,
// which end in a null character. The value must be one the table covers, as the index is not
// checked.
const char* texto_base_oi(BaseOi v) { return kBaseOi[static_cast<std::size_t>(v)].data(); }
const char* texto_convencao(Convencao v) { return kConvencao[static_cast<std::size_t>(v)].data(); }
const char* texto_ambiente(Ambiente v) { return kAmbiente[static_cast<std::size_t>(v)].data(); }
const char* texto_coluna(ColunaRanking v) { return kColuna[static_cast<std::size_t>(v)].data(); }

// Differs from a plain `Ajustes` only in the cache folder, which depends on the machine.
// `serializar` compares with a plain one, where the folder plays no part.
Ajustes Ajustes::padrao() {
    Ajustes a;
    a.cache = pasta_de_dados() / "cache";
    return a;
}

// Writes the secret of Binance as it stands in the object, so a caller that sends the text to disk
// clears it in a copy first, as `gravar` and `carregar` do. The AI secrets are not written at all.
// It fails when the cache path is not valid UTF-8, which a TOML file must be.
std::expected<std::string, std::string> Ajustes::serializar() const {
    const std::string caminho_cache = cache.string();
    if (!data::utf8_valido(caminho_cache)) return std::unexpected("path contains invalid UTF-8 characters");
    Linhas l;
    l.membro("base_oi", texto_base_oi(base_oi));
    l.membro("convencao", texto_convencao(convencao));
    l.numero("min_oi", min_oi);
    l.texto("cache", caminho_cache);
    // An unset optional leaves its key out, since TOML has no null; on reading, the absent key
    // leaves the field at its default.
    if (taxa_manual) l.numero("taxa_manual", *taxa_manual);
    if (ultimo_ativo) l.texto("ultimo_ativo", *ultimo_ativo);
    l.booleano("tema_escuro", tema_escuro);
    // Widened, so that the written text reads back as the very same 32-bit value.
    l.numero("escala", static_cast<double>(escala));
    l.membro("binance_ambiente", texto_ambiente(binance_ambiente));
    l.texto("binance_chave", binance_chave);
    l.texto("binance_segredo", binance_segredo);
    l.numero("contratos_por_perna", contratos_por_perna);
    l.numero("contratos_por_perna_deribit", contratos_por_perna_deribit);
    l.booleano("menu_recolhido", menu_recolhido);
    if (ia_escolhido) l.texto("ia_escolhido", *ia_escolhido);
    // Written only when changed, so a file of an earlier version reads and writes the same.
    const Ajustes p;
    if (ia_modelo_b3 != p.ia_modelo_b3) l.texto("ia_modelo_b3", ia_modelo_b3);
    if (ia_modelo_btc != p.ia_modelo_btc) l.texto("ia_modelo_btc", ia_modelo_btc);
    if (ia_servidor_chat != p.ia_servidor_chat) l.texto("ia_servidor_chat", ia_servidor_chat);
    if (!ia_servidor_prompt.empty()) l.texto("ia_servidor_prompt", ia_servidor_prompt);
    // The table header must come after every root key: in TOML, a key written below it would
    // belong to `ranking`, and the reader would then skip it as unknown.
    l.s += "\n[ranking]\n";
    l.booleano("so_negativo", ranking.so_negativo);
    l.booleano("so_perto_do_flip", ranking.so_perto_do_flip);
    l.numero("perto_pct", ranking.perto_pct);
    l.booleano("esconder_iliquidos", ranking.esconder_iliquidos);
    l.membro("coluna", texto_coluna(ranking.coluna));
    l.booleano("crescente", ranking.crescente);
    // The text is a member of `l`, not a local of its own, so without the move it would be copied
    // into the result.
    return std::move(l.s);
}

// Two kinds of bad value are treated differently. A syntax error or a wrong type refuses the whole
// text, while a well-typed value that could not be sent resets just its own field and adds its
// reason to `recusados`. That pointer may be null when the caller has no use for the reasons.
std::expected<Ajustes, std::string> ler_ajustes_de_texto(std::string_view texto, std::vector<std::string>* recusados) {
    toml::table raiz;
    try {
        raiz = toml::parse(texto);
    } catch (const toml::parse_error& e) {
        return std::unexpected(fmt::format("{} at line {} column {}", e.description(), e.source().begin.line,
                                           e.source().begin.column));
    }
    // Starting from the defaults is what lets a file with missing keys load: each field not named
    // in the text simply stays as it is here.
    Ajustes a = Ajustes::padrao();
    for (auto&& [k, v] : raiz) {
        if (auto r = ler_chave(k.str(), v, a); !r) return std::unexpected(r.error());
    }
    a.ranking.busca.clear();
    // A value that could not go in a request is not kept: the field takes its default and the rest of the
    // file stands.
    const Ajustes padrao = Ajustes::padrao();
    for (const auto& [campo, membro] : kCamposEnviados) {
        if (auto defeito = data::por_que_nao_pode_ir(*campo, a.*membro)) {
            a.*membro = padrao.*membro;
            if (recusados) recusados->push_back(std::move(*defeito));
        }
    }
    return a;
}

// The store is used without a null check in loading and saving, so the pointer must hold one.
GuardaDosAjustes::GuardaDosAjustes(std::shared_ptr<plataforma::Credenciais> credenciais)
    : credenciais_(std::move(credenciais)) {}

// Writes only the secrets that differ from what the store is known to hold, and updates that
// memory only after a write succeeds, so a failed one is tried again at the next save. The first
// failure returns at once, leaving the second secret for that next try. The tuples hold pointers
// because the loop copies them, and the memory must be updated in the object itself.
std::expected<void, std::string> GuardaDosAjustes::gravar_segredos_da_ia(const Ajustes& a) {
    for (auto [nome, valor, cofre] : {std::tuple{kNomeChaveIa, &a.ia_chave, &chave_ia_no_cofre_},
                                      std::tuple{kNomeAcessoIa, &a.ia_acesso, &acesso_ia_no_cofre_}}) {
        if (*valor == *cofre) continue;
        if (auto r = credenciais_->gravar(nome, *valor); !r) return r;
        *cofre = *valor;
    }
    return {};
}

std::expected<void, std::string> GuardaDosAjustes::gravar_segredo(const std::string& segredo) {
    // After a store that could not be read, both sides are empty and this returns without writing,
    // which is what keeps the stored secret from being replaced by an empty one.
    if (segredo == segredo_no_cofre_) return {};
    auto r = credenciais_->gravar(kNomeSegredo, segredo);
    if (r) segredo_no_cofre_ = segredo;
    return r;
}

// For callers that want a single message: the refused values are added after any warning from the
// load, instead of replacing it.
AjustesCarregados GuardaDosAjustes::carregar() {
    std::vector<std::string> recusados;
    AjustesCarregados r = carregar(recusados);
    if (!recusados.empty()) {
        const std::string aviso = aviso_de_valores_recusados(recusados);
        r.aviso = r.aviso ? *r.aviso + " " + aviso : aviso;
    }
    return r;
}

// Reads the file first, then the AI secrets, then the Binance secret, because what the file holds
// decides what is done with the last one. It does not fail: each problem ends as a warning beside
// settings that can be used. The refused values go to `recusados` and are not mentioned in
// `aviso`.
AjustesCarregados GuardaDosAjustes::carregar(std::vector<std::string>& recusados) {
    const fs::path caminho = caminho_dos_ajustes();
    AjustesCarregados r{Ajustes::padrao(), std::nullopt};
    auto texto = ler_texto_guardado(caminho);
    if (!texto) {
        const auto& f = texto.error();
        // The bytes are passed along when the read got that far, and null otherwise. A file that
        // is simply absent does not come here: it gives an empty optional, and the defaults stand
        // with no warning.
        r.aviso = guardar_ilegivel(caminho, f.bytes ? &*f.bytes : nullptr, f.erro, "os ajustes voltaram ao padrão");
    } else if (*texto) {
        auto lido = ler_ajustes_de_texto(**texto, &recusados);
        if (lido) {
            r.ajustes = std::move(*lido);
        } else {
            r.aviso = guardar_ilegivel(caminho, &**texto, lido.error(), "os ajustes voltaram ao padrão");
        }
    }
    // A secret in the store that could not be sent is left out like one in the file. What the store is
    // known to hold stays empty too, so no save touches it until the user types another.
    auto do_cofre = [&](const data::CampoEnviado& campo, std::string valor) {
        if (auto defeito = data::por_que_nao_pode_ir(campo, valor)) {
            recusados.push_back(std::move(*defeito));
            return std::string();
        }
        return valor;
    };
    // The AI secrets: a store that fails to read leaves them empty, and no save erases them.
    std::optional<std::string> falha_ia;
    for (auto [nome, campo, valor, cofre] :
         {std::tuple{kNomeChaveIa, &data::kChaveIa, &r.ajustes.ia_chave, &chave_ia_no_cofre_},
          std::tuple{kNomeAcessoIa, &data::kAcessoIa, &r.ajustes.ia_acesso, &acesso_ia_no_cofre_}}) {
        auto lido = credenciais_->ler(nome);
        if (!lido) {
            falha_ia = lido.error();
            // Skipping the assignment leaves both the setting and the memory of the store as they
            // were, so they still agree and a save has nothing to write.
            continue;
        }
        *valor = *cofre = do_cofre(*campo, lido->value_or(""));
    }
    // A warning about the file takes precedence over this one. If both AI reads failed, the text
    // is that of the second.
    if (falha_ia && !r.aviso) r.aviso = "Não consegui ler a chave da IA: " + *falha_ia;
    auto guardado = credenciais_->ler(kNomeSegredo);
    // The check must come before the next line copies the value. A refused secret then counts as
    // empty in both places, and a later save sees no difference and leaves the stored one alone.
    if (guardado && *guardado) **guardado = do_cofre(data::kSegredoBinance, std::move(**guardado));
    if (guardado) segredo_no_cofre_ = guardado->value_or("");
    // A secret found in the file wins over the stored one. If the two are equal, `gravar_segredo`
    // writes nothing and only the file is rewritten.
    if (!r.ajustes.binance_segredo.empty()) {
        // A file from before the credential store: move the secret there and rewrite the
        // file without it. If that fails, the secret stays where it was rather than be lost.
        auto g = guardado ? gravar_segredo(r.ajustes.binance_segredo)
                          : std::expected<void, std::string>(std::unexpected(guardado.error()));
        if (g) {
            // The secret is cleared in a copy, so the settings returned to the program still carry
            // it. The file is rewritten only once the store has accepted the secret; the other
            // order could lose it if the store failed.
            Ajustes no_arquivo = r.ajustes;
            no_arquivo.binance_segredo.clear();
            auto t = no_arquivo.serializar();
            g = t ? gravar_arquivo_de_estado(caminho, *t) : std::unexpected(t.error());
        }
        if (!g) r.aviso = "Não consegui tirar o segredo da Binance do config.toml: " + g.error();
        return r;
    }
    if (!guardado) {
        // The secret stays empty in memory; `segredo_no_cofre_` too, so no save erases the
        // stored one unless the user types another.
        r.aviso = "Não consegui ler o segredo da Binance: " + guardado.error();
    } else if (*guardado) {
        // The value was copied into `segredo_no_cofre_` above, so it can be moved out here, and
        // the two start equal.
        r.ajustes.binance_segredo = std::move(**guardado);
    }
    return r;
}

// The text is made first, so a cache path that cannot be written stops the save before the store
// or the disk is touched. Store failures are held until the file is written and then reported, the
// Binance one before the AI one. An error on disk returns earlier and hides them, but the memory
// of the store is unchanged for a secret that failed, so the next save tries it again.
std::expected<void, std::string> GuardaDosAjustes::gravar(const Ajustes& ajustes) {
    Ajustes no_arquivo = ajustes;
    no_arquivo.binance_segredo.clear();
    auto texto = no_arquivo.serializar();
    if (!texto) return std::unexpected(texto.error());
    // When the store fails the file is still written (without the secret, which stays in
    // memory for the next try).
    auto cofre = gravar_segredo(ajustes.binance_segredo);
    auto cofre_ia = gravar_segredos_da_ia(ajustes);
    const fs::path caminho = caminho_dos_ajustes();
    // The test passed here tells whether the file now on disk still reads as settings. A value
    // refused for sending does not make it unreadable, since the reader resets that field and
    // succeeds. If this step fails, the file is not written over.
    auto disco = proteger_antes_de_gravar(caminho, [](std::string_view t) { return ler_ajustes_de_texto(t).has_value(); });
    if (!disco) return disco;
    if (auto r = gravar_arquivo_de_estado(caminho, *texto); !r) return r;
    if (!cofre) return std::unexpected("o segredo da Binance não foi guardado: " + cofre.error());
    if (!cofre_ia) return std::unexpected("a chave da IA não foi guardada: " + cofre_ia.error());
    return {};
}

// Takes the settings of another copy but keeps what belongs to this machine. Nothing is saved
// here: the result goes back to the caller, and an error leaves `local` as it was.
std::expected<Ajustes, std::string> ajustes_importados(std::string_view texto, const Ajustes& local) {
    if (auto motivo = nao_sao_ajustes(texto)) return std::unexpected(*motivo);
    auto a = ler_ajustes_de_texto(texto);
    if (!a) return a;
    // The cache folder is a path of the machine that wrote the package, so the local one replaces
    // it even when the text names another.
    a->cache = local.cache;
    // An empty key or secret means the package does not carry it, as in a file saved by `gravar`,
    // which clears the secret. Taking it as it is would wipe the local one.
    if (a->binance_chave.empty()) a->binance_chave = local.binance_chave;
    if (a->binance_segredo.empty()) a->binance_segredo = local.binance_segredo;
    // The AI secrets never travel in a package: the local ones stay.
    a->ia_chave = local.ia_chave;
    a->ia_acesso = local.ia_acesso;
    return a;
}

}  // namespace qor::app
