#pragma once

#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/CanvasTextFormat.h"
#include "platform/canvas/Color.h"

#include <string_view>

namespace Kelvane::Rendering {

// Text that stays legible over any map: four copies offset by a pixel in the
// halo colour, then the text itself, placed as DrawText places it.
void DrawWithHalo(Platform::CanvasDrawingSession& ds, std::string_view text, float x, float y,
                  Platform::Color textColor, Platform::Color haloColor, const Platform::CanvasTextFormat& format);

} // namespace Kelvane::Rendering
