#pragma once

#include <stdexcept>

namespace Kelvane::Pbf {

// The input ended inside a value. Not an InvalidExtractException by itself:
// what it means depends on where the reader stood, so the parser never lets
// it out as it is. Between blocks it is the end of an extract cut short
// (IncompleteExtractException); inside a block, a damaged file
// (PbfFormatException).
class EndOfStreamException : public std::runtime_error {
public:
    EndOfStreamException() : std::runtime_error("Unexpected end of stream") {}
};

} // namespace Kelvane::Pbf
