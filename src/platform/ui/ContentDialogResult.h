#pragma once

namespace Kelvane::Platform {

// How a content dialog ended: by its close button or Escape (None), or by its
// primary or secondary button.
enum class ContentDialogResult {
    None = 0,
    Primary = 1,
    Secondary = 2,
};

} // namespace Kelvane::Platform
