// "Download all": every leaf under the browsed region, one job after another
// into the map of its group, with a row of progress dots.
#include "app/MainPage.h"

#include "app/OrderedStringMap.h"
#include "data/MapDatabase.h"
#include "platform/app/DisplayRequest.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/storage/MapsFolder.h"
#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"

#include <algorithm>
#include <utility>

namespace Kelvane {

using Platform::Visibility;

namespace {

constexpr std::string_view DownloadAllCommand = "Download All";
constexpr std::string_view CancelCommand = "Cancel";

constexpr Platform::Color PendingDotColor = Platform::Color::FromArgb(0xFF9E9E9E);
constexpr Platform::Color CurrentDotColor = Platform::Color::FromArgb(0xFF64B5F6);
constexpr Platform::Color DoneDotColor = Platform::Color::FromArgb(0xFF4CAF50);

std::string RegionOfText(int index, int count)
{
    return std::to_string(index) + " of " + std::to_string(count);
}

} // namespace

void MainPage::BtnDownloadAll_Click(Platform::Button&, Platform::RoutedEventArgs&) { DownloadAllAsync(); }

Platform::FireAndForget MainPage::DownloadAllAsync()
{
    if (_jobRunning || !_browseParentId) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const std::string parentId = *_browseParentId;
    const Download::GeofabrikIndex::RegionPtr parent = _catalog->GetRegion(parentId);
    if (!parent) co_return;
    const std::string mapId = _catalog->GetCountryId(parentId);
    const Download::GeofabrikIndex::RegionList leaves = _catalog->GetLeafRegions(parentId);
    if (leaves.empty()) co_return;

    std::string lines;
    for (const auto& leaf : leaves) {
        if (!lines.empty()) lines += '\n';
        lines += "  \u2022 " + leaf->Name;
    }
    Platform::MessageDialog dialog("This will download all " + std::to_string(leaves.size()) + " sub-regions of \"" +
                                       parent->Name + "\" one by one:\n\n" + lines,
                                   "Download All Sub-regions");
    dialog.Commands().push_back({std::string(DownloadAllCommand)});
    dialog.Commands().push_back({std::string(CancelCommand)});
    dialog.SetDefaultCommandIndex(0);
    dialog.SetCancelCommandIndex(1);
    Platform::Task<Platform::UICommand> shown = dialog.ShowAsync();
    const Platform::UICommand choice = co_await shown;
    if (alive.Expired() || choice.Label != DownloadAllCommand) co_return;

    // Installed leaves are fetched and imported again like the others.
    std::vector<Download::MapRegion> jobs;
    jobs.reserve(leaves.size());
    for (const auto& leaf : leaves) {
        Download::MapRegion job = Download::MapRegion::FromGeofabrikRegion(*leaf);
        job.Group = mapId;
        jobs.push_back(std::move(job));
    }

    Platform::Task<bool> picked = PickImportQualityAsync(mapId);
    const bool proceed = co_await picked;
    if (alive.Expired() || !proceed || _jobRunning) co_return;
    MapManagerPanel->SetVisibility(Visibility::Collapsed);
    co_await StartBatchDownloadAndImport(std::move(jobs));
}

Platform::Task<void> MainPage::StartBatchDownloadAndImport(std::vector<Download::MapRegion> jobs)
{
    if (_jobRunning || jobs.empty()) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const Platform::CancellationToken token = BeginJob();
    Platform::DisplayRequest displayRequest;
    displayRequest.RequestActive();

    const int count = static_cast<int>(jobs.size());
    int done = 0;
    std::string batchMapId = jobs.front().Group;
    BuildBatchDots(count);
    UpdateBatchDots(0, 0);

    bool cancelled = false;
    bool finishedDespiteCancel = false;
    std::exception_ptr jobFailure;
    try {
        bool opened = false;
        for (const Download::MapRegion& job : jobs) {
            _currentJob = job;
            UpdateBatchDots(done, done);
            batchMapId = job.Group;
            opened = co_await DownloadAndImportRegionAsync(job, token);
            if (alive.Expired()) co_return;
            ++done;
        }
        UpdateBatchDots(done, -1);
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
        // The window closed: the downloaded data stays, as after a kill.
    } else if (jobFailure) {
        // The map recorded as active is the batch's once a job is done.
        const std::string region = RegionOfText(done + 1, count);
        Platform::Task<void> shown =
            ShowJobFailureAsync(jobFailure, "Stalled on region " + region + " \u2014 no data for 10 s.",
                                "The partial download is kept. You can retry manually.",
                                "Error on region " + region + ": ");
        co_await shown;
        if (alive.Expired()) co_return;
    } else if (cancelled) {
        try {
            TxtProgressStatus->SetText("Cancelled. Cleaning up...");
            co_await CleanupPartialData();
            if (alive.Expired()) co_return;
            TxtProgressStatus->SetText("Cancelled after " + RegionOfText(done, count) + " regions.");
            TxtProgressDetail->SetText(std::string());
            if (LoadMapNames().Empty()) {
                ProgressOverlay->SetVisibility(Visibility::Collapsed);
                ShowMapManager(true);
            } else if (done > 0) {
                // The clean-up closed the map: the jobs done are shown as after a finished import.
                const OpenMapController::OpenOutcome opened =
                    co_await _openMap.OpenImportedMapAsync(Platform::GetDatabasePath(batchMapId));
                if (alive.Expired()) co_return;
                if (opened == OpenMapController::OpenOutcome::Opened) ShowImportedMap();
            } else {
                ProgressOverlay->SetVisibility(Visibility::Collapsed);
                co_await ShowActiveMapOrBrowserAsync();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.Expired()) co_return;
    }

    BatchDotsPanel->SetVisibility(Visibility::Collapsed);
    BatchDotsPanel->Children().Clear();
    _batchDots.reset();
    EndJob(jobFailure != nullptr || finishedDespiteCancel);
    displayRequest.RequestRelease();
    if (failure) std::rethrow_exception(failure);
}

int MainPage::BatchDotSize(int count) noexcept
{
    // Integer division truncates toward zero, also for the negative widths of long rows.
    return std::clamp((339 - 3 * count) / count, 6, 40);
}

void MainPage::BuildBatchDots(int count)
{
    BatchDotsPanel->Children().Clear();
    _batchDots.emplace();
    _batchDots->reserve(static_cast<std::size_t>(count));
    const int size = BatchDotSize(count);
    for (int i = 0; i < count; ++i) {
        auto dot = std::make_shared<Platform::Border>();
        dot->SetWidth(size);
        dot->SetHeight(10);
        dot->SetCornerRadius(3);
        dot->SetMargin({i == 0 ? 0.0 : 3.0, 0, 0, 0});
        dot->SetBackground(Platform::SolidColorBrush(PendingDotColor));
        BatchDotsPanel->Children().Append(dot);
        _batchDots->push_back(std::move(dot));
    }
    BatchDotsPanel->SetVisibility(Visibility::Visible);
}

void MainPage::UpdateBatchDots(int done, int current)
{
    if (!_batchDots) return;
    for (std::size_t i = 0; i < _batchDots->size(); ++i) {
        const int index = static_cast<int>(i);
        const Platform::Color color = index < done      ? DoneDotColor
                                      : index == current ? CurrentDotColor
                                                         : PendingDotColor;
        (*_batchDots)[i]->SetBackground(Platform::SolidColorBrush(color));
    }
}

} // namespace Kelvane
