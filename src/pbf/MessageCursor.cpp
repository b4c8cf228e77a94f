#include "pbf/MessageCursor.h"

namespace Kelvane::Pbf {

void MessageCursor::ThrowOverrun()
{
    // Inside a block every byte has arrived, so running out of bytes means a
    // damaged block, never the end of the file.
    throw PbfFormatException("A field runs past the end of its message");
}

} // namespace Kelvane::Pbf
