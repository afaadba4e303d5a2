// Makes a data folder holding a sample B3 session for the trading day QOR asks for first (the last
// weekday before today), so that QOR can be started on it with no network:
//   qor-amostra-b3 <folder>   then   APPDATA=<folder> QOR_SERVICOS=http://127.0.0.1:9 qor
#include <cstdio>

#include "amostra_b3.hpp"
#include "aplicativo/aplicativo.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s <pasta>\n", argv[0]);
        return 2;
    }
    const auto dia = qor::app::dia_anterior(qor::app::data_local(std::chrono::system_clock::now()));
    const auto dados = qor::teste::criar_amostra_b3(argv[1], dia);
    std::printf("%s\n", dados.string().c_str());
    return 0;
}
