#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "b3/cotacoes.hpp"
#include "b3/posicoes.hpp"
#include "b3/servicos.hpp"
#include "erro_dados.hpp"
#include "http/cliente.hpp"
#include "json/valor.hpp"

namespace qor::data {

namespace bdi {

// One row of the open-positions table as kept in bdi.json.
struct Linha {
    std::string serie;  // TckrSymb
    std::string isin;   // ISIN
    std::string raiz;   // Asst
    bool venda = false; // SgmtNm "EQUITY PUT" (true) or "EQUITY CALL" (false)
    double coberta = 0.0;    // CvrdQty
    double travada = 0.0;    // TtlBlckdPos
    double descoberta = 0.0; // UcvrdQty
    double total = 0.0;      // TtlPos
    friend bool operator==(const Linha&, const Linha&) = default;
};

// The whole bdi.json file.
struct Arquivo {
    std::vector<Linha> linhas;
    friend bool operator==(const Arquivo&, const Arquivo&) = default;
};

}  // namespace bdi

inline constexpr const char* kFonteBdi = "posições em aberto (BDI)";
inline constexpr std::uint64_t kTamanhoPaginaBdi = 1000;
inline constexpr std::size_t kLeitoresBdi = 6;
// A real day has some tens of pages of 1000 rows; a count far past that is a broken reply,
// and trusting it would keep the readers asking for pages without end.
inline constexpr std::uint64_t kMaximoDePaginasBdi = 1000;

// True when the table has rows for the date (one request for a one-row page).
std::expected<bool, ErroDados> bdi_disponivel(std::chrono::year_month_day dia, const ServicosB3& servicos = {});

// The whole table of the date, page by page (the later pages by up to six readers at once),
// as the text of bdi.json.
std::expected<std::string, ErroDados> buscar_bdi(std::chrono::year_month_day dia, const ServicosB3& servicos = {});

// The records of a bdi.json text, each line's underlying resolved from its ISIN and the
// session's cash-market quotes; lines whose underlying is not found are dropped.
std::expected<std::vector<Registro>, ErroDados> ler_arquivo_bdi(std::string_view texto,
                                                                const TabelaCotacoes& cotacoes);

// Pieces of the above, open for tests.
std::expected<http::Cliente, ErroDados> cliente_bdi(const ServicosB3& servicos);
std::string url_bdi(const ServicosB3& servicos, std::chrono::year_month_day dia, std::uint64_t pagina,
                    std::uint64_t tamanho);
std::expected<json::Valor, ErroDados> pedir_pagina_bdi(const http::Cliente& cliente, const std::string& url,
                                                       const ServicosB3& servicos = {});
std::expected<std::vector<bdi::Linha>, ErroDados> ler_colunas_bdi(const json::Valor& pagina);
std::string texto_do_arquivo_bdi(const bdi::Arquivo& arquivo);
std::expected<bdi::Arquivo, ErroDados> ler_texto_bdi(std::string_view texto);

// Cash-market tickers of the session by their four-byte root, with their financial volume.
using RaizesAVista = std::unordered_map<std::string, std::vector<std::pair<std::string, double>>>;
RaizesAVista raizes_a_vista(const TabelaCotacoes& cotacoes);
std::optional<Registro> isin_do_ativo(const RaizesAVista& raizes, const bdi::Linha& linha);
// Among a root's units and receipts (suffixes 11, 31–35, 39) the one with the largest volume;
// the first met wins a tie.
std::optional<std::string> unit_ou_bdr_mais_negociado(std::string_view raiz,
                                                      const std::vector<std::pair<std::string, double>>& lista);

}  // namespace qor::data
