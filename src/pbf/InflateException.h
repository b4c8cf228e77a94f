#pragma once

#include <stdexcept>
#include <string>

namespace Kelvane::Pbf {

// A compressed blob that does not inflate to what it claims.
class InflateException : public std::runtime_error {
public:
    explicit InflateException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Kelvane::Pbf
