/*
 * Replaces the global allocation operators so that each plain or array new adds one to a
 * process-wide counter; releases are not subtracted.
 */
#include "alocacoes.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> contador{0};
}

std::uint64_t qor::bench::alocacoes() { return contador.load(std::memory_order_relaxed); }

void* operator new(std::size_t n) {
    contador.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which here would be thrown as bad_alloc.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
