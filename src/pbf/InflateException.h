#pragma once

#include "pbf/InvalidExtractException.h"

#include <string>

namespace Kelvane::Pbf {

// A compressed blob that does not inflate to what it claims.
class InflateException : public InvalidExtractException {
public:
    explicit InflateException(const std::string& message) : InvalidExtractException(message) {}
};

} // namespace Kelvane::Pbf
