// The Ajustes tab: the settings saved as they change, the package export and import, the connection test.
#include "ajustes/pacote.hpp"
#include "ajustes/pastas.hpp"
#include "aplicativo/aplicativo.hpp"
#include "aplicativo/importacao.hpp"

namespace qor::app {

namespace {

constexpr const char* kFalhaAoGravarAjustes = "Não consegui gravar os ajustes: ";

const plataforma::FiltroDeArquivo& filtro_exportar() {
    static const plataforma::FiltroDeArquivo f{kFiltroExportado, {"json"}};
    return f;
}
const plataforma::FiltroDeArquivo& filtro_importar() {
    static const plataforma::FiltroDeArquivo f{kFiltroExportado, {"json", "toml"}};
    return f;
}

}  // namespace

void Aplicativo::gravar_ajustes_com_aviso() {
    anotar_gravacao(kFalhaAoGravarAjustes, ambiente_.gravar_ajustes(ajustes));
}

void Aplicativo::exportar() {
    auto escolha = ambiente_.dialogos->escolher_para_gravar(kTituloExportar, kNomeExportado, filtro_exportar());
    if (!escolha) {
        resultado_exportacao = "Não consegui gravar: " + escolha.error();
        return;
    }
    if (!*escolha) return;
    const std::filesystem::path caminho = **escolha;
    resultado_exportacao = mensagem_exportacao(exportar_pacote(ajustes, caminho), caminho);
}

void Aplicativo::importar() {
    auto escolha = ambiente_.dialogos->escolher_para_abrir(kTituloImportar, filtro_importar());
    if (!escolha) {
        resultado_exportacao = "Não consegui ler: " + escolha.error();
        return;
    }
    if (!*escolha) return;
    const std::filesystem::path caminho = **escolha;
    auto r = importar_pacote(caminho, ajustes, verificadores_de_estado());
    resultado_exportacao = mensagem_importacao(r, caminho);
    if (!r) return;
    ajustes = std::move(r->ajustes);
    gravar_ajustes_com_aviso();
    recarregar_importados(r->arquivos);
    recarregar_mercado();
}

void Aplicativo::aba_ajustes() {
    TextosDosAjustes textos{resumo_fonte.selic, resumo_fonte.taxa, resumo_conta_opcoes, resultado_exportacao,
                            ambiente_.credenciais->onde()};
    const AcoesAjustes acoes = tela_de_ajustes(ajustes, aba_dos_ajustes, textos);
    if (acoes.exportar) exportar();
    if (acoes.importar) importar();
    if (acoes.alterou) gravar_ajustes_com_aviso();
    if (acoes.testar_conexao) {
        status = "Falando com a Binance...";
        resumo_conta_opcoes.clear();
        enviar_pedido(LerContaDeOpcoes{variavel_de_ambiente(ajustes.binance_chave, "BINANCE_API_KEY"),
                                       variavel_de_ambiente(ajustes.binance_segredo, "BINANCE_API_SECRET"),
                                       ajustes.binance_ambiente});
    }
    if (acoes.recalcular) recarregar_mercado();
}

void Aplicativo::gravar_ajustes_em_silencio() {
    // A failure here is dropped, but a success answers an earlier failure's notice: the file is whole again.
    if (ambiente_.gravar_ajustes(ajustes)) anotar_gravacao(kFalhaAoGravarAjustes, {});
}

}  // namespace qor::app
