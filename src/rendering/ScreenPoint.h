#pragma once

namespace Kelvane::Rendering {

// A position on the canvas in pixels from its top-left corner, in the single
// precision that drawing takes.
struct ScreenPoint {
    float X = 0;
    float Y = 0;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

} // namespace Kelvane::Rendering
