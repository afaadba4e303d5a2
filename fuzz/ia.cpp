// The AI replies: the analysis plan and the suggested structures read from the content, the
// prompt service's reply, the refusal texts, and now and then the whole chat request against a
// loopback server answering the input.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "openai/chat.hpp"
#include "openai/estruturas.hpp"
#include "openai/prompt.hpp"
#include "openai/resposta.hpp"
#include "servidor_do_alvo.hpp"

using namespace qor::data;
using namespace std::chrono;

namespace {

constexpr year_month_day kVenc{2025y, December, 19d};

const std::vector<LinhaCadeiaIa>& cadeia() {
    static const std::vector<LinhaCadeiaIa> c{{"PETRL300", 30.0, 1000, 0.3, 0.5, 1.1, 1.2, kVenc, false},
                                              {"PETRX300", 30.0, 800, 0.32, -0.5, 0.9, 1.0, kVenc, true}};
    return c;
}

const MercadoParaAnalise& mercado() {
    static const MercadoParaAnalise m = [] {
        MercadoParaAnalise d;
        d.ticker = "PETR4";
        d.instante = local_days{year_month_day{2025y, December, 15d}} + 12h;
        d.preco_agora = 30.5;
        d.fechamento = 30.0;
        d.data_pregao = year_month_day{2025y, December, 12d};
        d.cadeia = cadeia();
        return d;
    }();
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    (void)ler_resposta_analise(texto, "modelo", mercado());
    (void)ler_estruturas(texto, "modelo", cadeia());
    (void)ler_prompt(texto);
    (void)erro_da_ia(recusa_do_status(429, texto), 429, texto);
    (void)erro_resposta_sem_conteudo(texto);
    (void)sem_segredo(texto, "sk-1");
    if (tamanho > 0 && dados[0] % 8 == 0) {
        auto& servidor = qor::fuzz::ServidorDoAlvo::um();
        servidor.preparar(dados + 1, tamanho - 1);
        ServicoChat servico;
        servico.base = servidor.endereco();
        (void)pedir_chat(PedidoIa{"sk-1", "", "", ""}, "sistema", "usuario", servico);
    }
    return 0;
}
