#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <array>

#include "b3/base_oi.hpp"
#include "binance_ordens/ambiente.hpp"
#include "valor_enviado.hpp"

namespace qor::app {

namespace plataforma {
class Credenciais;
}

// Which open-interest figure of the B3 positions counts: the one the session loads use.
using BaseOi = data::BaseOi;
// Sign of the gamma exposure: calls +1 and puts −1 under `Classica`, the reverse under `Invertida`.
enum class Convencao { Classica, Invertida };
// Where orders to Binance go: nowhere, the test network, the real account.
using Ambiente = data::Ambiente;
enum class ColunaRanking { Ticker, Qor, Normalizado, Flip, Volume };

const char* texto_base_oi(BaseOi v);
const char* texto_convencao(Convencao v);
const char* texto_ambiente(Ambiente v);
const char* texto_coluna(ColunaRanking v);

// Filters and sort of the B3 ranking. `busca`, the screen's search text, is never stored.
struct FiltrosRanking {
    bool so_negativo = false;
    bool so_perto_do_flip = false;
    double perto_pct = 0.05;
    bool esconder_iliquidos = true;
    ColunaRanking coluna = ColunaRanking::Normalizado;
    bool crescente = false;
    std::string busca;

    bool operator==(const FiltrosRanking&) const = default;
};

// The user's settings, kept in config.toml. The Binance secret lives in the credential
// store, not in the file; in memory it sits here like any other setting.
struct Ajustes {
    BaseOi base_oi = BaseOi::Total;
    Convencao convencao = Convencao::Classica;
    double min_oi = 1.0;
    std::filesystem::path cache;
    std::optional<double> taxa_manual;  // per year, continuously compounded fraction
    std::optional<std::string> ultimo_ativo;
    bool tema_escuro = false;
    float escala = 1.1f;
    Ambiente binance_ambiente = Ambiente::Papel;
    std::string binance_chave;
    std::string binance_segredo;
    double contratos_por_perna = 0.01;
    double contratos_por_perna_deribit = 0.1;
    bool menu_recolhido = false;
    std::optional<std::string> ia_escolhido;
    // The AI analysis. The key of the chat service and the token of the prompt service are
    // secrets: kept in the credential store, never in config.toml or the export.
    std::string ia_chave;
    std::string ia_acesso;
    std::string ia_modelo_b3 = "gpt-6.1-sol";
    std::string ia_modelo_btc = "gpt-6.1-sol";
    std::string ia_servidor_chat = "https://api.openai.com";
    std::string ia_servidor_prompt;  // the prompt service's address, ending in "/APIApp"
    FiltrosRanking ranking;

    // Every default; `cache` is the folder "cache" of the data folder.
    static Ajustes padrao();

    // The TOML text, keys in their fixed order; fails only for a `cache` path that is not
    // valid UTF-8 ("path contains invalid UTF-8 characters").
    std::expected<std::string, std::string> serializar() const;

    bool operator==(const Ajustes&) const = default;
};

// Settings from TOML text: missing keys take their defaults, unknown keys are skipped,
// and one value of the wrong type or one text that is no member makes the whole text
// unreadable. The error names the fault and its line and column. A key, secret, token,
// model or address that could not be sent (`kCamposEnviados`) takes its default, its text
// added to `recusados`.
std::expected<Ajustes, std::string> ler_ajustes_de_texto(std::string_view texto,
                                                         std::vector<std::string>* recusados = nullptr);

// The settings that travel in requests, with the rules their values must keep.
extern const std::array<std::pair<const data::CampoEnviado*, std::string Ajustes::*>, 8> kCamposEnviados;

// The notice of the values left out: their texts, then that they were left out.
std::string aviso_de_valores_recusados(const std::vector<std::string>& recusados);

// The settings at start-up, with a notice when something needs the user's eye.
struct AjustesCarregados {
    Ajustes ajustes;
    std::optional<std::string> aviso;
};

// config.toml and the credential store, as one run of the program uses them. It keeps
// what the store holds of the Binance secret as far as this run knows (what was read at
// start, or written since), and a save touches the store only when the secret in memory
// differs from that: so a store that failed to read at start, leaving the secret empty in
// memory, is never overwritten with that empty secret by an ordinary save, and a save that
// changed no secret never waits on the store. Used on the UI thread only.
class GuardaDosAjustes {
public:
    explicit GuardaDosAjustes(std::shared_ptr<plataforma::Credenciais> credenciais);

    // Reads config.toml of the data folder. A missing file gives the defaults silently. An
    // unreadable one gives the defaults too, but first a copy of it is kept beside it (the
    // next save would replace it) and the notice says where. A secret still found in the
    // file is moved to the credential store and the file rewritten without it. A value of
    // the file or the store that could not be sent is left out, and the notice says which.
    AjustesCarregados carregar();

    // Writes config.toml whole (through a temporary file), the secret going to the
    // credential store when it changed. A config.toml that does not read is kept aside
    // first, and the file not written when it cannot be. The error is the cause's text.
    std::expected<void, std::string> gravar(const Ajustes& ajustes);

private:
    AjustesCarregados carregar(std::vector<std::string>& recusados);
    std::expected<void, std::string> gravar_segredo(const std::string& segredo);
    // The secrets of the AI analysis, each written only when it differs from what the
    // store is known to hold (read at start or written since).
    std::expected<void, std::string> gravar_segredos_da_ia(const Ajustes& ajustes);

    std::shared_ptr<plataforma::Credenciais> credenciais_;
    std::string segredo_no_cofre_;
    std::string chave_ia_no_cofre_;
    std::string acesso_ia_no_cofre_;
};

// Environment variables that stand in for an empty AI key or prompt-service token.
inline constexpr const char* kVariavelChaveIa = "OPENAI_API_KEY";
inline constexpr const char* kVariavelAcessoIa = "QOR_IA_ACESSO";

// Settings text from another computer merged with the local ones: the cache folder stays
// local, and an empty imported key or secret keeps the local one.
// A text that is no settings file of ours (empty, or with no key this program writes) is
// refused: taking it would put every setting back to its default.
std::expected<Ajustes, std::string> ajustes_importados(std::string_view texto, const Ajustes& local);

// Where the settings are kept: config.toml in the data folder.
std::filesystem::path caminho_dos_ajustes();

// Whether signed Binance requests can be made: never in `Papel`; otherwise when both the
// key and the secret (setting, else environment) are present.
bool chaves_binance(const Ajustes& ajustes);

}  // namespace qor::app
