#pragma once

#include "platform/canvas/FontWeight.h"

namespace Kelvane::Platform {

enum class CanvasHorizontalAlignment { Left, Right, Center };
enum class CanvasVerticalAlignment { Top, Bottom, Center };

// How DrawText lays out and places its text. Text drawn at a point (x, y) is
// placed by the alignments: Left starts at x, Center is centred on x, Right
// ends at x; Top starts at y, Center is centred on y, Bottom ends at y (the
// bottom of the line box, so the text stands just above the point). The
// family is the default one (DejaVu Sans, through fontconfig).
struct CanvasTextFormat {
    float FontSize = 20.0f; // pixels
    Platform::FontWeight FontWeight = FontWeights::Normal;
    CanvasHorizontalAlignment HorizontalAlignment = CanvasHorizontalAlignment::Left;
    CanvasVerticalAlignment VerticalAlignment = CanvasVerticalAlignment::Top;
};

} // namespace Kelvane::Platform
