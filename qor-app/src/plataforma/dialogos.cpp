/*
 * Asks for file paths by running zenity, and moves that wait off the UI thread. `abrir` starts a
 * worker thread that calls the dialog, the worker leaves the answer in a locked slot, and `tomar`
 * polls that slot and clears the way for the next request. Shutting down interrupts the dialog
 * first and joins the thread after it. One lock guards the child's process id and the interrupted
 * flag, a separate one the answer.
 */
#include "plataforma/dialogos.hpp"

#include <csignal>
#include <system_error>

#include "plataforma/processo.hpp"
#include "textos_de_falha.hpp"

namespace qor::app::plataforma {

std::string filtro_do_zenity(const FiltroDeArquivo& filtro) {
    // For example, "JSON" with json and toml gives "JSON | *.json *.toml".
    std::string s = filtro.nome + " |";
    for (const auto& e : filtro.extensoes) s += " *." + e;
    return s;
}

std::expected<SaidaDoPrograma, std::string> DialogosZenity::executar_zenity(const std::vector<std::string>& argumentos) {
    if (executar_) return executar_("zenity", argumentos);
    // Checking the flag, starting the child and noting its id happen under one lock, so
    // `interromper` either prevents the start or finds an id to signal.
    std::unique_lock trava(trava_);
    if (interrompido_) return SaidaDoPrograma{1, {}};  // the window is going away: as if cancelled
    auto filho = ProcessoFilho::iniciar("zenity", argumentos,
                                        {.entrada_por_pipe = false, .saida_por_pipe = true, .saida_de_erro = {}});
    if (!filho) return std::unexpected(filho.error());
    aberto_ = filho->pid();
    // Released for the long read, or `interromper` would wait until the user answers.
    trava.unlock();
    SaidaDoPrograma r;
    r.texto = filho->ler_saida();
    trava.lock();
    // Its output closed: it has ended (or is ending); from here on its id is not signalled again.
    aberto_ = -1;
    trava.unlock();
    // Waits only after the id was cleared: once the child is reaped, the system may give its id to
    // another process.
    r.status = filho->esperar().value_or(-1);
    return r;
}

void DialogosZenity::interromper() {
    std::lock_guard trava(trava_);
    // Stays set, so later zenity starts from this object count as cancelled too.
    interrompido_ = true;
    if (aberto_ > 0) ::kill(aberto_, SIGTERM);
}

EscolhaDeArquivo DialogosZenity::perguntar(std::vector<std::string> argumentos) {
    if (!ha_tela_grafica()) return std::unexpected(std::string("não há tela para abrir a janela de arquivos"));
    auto r = executar_zenity(argumentos);
    if (!r) {
        // On a fresh machine the usual cause is the program itself missing: say how to bring it.
        return std::unexpected(std::string(kSemZenity) + " (" + r.error() + ")");
    }
    // zenity answers 0 with the path on its output, 1 when the user cancelled.
    if (r->status != 0) return std::optional<std::filesystem::path>{};
    // zenity ends the path with a newline, which would otherwise become part of the name:
    // "/a/b.json\n" becomes "/a/b.json".
    std::string caminho = std::move(r->texto);
    while (!caminho.empty() && (caminho.back() == '\n' || caminho.back() == '\r')) caminho.pop_back();
    if (caminho.empty()) return std::optional<std::filesystem::path>{};
    return std::optional<std::filesystem::path>{std::filesystem::path(caminho)};
}

EscolhaDeArquivo DialogosZenity::escolher_para_gravar(
    std::string_view titulo, std::string_view nome_proposto, const FiltroDeArquivo& filtro) {
    return perguntar({"--file-selection", "--save", "--confirm-overwrite", "--title=" + std::string(titulo),
                      "--filename=" + std::string(nome_proposto), "--file-filter=" + filtro_do_zenity(filtro)});
}

EscolhaDeArquivo DialogosZenity::escolher_para_abrir(
    std::string_view titulo, const FiltroDeArquivo& filtro) {
    return perguntar({"--file-selection", "--title=" + std::string(titulo), "--file-filter=" + filtro_do_zenity(filtro)});
}

DialogoSemBloqueio::~DialogoSemBloqueio() { encerrar(); }

void DialogoSemBloqueio::encerrar() {
    if (!thread_.joinable()) return;
    // Without this the join would last as long as the user leaves the dialog open.
    if (dialogos_) dialogos_->interromper();
    thread_.join();
}

bool DialogoSemBloqueio::abrir(std::shared_ptr<DialogosDeArquivo> dialogos, PedidoDeArquivo pedido,
                               std::function<void()> ao_fechar) {
    if (pedido_ || !dialogos) return false;
    // The previous dialog's answer was taken, so its thread has ended or is about to.
    if (thread_.joinable()) thread_.join();
    dialogos_ = std::move(dialogos);
    resposta_ = std::make_shared<Resposta>();
    pedido_ = pedido;
    try {
        // The thread holds its own shared references to the dialogs and the answer slot, and
        // touches no member of this object.
        thread_ = std::thread([d = dialogos_, r = resposta_, p = std::move(pedido), ao_fechar = std::move(ao_fechar)] {
            EscolhaDeArquivo e = p.tipo == PedidoDeArquivo::Tipo::Gravar
                                     ? d->escolher_para_gravar(p.titulo, p.nome_proposto, p.filtro)
                                     : d->escolher_para_abrir(p.titulo, p.filtro);
            {
                std::lock_guard trava(r->trava);
                r->escolha = std::move(e);
            }
            // Called after the lock is released, so a `tomar` it sets off finds the answer ready.
            if (ao_fechar) ao_fechar();
        });
    } catch (const std::system_error& e) {
        std::lock_guard trava(resposta_->trava);
        // A thread that couldn't start still yields an answer, so `tomar` delivers the failure and
        // clears the request.
        resposta_->escolha =
            std::unexpected("não consegui abrir a janela de arquivos (" + data::texto_do_sistema(e.code()) + ")");
    }
    return true;
}

std::optional<std::pair<PedidoDeArquivo, EscolhaDeArquivo>> DialogoSemBloqueio::tomar() {
    if (!pedido_) return std::nullopt;
    std::optional<EscolhaDeArquivo> e;
    {
        std::lock_guard trava(resposta_->trava);
        e = std::move(resposta_->escolha);
        resposta_->escolha.reset();
    }
    if (!e) return std::nullopt;
    std::pair<PedidoDeArquivo, EscolhaDeArquivo> r{std::move(*pedido_), std::move(*e)};
    pedido_.reset();
    return r;
}

}  // namespace qor::app::plataforma
