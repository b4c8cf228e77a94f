#pragma once

#include <stdexcept>

namespace Kelvane::Download {

// A body that ended with the connection, without a length, and whose size the
// server would not confirm: it may have been cut, so it is not taken.
class UnconfirmedDownloadException : public std::runtime_error {
public:
    UnconfirmedDownloadException()
        : std::runtime_error("The server did not give the size of the extract, so the download could not be checked.")
    {
    }
};

} // namespace Kelvane::Download
