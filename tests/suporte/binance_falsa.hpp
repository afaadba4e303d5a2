#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "binance/servicos.hpp"
#include "servidor_falso.hpp"

namespace qor::teste {

// One element of the options mark list, as the exchange writes it (values are texts).
// An absent field is left out of the element.
struct MarcaFalsa {
    std::string simbolo;
    std::optional<std::string> preco = "100";  // markPrice
    std::optional<std::string> iv = "0.5";     // markIV
    std::optional<std::string> taxa = std::nullopt;  // riskFreeInterest
};
std::string lista_de_marcas(const std::vector<MarcaFalsa>& marcas);

// An open-interest reply: [{"symbol":..,"sumOpenInterest":".."}].
std::string lista_open_interest(const std::vector<std::pair<std::string, std::string>>& oi);

// One kline row: [t, "o","h","l","c","v", closeTime, "q", n, ...], the open time in UTC
// milliseconds and the prices as texts.
struct KlineFalsa {
    std::int64_t t = 0;
    std::string o = "100", h = "110", l = "90", c = "105", v = "1.5", q = "150";
    std::int64_t n = 10;
};
std::string linha_kline(const KlineFalsa& k);

// A scripted Binance on a loopback server, shaped like the public market data the system
// reads: the options REST ("/eapi/v1/mark", "/index", "/openInterest", "/exerciseHistory")
// and the klines of spot ("/api/v3/klines") and the perpetual ("/fapi/v1/klines"), paged by
// `startTime` and `limit` as the exchange does. Unscripted requests answer 404.
class BinanceFalsa {
public:
    BinanceFalsa();

    // Every REST host of the table at this server; the stream hosts at `fluxo` when given. The
    // pauses its 429s and 418s start are this fake's own, so they never reach another test.
    data::ServicosCripto servicos(const std::string& fluxo = "") const;

    void marcas(std::string corpo, int status = 200);
    void indice(std::string corpo, int status = 200);
    // The reply to "/openInterest" with that `expiration` key.
    void open_interest(const std::string& expiracao, std::string corpo, int status = 200);
    void historico_exercicio(std::string corpo, int status = 200);
    // The exercise history as the exchange keeps it: each expiry (Unix ms) with its price,
    // answered newest first, cut by `startTime`/`endTime` and then to the `limit` newest.
    void exercicios(std::vector<std::pair<std::int64_t, double>> linhas);
    // The candles of the spot or perpetual klines; pages are cut from them by `startTime`.
    void klines(bool perp, std::vector<KlineFalsa> linhas);
    // Every klines request from the n-th on (1-based) answers that status.
    void falhar_klines_a_partir_de(std::size_t n, int status = 500);

    ServidorFalso& servidor() { return servidor_; }
    const ServidorFalso& servidor() const { return servidor_; }

private:
    struct Roteiro {
        std::mutex mutex;
        std::optional<RespostaFalsa> marcas, indice, historico;
        std::map<std::string, RespostaFalsa> oi;
        std::vector<KlineFalsa> spot, perp;
        std::optional<std::vector<std::pair<std::int64_t, double>>> exercicios;
        std::size_t klines_pedidos = 0;
        std::optional<std::size_t> falha_desde;
        int falha_status = 500;
    };
    std::shared_ptr<Roteiro> roteiro_;
    std::shared_ptr<data::PausasDaBinance> pausas_ = std::make_shared<data::PausasDaBinance>();
    ServidorFalso servidor_;
};

// The value of a query key in a raw query text ("a=1&b=2"); none when absent.
std::optional<std::string> valor_da_consulta(const std::string& consulta, const std::string& chave);

}  // namespace qor::teste
