#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qor::teste {

// The seeds and steps a longer walk asks for, read from the environment the same way by every
// randomized walk:
//   QOR_PASSEIO_SEMENTES  a comma list of seeds ("1234," for one), or a count of new random seeds;
//   QOR_PASSEIO_PASSOS    steps per seed.
// Empty when the variable is not set, so that the walk keeps its own seeds and steps.
std::optional<std::vector<std::uint64_t>> sementes_pedidas();
std::optional<std::size_t> passos_pedidos();

}  // namespace qor::teste
