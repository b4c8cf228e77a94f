#pragma once

#include "platform/ui/PointerDeviceType.h"

#include <cstdint>

namespace Kelvane::Platform {

// One pointing contact: the mouse, a pen, or one finger (each touch has its own id).
struct Pointer {
    std::uint32_t PointerId = 0;
    Platform::PointerDeviceType PointerDeviceType = Platform::PointerDeviceType::Mouse;
};

} // namespace Kelvane::Platform
