#pragma once

#include <cstdint>

namespace Kelvane::Download {

// One progress report of a download; a new record for every report.
struct DownloadProgress {
    DownloadProgress(std::int64_t bytesReceived, std::int64_t totalBytes) noexcept
        : BytesReceived(bytesReceived), TotalBytes(totalBytes),
          Percent(totalBytes > 0 ? static_cast<double>(bytesReceived) / static_cast<double>(totalBytes) * 100.0 : 0.0)
    {
    }

    std::int64_t BytesReceived; // bytes in the partial file, the resumed ones included
    std::int64_t TotalBytes;    // the whole extract's size; 0 when none was announced
    double Percent;             // 0 when TotalBytes is 0
};

} // namespace Kelvane::Download
