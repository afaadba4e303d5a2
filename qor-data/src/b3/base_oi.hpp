#pragma once

namespace qor::data {

// Which open-interest figure of a B3 position record counts for each option series:
// the total, the uncovered, or the uncovered plus the locked.
enum class BaseOi { Total, Descoberto, DescobertoTrava };

}  // namespace qor::data
