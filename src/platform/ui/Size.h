#pragma once

namespace Kelvane::Platform {

// An element's extent in pixels.
struct Size {
    float Width = 0;
    float Height = 0;

    friend constexpr bool operator==(const Size&, const Size&) noexcept = default;
};

} // namespace Kelvane::Platform
