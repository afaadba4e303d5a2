#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qor::app::plataforma {

// Where secrets (the Binance API secret) are kept, never in config.toml, the export, a
// log or the screen. Each secret has a name ("binance_segredo"); an empty secret is the
// same as none. Failures are Portuguese texts for the notice slot.
class Credenciais {
public:
    virtual ~Credenciais() = default;
    virtual std::expected<std::optional<std::string>, std::string> ler(std::string_view nome) = 0;
    // Saving an empty secret removes it.
    virtual std::expected<void, std::string> gravar(std::string_view nome, std::string_view segredo) = 0;
    // Where the secrets really are, as the settings window tells the user ("no cofre de
    // senhas do sistema", "no arquivo …"): a store without a keyring must never pass for one.
    virtual std::string onde() const = 0;
};

// A JSON file of name → secret that only the user can read (mode 0600).
class CredenciaisEmArquivo final : public Credenciais {
public:
    explicit CredenciaisEmArquivo(std::filesystem::path arquivo) : arquivo_(std::move(arquivo)) {}
    std::expected<std::optional<std::string>, std::string> ler(std::string_view nome) override;
    std::expected<void, std::string> gravar(std::string_view nome, std::string_view segredo) override;
    std::string onde() const override;

private:
    std::filesystem::path arquivo_;
};

// The desktop's Secret Service (GNOME Keyring, KWallet) through libsecret.
class CredenciaisSecretService final : public Credenciais {
public:
    std::expected<std::optional<std::string>, std::string> ler(std::string_view nome) override;
    std::expected<void, std::string> gravar(std::string_view nome, std::string_view segredo) override;
    std::string onde() const override;

    // Whether a Secret Service answers on the session bus. Without a session bus it is not
    // even asked, so a headless run never waits on one.
    static bool disponivel();
};

// The file that keeps secrets when no Secret Service answers.
std::filesystem::path arquivo_de_credenciais(const std::filesystem::path& pasta_de_dados);

// The Secret Service where one answers, else the 0600 file in the data folder.
std::unique_ptr<Credenciais> credenciais_do_sistema(const std::filesystem::path& pasta_de_dados);

}  // namespace qor::app::plataforma
