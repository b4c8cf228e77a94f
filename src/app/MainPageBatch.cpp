// "Download all": every leaf under the browsed region, one job after another
// into the map of its group, with a row of progress dots.
#include "app/MainPage.h"

#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/StackPanel.h"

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

} // namespace

void MainPage::BtnDownloadAll_Click(Platform::Button&, Platform::RoutedEventArgs&) { DownloadAllAsync(); }

Platform::FireAndForget MainPage::DownloadAllAsync()
{
    if (_jobs.IsRunning() || !_browseParentId) co_return;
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
    if (alive.Expired() || !proceed || _jobs.IsRunning()) co_return;
    MapManagerPanel->SetVisibility(Visibility::Collapsed);
    co_await _jobs.RunAsync(std::move(jobs), JobKind::Batch);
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
