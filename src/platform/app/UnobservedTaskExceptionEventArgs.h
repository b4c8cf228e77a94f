#pragma once

#include <exception>
#include <string>

namespace Kelvane::Platform {

struct UnobservedTaskExceptionEventArgs {
    std::exception_ptr Exception;
    // The failure's full text (type and message).
    std::string Message;
    bool Observed = false;

    void SetObserved() noexcept { Observed = true; }
};

} // namespace Kelvane::Platform
