#pragma once

namespace Kelvane::Platform {

struct VisibilityChangedEventArgs {
    // False while the window is minimised or hidden.
    bool Visible = true;
};

} // namespace Kelvane::Platform
