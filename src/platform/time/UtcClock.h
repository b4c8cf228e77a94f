#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ratio>

namespace Kelvane::Platform {

// The UTC clock as a count of Ticks since 0001-01-01. Tests may put a clock
// of their own in its place. UI thread only.
class UtcClock {
public:
    UtcClock() = delete;

    // The clock's unit: a duration of 10^-7 s.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

    static std::int64_t NowTicks();

    // An empty function restores the system clock.
    static void SetForTesting(std::function<std::int64_t()> now);
};

} // namespace Kelvane::Platform
