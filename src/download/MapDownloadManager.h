#pragma once

#include "download/DownloadProgress.h"
#include "download/MapRegion.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"
#include "platform/events/Event.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>

namespace Kelvane::Download {

// Fetches a region's extract into the "Maps" folder: into "<file>.partial",
// resumed from its length by a range request, and renamed to the job's
// FileName once the whole body has arrived. A partial the server cannot
// continue (416, or a 206 whose Content-Range does not start at its end) is
// dropped and the whole extract fetched once. A body that ends with its
// connection (no length, no chunking) looks whole also when it was cut: it
// counts as whole only when a range request from its end gets the size that
// arrived (a 416 of "bytes */size", a 206 or a 200 of that total); a 206 from
// there continues it, and any other answer drops it. Started on the UI thread,
// whose reports and continuations stay there; the file work runs on the pool.
// The manager must outlive its downloads.
class MapDownloadManager {
public:
    static constexpr std::chrono::seconds DefaultStallWindow{10};
    static constexpr std::size_t ReadSize = 65536;
    static constexpr std::string_view PartialSuffix = ".partial";

    // A read that gets no data within the stall window fails the download.
    explicit MapDownloadManager(std::chrono::milliseconds stallWindow = DefaultStallWindow);

    // Raised after every chunk written, on the thread that runs the download.
    Platform::Event<const DownloadProgress&> Progress;

    // Maps/<FileName> when that file exists; none otherwise. Creates nothing.
    Platform::Task<std::optional<std::filesystem::path>> GetExistingMapPath(MapRegion job) const;
    // Maps/<file name of Group>.osm.db; creates the folder, not the database.
    Platform::Task<std::filesystem::path> GetDatabasePath(MapRegion job) const;

    // Completes with the extract's path. Fails with HttpStatusException
    // (status outside 200 to 299; nothing written), DownloadStalledException,
    // OperationCanceledException, HttpRequestException (no connection, a body
    // cut before its announced length) or the file system's errors; the
    // partial file then keeps every byte received. Fails with
    // UnconfirmedDownloadException, the partial file deleted, for a body
    // without a length whose size the server would not confirm. Fails with
    // std::invalid_argument for a job without an address or whose FileName
    // is not a plain file name.
    Platform::Task<std::filesystem::path> DownloadAsync(MapRegion job, Platform::CancellationToken token);

    // Settles an extract whose import failed with failure; blocking, never
    // fails. One cut short (IncompleteExtractException) goes back to being
    // its partial download, which the next download resumes; one whose bytes
    // are invalid (InvalidExtractException) is deleted, so that the next
    // download fetches it anew instead of importing the same bad file; after
    // any other failure (storage, memory, a cancel) it stays for a retry.
    static void KeepOrDropFailedExtract(const std::filesystem::path& extract, std::exception_ptr failure) noexcept;

private:
    std::chrono::milliseconds _stallWindow;
};

} // namespace Kelvane::Download
