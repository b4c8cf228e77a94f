#pragma once

namespace Kelvane::Platform {

// Space around an element, in pixels.
struct Thickness {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    friend constexpr bool operator==(const Thickness&, const Thickness&) noexcept = default;
};

} // namespace Kelvane::Platform
