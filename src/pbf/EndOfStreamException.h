#pragma once

#include <stdexcept>

namespace Kelvane::Pbf {

// The input ended inside a value. Kept apart from the format errors: the file
// loop treats it as the end of a truncated extract.
class EndOfStreamException : public std::runtime_error {
public:
    EndOfStreamException() : std::runtime_error("Unexpected end of stream") {}
};

} // namespace Kelvane::Pbf
