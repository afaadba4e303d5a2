#pragma once

#include <functional>
#include <string>

#include "b3/servicos.hpp"
#include "binance/servicos.hpp"
#include "binance/situacao.hpp"
#include "selic.hpp"
#include "yahoo/cliente.hpp"

namespace qor::app {

// Starts a detached thread with that name running `corpo`; false when it cannot be started.
using LancarThread = data::LancarThread;

// Everything outside the process that the worker reaches, with the real services as
// defaults. Tests point every address at a loopback fake.
struct ServicosWorker {
    data::ServicosB3 b3;
    data::ServicoSelic selic;
    data::ServicoYahoo yahoo;
    data::ServicosCripto cripto;  // Binance and Deribit hosts
    LancarThread lancar;  // empty: a real named, detached thread
};

}  // namespace qor::app
