#pragma once

namespace Kelvane::Platform {

// The day the build was configured, in UTC: SOURCE_DATE_EPOCH when it was
// set (so that rebuilding a release gives the same program), else the clock.
struct BuildDate {
    int Year = 1970;
    int Month = 1; // 1 to 12
    int Day = 1;

    static BuildDate Current() noexcept;
};

} // namespace Kelvane::Platform
