#include "websocket/seguidor.hpp"

#include <fmt/format.h>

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
                                          const std::function<void(std::string_view)>& ao_texto) {
    auto aberta = Conexao::abrir(endereco, opcoes);
    if (!aberta) return endereco + ": " + aberta.error();
    Conexao& conexao = **aberta;
    if (ao_conectar) ao_conectar();
    auto ultima_noticia = relogio.agora();
    while (true) {
        if (parar.load()) {
            conexao.fechar();
            return std::nullopt;
        }
        const Quadro quadro = conexao.ler(ritmo.fatia);
        switch (quadro.tipo) {
            case TipoQuadro::Texto:
                ultima_noticia = relogio.agora();
                if (ao_texto) ao_texto(quadro.dados);
                break;
            case TipoQuadro::Binario:
            case TipoQuadro::Controle:
                ultima_noticia = relogio.agora();
                break;
            case TipoQuadro::Fechado:
                conexao.fechar();
                return std::string("o servidor encerrou");
            case TipoQuadro::Falha:
                conexao.fechar();
                return quadro.erro;
            case TipoQuadro::SemDados: {
                const auto calado = relogio.agora() - ultima_noticia;
                if (calado > ritmo.silencio) {
                    conexao.fechar();
                    return fmt::format("sem notícia há {} s",
                                       std::chrono::duration_cast<std::chrono::seconds>(calado).count());
                }
                break;
            }
        }
    }
}

}  // namespace qor::data::websocket
