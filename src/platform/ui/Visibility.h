#pragma once

namespace Kelvane::Platform {

// Whether an element takes part in layout and is drawn.
enum class Visibility {
    Visible = 0,
    Collapsed = 1,
};

} // namespace Kelvane::Platform
