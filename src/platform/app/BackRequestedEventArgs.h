#pragma once

namespace Kelvane::Platform {

struct BackRequestedEventArgs {
    // Left false, the request does nothing.
    bool Handled = false;
};

} // namespace Kelvane::Platform
