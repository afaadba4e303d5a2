#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "b3/servicos.hpp"
#include "erro_dados.hpp"

namespace qor::data {

// One kept line of the COTAHIST daily quotes file. Prices are per unit (already divided
// by the quotation factor); `volume` is not.
struct Cotacao {
    std::string ticker;  // CODNEG
    std::string mercado; // TPMERC: "010" cash, "070" calls, "080" puts
    double fechamento = 0.0;
    double abertura = 0.0;
    double volume = 0.0;
    double melhor_compra = 0.0;
    double melhor_venda = 0.0;
    double exercicio = 0.0;
    double fator = 1.0;
    std::chrono::year_month_day data{};
    std::uint32_t negocios = 0;
    std::optional<std::chrono::year_month_day> vencimento;
    bool indice = false;  // index option (CODBDI 74 or 75)

    friend bool operator==(const Cotacao&, const Cotacao&) = default;
};

// A field at a 1-based position: its bytes as UTF-8 with white space trimmed, or nothing
// when they are not valid UTF-8 (or lie outside the line).
std::optional<std::string> campo_texto(std::string_view linha, std::size_t posicao, std::size_t tamanho);
// The same field read as an unsigned decimal ("+" allowed, within 64 bits), or nothing.
std::optional<std::uint64_t> campo_inteiro(std::string_view linha, std::size_t posicao, std::size_t tamanho);

// One line (without its line end): the quote, or nothing when the line is not kept.
std::optional<Cotacao> ler_linha_cotahist(std::string_view linha);

// Calls `f` with every line of the content: cut at each line feed, a carriage return that
// ends a line removed, a last line without line feed included.
template <class F>
void para_cada_linha(std::string_view conteudo, F&& f) {
    std::size_t inicio = 0;
    while (inicio < conteudo.size()) {
        std::size_t fim = conteudo.find('\n', inicio);
        const std::size_t proximo = fim == std::string_view::npos ? conteudo.size() : fim + 1;
        if (fim == std::string_view::npos) {
            fim = conteudo.size();
        }
        std::string_view linha = conteudo.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r') {
            linha.remove_suffix(1);
        }
        f(linha);
        inicio = proximo;
    }
}

// The unpacked size a COTAHIST day may have: a real day is a few tens of megabytes, so a
// larger entry is a damaged or hostile archive, not a quotes file.
inline constexpr std::size_t kLimiteCotahist = std::size_t{256} << 20;

// The bytes of the archive's first entry, at most `limite` of them.
std::expected<std::string, ErroDados> abrir_cotahist_zip(std::string_view arquivo,
                                                         std::size_t limite = kLimiteCotahist);

// The quotes file of a day's archive: its first entry, refused unless it is that whole day (a header of
// the day, quote lines, and a trailer counting the lines, each of the layout's length) with some quote.
std::expected<std::string, ErroDados> ler_arquivo_do_dia(std::string_view arquivo, std::chrono::year_month_day dia);

// A day's closes by ticker (every kept line with a close above 0; a later line wins).
std::expected<std::unordered_map<std::string, double>, ErroDados> buscar_cotahist(
    std::chrono::year_month_day dia, const std::optional<std::filesystem::path>& cache,
    const ServicosB3& servicos = {});

// The COTAHIST archive of a day through the day cache, opened: the quotes file's bytes.
std::expected<std::string, ErroDados> conteudo_cotahist_do_dia(std::chrono::year_month_day dia,
                                                               const std::optional<std::filesystem::path>& cache,
                                                               const ServicosB3& servicos);

}  // namespace qor::data
