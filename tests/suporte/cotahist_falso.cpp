#include "cotahist_falso.hpp"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace qor::teste {

using namespace std::chrono;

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

LinhaCotahist& LinhaCotahist::texto(std::size_t posicao, std::size_t tamanho, std::string_view valor) {
    if (valor.size() > tamanho || posicao + tamanho - 1 > bytes_.size()) {
        throw std::invalid_argument("campo maior que o espaço do leiaute");
    }
    bytes_.replace(posicao - 1, tamanho, std::string(valor) + std::string(tamanho - valor.size(), ' '));
    return *this;
}

LinhaCotahist& LinhaCotahist::numero(std::size_t posicao, std::size_t tamanho, std::uint64_t valor) {
    return texto(posicao, tamanho, fmt::format("{:0{}}", valor, tamanho));
}

LinhaCotahist& LinhaCotahist::preco(std::size_t posicao, std::size_t tamanho, double valor) {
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
    std::string cabecalho = "00COTAHIST.2024BOVESPA 20240315";
    cabecalho.resize(245, ' ');
    std::string rodape = fmt::format("99COTAHIST.2024BOVESPA 20240315{:011}", linhas.size() + 2);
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

}  // namespace qor::teste
