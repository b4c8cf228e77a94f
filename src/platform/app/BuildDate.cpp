#include "platform/app/BuildDate.h"

#ifndef KELVANE_BUILD_YEAR
#error "The build passes its date as KELVANE_BUILD_YEAR, KELVANE_BUILD_MONTH and KELVANE_BUILD_DAY"
#endif

namespace Kelvane::Platform {

BuildDate BuildDate::Current() noexcept
{
    return BuildDate{KELVANE_BUILD_YEAR, KELVANE_BUILD_MONTH, KELVANE_BUILD_DAY};
}

} // namespace Kelvane::Platform
