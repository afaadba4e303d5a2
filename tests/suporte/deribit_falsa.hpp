#pragma once

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "binance/servicos.hpp"
#include "servidor_falso.hpp"

namespace qor::teste {

// One row of Deribit's book summary; an absent number is left out of the row.
struct ResumoDeribitFalso {
    std::string instrumento;
    std::optional<double> subjacente = 100000.0;  // underlying_price
    std::optional<double> iv = 50.0;              // mark_iv, in percent
    std::optional<double> bid = 0.01;             // bid_price, in bitcoin
    std::optional<double> ask = 0.012;            // ask_price, in bitcoin
    std::optional<double> marca = 0.011;          // mark_price, in bitcoin
    std::optional<double> oi = 10.0;              // open_interest
};
std::string resumo_deribit(const std::vector<ResumoDeribitFalso>& linhas);

// A scripted Deribit public API on a loopback server: "/api/v2/public/get_index_price" and
// "/api/v2/public/get_book_summary_by_currency", each a whole reply body (with its
// {"jsonrpc":"2.0","result":...} envelope) and a status.
class DeribitFalsa {
public:
    // Every entry at this fake, with pauses of its own: a pause one test earns never holds another's.
    data::ServicosCripto servicos() const {
        auto s = data::ServicosCripto::todos_em(servidor_.endereco());
        s.pausas = pausas_;
        return s;
    }
    const std::shared_ptr<data::PausasDaBinance>& pausas() const { return pausas_; }

    // {"result":{"index_price":P,...}}
    void indice(double preco);
    void resposta_indice(std::string corpo, int status = 200);
    // {"result":[rows]}
    void livro(const std::vector<ResumoDeribitFalso>& linhas);
    void resposta_livro(std::string corpo, int status = 200);

    // "/api/v2/public/get_delivery_prices": the days with their prices, answered newest first
    // and paged by `offset` and `count` as the exchange does, with `records_total`.
    void entregas(std::vector<std::pair<std::string, double>> dias);

    ServidorFalso& servidor() { return servidor_; }

private:
    ServidorFalso servidor_;
    std::shared_ptr<data::PausasDaBinance> pausas_ = std::make_shared<data::PausasDaBinance>("a Deribit");
};

}  // namespace qor::teste
