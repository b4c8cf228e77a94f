#pragma once

#include "platform/canvas/CanvasDrawingSession.h"

namespace Kelvane::Platform {

// One frame of a canvas: the session draws onto the whole canvas, which has
// already been cleared to the canvas's ClearColor.
struct CanvasDrawEventArgs {
    CanvasDrawingSession& DrawingSession;
};

} // namespace Kelvane::Platform
