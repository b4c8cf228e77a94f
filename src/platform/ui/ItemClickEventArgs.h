#pragma once

#include <any>

namespace Kelvane::Platform {

struct ItemClickEventArgs {
    // The item of the list's ItemsSource whose row was clicked.
    const std::any& ClickedItem;
};

} // namespace Kelvane::Platform
