/*
 * Builds synthetic COTAHIST text for tests: single 245-byte quote lines, a whole day's file around
 * them, and a set of damaged files paired with the error text expected for each. A line starts
 * filled with defaults, and its chainable setters overwrite fixed columns through `texto`, which
 * keeps the length constant. `arquivo_cotahist` then wraps finished lines in a header and trailer,
 * and `dias_que_nao_sao_inteiros` cuts or recombines such files by byte offset, so it depends on
 * that fixed length.
 */
#include "cotahist_falso.hpp"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace qor::teste {

using namespace std::chrono;

// Spaces fill the line first, so a column no setter touches stays blank. The 9999-12-31 expiry
// stands for lines that have none; `opcao` replaces it.
LinhaCotahist::LinhaCotahist() : bytes_(245, ' ') {
    tipreg("01");
    data(2024y / March / 15);
    codbdi("02");
    ticker("PETR4");
    mercado("010");
    nome("PETROBRAS");
    especie("PN      N2");
    texto(53, 4, "R$");
    abertura(0);
    maxima(0);
    minima(0);
    media(0);
    fechamento(0);
    melhor_compra(0);
    melhor_venda(0);
    negocios(0);
    quantidade(0);
    volume(0);
    exercicio(0);
    numero(202, 1, 0);
    vencimento(9999y / December / 31);
    fator(1);
    numero(218, 13, 0);
    isin("BRPETRACNPR6");
    numero(243, 3, 0);
}

// `posicao` counts from 1, as the layout does. Sizes are bytes, so an accented UTF-8 letter takes
// two. Replacing exactly `tamanho` bytes leaves later columns in place.
LinhaCotahist& LinhaCotahist::texto(std::size_t posicao, std::size_t tamanho, std::string_view valor) {
    if (valor.size() > tamanho || posicao + tamanho - 1 > bytes_.size()) {
        throw std::invalid_argument("campo maior que o espaço do leiaute");
    }
    bytes_.replace(posicao - 1, tamanho, std::string(valor) + std::string(tamanho - valor.size(), ' '));
    return *this;
}

// The width is only a minimum: a value with too many digits comes out longer, and `texto` throws
// instead of dropping digits.
LinhaCotahist& LinhaCotahist::numero(std::size_t posicao, std::size_t tamanho, std::uint64_t valor) {
    return texto(posicao, tamanho, fmt::format("{:0{}}", valor, tamanho));
}

LinhaCotahist& LinhaCotahist::preco(std::size_t posicao, std::size_t tamanho, double valor) {
    // Prices are stored in hundredths. Rounding matters because 0.29 * 100.0 is slightly under 29
    // in binary and a plain cast would store 28.
    return numero(posicao, tamanho, std::uint64_t(std::llround(valor * 100.0)));
}

LinhaCotahist& LinhaCotahist::data(year_month_day d) {
    return texto(3, 8, fmt::format("{:04}{:02}{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day())));
}

LinhaCotahist& LinhaCotahist::vencimento(year_month_day d) {
    return texto(203, 8, fmt::format("{:04}{:02}{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day())));
}

LinhaCotahist LinhaCotahist::acao(std::string_view ticker, double fechamento, double volume) {
    LinhaCotahist l;
    l.ticker(ticker).fechamento(fechamento).abertura(fechamento).volume(volume).negocios(1000);
    return l;
}

LinhaCotahist LinhaCotahist::opcao(std::string_view ticker, bool put, double strike, double fechamento,
                                   year_month_day vencimento) {
    LinhaCotahist l;
    // One flag picks both the BDI code and the market, so the two always agree. Volume follows the
    // price: a close of 1.50 gives 1500.
    l.ticker(ticker)
        .codbdi(put ? "82" : "78")
        .mercado(put ? "080" : "070")
        .especie("ON")
        .fechamento(fechamento)
        .abertura(fechamento)
        .exercicio(strike)
        .vencimento(vencimento)
        .negocios(10)
        .volume(fechamento * 1000);
    return l;
}

std::string arquivo_cotahist(const std::vector<std::string>& linhas, std::string_view fim_de_linha) {
    // B3 generates a day's file on that day: the header and trailer carry the quotes' date (DATPRE).
    std::string data = "20240315";
    // Bytes 3 to 10 hold the date `data` wrote. Only the first line is read, so lines of mixed
    // dates get the first one's.
    if (!linhas.empty() && linhas.front().size() >= 10) data = linhas.front().substr(2, 8);
    std::string cabecalho = fmt::format("00COTAHIST.{}BOVESPA {}", data.substr(0, 4), data);
    cabecalho.resize(245, ' ');
    // The count includes header and trailer: three quotes give 00000000005.
    std::string rodape = fmt::format("99COTAHIST.{}BOVESPA {}{:011}", data.substr(0, 4), data, linhas.size() + 2);
    rodape.resize(245, ' ');
    std::string r;
    r.reserve((linhas.size() + 2) * (245 + fim_de_linha.size()));
    r += cabecalho;
    r += fim_de_linha;
    for (const auto& l : linhas) {
        r += l;
        r += fim_de_linha;
    }
    r += rodape;
    r += fim_de_linha;
    return r;
}

std::vector<DiaQueNaoEInteiro> dias_que_nao_sao_inteiros(std::chrono::year_month_day dia,
                                                         std::chrono::year_month_day anterior,
                                                         std::vector<LinhaCotahist> linhas) {
    const auto textos = [&](std::chrono::year_month_day d) {
        std::vector<std::string> t;
        // This restamps the shared `linhas` in place; the text copied into `t` keeps each date
        // apart.
        for (LinhaCotahist& l : linhas) t.push_back(l.data(d));
        return t;
    };
    const std::vector<std::string> do_dia = textos(dia);
    const std::vector<std::string> do_anterior = textos(anterior);
    const std::string inteiro = arquivo_cotahist(do_dia);
    // Two bytes of line ending, which the default of `arquivo_cotahist` must match for the offsets
    // below.
    const std::size_t linha = 245 + 2;
    const auto data = [](std::chrono::year_month_day d) {
        return fmt::format("{:02}/{:02}/{}", unsigned(d.day()), unsigned(d.month()), int(d.year()));
    };
    const std::string o_arquivo = "o arquivo do pregão de " + data(dia);

    // The trailer of the whole file under the header and the first quote line only.
    std::string sem_ativos = inteiro.substr(0, 2 * linha) + inteiro.substr(inteiro.size() - linha);
    // The second quote line cut to 200 bytes, the trailer still counting every line.
    std::string com_linha_cortada = inteiro;
    com_linha_cortada.erase(2 * linha + 200, 45);
    // The day's header over the quotes of the session before.
    std::string cabecalho_do_dia = arquivo_cotahist(do_anterior);
    // Both headers are 245 bytes, so nothing shifts, and the trailer keeps the earlier date.
    cabecalho_do_dia.replace(0, 245, inteiro.substr(0, 245));

    return {
        {"cortado no meio de uma linha, sem rodapé", inteiro.substr(0, 2 * linha + 100),
         o_arquivo + " veio com a linha 3 cortada (100 bytes em vez de 245)"},
        {"faltam ativos e o rodapé conta todos", std::move(sem_ativos),
         fmt::format("{} veio incompleto: o rodapé conta {} linhas e vieram 3", o_arquivo, linhas.size() + 2)},
        {"o arquivo do pregão anterior", arquivo_cotahist(do_anterior),
         "a B3 mandou o arquivo do pregão de " + data(anterior) + " no lugar do de " + data(dia)},
        {"uma linha de cotação cortada num arquivo inteiro", std::move(com_linha_cortada),
         o_arquivo + " veio com a linha 3 cortada (200 bytes em vez de 245)"},
        {"o cabeçalho do dia sobre as cotações do pregão anterior", std::move(cabecalho_do_dia),
         "a B3 mandou o arquivo do pregão de " + data(anterior) + " no lugar do de " + data(dia)},
    };
}

}  // namespace qor::teste
