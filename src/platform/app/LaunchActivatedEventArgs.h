#pragma once

#include <string>

namespace Kelvane::Platform {

struct LaunchActivatedEventArgs {
    // Never set on this platform: there is no start ahead of use.
    bool PrelaunchActivated = false;
    // Always empty: there is no command line.
    std::string Arguments;
};

} // namespace Kelvane::Platform
