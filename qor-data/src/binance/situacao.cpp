/*
 * Launches named detached threads and ends the program with a message when asked to.
 */
#include "binance/situacao.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace qor::data {

bool lancar_thread_nomeada(const std::string& nome, std::function<void()> corpo) {
    try {
        // The closure owns its name and body, since the detached thread may outlive this call. The
        // outer try covers the launch, not what the body throws.
        std::thread t([nome, corpo = std::move(corpo)] {
            // Linux keeps at most 15 bytes of a thread name.
            if (!nome.empty()) pthread_setname_np(pthread_self(), nome.substr(0, 15).c_str());
            corpo();
        });
        t.detach();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void parar_programa(const std::string& texto) {
    std::fputs(texto.c_str(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace qor::data
