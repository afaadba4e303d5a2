/*
 * Loads COTAHIST text into an open-addressing hash table whose slots point into a vector kept in
 * insertion order. The slot count is a power of two, so a mask replaces the modulo, and at least
 * twice the number of quotes, so every probe meets a free slot.
 */
#include "b3/cotacoes.hpp"

#include <functional>

namespace qor::data {

namespace {

std::size_t espalhar(std::string_view s) { return std::hash<std::string_view>{}(s); }

}  // namespace

void TabelaCotacoes::reservar(std::size_t n) {
    itens_.reserve(n);
    std::size_t vagas = 16;
    while (vagas < n * 2) {
        vagas *= 2;
    }
    if (vagas > vagas_.size()) {
        refazer(vagas);
    }
}

void TabelaCotacoes::refazer(std::size_t vagas) {
    vagas_.assign(vagas, 0);
    const std::size_t mascara = vagas - 1;
    for (std::size_t i = 0; i < itens_.size(); ++i) {
        // Stored tickers are already distinct, so looking for a free slot is enough.
        std::size_t v = espalhar(itens_[i].ticker) & mascara;
        while (vagas_[v] != 0) {
            v = (v + 1) & mascara;
        }
        vagas_[v] = std::uint32_t(i + 1);
    }
}

std::size_t TabelaCotacoes::vaga_de(std::string_view ticker) const {
    const std::size_t mascara = vagas_.size() - 1;
    std::size_t v = espalhar(ticker) & mascara;
    while (vagas_[v] != 0 && itens_[vagas_[v] - 1].ticker != ticker) {
        v = (v + 1) & mascara;
    }
    return v;
}

void TabelaCotacoes::inserir(Cotacao cotacao) {
    // Growth must come before the slot is looked up, since it moves every slot: 16 slots hold 8
    // quotes and the ninth doubles them.
    if ((itens_.size() + 1) * 2 > vagas_.size()) {
        refazer(vagas_.empty() ? 16 : vagas_.size() * 2);
    }
    const std::size_t v = vaga_de(cotacao.ticker);
    if (vagas_[v] != 0) {
        itens_[vagas_[v] - 1] = std::move(cotacao);
        return;
    }
    itens_.push_back(std::move(cotacao));
    vagas_[v] = std::uint32_t(itens_.size());
}

const Cotacao* TabelaCotacoes::achar(std::string_view ticker) const {
    if (vagas_.empty()) {
        return nullptr;
    }
    const std::size_t v = vaga_de(ticker);
    // The pointer leads into the vector, so a later insertion or `reservar` may invalidate it.
    return vagas_[v] != 0 ? &itens_[vagas_[v] - 1] : nullptr;
}

TabelaCotacoes ler_cotacoes(std::string_view conteudo) {
    TabelaCotacoes tabela;
    // A COTAHIST line is 245 bytes plus its line end.
    tabela.reservar(conteudo.size() / 247 + 1);
    para_cada_linha(conteudo, [&](std::string_view linha) {
        if (auto c = ler_linha_cotahist(linha)) {
            tabela.inserir(std::move(*c));
        }
    });
    return tabela;
}

}  // namespace qor::data
