// The offer to download the catalogue region under the centre of the view.
#include "app/InstalledMapRecords.h"
#include "app/MainPage.h"

#include "app/OrderedStringSet.h"
#include "platform/async/DispatcherTimer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessageDialog.h"

#include <chrono>
#include <utility>

namespace Kelvane {

using Platform::Visibility;

namespace {

// Offers to download the region in view once the map has come to rest. Redraws restart a short
// timer, and its tick looks up the region under the centre and shows or hides the button. The
// region found is kept in _downloadHereRegion, which is set when the button is shown and cleared
// when it is hidden. A tap asks for confirmation and hands the region's id to DownloadRegion. The
// lookups are coroutines that may outlive the page, so each resumption checks the lifetime watch
// before touching a member.
constexpr std::chrono::milliseconds DownloadHereDelay{400};
constexpr std::string_view DownloadCommand = "Download";
constexpr std::string_view CancelCommand = "Cancel";

} // namespace

void MainPage::ScheduleDownloadHereCheck()
{
    // Created on first use, so the tick handler is attached once; attaching it on each call would
    // run the check several times per tick.
    if (!_downloadHereTimer) {
        _downloadHereTimer = std::make_unique<Platform::DispatcherTimer>();
        _downloadHereTimer->SetInterval(DownloadHereDelay);
        // Once, after the last redraw of a burst: the tick stops the timer.
        _downloadHereTimer->Tick += [this] {
            _downloadHereTimer->Stop();
            UpdateDownloadHereButton();
        };
    }
    // Restarting puts the tick off again: redraws at 0, 100 and 300 ms give a single check at
    // about 700 ms.
    _downloadHereTimer->Stop();
    _downloadHereTimer->Start();
}

Platform::FireAndForget MainPage::UpdateDownloadHereButton()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    try {
        if (ProgressOverlay->Visibility() == Visibility::Visible ||
            MapManagerPanel->Visibility() == Visibility::Visible) {
            HideDownloadHere();
            co_return;
        }
        // LoadCatalogAsync hands its failure back as a value, so it is tested here; a failure
        // thrown by the later steps ends in the outer catch.
        if (!_catalog->IsLoaded()) {
            const std::exception_ptr failure = co_await LoadCatalogAsync();
            if (alive.Expired()) co_return;
            if (failure) {
                HideDownloadHere();
                co_return;
            }
        }
        co_await _catalog->LoadBboxesAsync();
        if (alive.Expired()) co_return;

        // Read after the loads, as the view may have moved during them. The copies keep the later
        // lookups on one point even if the country outlines still have to load.
        const double lat = _viewport.CenterLat;
        const double lon = _viewport.CenterLon;
        if (IsPositionInInstalledRegion(lat, lon)) {
            HideDownloadHere();
            co_return;
        }
        Download::GeofabrikIndex::RegionPtr region = _catalog->FindRegionAt(lat, lon);
        if (!region) {
            HideDownloadHere();
            co_return;
        }

        // Near a border the boxes of neighbours overlap: the country whose
        // outline holds the centre decides, when the catalogue knows it.
        try {
            if (!_countries->IsLoaded()) co_await _countries->LoadAsync();
            if (alive.Expired()) co_return;
            const auto country = _countries->FindCountryAt(lat, lon);
            if (country && !country->IsoA2.empty()) {
                if (const auto isoRegion = _catalog->FindRegionByIso(country->IsoA2)) {
                    const std::string countryId = _catalog->GetCountryId(isoRegion->Id);
                    // The first match is replaced only when the country yields one of its own; an
                    // unknown country or a failed load leaves the region found by box.
                    if (auto candidate = _catalog->FindRegionAt(lat, lon, countryId)) region = std::move(candidate);
                }
            }
        } catch (...) {
        }
        if (alive.Expired()) co_return;

        _downloadHereRegion = std::move(region);
        BtnDownloadHere->SetVisibility(Visibility::Visible);
    } catch (...) {
        if (!alive.Expired()) HideDownloadHere();
    }
}

void MainPage::HideDownloadHere()
{
    _downloadHereRegion = nullptr;
    BtnDownloadHere->SetVisibility(Visibility::Collapsed);
}

// Needs the catalogue and its boxes loaded, which the caller awaits first. Edges count as inside:
// with a box from 47 to 55 north, 55.0 matches and 55.1 does not.
bool MainPage::IsPositionInInstalledRegion(double lat, double lon)
{
    for (const std::string& id : InstalledMapRecords::LoadInstalledRegions()) {
        const auto region = _catalog->GetRegion(id);
        // An installed id that the catalogue does not know, or knows without a box, cannot be
        // placed and is passed over.
        if (!region || !region->HasBbox) continue;
        if (region->MinLat <= lat && lat <= region->MaxLat && region->MinLon <= lon && lon <= region->MaxLon) {
            return true;
        }
    }
    return false;
}

void MainPage::BtnDownloadHere_Click(Platform::Button& sender, Platform::RoutedEventArgs& e)
{
    (void)sender;
    (void)e;
    OfferDownloadHereAsync();
}

Platform::FireAndForget MainPage::OfferDownloadHereAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // The region of the tap, whatever a later check offers meanwhile.
    const Download::GeofabrikIndex::RegionPtr region = _downloadHereRegion;
    if (!region) co_return;

    Platform::MessageDialog dialog("Do you want to download the map for \"" + region->Name + "\"?", "Download Map");
    dialog.Commands().push_back({std::string(DownloadCommand)});
    dialog.Commands().push_back({std::string(CancelCommand)});
    dialog.SetDefaultCommandIndex(0);
    dialog.SetCancelCommandIndex(1);
    const Platform::UICommand choice = co_await dialog.ShowAsync();
    // The label is compared with the constant that named the button, so another answer starts
    // nothing.
    if (alive.Expired() || choice.Label != DownloadCommand) co_return;
    HideDownloadHere();
    DownloadRegion(region->Id);
}

} // namespace Kelvane
