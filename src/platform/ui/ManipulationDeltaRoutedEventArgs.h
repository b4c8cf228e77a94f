#pragma once

#include "platform/ui/ManipulationDelta.h"
#include "platform/ui/Point.h"
#include "platform/ui/PointerDeviceType.h"

namespace Kelvane::Platform {

struct ManipulationDeltaRoutedEventArgs {
    // The contacts' centre now, relative to the element.
    Point Position;
    // Since the previous delta event of this manipulation.
    ManipulationDelta Delta;
    // Since the manipulation began.
    ManipulationDelta Cumulative;
    Platform::PointerDeviceType PointerDeviceType = Platform::PointerDeviceType::Touch;
    bool Handled = false;
};

} // namespace Kelvane::Platform
