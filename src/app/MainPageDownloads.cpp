// Downloading a region and importing it: the questions before a job, the job
// with its progress overlay, the flow from extract to map, errors and clean-up.
#include "app/MainPage.h"

#include "app/ImportFailedException.h"
#include "app/MapDisplayText.h"
#include "app/NumberText.h"
#include "app/OrderedStringMap.h"
#include "app/OrderedStringSet.h"
#include "data/ImportProgress.h"
#include "data/MapDatabase.h"
#include "data/MapImporter.h"
#include "download/DownloadProgress.h"
#include "download/DownloadStalledException.h"
#include "download/HttpStatusException.h"
#include "download/MapDownloadManager.h"
#include "download/UnconfirmedDownloadException.h"
#include "platform/app/DisplayRequest.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/LifetimeGuard.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/ThreadPool.h"
#include "platform/network/HttpRequestException.h"
#include "platform/storage/MapsFolder.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentDialog.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"

#include <clocale>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Kelvane {

using Platform::Visibility;

namespace {

constexpr std::string_view RedownloadCommand = "Re-download";
constexpr std::string_view CancelCommand = "Cancel";
constexpr std::string_view QualityGroup = "Quality";
constexpr std::string_view RetryText = "Retry";
constexpr std::string_view CloseText = "Close";
constexpr std::string_view StalledTitle = "Download stalled";
constexpr std::string_view ImportFailedTitle = "Import failed";
constexpr std::string_view StalledText = "Download stalled \u2014 no data received for 10 seconds.";
constexpr std::string_view PartialKeptText = "The partial download is kept. Tap Retry to resume.";
constexpr std::string_view AlreadyFinishedText = "The import had already finished.";

// A byte count in MB, with one decimal.
std::string Megabytes(std::int64_t bytes)
{
    return NumberText::Fixed(static_cast<double>(bytes) * (1.0 / 1048576.0), 1);
}

// A whole number with the locale's thousands separator, or a comma where the
// locale has none.
std::string GroupedWholeNumber(std::int64_t value)
{
    const std::lconv* conventions = std::localeconv();
    const std::string separator =
        conventions && conventions->thousands_sep && *conventions->thousands_sep ? conventions->thousands_sep : ",";
    const std::string digits = std::to_string(value);
    const std::size_t first = digits.front() == '-' ? 1 : 0;
    std::string text = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (i > first && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

std::shared_ptr<Platform::RadioButton> QualityButton(std::string_view text, bool checked)
{
    auto button = std::make_shared<Platform::RadioButton>();
    button->SetContent(std::string(text));
    button->SetGroupName(std::string(QualityGroup));
    button->SetIsChecked(checked);
    return button;
}

} // namespace

Platform::FireAndForget MainPage::DownloadRegion(std::string regionId)
{
    // One job or batch at a time; the running one keeps its job.
    if (_jobRunning) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const Download::GeofabrikIndex::RegionPtr region = _catalog->GetRegion(regionId);
    if (!region) co_return;
    Download::MapRegion job = Download::MapRegion::FromGeofabrikRegion(*region);
    job.Group = _catalog->GetCountryId(regionId);
    _currentJob = job;

    if (LoadInstalledRegions().Contains(regionId)) {
        Platform::MessageDialog dialog("\"" + region->Name + "\" is already installed. Download and re-import it?",
                                       "Already Downloaded");
        dialog.Commands().push_back({std::string(RedownloadCommand)});
        dialog.Commands().push_back({std::string(CancelCommand)});
        dialog.SetDefaultCommandIndex(1);
        dialog.SetCancelCommandIndex(1);
        Platform::Task<Platform::UICommand> shown = dialog.ShowAsync();
        const Platform::UICommand choice = co_await shown;
        if (alive.Expired() || choice.Label != RedownloadCommand) co_return;
    }

    Platform::Task<bool> picked = PickImportQualityAsync(job.Group);
    const bool proceed = co_await picked;
    if (alive.Expired() || !proceed || _jobRunning) co_return;
    MapManagerPanel->SetVisibility(Visibility::Collapsed);
    co_await StartDownloadAndImport();
}

Platform::Task<bool> MainPage::PickImportQualityAsync(std::string mapId)
{
    // The first region of a group fixes its quality; later ones follow it.
    const std::filesystem::path path = Platform::GetDatabasePath(mapId);
    std::error_code missing;
    if (std::filesystem::exists(path, missing)) {
        std::optional<std::string> stored;
        try {
            Data::MapDatabase database(path);
            database.Open();
            stored = database.GetMetadata("quality");
        } catch (...) {
            stored.reset();
        }
        if (stored) {
            // A name that is no quality keeps the quality chosen last.
            if (const auto quality = Data::ParseMapQuality(*stored)) _selectedQuality = *quality;
            co_return true;
        }
    }

    const auto original = QualityButton("Original \u2014 full detail, largest DB", true);
    const auto high = QualityButton("High \u2014 no footpaths", false);
    const auto medium = QualityButton("Medium \u2014 major roads + large areas", false);
    const auto low = QualityButton("Low \u2014 main roads only, smallest DB", false);
    auto stack = std::make_shared<Platform::StackPanel>();
    for (const auto& button : {original, high, medium, low}) stack->Children().Append(button);

    Platform::ContentDialog dialog;
    dialog.SetTitle("Map Quality");
    dialog.SetContent(stack);
    dialog.SetPrimaryButtonText("OK");
    dialog.SetSecondaryButtonText(std::string(CancelCommand));
    Platform::Task<Platform::ContentDialogResult> shown = dialog.ShowAsync();
    const Platform::ContentDialogResult result = co_await shown;
    if (result != Platform::ContentDialogResult::Primary) co_return false;
    if (low->IsChecked()) {
        _selectedQuality = Data::MapQuality::Low;
    } else if (medium->IsChecked()) {
        _selectedQuality = Data::MapQuality::Medium;
    } else if (high->IsChecked()) {
        _selectedQuality = Data::MapQuality::High;
    } else {
        _selectedQuality = Data::MapQuality::Original;
    }
    co_return true;
}

Platform::CancellationToken MainPage::BeginJob()
{
    _jobRunning = true;
    ProgressOverlay->SetVisibility(Visibility::Visible);
    BtnDownload->SetVisibility(Visibility::Collapsed);
    BtnCancel->SetContent(std::string(CancelCommand));
    BtnCancel->SetVisibility(Visibility::Visible);
    _cts = std::make_unique<Platform::CancellationTokenSource>();
    _cancelledByUser = false;
    return _cts->Token();
}

bool MainPage::FinishedDespiteCancel(const Platform::CancellationToken& token)
{
    // Cancel came after the map had been replaced and recorded: the job is a
    // success, and the overlay says why it did not cancel.
    if (!token.IsCancellationRequested() || !_cancelledByUser) return false;
    ProgressOverlay->SetVisibility(Visibility::Visible);
    TxtProgressStatus->SetText(std::string(AlreadyFinishedText));
    TxtProgressDetail->SetText(std::string());
    return true;
}

Platform::Task<void> MainPage::StartDownloadAndImport()
{
    if (_jobRunning || !_currentJob) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const Platform::CancellationToken token = BeginJob();
    Platform::DisplayRequest displayRequest;
    displayRequest.RequestActive();

    bool cancelled = false;
    bool finishedDespiteCancel = false;
    std::exception_ptr jobFailure;
    try {
        const Download::MapRegion job = *_currentJob;
        const bool opened = co_await DownloadAndImportRegionAsync(job, token);
        if (alive.Expired()) co_return;
        if (opened) ShowImportedMap();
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
        Platform::Task<void> shown =
            ShowJobFailureAsync(jobFailure, std::string(StalledText), std::string(PartialKeptText), std::string());
        co_await shown;
        if (alive.Expired()) co_return;
        BtnDownload->SetContent(std::string(RetryText));
        BtnDownload->SetVisibility(Visibility::Visible);
    } else if (cancelled) {
        try {
            TxtProgressStatus->SetText("Cancelled. Cleaning up...");
            co_await CleanupPartialData();
            if (alive.Expired()) co_return;
            TxtProgressStatus->SetText("Cancelled.");
            TxtProgressDetail->SetText(std::string());
            ProgressOverlay->SetVisibility(Visibility::Collapsed);
            co_await ShowActiveMapOrBrowserAsync();
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.Expired()) co_return;
    }

    EndJob(jobFailure != nullptr || finishedDespiteCancel);
    displayRequest.RequestRelease();
    if (failure) std::rethrow_exception(failure);
}

Platform::Task<void> MainPage::ShowJobFailureAsync(std::exception_ptr failure, std::string stalledStatus,
                                                   std::string stalledDetail, std::string errorPrefix)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // Behind the overlay the map recorded as active is drawn again, for when it is closed.
    co_await RestoreActiveMapAsync();
    if (alive.Expired()) co_return;
    const auto showError = [&] {
        TxtProgressStatus->SetText(errorPrefix + FormatDownloadError(failure));
        TxtProgressDetail->SetText(std::string());
    };
    // The title of the step that failed would stay above the failure's text.
    try {
        std::rethrow_exception(failure);
    } catch (const Download::DownloadStalledException&) {
        TxtProgressTitle->SetText(std::string(StalledTitle));
        TxtProgressStatus->SetText(std::move(stalledStatus));
        TxtProgressDetail->SetText(std::move(stalledDetail));
    } catch (const ImportFailedException&) {
        TxtProgressTitle->SetText(std::string(ImportFailedTitle));
        showError();
    } catch (...) {
        showError();
    }
}

Platform::Task<bool> MainPage::RestoreActiveMapAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const bool shown = co_await _openMap.RestoreActiveMapAsync();
    if (alive.Expired() || !shown) co_return false;
    RedrawMap();
    _openMap.BuildBoxIndexAsync();
    co_return true;
}

Platform::Task<void> MainPage::ShowActiveMapOrBrowserAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    bool shown = false;
    if (!LoadMapNames().Empty()) shown = co_await RestoreActiveMapAsync();
    if (alive.Expired() || shown) co_return;
    ShowMapManager(true);
}

void MainPage::EndJob(bool failed)
{
    // The overlay covers the whole page: after a stall or a failure its
    // Cancel button stays, as Close, so that the page can be reached again.
    BtnCancel->SetContent(std::string(failed ? CloseText : CancelCommand));
    BtnCancel->SetVisibility(failed ? Visibility::Visible : Visibility::Collapsed);
    BtnCancel->SetIsEnabled(true);
    _jobRunning = false;
}

Platform::FireAndForget MainPage::CloseFailedJob()
{
    ProgressOverlay->SetVisibility(Visibility::Collapsed);
    BtnDownload->SetVisibility(Visibility::Collapsed);
    BtnCancel->SetVisibility(Visibility::Collapsed);
    BtnCancel->SetContent(std::string(CancelCommand));
    co_await ShowActiveMapOrBrowserAsync();
}

Platform::Task<bool> MainPage::DownloadAndImportRegionAsync(Download::MapRegion job, Platform::CancellationToken token)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // The page went while the job waited: nothing of it may be touched.
    const auto ensureAlive = [&alive] {
        if (alive.Expired()) throw Platform::OperationCanceledException();
    };

    Platform::Task<std::optional<std::filesystem::path>> existing = _downloadManager->GetExistingMapPath(job);
    std::optional<std::filesystem::path> extract = co_await existing;
    ensureAlive();
    if (!extract) {
        TxtProgressTitle->SetText("Downloading...");
        TxtProgressStatus->SetText(job.Name);
        DownloadProgressBar->SetValue(0);
        TxtProgressDetail->SetText(std::string());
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

    TxtProgressTitle->SetText("Importing...");
    TxtProgressStatus->SetText(job.Name);
    DownloadProgressBar->SetValue(0);
    TxtProgressDetail->SetText(std::string());

    Platform::Task<std::filesystem::path> targetPath = _downloadManager->GetDatabasePath(job);
    const std::filesystem::path target = co_await targetPath;
    ensureAlive();

    // The import replaces the map file once it is complete: the page must
    // not have it open then. Another open map stays open meanwhile.
    if (_openMap.Database() && _openMap.Database()->Path() == target) {
        co_await _openMap.CloseOpenMapAsync();
        ensureAlive();
    }

    Data::MapImporter importer;
    importer.Quality = _selectedQuality;
    // Raised on the import thread: the page sees the reports on the UI thread only.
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

    SetMapName(job.Group, MapDisplayText::BuildMapDisplayName(job.Group, job.Id, _catalog.get()));
    SetActiveMapId(job.Group);
    RegisterInstalledRegion(job.Id, job.Group);

    // The map imported becomes the page's open map, for the caller to show,
    // unless a switch made meanwhile has opened another.
    const OpenMapController::OpenOutcome opened = co_await _openMap.OpenImportedMapAsync(target);
    ensureAlive();

    if (_deletePbfAfterImport) {
        std::error_code ignored;
        if (std::filesystem::exists(*extract, ignored)) std::filesystem::remove(*extract, ignored);
    }
    co_return opened == OpenMapController::OpenOutcome::Opened;
}

std::string MainPage::FormatDownloadError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Download::HttpStatusException& e) {
        switch (e.StatusCode()) {
        case 403: return "Download blocked (403 Forbidden). The server refused the request.";
        case 404: return "File not found on server (404). The map may have moved or been renamed.";
        case 429: return "Too many requests (429). Please wait a moment and retry.";
        case 503: return "Server unavailable (503). Please try again later.";
        default:
            // The server's own failure: the user's connection is not at fault.
            if (e.StatusCode() >= 500 && e.StatusCode() <= 599) {
                return "The server failed (HTTP " + std::to_string(e.StatusCode()) + "). Please try again later.";
            }
            return "Download failed (HTTP " + std::to_string(e.StatusCode()) +
                   "). Please check your connection and retry.";
        }
    } catch (const ImportFailedException& e) {
        return std::string("Import failed: ") + e.what();
    } catch (const Download::UnconfirmedDownloadException& e) {
        return e.what();
    } catch (const Platform::HttpRequestException&) {
        return "Download failed. Please check your internet connection and retry.";
    } catch (const std::system_error& e) {
        // The file system's failures (std::filesystem::filesystem_error among them).
        return std::string("Storage error: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("Download failed: ") + e.what();
    } catch (...) {
        return "Download failed: unknown error";
    }
}

Platform::Task<void> MainPage::CleanupPartialData()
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

void MainPage::OnDownloadProgress(const Download::DownloadProgress& progress)
{
    DownloadProgressBar->SetValue(progress.Percent);
    const std::string total = progress.TotalBytes > 0 ? Megabytes(progress.TotalBytes) : "?";
    TxtProgressDetail->SetText(Megabytes(progress.BytesReceived) + " / " + total + " MB");
}

void MainPage::OnImportProgress(const Data::ImportProgress& progress)
{
    DownloadProgressBar->SetValue(progress.Percent);
    switch (progress.Phase) {
    case Data::ImportPhase::Nodes:
        TxtProgressTitle->SetText("Importing Nodes...");
        TxtProgressDetail->SetText(GroupedWholeNumber(progress.NodeCount) + " nodes (" +
                                   NumberText::Fixed(progress.Percent, 0) + "%)");
        break;
    case Data::ImportPhase::Ways:
        TxtProgressTitle->SetText("Importing Ways...");
        TxtProgressDetail->SetText(GroupedWholeNumber(progress.WayCount) + " ways (" +
                                   NumberText::Fixed(progress.Percent, 0) + "%)");
        break;
    case Data::ImportPhase::BuildingIndex:
        TxtProgressTitle->SetText("Building Index...");
        TxtProgressDetail->SetText(NumberText::Fixed(progress.Percent, 0) + "%");
        break;
    case Data::ImportPhase::Done:
        TxtProgressDetail->SetText("Done: " + GroupedWholeNumber(progress.NodeCount) + " nodes, " +
                                   GroupedWholeNumber(progress.WayCount) + " ways");
        break;
    }
}

void MainPage::BtnCancel_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    if (!_jobRunning) {
        CloseFailedJob();
        return;
    }
    // Only the token: the running step notices it at its next check. Only
    // this cancel, not the window's close, throws the downloaded data away.
    _cancelledByUser = true;
    if (_cts) _cts->Cancel();
    BtnCancel->SetIsEnabled(false);
    TxtProgressStatus->SetText("Cancelling...");
}

void MainPage::BtnDownload_Click(Platform::Button&, Platform::RoutedEventArgs&) { RetryDownloadAsync(); }

Platform::FireAndForget MainPage::RetryDownloadAsync()
{
    // Asks nothing again: the last quality, and the download resumes from its partial file.
    if (!_currentJob || _jobRunning) co_return;
    co_await StartDownloadAndImport();
}

} // namespace Kelvane
