#pragma once

#include <stdexcept>
#include <string>

namespace Kelvane::Pbf {

// Malformed protobuf or OSM PBF data.
class PbfFormatException : public std::runtime_error {
public:
    explicit PbfFormatException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Kelvane::Pbf
