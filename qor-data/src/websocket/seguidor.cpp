#include "websocket/seguidor.hpp"

#include <fmt/format.h>

#include "textos_de_falha.hpp"

namespace qor::data::websocket {

bool esperar_ou_parar(std::chrono::milliseconds total, const std::atomic<bool>& parar, const Relogio& relogio,
                      std::chrono::milliseconds fatia) {
    while (total > std::chrono::milliseconds::zero()) {
        if (parar.load()) return false;
        const auto passo = std::min(total, fatia);
        relogio.dormir(passo);
        total -= passo;
    }
    return !parar.load();
}

std::optional<std::string> seguir_conexao(const std::string& endereco, const OpcoesConexao& opcoes,
                                          const std::atomic<bool>& parar, const Relogio& relogio,
                                          const RitmoDoFluxo& ritmo, const std::function<void()>& ao_conectar,
                                          const std::function<bool(std::string_view)>& ao_texto,
                                          FimDaConexao* fim) {
    HandshakeRecusado recusa;
    auto aberta = Conexao::abrir(endereco, opcoes, &recusa);
    if (!aberta) {
        if (fim) {
            fim->conectou = false;
            fim->pedida = espera_pedida(recusa.retry_after);
        }
        // The feed is named by the tab that shows its failure; the address goes to the diagnostic output.
        registrar_detalhe("WebSocket", endereco + ": " + aberta.error());
        return aberta.error();
    }
    if (fim) *fim = FimDaConexao{true, std::nullopt};
    Conexao& conexao = **aberta;
    if (ao_conectar) ao_conectar();
    auto ultima_noticia = relogio.agora();
    bool ilegiveis = false;  // messages came since the last news, and none read
    while (true) {
        if (parar.load()) {
            conexao.fechar();
            return std::nullopt;
        }
        const Quadro quadro = conexao.ler(ritmo.fatia);
        switch (quadro.tipo) {
            case TipoQuadro::Texto:
                if (!ao_texto || ao_texto(quadro.dados)) {
                    ultima_noticia = relogio.agora();
                    ilegiveis = false;
                } else {
                    ilegiveis = true;
                }
                break;
            case TipoQuadro::Binario:
                // The streams speak text: a binary message is nothing the feed can read.
                ilegiveis = true;
                break;
            case TipoQuadro::Controle:
                // A ping or a pong only says the socket is open, not that data is coming: a
                // stream that sends nothing else is as dead as a silent one.
                break;
            case TipoQuadro::Fechado:
                conexao.fechar();
                return std::string("o servidor encerrou");
            case TipoQuadro::Falha:
                conexao.fechar();
                return quadro.erro;
            case TipoQuadro::SemDados:
                break;
        }
        // Looked at after every frame, not only when a read times out: unreadable messages may
        // come too often for a read ever to time out.
        const auto calado = relogio.agora() - ultima_noticia;
        if (calado > ritmo.silencio) {
            conexao.fechar();
            const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(calado).count();
            return ilegiveis ? fmt::format("mensagens ilegíveis há {} s", segundos)
                             : fmt::format("sem notícia há {} s", segundos);
        }
    }
}

Reconexao::Reconexao(const RitmoDoFluxo& ritmo) : recuo_(ritmo.espera, ritmo.teto) {}

std::chrono::milliseconds Reconexao::depois(const FimDaConexao& fim) {
    // A connection that opened worked: what ended it starts the count again.
    if (fim.conectou) recuo_.conseguiu();
    return recuo_.falhou(fim.pedida);
}

}  // namespace qor::data::websocket
