#pragma once

#include "platform/canvas/Color.h"

namespace Kelvane::Platform {

// Paint of one colour, as foregrounds and backgrounds take it.
struct SolidColorBrush {
    Platform::Color Color;

    constexpr SolidColorBrush() noexcept = default;
    constexpr SolidColorBrush(Platform::Color color) noexcept : Color(color) {}

    friend constexpr bool operator==(const SolidColorBrush&, const SolidColorBrush&) noexcept = default;
};

} // namespace Kelvane::Platform
