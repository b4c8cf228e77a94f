#include "platform/app/PackageVersion.h"

#ifndef KELVANE_VERSION_MAJOR
#error "The build passes the project version as KELVANE_VERSION_MAJOR ... KELVANE_VERSION_REVISION"
#endif

namespace Kelvane::Platform {

PackageVersion PackageVersion::Current() noexcept
{
    return PackageVersion{KELVANE_VERSION_MAJOR, KELVANE_VERSION_MINOR, KELVANE_VERSION_BUILD,
                          KELVANE_VERSION_REVISION};
}

} // namespace Kelvane::Platform
