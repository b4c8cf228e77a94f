#pragma once

#include "pbf/InvalidExtractException.h"

#include <string>

namespace Kelvane::Pbf {

// Malformed protobuf or OSM PBF data.
class PbfFormatException : public InvalidExtractException {
public:
    explicit PbfFormatException(const std::string& message) : InvalidExtractException(message) {}
};

} // namespace Kelvane::Pbf
