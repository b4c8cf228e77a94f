#pragma once

#include "platform/time/UtcClock.h"

#include <cstdint>

namespace Kelvane::Testing {

// A UTC clock the test moves by hand.
class TestClock {
public:
    TestClock()
    {
        Platform::UtcClock::SetForTesting([this] { return Now; });
    }
    ~TestClock() { Platform::UtcClock::SetForTesting({}); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void AdvanceSeconds(double seconds) { Now += static_cast<std::int64_t>(seconds * 10'000'000); }

    // Some day in 2027.
    std::int64_t Now = 639'000'000'000'000'000;
};

} // namespace Kelvane::Testing
