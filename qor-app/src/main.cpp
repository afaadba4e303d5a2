// QOR: the program takes no arguments; it opens its window and runs until the window is closed.
#include "aplicativo/programa.hpp"

int main() {
    return qor::app::executar_qor();
}
