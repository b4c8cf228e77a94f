#pragma once

#include <stdexcept>
#include <string>

namespace Kelvane::Data {

// A map file found unusable before SQLite gave its word on it: empty,
// missing, or failing SQLite's quick check. Carries the cause in the plain
// words the user reads.
class BrokenMapError : public std::runtime_error {
public:
    BrokenMapError(const std::string& message, std::string cause)
        : std::runtime_error(message), _cause(std::move(cause))
    {
    }

    const std::string& Cause() const noexcept { return _cause; }

private:
    std::string _cause;
};

} // namespace Kelvane::Data
