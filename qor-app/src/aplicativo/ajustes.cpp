// The Ajustes tab: the settings saved as they change, the package export and import, the connection test.
#include "ajustes/pacote.hpp"
#include "ajustes/pastas.hpp"
#include "aplicativo/aplicativo.hpp"
#include "aplicativo/importacao.hpp"

#include <imgui.h>

namespace qor::app {

namespace {

// Both ways of saving pass this same text, which lets a later success be matched to the notice of
// an earlier failure.
constexpr const char* kFalhaAoGravarAjustes = "Não consegui gravar os ajustes: ";

const plataforma::FiltroDeArquivo& filtro_exportar() {
    // A function-local static is built on first use and lives to the end of the program, so the
    // returned reference stays valid. Export offers only json, while import also accepts toml.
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

// Only opens the dialog; the path is picked up later by `tomar_escolha_de_arquivo`. The callback
// captures the repaint handle rather than `this`, and wakes the window so that a frame comes to
// collect the answer.
void Aplicativo::exportar() {
    (void)dialogo_de_arquivo.abrir(ambiente_.dialogos,
                                   {plataforma::PedidoDeArquivo::Tipo::Gravar, kTituloExportar, kNomeExportado,
                                    filtro_exportar()},
                                   [r = ambiente_.repintura] {
                                       if (r) r->repintar_agora();
                                   });
}

void Aplicativo::importar() {
    (void)dialogo_de_arquivo.abrir(ambiente_.dialogos,
                                   {plataforma::PedidoDeArquivo::Tipo::Abrir, kTituloImportar, {}, filtro_importar()},
                                   [r = ambiente_.repintura] {
                                       if (r) r->repintar_agora();
                                   });
}

void Aplicativo::tomar_escolha_de_arquivo() {
    auto resposta = dialogo_de_arquivo.tomar();
    if (!resposta) return;
    // The request comes back with its answer, so nothing else has to remember whether the dialog
    // was for saving or opening.
    const bool gravar = resposta->first.tipo == plataforma::PedidoDeArquivo::Tipo::Gravar;
    const plataforma::EscolhaDeArquivo& escolha = resposta->second;
    // Two levels are unwrapped: first a dialog that failed, which is reported, then one that ended
    // without a path, which leaves the previous result text as it was.
    if (!escolha) {
        resultado_exportacao = (gravar ? "Não consegui gravar: " : "Não consegui ler: ") + escolha.error();
        return;
    }
    if (!*escolha) return;
    if (gravar) {
        exportar_para(**escolha);
    } else {
        importar_de(**escolha);
    }
}

// Has to run on every frame, also after the dialog closes, because that later call is what removes
// the popup.
void Aplicativo::veu_do_dialogo_de_arquivo() {
    constexpr const char* kId = "##dialogo_de_arquivo_aberto";
    if (!dialogo_de_arquivo.aberto()) {
        if (ImGui::IsPopupOpen(kId)) {
            // Closed on the frame after the answer: the popup only closes from inside its own frame.
            if (ImGui::BeginPopupModal(kId, nullptr, ImGuiWindowFlags_NoTitleBar)) {
                ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
        }
        return;
    }
    // A modal layer: clicks and keys go nowhere else, so nothing the user does meanwhile is carried out later.
    if (!ImGui::IsPopupOpen(kId)) ImGui::OpenPopup(kId);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot of 0.5 puts the popup's centre, not its corner, on the middle of the viewport.
    // Setting it on every frame keeps it centred when the window is resized.
    ImGui::SetNextWindowPos({vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f}, ImGuiCond_Always,
                            {0.5f, 0.5f});
    if (ImGui::BeginPopupModal(kId, nullptr,
                               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextUnformatted("Escolha o arquivo na janela que se abriu.");
        ImGui::EndPopup();
    }
}

void Aplicativo::exportar_para(const std::filesystem::path& caminho) {
    resultado_exportacao = mensagem_exportacao(exportar_pacote(ajustes, caminho), caminho);
}

void Aplicativo::importar_de(const std::filesystem::path& caminho) {
    // The current settings go in and the resulting ones come back in `r`; the members change only
    // further down, so a failed import leaves the settings and the saved file untouched.
    auto r = importar_pacote(caminho, ajustes, verificadores_de_estado());
    // The message is built while `r` is still whole, before its settings are moved out.
    resultado_exportacao = mensagem_importacao(r, caminho);
    if (!r) return;
    ajustes = std::move(r->ajustes);
    // The new settings are in place and saved before the reloads, so the imported files and the
    // market are read again under them.
    gravar_ajustes_com_aviso();
    recarregar_importados(r->arquivos);
    recarregar_mercado();
}

void Aplicativo::aba_ajustes() {
    TextosDosAjustes textos{resumo_fonte.selic, resumo_fonte.taxa, resumo_conta_opcoes, resultado_exportacao,
                            ambiente_.credenciais->onde()};
    // The screen only reports what was asked for; the actions run after it is drawn. Importing
    // just opens a dialog here, so the settings are not replaced in the middle of this frame.
    const AcoesAjustes acoes = tela_de_ajustes(ajustes, aba_dos_ajustes, textos);
    if (acoes.exportar) exportar();
    if (acoes.importar) importar();
    if (acoes.alterou) {
        gravar_ajustes_com_aviso();
        // A refusal that said what the settings lacked is said again for the settings as they are now.
        if (ia.recusa_no_aviso && aviso == ia.recusa_no_aviso) {
            ia.recusa_no_aviso = recusa_da_analise();
            aviso = ia.recusa_no_aviso;
        }
    }
    if (acoes.testar_conexao) {
        esperar({tipo_de<LerContaDeOpcoes>()}, "Falando com a Binance...");
        // Clears the previous summary so that an old result is not read as the answer to this
        // test.
        resumo_conta_opcoes.clear();
        enviar_pedido(LerContaDeOpcoes{variavel_de_ambiente(ajustes.binance_chave, "BINANCE_API_KEY"),
                                       variavel_de_ambiente(ajustes.binance_segredo, "BINANCE_API_SECRET"),
                                       ajustes.binance_ambiente});
    }
    // Comes after the save above, so a change and a recalculation asked for in the same frame use
    // the settings just written.
    if (acoes.recalcular) recarregar_mercado();
}

void Aplicativo::gravar_ajustes_em_silencio() {
    // A failure here is dropped, but a success answers an earlier failure's notice: the file is whole again.
    if (ambiente_.gravar_ajustes(ajustes)) anotar_gravacao(kFalhaAoGravarAjustes, {});
}

}  // namespace qor::app
