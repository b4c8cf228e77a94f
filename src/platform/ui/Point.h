#pragma once

namespace Kelvane::Platform {

// A position in an element's pixels, y down.
struct Point {
    float X = 0;
    float Y = 0;

    friend constexpr bool operator==(const Point&, const Point&) noexcept = default;
};

} // namespace Kelvane::Platform
