#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "worker/canal.hpp"
#include "worker/mensagens.hpp"

namespace qor::app {

// The window as the worker threads see it: something to ask for a repaint. The shell
// wakes its frame loop; tests count the requests.
class ContextoJanela {
public:
    virtual ~ContextoJanela() = default;
    // Called from any thread.
    virtual void repintar() const = 0;
};

// Where a worker thread's replies go: the reply queue and the window to wake after each.
struct Saida {
    Canal<Retorno>::Remetente retornos;
    std::shared_ptr<const ContextoJanela> janela;
    // The request being served: every progress line and failure sent through here names it.
    std::optional<OrigemDoPedido> origem{};

    // The same outlet, serving `pedido`.
    Saida servindo(const Pedido& pedido) const {
        Saida s = *this;
        s.origem = origem_do_pedido(pedido);
        return s;
    }

    // Posts the reply and then asks for a repaint, whether or not the post went through: a
    // reply the window can no longer take is dropped. Without `acordar` the reply waits for the
    // window's next frame (it changes nothing the window shows).
    void enviar(Retorno retorno, bool acordar = true) const {
        if (auto* erro = std::get_if<Erro>(&retorno); erro && !erro->de) erro->de = origem;
        if (auto* linha = std::get_if<Progresso>(&retorno); linha && !linha->de) linha->de = origem;
        (void)retornos.enviar(std::move(retorno));
        if (janela && acordar) janela->repintar();
    }
};

inline void enviar_progresso(const Saida& saida, Retorno retorno) { saida.enviar(std::move(retorno)); }

}  // namespace qor::app
