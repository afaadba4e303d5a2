// The structures followed on paper for one crypto exchange, and their file: "simulador-btc.json"
// for Binance, "simulador-btc-deribit.json" for Deribit, in the state folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/arquivo_estado.hpp"
#include "openai/analise_ia.hpp"
#include "simulador_btc/execucao.hpp"

namespace qor::app::simulador_btc {

struct PernaGravada {
    std::string simbolo;
    double strike = 0.0;
    bool call = true;
    bool comprada = true;
    double quantidade = 0.0;  // in one unit of the structure
    double preco = 0.0;       // entry price: the ask of a bought leg, the bid of a sold one

    bool operator==(const PernaGravada&) const = default;
};

struct Liquidacao {
    double preco = 0.0;      // the underlying's settlement price for the expiry
    double resultado = 0.0;  // one unit of the structure at that price, cash included

    bool operator==(const Liquidacao&) const = default;
};

// One followed structure. `registrada` identifies it within its list, to the nanosecond.
// Prices, `caixa` and `resultado` are dollars per contract, for one unit of the structure.
struct Acompanhada {
    DataHora registrada{};  // UTC
    Data vencimento{};
    std::string nome;
    std::string vies;
    std::string modelo;
    std::string motivo;
    std::string risco;
    double spot = 0.0;
    double caixa = 0.0;  // net premium at entry: positive a credit, negative a debit
    std::vector<PernaGravada> pernas;
    std::optional<Liquidacao> liquidacao;
    std::optional<Envio> execucao;  // the run that opened it at Binance
    std::optional<Envio> zeragem;   // the run that closed it

    bool operator==(const Acompanhada&) const = default;
};

struct Carteira {
    std::vector<Acompanhada> estruturas;  // in the order they were taken
    bool deribit = false;                 // which exchange's file; not stored

    bool operator==(const Carteira&) const = default;

    // The structure registered at exactly that moment, or none.
    const Acompanhada* achar(DataHora registrada) const;
    Acompanhada* achar(DataHora registrada);
};

// "simulador-btc-deribit.json" or "simulador-btc.json" in `pasta`.
std::filesystem::path caminho_da_carteira(bool deribit, const std::filesystem::path& pasta);

// The file's text: two-space pretty JSON, every key in its fixed order, absent optionals as
// null, no line break at the end.
std::string texto_da_carteira(const Carteira& carteira);

// Strict reading of the whole text: unknown keys skipped; a repeated key, a missing required
// key, a value of the wrong kind (null included), a date that does not read or anything but
// whitespace after the value refuse the whole text. `deribit` stays false.
data::json::Resultado<Carteira> ler_carteira(std::string_view texto);

// Loads the exchange's list. Missing: an empty list and no notice. Unreadable: an empty list
// and a notice; the bad file is first kept aside, so the next save cannot wipe unseen the only
// record of the positions sent to the exchange. The result's `deribit` is the flag.
EstadoLido<Carteira> carregar(bool deribit, const std::filesystem::path& pasta);

// Writes the list to its own exchange's file through a temporary file and a rename, so a
// crash mid-save leaves the previous file readable. A number that is not finite is refused
// before anything is written, since it could not be read back. The error is the cause's text.
std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& pasta);

// Whether `texto` can stand as this state file (`nome`) in an import: it reads, and holds
// nothing from a later version. The error is the text for the user.
std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto);

// The followed structure a suggestion corresponds to: the most recent unsettled one with the
// same expiry, as many legs, and each of its legs' symbols among the suggestion's.
const Acompanhada* achar_acompanhada(const Carteira& carteira, const data::EstruturaSugerida& sugerida);

// Whether the structure the suggestion corresponds to was sent to Binance.
bool sugerida_ja_enviada(const Carteira& carteira, const data::EstruturaSugerida& sugerida);

}  // namespace qor::app::simulador_btc
