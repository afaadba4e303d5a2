// The public and account REST replies of Binance: the readers directly, and now and then the
// whole chain request against a loopback server that answers with the input.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binance/cadeia.hpp"
#include "binance/exercicio.hpp"
#include "binance/klines.hpp"
#include "binance_ordens/assinatura.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "json/valor.hpp"
#include "servidor_do_alvo.hpp"

using namespace qor::data;

// Gives the same bytes to the readers in turn and discards what they return, so a run fails only
// by a crash or a sanitizer report. Readers that need parsed JSON run only when the text parses;
// the others take the raw text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    if (auto m = ler_marcas_binance(texto, "https://eapi.binance.com/eapi/v1/mark")) {
        juntar_open_interest(m->series, texto);
    }
    (void)percorrer_open_interest(texto, [](std::string_view, double) {});
    if (auto v = json::Valor::ler(texto)) {
        (void)ler_pagina_klines(*v);
        (void)ler_historico_exercicio(*v);
        (void)ler_filtros_opcoes(*v);
        (void)coletar_posicoes_conta(*v);
        (void)recusa_da_binance(400, *v, texto);
    }
    (void)corpo_json(texto);
    (void)ler_decimal(texto);
    // The first byte opens this path and is left out of the answer. A space (32 % 8 = 0) before a
    // JSON text gets through, while a text starting with '{' (123 % 8 = 3) stops at the readers
    // above.
    if (tamanho > 0 && dados[0] % 8 == 0) {
        auto& servidor = qor::fuzz::ServidorDoAlvo::um();
        servidor.preparar(dados + 1, tamanho - 1);
        // The clock is fixed, so a saved input meets the same date on every replay.
        const auto servicos = ServicosCripto::todos_em(servidor.endereco());
        (void)buscar_cadeia_binance(servicos, [] { return std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}; });
    }
    return 0;
}
