#include "download/MapDownloadManager.h"

#include "download/DownloadStalledException.h"
#include "download/HttpStatusException.h"
#include "download/PartialFile.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/network/HttpClient.h"
#include "platform/storage/LocalFolder.h"
#include "platform/storage/MapsFolder.h"

#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace Kelvane::Download {

namespace {

constexpr int PartialContent = 206;

// The job's file name comes from outside: it must name a file in the folder.
bool IsPlainFileName(std::string_view name) noexcept
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

MapDownloadManager::MapDownloadManager(std::chrono::milliseconds stallWindow) : _stallWindow(stallWindow) {}

Platform::Task<std::optional<std::filesystem::path>> MapDownloadManager::GetExistingMapPath(MapRegion job) const
{
    std::optional<std::filesystem::path> existing;
    try {
        if (IsPlainFileName(job.FileName)) {
            std::filesystem::path path = Platform::LocalFolder::Path() / "Maps" / job.FileName;
            std::error_code error;
            if (std::filesystem::is_regular_file(path, error)) existing = std::move(path);
        }
    } catch (...) {
    }
    co_return existing;
}

Platform::Task<std::filesystem::path> MapDownloadManager::GetDatabasePath(MapRegion job) const
{
    co_return Platform::GetDatabasePath(job.Group);
}

Platform::Task<std::filesystem::path> MapDownloadManager::DownloadAsync(MapRegion job, Platform::CancellationToken token)
{
    if (!job.Url) throw std::invalid_argument("The region has no extract address.");
    if (!IsPlainFileName(job.FileName)) throw std::invalid_argument("Not a plain file name: " + job.FileName);

    const std::filesystem::path finalPath = Platform::GetMapsFolder() / job.FileName;
    std::filesystem::path partialPath = finalPath;
    partialPath += PartialSuffix;

    std::int64_t offset = 0;
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(partialPath, error);
        if (!error) offset = static_cast<std::int64_t>(size);
    }

    {
        Platform::HttpRequest request;
        request.Url = *job.Url;
        if (offset > 0) request.RangeFrom = offset;
        const Platform::HttpClient client;
        Platform::HttpResponse response = co_await client.SendAsync(std::move(request), token);

        const int status = response.StatusCode();
        if (!response.IsSuccessStatusCode()) throw HttpStatusException(status);
        const std::optional<std::int64_t> length = response.ContentLength();
        // Anything but 206 is the whole extract: start again from its first byte.
        if (status != PartialContent) offset = 0;
        const std::int64_t totalBytes = length ? offset + *length : 0;

        PartialFile file(partialPath, offset > 0);
        std::vector<std::uint8_t> buffer(ReadSize);
        std::int64_t received = offset;
        for (;;) {
            std::size_t count = 0;
            {
                Platform::CancellationTokenSource window = Platform::CancellationTokenSource::CreateLinkedTokenSource(token);
                window.CancelAfter(_stallWindow);
                const Platform::CancellationToken windowToken = window.Token();
                try {
                    count = co_await response.ReadAsync(buffer, windowToken);
                } catch (const Platform::OperationCanceledException&) {
                    if (token.IsCancellationRequested()) throw;
                    throw DownloadStalledException();
                }
            }
            if (count == 0) break;
            token.ThrowIfCancellationRequested();
            file.Write(std::span<const std::uint8_t>(buffer.data(), count));
            received += static_cast<std::int64_t>(count);
            if (Progress.HasSubscribers()) {
                const DownloadProgress progress(received, totalBytes);
                Progress.Raise(progress);
            }
        }
        file.Close();
    }

    // rename() replaces an existing extract in one step.
    std::filesystem::rename(partialPath, finalPath);
    co_return finalPath;
}

} // namespace Kelvane::Download
