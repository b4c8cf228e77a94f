#include "platform/time/UtcClock.h"

#include <chrono>
#include <utility>

namespace Kelvane::Platform {

namespace {

// 1970-01-01 in ticks since 0001-01-01.
constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

std::function<std::int64_t()>& Override()
{
    static std::function<std::int64_t()> now;
    return now;
}

} // namespace

std::int64_t UtcClock::NowTicks()
{
    if (const auto& now = Override()) return now();
    return UnixEpochTicks +
           std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void UtcClock::SetForTesting(std::function<std::int64_t()> now) { Override() = std::move(now); }

} // namespace Kelvane::Platform
