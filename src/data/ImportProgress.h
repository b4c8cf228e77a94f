#pragma once

#include "data/ImportPhase.h"

#include <cstdint>

namespace Kelvane::Data {

// One progress report of an import.
struct ImportProgress {
    ImportPhase Phase = ImportPhase::Nodes;
    double Percent = 0; // 0 to 100
    std::int64_t NodeCount = 0;
    std::int64_t WayCount = 0;
};

} // namespace Kelvane::Data
