#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "b3/pregao.hpp"
#include "b3_falsa.hpp"
#include "cotahist_falso.hpp"
#include "worker/saida.hpp"

namespace qor::teste {

using namespace std::chrono;

// A window that counts its repaint requests and notes which thread asked.
class JanelaContada : public app::ContextoJanela {
public:
    void repintar() const override {
        char nome[32] = {};
        pthread_getname_np(pthread_self(), nome, sizeof nome);
        std::lock_guard l(trava_);
        threads_.emplace_back(nome);
    }
    std::size_t pedidos() const {
        std::lock_guard l(trava_);
        return threads_.size();
    }
    std::vector<std::string> threads() const {
        std::lock_guard l(trava_);
        return threads_;
    }

private:
    mutable std::mutex trava_;
    mutable std::vector<std::string> threads_;
};

// A reply queue of the test's own, with the window above.
struct Coletor {
    std::shared_ptr<JanelaContada> janela = std::make_shared<JanelaContada>();
    app::Canal<app::Retorno>::Receptor rx;
    app::Saida saida;

    Coletor() {
        auto [tx, r] = app::Canal<app::Retorno>::criar();
        rx = std::move(r);
        saida = app::Saida{std::move(tx), janela};
    }
    // Every reply already posted, in order.
    std::vector<app::Retorno> drenar() {
        std::vector<app::Retorno> v;
        while (auto r = rx.tentar_receber()) v.push_back(std::move(*r));
        return v;
    }
};

// The texts of the progress and error replies, "P:" or "E:" before each; results as "R<kind>".
inline std::vector<std::string> resumo(const std::vector<app::Retorno>& rs) {
    std::vector<std::string> v;
    for (const auto& r : rs) {
        if (const auto* p = std::get_if<app::Progresso>(&r)) {
            v.push_back("P:" + p->texto);
        } else if (const auto* e = std::get_if<app::Erro>(&r)) {
            v.push_back("E:" + e->texto);
        } else if (const auto* f = std::get_if<app::RecadoDeFuturos>(&r)) {
            v.push_back("F:" + f->texto);
        } else {
            v.push_back("R" + std::to_string(app::tipo_do_retorno(r)));
        }
    }
    return v;
}

inline constexpr year_month_day kDia = 2024y / March / 15;       // a Friday
inline constexpr year_month_day kSegunda = 2024y / March / 18;   // the next trading day
inline constexpr year_month_day kVenc1 = 2024y / April / 19;
inline constexpr year_month_day kVenc2 = 2024y / May / 17;

// A small session: PETR4 (spot 40) with two expiries of equal open interest, ITUB4 (spot
// 30, no option traded, so no usable series) and VALE3 (spot 60) with one expiry.
inline std::string cotahist_pequeno(year_month_day dia = kDia, double petr = 40.0) {
    return arquivo_cotahist({
        LinhaCotahist::acao("PETR4", petr, 5e8).data(dia).negocios(1200),
        LinhaCotahist::acao("ITUB4", 30.0, 2e8).data(dia),
        LinhaCotahist::acao("VALE3", 60.0, 9e8).data(dia),
        LinhaCotahist::opcao("PETRD400", false, 40.0, 1.5, kVenc1).data(dia),
        LinhaCotahist::opcao("PETRP380", true, 38.0, 0.9, kVenc1).data(dia),
        LinhaCotahist::opcao("PETRE420", false, 42.0, 1.4, kVenc2).data(dia),
        LinhaCotahist::opcao("PETRQ360", true, 36.0, 1.1, kVenc2).data(dia),
        LinhaCotahist::opcao("VALED620", false, 62.0, 1.8, kVenc1).data(dia),
        LinhaCotahist::opcao("VALEP580", true, 58.0, 1.6, kVenc1).data(dia),
    });
}

inline std::string posicoes_pequenas() {
    return arquivo_posicoes({
        {"PETR",
         {{"PETRD400", 40, "PETROBRAS", "PETR", "PN", 0, 0, 100, 100, "20240419", "70"},
          {"PETRP380", 38, "PETROBRAS", "PETR", "PN", 0, 0, 100, 100, "20240419", "80"},
          {"PETRE420", 42, "PETROBRAS", "PETR", "PN", 0, 0, 150, 150, "20240517", "70"},
          {"PETRQ360", 36, "PETROBRAS", "PETR", "PN", 0, 0, 50, 50, "20240517", "80"}}},
        {"ITUB", {{"ITUBD310", 31, "ITAU", "ITUB", "PN", 0, 0, 10, 10, "20240419", "70"}}},
        {"VALE",
         {{"VALED620", 62, "VALE", "VALE", "ON", 0, 0, 300, 300, "20240419", "70"},
          {"VALEP580", 58, "VALE", "VALE", "ON", 0, 0, 200, 200, "20240419", "80"}}},
    });
}

inline data::Pregao pregao_pequeno(std::optional<double> taxa = 0.1) {
    data::OpcoesPregao o;
    o.taxa = taxa;
    return *data::montar_pela_reserva(kDia, o, posicoes_pequenas(), cotahist_pequeno());
}

}  // namespace qor::teste
