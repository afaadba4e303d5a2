#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::teste {

// One line of the COTAHIST daily quotes file in B3's published 245-byte layout. Starts as a
// valid cash-market line (TIPREG 01, market 010) of 15/03/2024; setters write one field at
// its 1-based position. Prices are given in currency and written with two implied decimals.
class LinhaCotahist {
public:
    LinhaCotahist();

    // Raw field writers: text left-aligned and blank-padded, numbers zero-padded.
    LinhaCotahist& texto(std::size_t posicao, std::size_t tamanho, std::string_view valor);
    LinhaCotahist& numero(std::size_t posicao, std::size_t tamanho, std::uint64_t valor);
    LinhaCotahist& preco(std::size_t posicao, std::size_t tamanho, double valor);

    LinhaCotahist& tipreg(std::string_view v) { return texto(1, 2, v); }
    LinhaCotahist& data(std::chrono::year_month_day d);                 // DATPRE
    LinhaCotahist& codbdi(std::string_view v) { return texto(11, 2, v); }
    LinhaCotahist& ticker(std::string_view v) { return texto(13, 12, v); }    // CODNEG
    LinhaCotahist& mercado(std::string_view v) { return texto(25, 3, v); }    // TPMERC
    LinhaCotahist& nome(std::string_view v) { return texto(28, 12, v); }      // NOMRES
    LinhaCotahist& especie(std::string_view v) { return texto(40, 10, v); }   // ESPECI
    LinhaCotahist& abertura(double v) { return preco(57, 13, v); }            // PREABE
    LinhaCotahist& maxima(double v) { return preco(70, 13, v); }              // PREMAX
    LinhaCotahist& minima(double v) { return preco(83, 13, v); }              // PREMIN
    LinhaCotahist& media(double v) { return preco(96, 13, v); }               // PREMED
    LinhaCotahist& fechamento(double v) { return preco(109, 13, v); }         // PREULT
    LinhaCotahist& melhor_compra(double v) { return preco(122, 13, v); }      // PREOFC
    LinhaCotahist& melhor_venda(double v) { return preco(135, 13, v); }       // PREOFV
    LinhaCotahist& negocios(std::uint64_t v) { return numero(148, 5, v); }    // TOTNEG
    LinhaCotahist& quantidade(std::uint64_t v) { return numero(153, 18, v); } // QUATOT
    LinhaCotahist& volume(double v) { return preco(171, 18, v); }             // VOLTOT
    LinhaCotahist& exercicio(double v) { return preco(189, 13, v); }          // PREEXE
    LinhaCotahist& vencimento(std::chrono::year_month_day d);                 // DATVEN
    LinhaCotahist& fator(std::uint64_t v) { return numero(211, 7, v); }       // FATCOT
    LinhaCotahist& isin(std::string_view v) { return texto(231, 12, v); }     // CODISI

    const std::string& bytes() const { return bytes_; }
    operator const std::string&() const { return bytes_; }
    operator std::string_view() const { return bytes_; }

    // A cash-market share with its close and financial volume.
    static LinhaCotahist acao(std::string_view ticker, double fechamento, double volume = 1'000'000.0);
    // A listed option (market 070 call, 080 put).
    static LinhaCotahist opcao(std::string_view ticker, bool put, double strike, double fechamento,
                               std::chrono::year_month_day vencimento);

private:
    std::string bytes_;
};

// A whole COTAHIST file: header, the lines and trailer (counting every line with itself and the
// header), each ended by `fim_de_linha`; the header and trailer carry the first line's date.
std::string arquivo_cotahist(const std::vector<std::string>& linhas, std::string_view fim_de_linha = "\r\n");

// A quotes file served for a day that is not that whole day.
struct DiaQueNaoEInteiro {
    std::string nome;
    std::string texto;  // the quotes file, to be zipped
    std::string defeito;  // what the refusal says is wrong
};
// The four ways a day file has come without being the day `dia`, from its quote `linhas` (at least
// three; their dates are set here): cut in the middle of a line with no trailer; lines missing under a
// trailer that still counts them; the previous session `anterior`'s whole file; one quote line cut
// inside an otherwise whole file.
std::vector<DiaQueNaoEInteiro> dias_que_nao_sao_inteiros(std::chrono::year_month_day dia,
                                                         std::chrono::year_month_day anterior,
                                                         std::vector<LinhaCotahist> linhas);

}  // namespace qor::teste
