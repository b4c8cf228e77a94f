#pragma once

#include <cstdint>

namespace Kelvane::Platform {

// The four numbers of the build's version (the project version of the build).
struct PackageVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;

    static PackageVersion Current() noexcept;
};

} // namespace Kelvane::Platform
