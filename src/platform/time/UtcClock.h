#pragma once

#include <cstdint>
#include <functional>

namespace Kelvane::Platform {

// The UTC clock in 100 ns ticks since 0001-01-01. Tests may put a clock of
// their own in its place. UI thread only.
class UtcClock {
public:
    UtcClock() = delete;

    static std::int64_t NowTicks();

    // An empty function restores the system clock.
    static void SetForTesting(std::function<std::int64_t()> now);
};

} // namespace Kelvane::Platform
