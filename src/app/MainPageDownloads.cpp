// Downloading a region and importing it: the questions before a job, and the
// job runner's overlay and views applied to the page.
#include "app/InstalledMapRecords.h"
#include "app/MainPage.h"

#include "app/OrderedStringSet.h"
#include "app/controllers/JobTexts.h"
#include "platform/app/DisplayRequest.h"
#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentDialog.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"

#include <utility>

namespace Kelvane {

using Platform::Visibility;

namespace {

// Takes a region from the request to a running import and mirrors the job runner's state on the
// page. A request is refused while a job runs; otherwise the job is handed to _jobs, the user
// confirms a repeated download and picks a quality, and the runner starts. Its views, running
// state and overlay are then applied to the page's controls. Retry runs the job that the runner
// still holds, without asking again.
constexpr std::string_view RedownloadCommand = "Re-download";
constexpr std::string_view CancelCommand = "Cancel";
constexpr std::string_view QualityGroup = "Quality";

// The shared group name makes the buttons exclude one another, so checking one clears the rest.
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
    if (_jobs.IsRunning()) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const Download::GeofabrikIndex::RegionPtr region = _catalog->GetRegion(regionId);
    if (!region) co_return;
    Download::MapRegion job = Download::MapRegion::FromGeofabrikRegion(*region);
    // The country's id serves as the map's id when the quality is asked for below.
    job.Group = _catalog->GetCountryId(regionId);
    // RunCurrentJobAsync takes no argument: it runs the job set here, both now and on a retry.
    _jobs.SetCurrentJob(job);

    if (InstalledMapRecords::LoadInstalledRegions().Contains(regionId)) {
        Platform::MessageDialog dialog("\"" + region->Name + "\" is already installed. Download and re-import it?",
                                       "Already Downloaded");
        dialog.Commands().push_back({std::string(RedownloadCommand)});
        dialog.Commands().push_back({std::string(CancelCommand)});
        // Enter and Escape both choose Cancel, so an installed map is imported again only on a
        // deliberate choice.
        dialog.SetDefaultCommandIndex(1);
        dialog.SetCancelCommandIndex(1);
        Platform::Task<Platform::UICommand> shown = dialog.ShowAsync();
        const Platform::UICommand choice = co_await shown;
        if (alive.Expired() || choice.Label != RedownloadCommand) co_return;
    }

    Platform::Task<bool> picked = PickImportQualityAsync(job.Group);
    const bool proceed = co_await picked;
    // Asked again because another job may have started while the dialogs were open.
    if (alive.Expired() || !proceed || _jobs.IsRunning()) co_return;
    // Closed only now, so that declining either question leaves the manager as it was.
    MapManagerPanel->SetVisibility(Visibility::Collapsed);
    co_await _jobs.RunCurrentJobAsync();
}

// Gives true once a quality is settled and false when the dialog is left without OK, which makes
// DownloadRegion stop before the job.
Platform::Task<bool> MainPage::PickImportQualityAsync(std::string mapId)
{
    // When the runner already has a quality for this map, the question is skipped.
    if (_jobs.TakeQualityOfMap(mapId)) co_return true;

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
    // Tested from the lowest quality up, with Original as the remainder. With Medium checked, the
    // first test fails and the second decides; OK without touching the buttons gives Original,
    // which starts checked.
    _jobs.SetQuality(low->IsChecked()      ? Data::MapQuality::Low
                     : medium->IsChecked() ? Data::MapQuality::Medium
                     : high->IsChecked()   ? Data::MapQuality::High
                                           : Data::MapQuality::Original);
    co_return true;
}

// An imported map gets a new renderer and is centred through ShowImportedMap, while the active map
// keeps the current view and is only redrawn and indexed again.
void MainPage::OnJobView(JobRunner::View view)
{
    switch (view) {
    case JobRunner::View::ImportedMap: ShowImportedMap(); break;
    case JobRunner::View::ActiveMap:
        RedrawMap();
        _openMap.BuildBoxIndexAsync();
        break;
    case JobRunner::View::Browser: ShowMapManager(true); break;
    }
}

void MainPage::OnJobRunningChanged(bool running)
{
    // The screen stays on while a job runs.
    if (running) {
        // Kept apart from the GPS request in _displayRequest, so that the end of a job does not
        // release the screen while a position is followed.
        _jobDisplayRequest = std::make_unique<Platform::DisplayRequest>();
        _jobDisplayRequest->RequestActive();
    } else {
        _jobDisplayRequest.reset();
    }
}

// Sets the controls from the whole overlay each time, so a call does not depend on which fields
// changed since the last one.
void MainPage::ApplyJobOverlay(const JobOverlay& overlay)
{
    const auto shown = [](bool visible) { return visible ? Visibility::Visible : Visibility::Collapsed; };
    ProgressOverlay->SetVisibility(shown(overlay.Visible));
    TxtProgressTitle->SetText(overlay.Title);
    TxtProgressStatus->SetText(overlay.Status);
    TxtProgressDetail->SetText(overlay.Detail);
    DownloadProgressBar->SetValue(overlay.Progress);
    // The label is written only when the button is about to show; hidden, it keeps its old text.
    if (overlay.RetryShown) BtnDownload->SetContent(std::string(JobTexts::Retry));
    BtnDownload->SetVisibility(shown(overlay.RetryShown));
    BtnCancel->SetContent(overlay.CancelLabel);
    BtnCancel->SetVisibility(shown(overlay.CancelShown));
    BtnCancel->SetIsEnabled(overlay.CancelEnabled);
    if (overlay.DotCount > 0) {
        // Dots are rebuilt only when their number changes. A batch of five builds them at its
        // first overlay, and later overlays with the same count only update them.
        if (!_batchDots || _batchDots->size() != static_cast<std::size_t>(overlay.DotCount)) {
            BuildBatchDots(overlay.DotCount);
        }
        UpdateBatchDots(overlay.DotsDone, overlay.DotCurrent);
    } else if (_batchDots) {
        // A count of zero means no batch. Dropping the dots as well as hiding the panel makes the
        // next batch build its own, even with the same count.
        BatchDotsPanel->SetVisibility(Visibility::Collapsed);
        BatchDotsPanel->Children().Clear();
        _batchDots.reset();
    }
}

void MainPage::BtnCancel_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    // One button has two roles: it cancels a running job, and once nothing runs it closes what the
    // job left on screen.
    if (_jobs.IsRunning()) {
        _jobs.Cancel();
    } else {
        _jobs.Close();
    }
}

void MainPage::BtnDownload_Click(Platform::Button&, Platform::RoutedEventArgs&) { RetryDownloadAsync(); }

Platform::FireAndForget MainPage::RetryDownloadAsync() { co_await _jobs.RunCurrentJobAsync(); }

} // namespace Kelvane
