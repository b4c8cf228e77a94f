#pragma once

#include <cstdint>

namespace Kelvane::Platform {

// A font weight on the 1..999 scale (400 normal, 700 bold).
struct FontWeight {
    std::uint16_t Weight = 400;

    friend constexpr bool operator==(FontWeight, FontWeight) noexcept = default;
};

struct FontWeights {
    static constexpr FontWeight Normal{400};
    static constexpr FontWeight SemiBold{600};
    static constexpr FontWeight Bold{700};
};

} // namespace Kelvane::Platform
