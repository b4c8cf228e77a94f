#pragma once

#include "pbf/PbfFormatException.h"

namespace Kelvane::Pbf {

// The extract ends inside a block: a download cut short rather than a damaged
// file, so its bytes are worth keeping for a resumed download.
class IncompleteExtractException : public PbfFormatException {
public:
    IncompleteExtractException() : PbfFormatException("The extract is incomplete: it ends inside a block.") {}
};

} // namespace Kelvane::Pbf
