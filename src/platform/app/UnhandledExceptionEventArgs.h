#pragma once

#include <exception>
#include <string>

namespace Kelvane::Platform {

struct UnhandledExceptionEventArgs {
    // May be null (an error without an exception).
    std::exception_ptr Exception;
    // The error's full text (type and message), "" without an exception.
    std::string Message;
    // Set by a handler that dealt with the error; otherwise the application ends.
    bool Handled = false;
};

} // namespace Kelvane::Platform
