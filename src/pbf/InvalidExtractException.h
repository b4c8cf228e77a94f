#pragma once

#include <stdexcept>
#include <string>

namespace Kelvane::Pbf {

// The extract itself is at fault: its bytes are not a whole, well-formed OSM
// PBF file (damaged, cut short, or not an extract at all), as opposed to a
// failure of the storage, the memory or the caller. Its kinds say which.
class InvalidExtractException : public std::runtime_error {
public:
    explicit InvalidExtractException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Kelvane::Pbf
