// The Deribit REST replies: book-summary rows and delivery prices directly, and now and then the
// whole snapshot against a loopback server that answers with the input.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "deribit/deribit.hpp"
#include "deribit/entregas.hpp"
#include "json/valor.hpp"
#include "servidor_do_alvo.hpp"

using namespace qor::data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    const auto agora = std::chrono::sys_days{std::chrono::year{2026} / 1 / 1};
    if (auto v = json::Valor::ler(texto)) {
        SubjacentePorVencimento subjacente;
        if (const auto* lista = v->como_lista()) {
            for (const auto& linha : *lista) (void)ler_serie_deribit(linha, agora, 90000.0, subjacente);
        }
        (void)ler_serie_deribit(*v, agora, 90000.0, subjacente);
        (void)ler_precos_de_entrega(*v);
    }
    if (tamanho > 0 && dados[0] % 8 == 0) {
        auto& servidor = qor::fuzz::ServidorDoAlvo::um();
        servidor.preparar(dados + 1, tamanho - 1);
        const auto servicos = ServicosCripto::todos_em(servidor.endereco());
        (void)retrato_deribit(servicos, [agora] { return agora; });
    }
    return 0;
}
