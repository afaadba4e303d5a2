#include "aplicativo/contas.hpp"

#include <fmt/format.h>

#include "ajustes/pastas.hpp"
#include "aplicativo/aplicativo.hpp"
#include "fmt.hpp"

namespace qor::app {

using namespace std::chrono;

bool hora_de_ler_a_conta(std::optional<steady_clock::time_point> ultima, steady_clock::time_point agora, bool forcar) {
    if (forcar || !ultima) return true;
    return agora >= *ultima && floor<seconds>(agora - *ultima) >= seconds{30};
}

std::optional<LerContaDeOpcoes> pedido_de_conta_de_opcoes(const Ajustes& ajustes) {
    if (!chaves_binance(ajustes)) return std::nullopt;
    return LerContaDeOpcoes{variavel_de_ambiente(ajustes.binance_chave, "BINANCE_API_KEY"),
                            variavel_de_ambiente(ajustes.binance_segredo, "BINANCE_API_SECRET"),
                            ajustes.binance_ambiente};
}

std::string resumo_da_conta_opcoes(const data::ContaOpcoes& conta, Ambiente ambiente) {
    return fmt::format("{}: margem {} {}, livre {} · {}", texto_ambiente(ambiente), core::formatar_numero(conta.saldo, 2),
                       conta.moeda, core::formatar_numero(conta.disponivel, 2),
                       conta.pode_operar ? "pode operar opções" : "NÃO pode operar opções");
}

std::string recado_dos_comandos(const std::vector<data::ResultadoComando>& resultados, system_clock::time_point agora) {
    std::vector<std::string> entradas;
    for (const auto& r : resultados) {
        if (r.erro) entradas.push_back(r.rotulo + ": " + *r.erro);
    }
    if (entradas.empty()) return {};
    // Market times of day are read on a fixed UTC−3 clock.
    const auto brasilia = floor<seconds>(agora) - hours{3};
    const hh_mm_ss hora{brasilia - floor<days>(brasilia)};
    std::string texto = fmt::format("{:02}:{:02}:{:02} — ", hora.hours().count(), hora.minutes().count(),
                                    hora.seconds().count());
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        if (i > 0) texto += " | ";
        texto += entradas[i];
    }
    return texto;
}

void ContasBinance::aplicar(PosicoesDeOpcoes r, system_clock::time_point agora) {
    conta_opcoes = std::move(r.conta);
    posicoes_opcoes = std::move(r.posicoes);
    conta_lida_em = agora;
    ambiente = r.ambiente;
}

LeituraDaConta leitura_no_ambiente(const ContasBinance& contas, Ambiente atual) {
    // No reading is not an empty account: the positions stay null, so nothing reads "0,00".
    if (!contas.conta_opcoes || contas.ambiente != atual) return {nullptr, nullptr, std::nullopt};
    return {&*contas.conta_opcoes, &contas.posicoes_opcoes, contas.conta_lida_em};
}

std::optional<std::string> ContasBinance::aplicar(SituacaoDeFuturos r, system_clock::time_point agora,
                                                  steady_clock::time_point monotonico) {
    futuros_pendente = false;
    limites_de_novo_ate.reset();
    // A reading came back: the keys it was signed with are that environment's.
    if (chaves_do_pedido && chaves_do_pedido->first == r.ambiente) {
        chaves_que_valeram[r.ambiente] = std::move(chaves_do_pedido->second);
    }
    chaves_do_pedido.reset();
    if (r.conta.saldo_usdt) {
        saldo_futuros_lido_em = monotonico;
    } else if (situacao_futuros && situacao_futuros->conta.saldo_usdt) {
        // The reading shown always has the last balance known.
        r.conta.saldo_usdt = situacao_futuros->conta.saldo_usdt;
    }
    // A plain reading (no commands) leaves the message of the last commands in place; the
    // failure of an earlier request is over, and shown as current it would hide the reading.
    std::optional<std::string> recado;
    if (!r.resultados.empty()) {
        recado = recado_dos_comandos(r.resultados, agora);
    } else if (relato_de_falha) {
        recado = std::string();
    }
    relato_de_falha = false;
    situacao_futuros = std::move(r);
    futuros_lidos_em = agora;
    return recado;
}

std::string ContasBinance::aplicar(RecadoDeFuturos r, std::chrono::steady_clock::time_point monotonico) {
    futuros_pendente = false;
    limites_de_novo_ate.reset();
    if (r.limites_de_novo_em) limites_de_novo_ate = monotonico + *r.limites_de_novo_em;
    chaves_do_pedido.reset();
    relato_de_falha = true;
    return std::move(r.texto);
}

void Aplicativo::receber(PosicoesDeOpcoes r) {
    encerrar_espera({tipo_de<LerContaDeOpcoes>(), r.de_fundo ? DeFundo::Conta : DeFundo::Nao, r.de_fundo});
    resumo_conta_opcoes = resumo_da_conta_opcoes(r.conta, r.ambiente);
    contas.aplicar(std::move(r), ambiente_.relogio());
}

void Aplicativo::pedir_conta_de_opcoes(bool forcar) {
    auto pedido = pedido_de_conta_de_opcoes(ajustes);
    if (!pedido) {
        // Asked by hand, the user must learn why nothing happens.
        if (forcar) {
            aviso = "A conta de opções da Binance só é lida no ambiente demo ou real, com a chave e o segredo nos "
                    "Ajustes.";
        }
        return;
    }
    const auto agora = std::chrono::steady_clock::now();
    if (!hora_de_ler_a_conta(ultima_consulta_conta, agora, forcar)) return;
    ultima_consulta_conta = agora;
    // The timed reading is nobody's wait: its failure goes to the tab's line only.
    pedido->de_fundo = !forcar;
    enviar_pedido(std::move(*pedido));
}

}  // namespace qor::app
