#pragma once

#include "app/controllers/JobKind.h"
#include "app/controllers/JobOverlay.h"
#include "data/MapQuality.h"
#include "download/MapRegion.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/FireAndForget.h"
#include "platform/async/LifetimeGuard.h"
#include "platform/async/Task.h"
#include "platform/events/Event.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Data {
struct ImportProgress;
}
namespace Kelvane::Download {
struct DownloadProgress;
class GeofabrikIndex;
class MapDownloadManager;
} // namespace Kelvane::Download
namespace Kelvane::Platform {
class CancellationTokenSource;
}

namespace Kelvane {

class OpenMapController;

// Runs the download jobs: a single region or a batch, one job after another,
// each downloaded, imported into the map of its group and recorded, with
// cancel, clean-up and one failure tail. At most one job or batch runs at a
// time. What the overlay shows is published as a JobOverlay; what the page
// shows once a job has ended, as a view. UI thread.
class JobRunner {
public:
    // What the page shows besides the overlay.
    enum class View {
        // The map just imported is the open map, yet without its renderer:
        // shown, and the view moved onto it.
        ImportedMap,
        // The active map was opened again behind the overlay: drawn again.
        ActiveMap,
        // No map to show: the region browser.
        Browser,
    };

    // The catalogue as it is now, or null: it names the maps imported.
    using CatalogueSource = std::function<const Download::GeofabrikIndex*()>;

    // The open map must outlive the runner.
    JobRunner(OpenMapController& openMap, CatalogueSource catalogue);
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    const JobOverlay& Overlay() const noexcept { return _overlay; }
    Platform::Event<const JobOverlay&> OverlayChanged;
    // Raised when a job or batch starts and once it has ended.
    Platform::Event<bool> RunningChanged;
    Platform::Event<View> ViewRequested;

    bool IsRunning() const noexcept { return _jobRunning; }
    // The job asked for last, or the batch's job under way; Retry runs it
    // again. The running job or batch keeps its own.
    const std::optional<Download::MapRegion>& CurrentJob() const noexcept { return _currentJob; }
    void SetCurrentJob(Download::MapRegion job)
    {
        if (!_jobRunning) _currentJob = std::move(job);
    }

    // The quality of the next import, and whether its extract goes once imported.
    Data::MapQuality Quality() const noexcept { return _selectedQuality; }
    void SetQuality(Data::MapQuality quality) noexcept { _selectedQuality = quality; }
    // The first region of a group fixes its quality, which later ones
    // follow: true, with that quality taken, when the map has one stored.
    // A name that is no quality keeps the quality chosen last.
    bool TakeQualityOfMap(const std::string& mapId);
    bool DeletePbfAfterImport() const noexcept { return _deletePbfAfterImport; }
    void SetDeletePbfAfterImport(bool value) noexcept { _deletePbfAfterImport = value; }

    // A download manager whose reads stall after that window, for the next job.
    void SetStallWindow(std::chrono::milliseconds window);

    // Runs the batch's jobs, unless a job or batch runs already.
    Platform::Task<void> RunAsync(std::vector<Download::MapRegion> jobs, JobKind kind);
    // The current job as a single one. Retry asks nothing again: the quality
    // chosen last, and the download resumes from its partial file.
    Platform::Task<void> RunCurrentJobAsync();
    // The user's cancel of the running job, which throws its data away.
    void Cancel();
    // Closes the overlay left by a failure, back to the active map or the browser.
    Platform::FireAndForget Close();
    // The window's close: the running job stops, keeping what it downloaded.
    void Abandon() noexcept;

private:
    friend struct JobRunnerProbe; // the tests

    Platform::CancellationToken BeginJob(JobKind kind, int count);
    void EndJob(bool failed);
    bool FinishedDespiteCancel(const Platform::CancellationToken& token);
    // True when the imported map is open; false when a switch took over meanwhile.
    Platform::Task<bool> RunJobAsync(Download::MapRegion job, Platform::CancellationToken token);
    Platform::Task<void> CleanupPartialData();
    Platform::Task<void> ShowJobFailureAsync(std::exception_ptr failure, JobKind kind, int index, int count);
    Platform::Task<bool> RestoreActiveMapAsync();
    Platform::Task<void> ShowActiveMapOrBrowserAsync();
    void OnDownloadProgress(const Download::DownloadProgress& progress);
    void OnImportProgress(const Data::ImportProgress& progress);
    void Publish();

    OpenMapController& _openMap;
    CatalogueSource _catalogue;
    std::unique_ptr<Download::MapDownloadManager> _downloadManager;
    std::unique_ptr<Platform::CancellationTokenSource> _cts;
    std::optional<Download::MapRegion> _currentJob;
    Data::MapQuality _selectedQuality = Data::MapQuality::Original;
    bool _deletePbfAfterImport = false;
    // Set by the first step of a job or batch, cleared after its clean-up.
    bool _jobRunning = false;
    // Set by Cancel for the running job; a cancel without it is the window's
    // close, which keeps what was downloaded.
    bool _cancelledByUser = false;
    JobOverlay _overlay;
    // Last: coroutines that wake while the members go see the runner gone.
    Platform::LifetimeGuard _lifetime;
};

} // namespace Kelvane
