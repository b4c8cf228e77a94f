#include "download/MapDownloadManager.h"

#include "download/DownloadStalledException.h"
#include "download/HttpStatusException.h"
#include "download/PartialFile.h"
#include "download/UnconfirmedDownloadException.h"
#include "pbf/IncompleteExtractException.h"
#include "pbf/InvalidExtractException.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/ThreadPool.h"
#include "platform/network/HttpClient.h"
#include "platform/storage/LocalFolder.h"
#include "platform/storage/MapsFolder.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace Kelvane::Download {

namespace {

constexpr int Ok = 200;
constexpr int PartialContent = 206;
constexpr int RangeNotSatisfiable = 416;

// The job's file name comes from outside: it must name a file in the folder.
bool IsPlainFileName(std::string_view name) noexcept
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// What the answer to a range request from the end of a body without a
// length says of that body.
enum class Answer { Whole, Continues, Unconfirmed };

Answer JudgeRangeAfterEnd(const Platform::HttpResponse& response, std::int64_t received)
{
    const int status = response.StatusCode();
    std::optional<std::int64_t> total;
    if (status == PartialContent || status == RangeNotSatisfiable) total = response.ContentRangeTotal();
    if (status == Ok) total = response.ContentLength();
    if (total == received) return Answer::Whole;
    if (status == PartialContent && response.ContentRangeStart() == received && (!total || *total > received)) {
        return Answer::Continues;
    }
    return Answer::Unconfirmed;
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

    // The file work runs on the pool, so that slow storage never holds the UI
    // thread; the download waits for each step, which keeps the writes in
    // order and the progress reports on the thread that started it.
    std::filesystem::path finalPath;
    std::filesystem::path partialPath;
    std::int64_t offset = 0;
    const auto locate = [&job, &finalPath, &partialPath, &offset] {
        finalPath = Platform::GetMapsFolder() / job.FileName;
        partialPath = finalPath;
        partialPath += PartialSuffix;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(partialPath, error);
        if (!error) offset = static_cast<std::int64_t>(size);
    };
    co_await Platform::RunOnThreadPool(locate);

    std::optional<Platform::HttpResponse> response;
    std::int64_t totalBytes = 0;
    for (bool restarted = false;;) {
        Platform::HttpRequest request;
        request.Url = *job.Url;
        if (offset > 0) request.RangeFrom = offset;
        const Platform::HttpClient client;
        response = co_await client.SendAsync(std::move(request), token);

        const int status = response->StatusCode();
        // A partial that the server cannot continue is of an older extract, or
        // not of this one: a 416, or a part that does not start at its end.
        // Spliced, it would be a damaged file; it is dropped and the whole
        // extract fetched once.
        const bool stale = offset > 0 && (status == RangeNotSatisfiable ||
                                          (status == PartialContent && response->ContentRangeStart() != offset));
        if (stale && !restarted) {
            restarted = true;
            response.reset();
            offset = 0;
            // Emptied when the new body starts, should this fail.
            const auto discard = [&partialPath] {
                std::error_code ignored;
                std::filesystem::remove(partialPath, ignored);
            };
            co_await Platform::RunOnThreadPool(discard);
            continue;
        }
        if (!response->IsSuccessStatusCode()) throw HttpStatusException(status);
        const std::optional<std::int64_t> length = response->ContentLength();
        // Anything but 206 is the whole extract: start again from its first byte.
        if (status != PartialContent) offset = 0;
        totalBytes = length ? offset + *length : 0;
        break;
    }

    std::unique_ptr<PartialFile> file;
    const bool append = offset > 0;
    const auto open = [&file, &partialPath, append] { file = std::make_unique<PartialFile>(partialPath, append); };
    co_await Platform::RunOnThreadPool(open);

    std::exception_ptr failure;
    try {
        std::vector<std::uint8_t> buffer(ReadSize);
        std::int64_t received = offset;
        std::int64_t bodyStart = offset;
        bool resumed = false;
        for (;;) {
            std::size_t count = 0;
            {
                Platform::CancellationTokenSource window = Platform::CancellationTokenSource::CreateLinkedTokenSource(token);
                window.CancelAfter(_stallWindow);
                const Platform::CancellationToken windowToken = window.Token();
                try {
                    count = co_await response->ReadAsync(buffer, windowToken);
                } catch (const Platform::OperationCanceledException&) {
                    if (token.IsCancellationRequested()) throw;
                    throw DownloadStalledException();
                }
            }
            if (count == 0) {
                if (!response->IsCloseDelimited()) break;
                // A body that ended with its connection may have been cut at
                // any byte: what follows it is asked for. A resume that
                // brought no bytes would only ask the same again.
                response.reset();
                Answer answer = Answer::Unconfirmed;
                if (!resumed || received > bodyStart) {
                    Platform::HttpRequest request;
                    request.Url = *job.Url;
                    request.RangeFrom = received;
                    const Platform::HttpClient client;
                    response = co_await client.SendAsync(std::move(request), token);
                    answer = JudgeRangeAfterEnd(*response, received);
                }
                if (answer == Answer::Whole) break;
                if (answer == Answer::Continues) {
                    const std::optional<std::int64_t> length = response->ContentLength();
                    totalBytes = length ? received + *length : 0;
                    bodyStart = received;
                    resumed = true;
                    continue;
                }
                response.reset();
                // Not resumed from either: a retry fetches the whole extract.
                const auto drop = [&file, &partialPath] {
                    file.reset();
                    std::filesystem::remove(partialPath);
                };
                co_await Platform::RunOnThreadPool(drop);
                throw UnconfirmedDownloadException();
            }
            token.ThrowIfCancellationRequested();
            const std::span<const std::uint8_t> bytes(buffer.data(), count);
            const auto write = [&file, bytes] { file->Write(bytes); };
            co_await Platform::RunOnThreadPool(write);
            received += static_cast<std::int64_t>(count);
            if (Progress.HasSubscribers()) {
                const DownloadProgress progress(received, totalBytes);
                Progress.Raise(progress);
            }
        }
        response.reset();
        // rename() replaces an existing extract in one step.
        const auto finish = [&file, &partialPath, &finalPath] {
            file->Close();
            file.reset();
            std::filesystem::rename(partialPath, finalPath);
        };
        co_await Platform::RunOnThreadPool(finish);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Written out and closed there too: the partial keeps every byte received.
        const auto release = [&file] { file.reset(); };
        co_await Platform::RunOnThreadPool(release);
        std::rethrow_exception(failure);
    }
    co_return finalPath;
}

void MapDownloadManager::KeepOrDropFailedExtract(const std::filesystem::path& extract,
                                                 std::exception_ptr failure) noexcept
{
    try {
        std::rethrow_exception(failure);
    } catch (const Pbf::IncompleteExtractException&) {
        std::filesystem::path partial = extract;
        partial += PartialSuffix;
        std::error_code ignored;
        std::filesystem::rename(extract, partial, ignored);
    } catch (const Pbf::InvalidExtractException&) {
        std::error_code ignored;
        std::filesystem::remove(extract, ignored);
    } catch (...) {
        // Not the file's fault: it stays.
    }
}

} // namespace Kelvane::Download
