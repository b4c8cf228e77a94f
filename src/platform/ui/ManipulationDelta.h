#pragma once

#include "platform/ui/Point.h"

namespace Kelvane::Platform {

// A change of a touch manipulation: the move of the contacts' centre and the
// factor by which their spread grew.
struct ManipulationDelta {
    Point Translation;
    float Scale = 1;
};

} // namespace Kelvane::Platform
