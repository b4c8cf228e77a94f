#pragma once

namespace Kelvane::Platform {

enum class ContentDialogButton {
    None = 0,
    Primary = 1,
    Secondary = 2,
    Close = 3,
};

} // namespace Kelvane::Platform
