#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qor::teste {

// Starts the bodies a feed would start as detached threads on threads the test owns, and
// joins them all at its end: a test then never leaves a thread behind.
struct ThreadsDoTeste {
    std::vector<std::thread> threads;
    std::vector<std::string> nomes;

    std::function<bool(const std::string&, std::function<void()>)> lancar() {
        return [this](const std::string& nome, std::function<void()> corpo) {
            nomes.push_back(nome);
            threads.emplace_back(std::move(corpo));
            return true;
        };
    }
    ~ThreadsDoTeste() {
        for (auto& t : threads) t.join();
    }
};

// Polls `condicao` until it holds (true) or about ten seconds pass (false), for results a
// feed thread delivers on its own time.
template <class F>
bool ate(F condicao) {
    for (int i = 0; i < 2000; ++i) {
        if (condicao()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
    return false;
}

}  // namespace qor::teste
