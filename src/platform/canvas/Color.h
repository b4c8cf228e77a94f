#pragma once

#include <cstdint>

namespace Kelvane::Platform {

// Four bytes with straight (not premultiplied) alpha, written #AARRGGBB.
struct Color {
    std::uint8_t A = 0;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

    static constexpr Color FromArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
    {
        return Color{a, r, g, b};
    }

    // From the 32-bit value A * 2^24 + R * 2^16 + G * 2^8 + B, e.g. 0xFF3A4C64.
    static constexpr Color FromArgb(std::uint32_t argb) noexcept
    {
        return Color{static_cast<std::uint8_t>(argb >> 24), static_cast<std::uint8_t>(argb >> 16),
                     static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
    }

    constexpr std::uint32_t ToArgb() const noexcept
    {
        return (std::uint32_t{A} << 24) | (std::uint32_t{R} << 16) | (std::uint32_t{G} << 8) | std::uint32_t{B};
    }

    friend constexpr bool operator==(Color, Color) noexcept = default;
};

// The few named colours the page uses.
struct Colors {
    static constexpr Color Transparent{0x00, 0xFF, 0xFF, 0xFF};
    static constexpr Color Black{0xFF, 0x00, 0x00, 0x00};
    static constexpr Color White{0xFF, 0xFF, 0xFF, 0xFF};
    static constexpr Color Gold{0xFF, 0xFF, 0xD7, 0x00};
};

} // namespace Kelvane::Platform
