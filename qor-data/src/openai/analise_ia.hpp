#pragma once

#include <string>

namespace qor::data {

// A finished AI analysis of one asset. The parsed plan (levels, triggers, scenarios,
// caveats) joins it with the analysis engine; the batch state only needs to file it.
struct AnaliseIa {
    std::string ticker;
    std::string texto;

    bool operator==(const AnaliseIa&) const = default;
};

}  // namespace qor::data
