// The exception barrier of every thread the program keeps running: the worker loops and the AI jobs.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace qor::app {

// Runs `atender`; an exception escaping it is handed to `falhou` with its cause, so that one broken
// request or item never ends the thread, nor the program with it. `falhou` must not throw.
template <class F, class G>
void com_barreira(F&& atender, G&& falhou) {
    try {
        std::forward<F>(atender)();
    } catch (const std::exception& e) {
        falhou(std::string_view{e.what()});
    } catch (...) {
        falhou(std::string_view{"erro desconhecido"});
    }
}

}  // namespace qor::app
