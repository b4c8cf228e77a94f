#pragma once

#include <exception>
#include <string>

namespace Kelvane::Platform {

struct NavigationFailedEventArgs {
    // The name of the page type that failed to load, e.g. "Kelvane::MainPage".
    std::string SourcePageType;
    std::exception_ptr Exception;
    // Left false, Navigate rethrows the failure.
    bool Handled = false;
};

} // namespace Kelvane::Platform
