#include "app/controllers/JobRunner.h"

#include "app/ImportFailedException.h"
#include "app/InstalledMapRecords.h"
#include "app/MapDisplayText.h"
#include "app/controllers/JobTexts.h"
#include "app/controllers/OpenMapController.h"
#include "data/MapDatabase.h"
#include "data/MapImporter.h"
#include "download/DownloadStalledException.h"
#include "download/MapDownloadManager.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/ThreadPool.h"
#include "platform/storage/MapsFolder.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace Kelvane {

JobRunner::JobRunner(OpenMapController& openMap, CatalogueSource catalogue)
    : _openMap(openMap), _catalogue(std::move(catalogue)),
      _downloadManager(std::make_unique<Download::MapDownloadManager>()),
      _cts(std::make_unique<Platform::CancellationTokenSource>())
{
}

JobRunner::~JobRunner()
{
    // First of all: coroutines that wake while the members go must see the runner gone.
    _lifetime.End();
}

void JobRunner::SetStallWindow(std::chrono::milliseconds window)
{
    // A running download keeps the manager it was started on.
    if (!_jobRunning) _downloadManager = std::make_unique<Download::MapDownloadManager>(window);
}

bool JobRunner::TakeQualityOfMap(const std::string& mapId)
{
    const std::filesystem::path path = Platform::GetDatabasePath(mapId);
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) return false;
    std::optional<std::string> stored;
    try {
        Data::MapDatabase database(path);
        database.Open();
        stored = database.GetMetadata("quality");
    } catch (...) {
        return false;
    }
    if (!stored) return false;
    if (const auto quality = Data::ParseMapQuality(*stored)) _selectedQuality = *quality;
    return true;
}

void JobRunner::Publish() { OverlayChanged.Raise(_overlay); }

Platform::CancellationToken JobRunner::BeginJob(JobKind kind, int count)
{
    _jobRunning = true;
    _overlay.Visible = true;
    _overlay.RetryShown = false;
    _overlay.CancelLabel = std::string(JobTexts::Cancel);
    _overlay.CancelShown = true;
    _overlay.DotCount = kind == JobKind::Batch ? count : 0;
    _overlay.DotsDone = 0;
    _overlay.DotCurrent = kind == JobKind::Batch ? 0 : -1;
    _cts = std::make_unique<Platform::CancellationTokenSource>();
    _cancelledByUser = false;
    Publish();
    RunningChanged.Raise(true);
    return _cts->Token();
}

void JobRunner::EndJob(bool failed)
{
    // The overlay covers the whole page: after a stall or a failure its
    // Cancel button stays, as Close, so that the page can be reached again.
    _overlay.CancelLabel = std::string(failed ? JobTexts::Close : JobTexts::Cancel);
    _overlay.CancelShown = failed;
    _overlay.CancelEnabled = true;
    _overlay.DotCount = 0;
    _overlay.DotsDone = 0;
    _overlay.DotCurrent = -1;
    _jobRunning = false;
    Publish();
    RunningChanged.Raise(false);
}

bool JobRunner::FinishedDespiteCancel(const Platform::CancellationToken& token)
{
    // Cancel came after the map had been replaced and recorded: the job is a
    // success, and the overlay says why it did not cancel.
    if (!token.IsCancellationRequested() || !_cancelledByUser) return false;
    _overlay.Visible = true;
    _overlay.Status = std::string(JobTexts::AlreadyFinished);
    _overlay.Detail.clear();
    Publish();
    return true;
}

Platform::Task<void> JobRunner::RunCurrentJobAsync()
{
    if (!_currentJob || _jobRunning) co_return;
    std::vector<Download::MapRegion> jobs{*_currentJob};
    co_await RunAsync(std::move(jobs), JobKind::Single);
}

Platform::Task<void> JobRunner::RunAsync(std::vector<Download::MapRegion> jobs, JobKind kind)
{
    if (_jobRunning || jobs.empty()) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const int count = static_cast<int>(jobs.size());
    const Platform::CancellationToken token = BeginJob(kind, count);

    int done = 0;
    std::string mapId = jobs.front().Group;
    bool cancelled = false;
    bool finishedDespiteCancel = false;
    std::exception_ptr jobFailure;
    try {
        bool opened = false;
        for (const Download::MapRegion& job : jobs) {
            _currentJob = job;
            if (kind == JobKind::Batch) {
                _overlay.DotsDone = done;
                _overlay.DotCurrent = done;
                Publish();
            }
            mapId = job.Group;
            opened = co_await RunJobAsync(job, token);
            if (alive.Expired()) co_return;
            ++done;
        }
        if (kind == JobKind::Batch) {
            _overlay.DotsDone = done;
            _overlay.DotCurrent = -1;
        }
        // A switch made meanwhile shows its own map.
        _overlay.Visible = false;
        Publish();
        if (opened) ViewRequested.Raise(View::ImportedMap);
        finishedDespiteCancel = FinishedDespiteCancel(token);
    } catch (const Platform::OperationCanceledException&) {
        cancelled = true;
    } catch (...) {
        jobFailure = std::current_exception();
    }
    if (alive.Expired()) co_return;

    std::exception_ptr failure;
    if (cancelled && !_cancelledByUser) {
        // The window closed: a close is no cancel, so the partial download
        // and the extract stay for the next download of the region.
    } else if (jobFailure) {
        // The map recorded as active is the batch's once a job is done.
        co_await ShowJobFailureAsync(jobFailure, kind, done + 1, count);
        if (alive.Expired()) co_return;
        if (kind == JobKind::Single) {
            _overlay.RetryShown = true;
            Publish();
        }
    } else if (cancelled) {
        try {
            _overlay.Status = std::string(JobTexts::CleaningUp);
            Publish();
            co_await CleanupPartialData();
            if (alive.Expired()) co_return;
            _overlay.Status = JobTexts::CancelledAfter(kind, done, count);
            _overlay.Detail.clear();
            if (done > 0 && !InstalledMapRecords::LoadMapNames().Empty()) {
                // The clean-up closed the map: the jobs done are shown as after a finished import.
                Publish();
                const OpenMapController::OpenOutcome opened =
                    co_await _openMap.OpenImportedMapAsync(Platform::GetDatabasePath(mapId));
                if (alive.Expired()) co_return;
                _overlay.Visible = false;
                Publish();
                if (opened == OpenMapController::OpenOutcome::Opened) ViewRequested.Raise(View::ImportedMap);
            } else {
                _overlay.Visible = false;
                Publish();
                co_await ShowActiveMapOrBrowserAsync();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.Expired()) co_return;
    }

    EndJob(jobFailure != nullptr || finishedDespiteCancel);
    if (failure) std::rethrow_exception(failure);
}

Platform::Task<void> JobRunner::ShowJobFailureAsync(std::exception_ptr failure, JobKind kind, int index, int count)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // Behind the overlay the map recorded as active is drawn again, for when it is closed.
    co_await RestoreActiveMapAsync();
    if (alive.Expired()) co_return;
    // The title of the step that failed would stay above the failure's text.
    try {
        std::rethrow_exception(failure);
    } catch (const Download::DownloadStalledException&) {
        _overlay.Title = std::string(JobTexts::StalledTitle);
        _overlay.Status = JobTexts::StalledStatus(kind, index, count);
        _overlay.Detail = JobTexts::StalledDetail(kind);
    } catch (const ImportFailedException&) {
        _overlay.Title = std::string(JobTexts::ImportFailedTitle);
        _overlay.Status = JobTexts::ErrorPrefix(kind, index, count) + JobTexts::FormatDownloadError(failure);
        _overlay.Detail.clear();
    } catch (...) {
        _overlay.Status = JobTexts::ErrorPrefix(kind, index, count) + JobTexts::FormatDownloadError(failure);
        _overlay.Detail.clear();
    }
    Publish();
}

Platform::Task<bool> JobRunner::RestoreActiveMapAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const bool restored = co_await _openMap.RestoreActiveMapAsync();
    if (alive.Expired()) co_return false;
    if (restored) ViewRequested.Raise(View::ActiveMap);
    co_return restored;
}

Platform::Task<void> JobRunner::ShowActiveMapOrBrowserAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    bool shown = false;
    if (!InstalledMapRecords::LoadMapNames().Empty()) shown = co_await RestoreActiveMapAsync();
    if (alive.Expired() || shown) co_return;
    ViewRequested.Raise(View::Browser);
}

Platform::FireAndForget JobRunner::Close()
{
    if (_jobRunning) co_return;
    _overlay.Visible = false;
    _overlay.RetryShown = false;
    _overlay.CancelShown = false;
    _overlay.CancelLabel = std::string(JobTexts::Cancel);
    Publish();
    co_await ShowActiveMapOrBrowserAsync();
}

void JobRunner::Cancel()
{
    if (!_jobRunning) return;
    // Only the token: the running step notices it at its next check. Only
    // this cancel, not the window's close, throws the downloaded data away.
    _cancelledByUser = true;
    if (_cts) _cts->Cancel();
    _overlay.CancelEnabled = false;
    _overlay.Status = std::string(JobTexts::Cancelling);
    Publish();
}

void JobRunner::Abandon() noexcept
{
    if (_cts) _cts->Cancel();
}

Platform::Task<bool> JobRunner::RunJobAsync(Download::MapRegion job, Platform::CancellationToken token)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // The runner went while the job waited: nothing of it may be touched.
    const auto ensureAlive = [&alive] {
        if (alive.Expired()) throw Platform::OperationCanceledException();
    };

    Platform::Task<std::optional<std::filesystem::path>> existing = _downloadManager->GetExistingMapPath(job);
    std::optional<std::filesystem::path> extract = co_await existing;
    ensureAlive();
    if (!extract) {
        _overlay.Title = std::string(JobTexts::Downloading);
        _overlay.Status = job.Name;
        _overlay.Progress = 0;
        _overlay.Detail.clear();
        Publish();
        // Reports still queued when the download ends are dropped.
        Platform::LifetimeGuard subscribed;
        const auto subscription = _downloadManager->Progress +=
            [this, alive, attached = subscribed.Watch()](const Download::DownloadProgress& p) {
                const Download::DownloadProgress progress = p;
                Platform::Dispatcher::Post([this, alive, attached, progress] {
                    if (!alive.Expired() && !attached.Expired()) OnDownloadProgress(progress);
                });
            };
        std::exception_ptr failure;
        try {
            Platform::Task<std::filesystem::path> download = _downloadManager->DownloadAsync(job, token);
            extract = co_await download;
        } catch (...) {
            failure = std::current_exception();
        }
        ensureAlive();
        _downloadManager->Progress -= subscription;
        subscribed.End();
        if (failure) std::rethrow_exception(failure);
    }

    _overlay.Title = std::string(JobTexts::Importing);
    _overlay.Status = job.Name;
    _overlay.Progress = 0;
    _overlay.Detail.clear();
    Publish();

    Platform::Task<std::filesystem::path> targetPath = _downloadManager->GetDatabasePath(job);
    const std::filesystem::path target = co_await targetPath;
    ensureAlive();

    // The import replaces the map file once it is complete: it must not be
    // open then. Another open map stays open meanwhile.
    if (_openMap.Database() && _openMap.Database()->Path() == target) {
        co_await _openMap.CloseOpenMapAsync();
        ensureAlive();
    }

    Data::MapImporter importer;
    importer.Quality = _selectedQuality;
    // Raised on the import thread: the overlay takes the reports on the UI thread only.
    Platform::LifetimeGuard subscribed;
    const auto subscription =
        importer.Progress += [this, alive, attached = subscribed.Watch()](const Data::ImportProgress& p) {
            const Data::ImportProgress progress = p;
            Platform::Dispatcher::Post([this, alive, attached, progress] {
                if (!alive.Expired() && !attached.Expired()) OnImportProgress(progress);
            });
        };
    std::exception_ptr failure;
    try {
        // All or nothing: a failure or a cancel leaves the map file as it was.
        Platform::Task<void> import = importer.ImportAsync(*extract, target, token, job.Id, job.Name);
        co_await import;
    } catch (...) {
        failure = std::current_exception();
    }
    importer.Progress -= subscription;
    ensureAlive();
    subscribed.End();
    if (failure) {
        // An extract cut short goes back to being the partial download, which
        // Retry resumes; a damaged one goes, so that Retry fetches it anew
        // instead of importing the same bad file again.
        const std::filesystem::path extractPath = *extract;
        const auto keepOrDrop = [extractPath, failure] {
            Download::MapDownloadManager::KeepOrDropFailedExtract(extractPath, failure);
        };
        co_await Platform::RunOnThreadPool(keepOrDrop);
        ensureAlive();
        try {
            std::rethrow_exception(failure);
        } catch (const Platform::OperationCanceledException&) {
            throw;
        } catch (...) {
            throw ImportFailedException(failure);
        }
    }

    InstalledMapRecords::SetMapName(job.Group, MapDisplayText::BuildMapDisplayName(job.Group, job.Id, _catalogue()));
    _openMap.SetActiveMapId(job.Group);
    InstalledMapRecords::RegisterInstalledRegion(job.Id, job.Group);

    // The map imported becomes the open map, for the page to show, unless a
    // switch made meanwhile has opened another.
    const OpenMapController::OpenOutcome opened = co_await _openMap.OpenImportedMapAsync(target);
    ensureAlive();

    if (_deletePbfAfterImport) {
        std::error_code ignored;
        if (std::filesystem::exists(*extract, ignored)) std::filesystem::remove(*extract, ignored);
    }
    co_return opened == OpenMapController::OpenOutcome::Opened;
}

Platform::Task<void> JobRunner::CleanupPartialData()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    try {
        co_await _openMap.CloseOpenMapAsync();
        if (alive.Expired() || !_currentJob) co_return;
        const std::string fileName = _currentJob->FileName;
        const auto work = [fileName] {
            try {
                const std::filesystem::path maps = Platform::GetMapsFolder();
                std::error_code ignored;
                std::filesystem::remove(maps / (fileName + std::string(Download::MapDownloadManager::PartialSuffix)),
                                        ignored);
                std::filesystem::remove(maps / fileName, ignored);
            } catch (...) {
            }
        };
        co_await Platform::RunOnThreadPool(work);
    } catch (...) {
    }
}

void JobRunner::OnDownloadProgress(const Download::DownloadProgress& progress)
{
    _overlay.Progress = progress.Percent;
    _overlay.Detail = JobTexts::DownloadDetail(progress);
    Publish();
}

void JobRunner::OnImportProgress(const Data::ImportProgress& progress)
{
    _overlay.Progress = progress.Percent;
    if (auto title = JobTexts::ImportTitle(progress)) _overlay.Title = std::move(*title);
    _overlay.Detail = JobTexts::ImportDetail(progress);
    Publish();
}

} // namespace Kelvane
