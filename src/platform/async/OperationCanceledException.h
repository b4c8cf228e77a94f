#pragma once

#include <stdexcept>

namespace Kelvane::Platform {

class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

} // namespace Kelvane::Platform
