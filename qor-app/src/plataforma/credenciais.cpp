/*
 * Keeps named secrets in one of two stores behind the same interface: the desktop keyring through
 * libsecret, or a JSON file. `credenciais_do_sistema` picks the store once, by probing the
 * keyring, and nothing here falls back or copies secrets from one to the other afterwards. Both
 * stores treat an empty secret as absent, when reading and when saving, and turn failures into
 * text for the user. The keyring calls are synchronous, so they hold the calling thread until the
 * service answers.
 */
#include "plataforma/credenciais.hpp"
#include "textos_de_falha.hpp"

#include <libsecret/secret.h>

#include <system_error>

#include <fmt/format.h>

#include "arquivo_atomico.hpp"
#include "json/escritor.hpp"
#include "json/valor.hpp"
#include "plataforma/pastas.hpp"

namespace qor::app::plataforma {

namespace fs = std::filesystem;
namespace js = data::json;

namespace {

// The secrets file as a name → secret object; a missing file is an empty one.
std::expected<js::Valor::Objeto, std::string> ler_objeto(const fs::path& arquivo) {
    auto texto = data::ler_arquivo(arquivo);
    if (!texto) {
        // Nothing saved yet is normal, whereas other read errors must surface: taken as empty, the
        // next save would drop the secrets already there.
        if (texto.error() == std::errc::no_such_file_or_directory) return js::Valor::Objeto{};
        return std::unexpected(
            fmt::format("não consegui ler {}: {}", arquivo.string(), data::texto_do_sistema(texto.error())));
    }
    auto v = js::Valor::ler(*texto);
    if (!v || !v->como_objeto()) {
        // The reader's error text is not shown: it could quote part of a secret.
        return std::unexpected(fmt::format("{} está ilegível", arquivo.string()));
    }
    return *v->como_objeto();
}

const SecretSchema* esquema() {
    // Built once, as libsecret receives a pointer to it. The zeroed rest of `attributes` ends the
    // list. Items already stored are found by this name and attribute, so changing either would
    // lose sight of them.
    static const SecretSchema s = [] {
        SecretSchema x{};
        x.name = "br.com.qor.Credencial";
        x.flags = SECRET_SCHEMA_NONE;
        x.attributes[0] = {"nome", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return x;
    }();
    return &s;
}

// Takes ownership of `erro`: the text is copied before the error is freed, so callers must not
// touch it afterwards.
std::string mensagem(GError* erro) {
    std::string m = erro && erro->message ? erro->message : "erro desconhecido";
    if (erro) g_error_free(erro);
    return m;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> CredenciaisEmArquivo::ler(std::string_view nome) {
    auto objeto = ler_objeto(arquivo_);
    if (!objeto) return std::unexpected(objeto.error());
    auto it = objeto->find(std::string(nome));
    if (it == objeto->end() || !it->second.como_texto() || it->second.como_texto()->empty())
        return std::optional<std::string>{};
    return std::optional<std::string>{*it->second.como_texto()};
}

std::expected<void, std::string> CredenciaisEmArquivo::gravar(std::string_view nome, std::string_view segredo) {
    // The whole object is read, changed and written back so that the other names survive.
    auto objeto = ler_objeto(arquivo_);
    if (!objeto) return std::unexpected(objeto.error());
    if (segredo.empty()) {
        // Removing a name that isn't there leaves the file untouched, and doesn't create one.
        if (objeto->erase(std::string(nome)) == 0) return {};
    } else {
        (*objeto)[std::string(nome)] = js::Valor{js::Valor::Dado{std::string(segredo)}};
    }
    std::error_code ec;
    // `ec` isn't looked at because a missing folder shows up as a failure of the write below.
    fs::create_directories(arquivo_.parent_path(), ec);
    data::OpcoesGravacao opcoes;
    opcoes.modo = 0600;
    auto r = data::gravar_atomico(arquivo_, js::Valor{js::Valor::Dado{std::move(*objeto)}}.texto(), opcoes);
    if (!r) {
        return std::unexpected(
            fmt::format("não consegui gravar {}: {}", arquivo_.string(), data::texto_do_sistema(r.error())));
    }
    return {};
}

std::string CredenciaisEmArquivo::onde() const {
    return fmt::format("num arquivo em texto aberto que só o seu usuário lê ({}), pois o sistema não tem cofre de senhas",
                       arquivo_.string());
}

std::string CredenciaisSecretService::onde() const { return "no cofre de senhas do sistema"; }

std::expected<std::optional<std::string>, std::string> CredenciaisSecretService::ler(std::string_view nome) {
    GError* erro = nullptr;
    const std::string n(nome);
    gchar* s = secret_password_lookup_sync(esquema(), nullptr, &erro, "nome", n.c_str(), nullptr);
    if (erro) return std::unexpected("o chaveiro do sistema falhou: " + mensagem(erro));
    // Null without an error means that no such item is stored.
    if (s == nullptr) return std::optional<std::string>{};
    std::string v = s;
    // Allocated by libsecret, hence its own free function rather than `g_free`.
    secret_password_free(s);
    if (v.empty()) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(v)};
}

std::expected<void, std::string> CredenciaisSecretService::gravar(std::string_view nome, std::string_view segredo) {
    GError* erro = nullptr;
    const std::string n(nome);
    if (segredo.empty()) {
        // The result is ignored since false also means there was nothing to remove; only `erro`
        // tells a failure.
        secret_password_clear_sync(esquema(), nullptr, &erro, "nome", n.c_str(), nullptr);
    } else {
        const std::string s(segredo);
        const std::string rotulo = "QOR: " + n;
        secret_password_store_sync(esquema(), SECRET_COLLECTION_DEFAULT, rotulo.c_str(), s.c_str(), nullptr, &erro,
                                   "nome", n.c_str(), nullptr);
    }
    if (erro) return std::unexpected("o chaveiro do sistema falhou: " + mensagem(erro));
    return {};
}

bool CredenciaisSecretService::disponivel() {
    if (!ler_variavel("DBUS_SESSION_BUS_ADDRESS")) return false;
    GError* erro = nullptr;
    SecretService* s = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &erro);
    if (erro) {
        g_error_free(erro);
        return false;
    }
    if (s == nullptr) return false;
    g_object_unref(s);
    return true;
}

fs::path arquivo_de_credenciais(const fs::path& pasta_de_dados) { return pasta_de_dados / "credenciais.json"; }

std::unique_ptr<Credenciais> credenciais_do_sistema(const fs::path& pasta_de_dados) {
    if (CredenciaisSecretService::disponivel()) return std::make_unique<CredenciaisSecretService>();
    return std::make_unique<CredenciaisEmArquivo>(arquivo_de_credenciais(pasta_de_dados));
}

}  // namespace qor::app::plataforma
