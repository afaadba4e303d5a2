#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "b3/cotahist.hpp"

namespace qor::data {

// The day's quotes by ticker: a flat hash table (one vector of quotes and one of slots), so
// that filling it from a whole COTAHIST file costs no allocation per line.
class TabelaCotacoes {
public:
    void reservar(std::size_t n);
    // A later quote of the same ticker replaces the earlier one in place.
    void inserir(Cotacao cotacao);
    const Cotacao* achar(std::string_view ticker) const;

    std::size_t size() const { return itens_.size(); }
    bool empty() const { return itens_.empty(); }
    auto begin() const { return itens_.begin(); }
    auto end() const { return itens_.end(); }

private:
    void refazer(std::size_t vagas);
    std::size_t vaga_de(std::string_view ticker) const;

    std::vector<Cotacao> itens_;
    std::vector<std::uint32_t> vagas_;  // 0 = free, else index into itens_ + 1
};

// Every line of the content read with `ler_linha_cotahist`, inserted by ticker in file order.
TabelaCotacoes ler_cotacoes(std::string_view conteudo);

}  // namespace qor::data
