#include "ui/repintura.hpp"

#include <utility>

namespace qor::app::ui {

PedidosDeRepintura::PedidosDeRepintura(std::function<void()> acordar) : acordar_(std::move(acordar)) {}

void PedidosDeRepintura::repintar_depois(Relogio::duration d) {
    if (d < Relogio::duration::zero()) {
        d = Relogio::duration::zero();
    }
    const auto quando = Relogio::now() + d;
    std::lock_guard trava(trava_);
    if (!proximo_ || quando < *proximo_) {
        proximo_ = quando;
    }
    if (acordar_) {
        acordar_();
    }
}

std::optional<PedidosDeRepintura::Relogio::time_point> PedidosDeRepintura::proximo() const {
    std::lock_guard trava(trava_);
    return proximo_;
}

void PedidosDeRepintura::atendidos_ate(Relogio::time_point agora) {
    std::lock_guard trava(trava_);
    if (proximo_ && *proximo_ <= agora) {
        proximo_.reset();
    }
}

void PedidosDeRepintura::desligar() {
    std::lock_guard trava(trava_);
    acordar_ = nullptr;
}

}  // namespace qor::app::ui
