/*
 * Assembles one trading day from option records and the quotes table, then answers queries on it:
 * assets, option series, spot, rate and labels. Both assembly functions end in `montar`, differing
 * in where the records come from and in the `reserva` mark. Queries go from a ticker through
 * `por_ativo` to positions in `registros`, and from a record's `ser` to its quote in `cotacoes`.
 * Since `por_ativo` holds positions and not records, reordering or removing entries of `registros`
 * means building the index again.
 */
#include "b3/pregao.hpp"

#include <algorithm>
#include <array>

#include "b3/bdi/bdi.hpp"
#include "datas.hpp"
#include "utf8.hpp"

namespace qor::data {

using namespace std::chrono;

namespace {

// Serves both as the time of the day's snapshot and as the hour of expiry, so changing it moves
// both ends of the time left to an option.
constexpr hours kFechamento{18};

// Changes ASCII letters only; other bytes, such as those of accented UTF-8 letters, stay as they
// are.
std::string maiusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return r;
}

// Matches exactly, so the caller trims and upper-cases first. The views returned point at literals
// and outlive the call.
std::optional<std::string_view> sufixo_da_classe(std::string_view classe) {
    struct Par {
        std::string_view classe, sufixo;
    };
    static constexpr std::array<Par, 12> tabela = {{{"ON", "3"},
                                                    {"PN", "4"},
                                                    {"PNA", "5"},
                                                    {"PNB", "6"},
                                                    {"PNC", "7"},
                                                    {"PND", "8"},
                                                    {"UNT", "11"},
                                                    {"CI", "11"},
                                                    {"DR1", "31"},
                                                    {"DR2", "32"},
                                                    {"DR3", "33"},
                                                    {"DRN", "34"}}};
    for (const auto& p : tabela) {
        if (p.classe == classe) {
            return p.sufixo;
        }
    }
    return std::nullopt;
}

Pregao montar(year_month_day data, OpcoesPregao opcoes, std::vector<Registro> registros, TabelaCotacoes cotacoes,
              bool reserva) {
    Pregao p;
    p.opcoes = std::move(opcoes);
    // The index has to be built before the next line moves the records away.
    p.por_ativo = indexar_registros(registros);
    p.registros = std::move(registros);
    p.cotacoes = std::move(cotacoes);
    p.data = data;
    p.reserva = reserva;
    return p;
}

}  // namespace

// A ticker resolved by the source wins; otherwise root and class make it, as "ABCD" with " pna "
// gives "ABCD5". Neither form is upper-cased here, while the queries of `Pregao` upper-case their
// ticker, so keys are expected to be in capitals already.
std::optional<std::string> chave_do_ativo(const Registro& registro) {
    if (registro.ativo) {
        return *registro.ativo;
    }
    const auto sufixo = sufixo_da_classe(maiusculas(aparar(registro.espPap)));
    if (!sufixo) {
        return std::nullopt;
    }
    return std::string(aparar(registro.mer)) + std::string(*sufixo);
}

// Records whose class is not in the table get no entry: they stay in `registros` but no asset
// leads to them. Positions within an entry are ascending, so series keep the order of the records.
std::unordered_map<std::string, std::vector<std::size_t>> indexar_registros(const std::vector<Registro>& registros) {
    std::unordered_map<std::string, std::vector<std::size_t>> indice;
    for (std::size_t i = 0; i < registros.size(); ++i) {
        if (auto chave = chave_do_ativo(registros[i])) {
            indice[std::move(*chave)].push_back(i);
        }
    }
    return indice;
}

std::expected<Pregao, ErroDados> montar_pelo_bdi(year_month_day data, OpcoesPregao opcoes, std::string_view texto_bdi,
                                                 std::string_view cotahist) {
    // The quotes come first because reading the BDI records needs the table.
    auto cotacoes = ler_cotacoes(cotahist);
    auto registros = ler_arquivo_bdi(texto_bdi, cotacoes);
    if (!registros) {
        return std::unexpected(std::move(registros.error()));
    }
    return montar(data, std::move(opcoes), std::move(*registros), std::move(cotacoes), false);
}

std::expected<Pregao, ErroDados> montar_pela_reserva(year_month_day data, OpcoesPregao opcoes,
                                                     std::string_view texto_posicoes, std::string_view cotahist) {
    auto registros = ler_posicoes_b3(texto_posicoes);
    if (!registros) {
        return std::unexpected(std::move(registros.error()));
    }
    // The quotes are parsed only once the positions have been read, so a refused positions file
    // costs no pass over them.
    return montar(data, std::move(opcoes), std::move(*registros), ler_cotacoes(cotahist), true);
}

// Gives the day's volume of a cash-market ticker. A volume of zero is still a value; nothing means
// there is no quote or it belongs to another market.
std::optional<double> Pregao::ativo_a_vista(std::string_view ticker) const {
    const auto* c = cotacoes.achar(maiusculas(ticker));
    if (!c || c->mercado != "010") {
        return std::nullopt;
    }
    return c->volume;
}

std::uint32_t Pregao::valor_do_ativo(std::string_view ticker) const {
    const auto* c = cotacoes.achar(maiusculas(ticker));
    // No market filter here, and 0 stands both for an unknown ticker and for a quote without
    // trades.
    return c ? c->negocios : 0;
}

bool Pregao::ativo_e_indice(std::string_view ticker) const {
    const auto it = por_ativo.find(maiusculas(ticker));
    if (it == por_ativo.end()) {
        return false;
    }
    // The asset's own quote does not tell; one quoted series marked as an index option is enough.
    // An asset none of whose series has a quote that day therefore counts as no index.
    return std::any_of(it->second.begin(), it->second.end(), [&](std::size_t i) {
        if (i >= registros.size()) {
            return false;
        }
        const auto* c = cotacoes.achar(registros[i].ser);
        return c && c->indice;
    });
}

std::string Pregao::nome() const { return "B3"; }

std::vector<std::string> Pregao::listar_ativos() const {
    std::vector<std::string> ativos;
    for (const auto& [chave, _] : por_ativo) {
        const auto* c = cotacoes.achar(chave);
        // Assets without a cash quote are left out of the list, though `series_do_ativo` can still
        // answer for them.
        if (c && c->mercado == "010") {
            ativos.push_back(chave);
        }
    }
    // The order of an unordered map is unspecified; sorting makes the list the same on each call.
    std::sort(ativos.begin(), ativos.end());
    return ativos;
}

std::expected<std::vector<core::SerieOpcao>, ErroDados> Pregao::series_do_ativo(const std::string& ticker) const {
    const std::string chave = maiusculas(ticker);
    std::vector<core::SerieOpcao> series;
    if (const auto it = por_ativo.find(chave); it != por_ativo.end()) {
        series.reserve(it->second.size());
        for (const std::size_t i : it->second) {
            if (i >= registros.size()) {
                continue;
            }
            const Registro& r = registros[i];
            const Cotacao* q = cotacoes.achar(r.ser);

            auto vencimento = ler_data_compacta(r.dtVen);
            // The record's own expiry has precedence, and the quote's fills in only when that text
            // is not a date.
            if (!vencimento && q && q->vencimento) {
                vencimento = q->vencimento;
            }
            if (!vencimento) {
                continue;
            }
            if (r.tMerc != "70" && r.tMerc != "80") {
                continue;
            }
            double strike = (q && q->exercicio > 0.0) ? q->exercicio : r.prEx;
            // Written as a negation so that a NaN strike is dropped too.
            if (!(strike > 0.0)) {
                continue;
            }
            double multiplicador = opcoes.multiplicador;
            double escala = 1.0;
            if (q && q->indice && q->fator > 0.0) {
                // Index options are quoted in points per factor: undo the division on the
                // strike and price and let the multiplier carry it instead.
                strike *= q->fator;
                // With a base multiplier of 100 and a factor of 10, a strike of 1250 becomes 12500
                // and the multiplier 10: their product stays 125000.
                multiplicador = opcoes.multiplicador / q->fator;
                escala = q->fator;
            }
            std::optional<double> preco;
            // A series without a quote or with a zero close is kept with no price, since its open
            // interest still counts.
            if (q && escala * q->fechamento > 0.0) {
                preco = escala * q->fechamento;
            }
            double oi = 0.0;
            // With 300 uncovered, 200 locked and a total of 900, the three bases give 900, 300 and
            // 500.
            switch (opcoes.base_oi) {
                case BaseOi::Total: oi = r.posTo; break;
                case BaseOi::Descoberto: oi = r.posDe; break;
                case BaseOi::DescobertoTrava: oi = r.posDe + r.posTr; break;
            }
            // The last value is true for puts; the market filter above has left only "70" and
            // "80".
            series.push_back(core::SerieOpcao{preco, std::nullopt, r.ser, chave, strike, oi, multiplicador,
                                              *vencimento, r.tMerc != "70"});
        }
    }
    // Covers an unknown ticker as well as one whose records were all skipped.
    if (series.empty()) {
        return std::unexpected(ErroDados::AtivoNaoEncontrado{ticker});
    }
    return series;
}

std::expected<double, ErroDados> Pregao::cotacao_do_ativo(const std::string& ticker) const {
    const std::string chave = maiusculas(ticker);
    const Cotacao* c = cotacoes.achar(chave);
    // An index's spot is scaled back to points like the strikes in `series_do_ativo`, here by the
    // cash quote's own factor. Other assets keep the per-unit price.
    const double fator = (c && ativo_e_indice(chave)) ? c->fator : 1.0;
    if (!c || c->mercado != "010" || !(c->fechamento > 0.0)) {
        return std::unexpected(ErroDados::AtivoNaoEncontrado{ticker});
    }
    return fator * c->fechamento;
}

std::expected<double, ErroDados> Pregao::taxa_livre_de_risco() const {
    // A missing rate does not stop the day from being assembled; it surfaces only here and in
    // `mercado_do_ativo`.
    if (!opcoes.taxa) {
        return std::unexpected(ErroDados::SemTaxa{});
    }
    return *opcoes.taxa;
}

CarimboFonte Pregao::rotulo_pregao() const {
    std::string detalhe = "B3, pregão de " + texto_data_brasileira(data);
    if (reserva) {
        detalhe += " (arquivo de reserva: sem opções de índice)";
    }
    return CarimboFonte{std::move(detalhe), local_days{data} + kFechamento, ModoFonte::FechamentoD1};
}

std::expected<double, ErroDados> Pregao::dividendo_do_ativo(const std::string&) const { return 0.0; }

std::expected<core::DataHora, ErroDados> Pregao::instante() const { return local_days{data} + kFechamento; }

std::optional<std::string> Pregao::unidade(const std::string& ticker) const {
    if (ativo_e_indice(ticker)) {
        return "pts";
    }
    return std::nullopt;
}

nanoseconds Pregao::hora_do_vencimento() const { return kFechamento; }

std::expected<core::MercadoMapa, ErroDados> Pregao::mercado_do_ativo(const std::string& ticker) const {
    // The spot is asked for first, so when both are missing the caller hears of the ticker, not of
    // the rate.
    auto spot = cotacao_do_ativo(ticker);
    if (!spot) {
        return std::unexpected(std::move(spot.error()));
    }
    auto taxa = taxa_livre_de_risco();
    if (!taxa) {
        return std::unexpected(std::move(taxa.error()));
    }
    // The 0.0 and the instant repeat what `dividendo_do_ativo` and `instante` return, and have to
    // stay in step with them.
    return core::MercadoMapa{*spot, *taxa, 0.0, local_days{data} + kFechamento};
}

}  // namespace qor::data
