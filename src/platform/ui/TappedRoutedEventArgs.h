#pragma once

#include "platform/ui/Point.h"

namespace Kelvane::Platform {

struct TappedRoutedEventArgs {
    // Relative to the element that raised the event.
    Point Position;
    bool Handled = false;
};

} // namespace Kelvane::Platform
