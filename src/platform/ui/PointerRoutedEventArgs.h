#pragma once

#include "platform/ui/Point.h"
#include "platform/ui/Pointer.h"

namespace Kelvane::Platform {

// A pointer press, move, release or wheel step.
struct PointerRoutedEventArgs {
    Platform::Pointer Pointer;
    // Relative to the element that raised the event, in its pixels.
    Point Position;
    // Wheel events only: 120 per notch, positive when the wheel turns away
    // from the user.
    int MouseWheelDelta = 0;
    // The buttons held when the event happened (for a press: including the
    // pressed one; for a release: without the released one). A touch or a
    // pen tip in contact counts as the left button.
    bool IsLeftButtonPressed = false;
    bool IsRightButtonPressed = false;
    bool IsMiddleButtonPressed = false;
    // Set by a handler that consumed the event; it then goes no further.
    bool Handled = false;
};

} // namespace Kelvane::Platform
