#pragma once

namespace qor::data {

// Where orders to Binance go: nowhere (`Papel`), the exchange's test network (`Demo`) or
// the real account (`Real`). No order client is ever built for `Papel`.
enum class Ambiente { Papel, Demo, Real };

}  // namespace qor::data
