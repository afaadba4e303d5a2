// The futures account replies: the row readers directly, and now and then the whole account
// snapshot (position, orders, trades, balance) against a loopback server answering the input.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "binance_futuros/cliente_futuros.hpp"
#include "binance_futuros/conta.hpp"
#include "binance_futuros/ordens.hpp"
#include "json/valor.hpp"
#include "servidor_do_alvo.hpp"

using namespace qor::data;

// Tries the row readers on the whole parsed value and, when it is a list, two of them on its
// elements as well. Results are discarded: the only failures are a crash or a sanitizer report.
// The request path runs on one first byte in eight and needs no valid JSON.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    if (auto v = json::Valor::ler(texto)) {
        (void)ler_ordem_aberta(*v);
        (void)ler_ordem_algo(*v);
        (void)ler_negocio_futuros(*v);
        (void)ler_filtros_futuros(*v, "BTCUSDT");
        (void)ler_ordem_futuros(*v, PapelOrdem::PontaCompra, "qor-pc-1", 90000.0);
        (void)recusa_de_futuros(400, *v, texto);
        if (const auto* lista = v->como_lista()) {
            for (const auto& linha : *lista) {
                (void)ler_ordem_aberta(linha);
                (void)ler_negocio_futuros(linha);
            }
        }
    }
    (void)ler_peso(texto);
    // With the bytes 8, '[', ']' the server answers "[]", but the readers above saw the 8 too,
    // which JSON does not allow before a value, so they were skipped.
    if (tamanho > 0 && dados[0] % 8 == 0) {
        auto& servidor = qor::fuzz::ServidorDoAlvo::um();
        servidor.preparar(dados + 1, tamanho - 1);
        ServicoAssinado servico = servico_futuros_binance(ServicosCripto::todos_em(servidor.endereco()));
        // A fixed clock replaces the service's own before the client is built, so a replay does
        // not depend on the day it runs.
        servico.agora = [] { return std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}; };
        auto cliente = ClienteFuturos::novo(Ambiente::Demo, "chave", "segredo", servico);
        if (cliente) (void)consultar_conta_futuros(*cliente, "BTCUSDT", 0, true, true);
    }
    return 0;
}
