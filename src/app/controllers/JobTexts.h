#pragma once

#include "app/controllers/JobKind.h"
#include "data/ImportProgress.h"
#include "download/DownloadProgress.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvane {

// The texts of the download jobs, for a single job and for a batch alike.
class JobTexts {
public:
    JobTexts() = delete;

    static constexpr std::string_view Downloading = "Downloading...";
    static constexpr std::string_view Importing = "Importing...";
    static constexpr std::string_view Cancelling = "Cancelling...";
    static constexpr std::string_view CleaningUp = "Cancelled. Cleaning up...";
    static constexpr std::string_view Cancelled = "Cancelled.";
    static constexpr std::string_view AlreadyFinished = "The import had already finished.";
    static constexpr std::string_view StalledTitle = "Download stalled";
    static constexpr std::string_view ImportFailedTitle = "Import failed";
    static constexpr std::string_view Retry = "Retry";
    static constexpr std::string_view Cancel = "Cancel";
    static constexpr std::string_view Close = "Close";

    // What the user reads about a failed job.
    static std::string FormatDownloadError(std::exception_ptr error);

    // A download's "received / total MB".
    static std::string DownloadDetail(const Download::DownloadProgress& progress);
    // The overlay's title for an import phase; none where it keeps its title.
    static std::optional<std::string> ImportTitle(const Data::ImportProgress& progress);
    static std::string ImportDetail(const Data::ImportProgress& progress);

    // A stall, and any other failure, of region index (from 1) of count;
    // the texts of a single job name no region.
    static std::string StalledStatus(JobKind kind, int index, int count);
    static std::string StalledDetail(JobKind kind);
    static std::string ErrorPrefix(JobKind kind, int index, int count);
    // The end of a cancel after done of count regions.
    static std::string CancelledAfter(JobKind kind, int done, int count);
};

} // namespace Kelvane
