#pragma once

#include <cstdint>

namespace qor::bench {

// Heap allocations made by this process so far (counted by the replaced operator new).
std::uint64_t alocacoes();

}  // namespace qor::bench
