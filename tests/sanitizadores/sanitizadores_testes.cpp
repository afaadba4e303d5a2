// The leak check that runs at the exit of every test of a sanitizer build, in the state a real window leaves:
// threads still alive holding dynamic TLS blocks of a library loaded with dlopen.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// Keeps the thread alive, as the driver's worker threads stay until the process ends.
[[noreturn]] void parar_para_sempre() {
    for (;;) ::pause();
}

// A block no live thread points to: the only pointer to it was on a thread that has ended.
void vazar_um_bloco() {
    std::thread([] {
        void* volatile bloco = std::malloc(64);
        static_cast<void>(bloco);
    }).join();
}

// In the child: starts threads until one gets its TLS block 16 bytes into a page (the address the runtime
// misreads), leaves that one running and exits through the leak check. Exit codes 2 to 4 are the set-up's
// own failures; a tracer that dies exits with 1, and so does a leak found.
[[noreturn]] void sair_com_bloco_no_inicio_de_uma_pagina(bool com_vazamento) {
    if (com_vazamento) vazar_um_bloco();
    void* modulo = ::dlopen(QOR_MODULO_TLS_DINAMICO, RTLD_NOW);
    if (modulo == nullptr) std::_Exit(2);
    const auto inicio = reinterpret_cast<void* (*)()>(::dlsym(modulo, "qor_inicio_do_tls_dinamico"));
    if (inicio == nullptr) std::_Exit(3);
    for (int i = 0; i < 20000; ++i) {
        std::promise<bool> visto;
        std::future<bool> no_inicio = visto.get_future();
        std::thread t([&] {
            const bool achou = reinterpret_cast<std::uintptr_t>(inicio()) % 4096 == 16;
            visto.set_value(achou);
            if (achou) parar_para_sempre();
        });
        if (no_inicio.get()) {
            t.detach();
            std::exit(0);
        }
        t.join();
    }
    std::_Exit(4);
}

TEST(LeakSanitizerNaSaidaDeathTest, ThreadVivaComTlsDinamicoNoInicioDeUmaPagina) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "só faz sentido com o AddressSanitizer";
#endif
    EXPECT_EXIT(sair_com_bloco_no_inicio_de_uma_pagina(false), ::testing::ExitedWithCode(0), "");
}

// The same exit with a real leak: the check still runs to its end and names it.
TEST(LeakSanitizerNaSaidaDeathTest, VazamentoDeVerdadeAindaFalhaASaida) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "só faz sentido com o AddressSanitizer";
#endif
    EXPECT_EXIT(sair_com_bloco_no_inicio_de_uma_pagina(true), ::testing::ExitedWithCode(1),
                "detected memory leaks.*Direct leak of 64 byte");
}

}  // namespace
