// QOR: entry point. Opens the main window and draws it frame by frame.
#include <cstdio>

#include "gravador/gravador.hpp"
#include "gravador/toolkit_janela.hpp"
#include "ui/janela.hpp"

int main() {
    using namespace qor::app;
    auto janela = ui::JanelaPrincipal::abrir({});
    if (!janela) {
        std::fprintf(stderr, "QOR: %s\n", janela.error().c_str());
        return 0;
    }
    gravador::Gravador gravador;
    gravador::ToolkitDaJanela toolkit(**janela);
    (*janela)->rodar([&] { gravador.quadro(toolkit); });
    return 0;
}
