#pragma once

#include <stdexcept>

namespace Kelvane::Download {

// A download that received no data for a whole stall window.
class DownloadStalledException : public std::runtime_error {
public:
    DownloadStalledException() : std::runtime_error("Download stalled — no data received for 10 seconds.") {}
};

} // namespace Kelvane::Download
