#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "plataforma/comando.hpp"

namespace qor::app::plataforma {

// One filter of a file dialog: its name and the extensions it lets through (without the dot).
struct FiltroDeArquivo {
    std::string nome;
    std::vector<std::string> extensoes;
};

// What a file dialog answers: a path, nothing when the user cancelled, or a text when no dialog could be
// shown at all.
using EscolhaDeArquivo = std::expected<std::optional<std::filesystem::path>, std::string>;

// The native open and save dialogs. Each waits until the user answers, so the window calls them through
// `DialogoSemBloqueio`, never on its own thread.
class DialogosDeArquivo {
public:
    virtual ~DialogosDeArquivo() = default;
    virtual EscolhaDeArquivo escolher_para_gravar(std::string_view titulo, std::string_view nome_proposto,
                                                  const FiltroDeArquivo& filtro) = 0;
    virtual EscolhaDeArquivo escolher_para_abrir(std::string_view titulo, const FiltroDeArquivo& filtro) = 0;
    // From another thread, when the window goes away: closes the dialog still open, whose call then returns
    // (as cancelled). Nothing happens when none is open.
    virtual void interromper() {}
};

// The dialogs of this desktop, through zenity (arguments as a list, never through a shell). Built without an
// executor it starts the program itself, and can close it on `interromper`; an executor given by a test
// answers in its place.
class DialogosZenity : public DialogosDeArquivo {
public:
    DialogosZenity() = default;
    explicit DialogosZenity(ExecutarPrograma executar) : executar_(std::move(executar)) {}
    EscolhaDeArquivo escolher_para_gravar(std::string_view titulo, std::string_view nome_proposto,
                                          const FiltroDeArquivo& filtro) override;
    EscolhaDeArquivo escolher_para_abrir(std::string_view titulo, const FiltroDeArquivo& filtro) override;
    void interromper() override;

private:
    EscolhaDeArquivo perguntar(std::vector<std::string> argumentos);
    std::expected<SaidaDoPrograma, std::string> executar_zenity(const std::vector<std::string>& argumentos);
    ExecutarPrograma executar_;
    std::mutex trava_;
    int aberto_ = -1;  // the process id of the dialog on screen
    bool interrompido_ = false;
};

// What the window asks of a file dialog.
struct PedidoDeArquivo {
    enum class Tipo { Gravar, Abrir };
    Tipo tipo = Tipo::Abrir;
    std::string titulo;
    std::string nome_proposto;  // for Gravar
    FiltroDeArquivo filtro;
};

// One file dialog at a time, run on a thread of its own: the frame loop goes on drawing (and the setups on
// reading and protecting) while the user chooses, and takes the answer on its own thread once the dialog has
// closed. Made and used on the UI thread.
class DialogoSemBloqueio {
public:
    DialogoSemBloqueio() = default;
    // Closes a dialog still open and waits for its thread.
    ~DialogoSemBloqueio();
    DialogoSemBloqueio(const DialogoSemBloqueio&) = delete;
    DialogoSemBloqueio& operator=(const DialogoSemBloqueio&) = delete;

    // Starts `pedido` on `dialogos`; false, with nothing started, while another is open or its answer not yet
    // taken. `ao_fechar` runs on the dialog's thread once the answer is ready (the window's wake-up).
    bool abrir(std::shared_ptr<DialogosDeArquivo> dialogos, PedidoDeArquivo pedido, std::function<void()> ao_fechar);
    // A dialog started whose answer was not taken yet.
    bool aberto() const { return pedido_.has_value(); }
    // The answer with what was asked, once, after the dialog closed; nothing meanwhile.
    std::optional<std::pair<PedidoDeArquivo, EscolhaDeArquivo>> tomar();

private:
    struct Resposta {
        std::mutex trava;
        std::optional<EscolhaDeArquivo> escolha;
    };
    void encerrar();
    std::shared_ptr<DialogosDeArquivo> dialogos_;
    std::optional<PedidoDeArquivo> pedido_;
    std::shared_ptr<Resposta> resposta_;
    std::thread thread_;
};

// What the user reads when zenity cannot be started.
inline constexpr const char* kSemZenity =
    "a janela de arquivos precisa do programa zenity, que não pôde ser iniciado: instale-o com "
    "\"sudo apt-get install zenity\" (ou rode scripts/instalar-dependencias.sh)";

// zenity's filter argument: "Nome | *.json *.toml".
std::string filtro_do_zenity(const FiltroDeArquivo& filtro);

}  // namespace qor::app::plataforma
