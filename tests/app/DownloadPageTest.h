#pragma once

#include "app/BrowseRegionItem.h"
#include "app/InstalledMapRecords.h"
#include "app/controllers/GpsControllerProbe.h"
#include "app/MainPage.h"
#include "app/controllers/JobTexts.h"
#include "data/MapDatabase.h"
#include "download/DownloadServer.h"
#include "download/MapDownloadManager.h"
#include "platform/app/DisplayRequest.h"
#include "platform/app/UnhandledExceptionEventArgs.h"
#include "platform/storage/AssetFolder.h"
#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Markup.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapRenderer.h"

#include "CatalogueServer.h"
#include "HeldOpening.h"
#include "PageTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kelvane {

// The page's insides, for the tests of the region browser, the download
// offer, the downloads and the batches.
struct DownloadsProbe {
    MainPage& Page;

    Platform::TextBlock& BrowseStatus() const { return *Page.TxtBrowseStatus; }
    Platform::ListView& Browse() const { return *Page.LvBrowse; }
    Platform::Button& BrowseBack() const { return *Page.BtnBrowseBack; }
    Platform::Button& DownloadAll() const { return *Page.BtnDownloadAll; }
    Platform::Button& DownloadHere() const { return *Page.BtnDownloadHere; }
    Platform::Grid& BrowsePanel() const { return *Page.BrowsePanel; }
    Platform::Grid& MyMapsPanel() const { return *Page.MyMapsPanel; }
    Platform::Grid& ManagerPanel() const { return *Page.MapManagerPanel; }
    Platform::Grid& Overlay() const { return *Page.ProgressOverlay; }
    Platform::TextBlock& ProgressTitle() const { return *Page.TxtProgressTitle; }
    Platform::TextBlock& ProgressStatus() const { return *Page.TxtProgressStatus; }
    Platform::TextBlock& ProgressDetail() const { return *Page.TxtProgressDetail; }
    Platform::Button& Retry() const { return *Page.BtnDownload; }
    Platform::Button& Cancel() const { return *Page.BtnCancel; }
    Platform::StackPanel& Dots() const { return *Page.BatchDotsPanel; }

    std::vector<BrowseRegionItem> BrowseItems() const
    {
        std::vector<BrowseRegionItem> items;
        for (const std::any& item : Page.LvBrowse->ItemsSource()) {
            items.push_back(std::any_cast<BrowseRegionItem>(item));
        }
        return items;
    }

    void SetGps(double lat, double lon) const
    {
        GpsControllerProbe{Page._gps}.SetPosition(lat, lon);
    }
    // A fix as the location source reports it.
    void Fix(double lat, double lon) const { GpsControllerProbe{Page._gps}.Fix(lat, lon, 10); }
    void SetZoom(double zoom) const { Page._viewport.Zoom = zoom; }
    void CenterOn(double lat, double lon) const
    {
        Page._viewport.CenterLat = lat;
        Page._viewport.CenterLon = lon;
        Page.RedrawMap();
    }
    // A download manager whose stall window suits a test.
    void SetStallWindow(std::chrono::milliseconds window) const
    {
        Page._jobs.SetStallWindow(window);
    }

    bool JobRunning() const { return Page._jobs.IsRunning(); }
    const std::optional<Download::MapRegion>& CurrentJob() const { return Page._jobs.CurrentJob(); }
    Data::MapQuality SelectedQuality() const { return Page._jobs.Quality(); }
    void SetSelectedQuality(Data::MapQuality quality) const { Page._jobs.SetQuality(quality); }
    const std::shared_ptr<Data::MapDatabase>& Database() const { return Page._openMap.Database(); }
    bool HasRenderer() const { return Page._openMap.Renderer() != nullptr; }
    const std::optional<std::string>& ActiveMapId() const { return Page._openMap.ActiveMapId(); }
    const Download::GeofabrikIndex::RegionPtr& OfferedRegion() const { return Page._downloadHereRegion; }
    bool HasBatchDots() const { return Page._batchDots.has_value(); }
    void DeletePbfAfterImport(bool value) const { Page._jobs.SetDeletePbfAfterImport(value); }

    void DownloadRegion(const std::string& id) const { Page.DownloadRegion(id); }
    // A job as Retry runs it: no question asked, the quality chosen last.
    void RunJob(Download::MapRegion job) const
    {
        Page._jobs.SetCurrentJob(std::move(job));
        Page.RetryDownloadAsync();
    }
    void ShowBrowser() const { Page.ShowMapManager(true); }
    Platform::Task<bool> PickImportQuality(const std::string& mapId) const
    {
        return Page.PickImportQualityAsync(mapId);
    }
    static int BatchDotSize(int count) { return MainPage::BatchDotSize(count); }
    void BuildBatchDots(int count) const { Page.BuildBatchDots(count); }
    static std::string FormatDownloadError(std::exception_ptr error) { return JobTexts::FormatDownloadError(error); }
    const Rendering::MapViewport& Viewport() const { return Page._viewport; }

    // An element that has no field of its own, from the page's markup.
    template <class T>
    T& Element(const std::string& name) const
    {
        return Page._markup->Get<T>(name);
    }
};

namespace Testing {

// The page of PageTest, whose "download_server" is the catalogue fixture's
// loopback server. Tests skip without the shared catalogue and extracts.
class DownloadPageTest : public PageTest {
protected:
    // Downloads and imports under the sanitizers take their time.
    static constexpr std::chrono::seconds Bound{90};

    void SetUp() override
    {
        if (!CatalogueServer::Available()) GTEST_SKIP() << "no shared catalogue or extracts";
        _catalogue = std::make_unique<CatalogueServer>();
        _home.Store()->SetString(Download::DownloadServer::SettingKey, _catalogue->Address());
        _application.UnhandledException += [this](Platform::Application&, Platform::UnhandledExceptionEventArgs& e) {
            e.Handled = true;
            _unhandled.push_back(e.Message);
        };
    }

    void TearDown() override
    {
        if (_page) {
            // A job still running would outlive the page's download manager.
            EXPECT_TRUE(IterateUntil([&] { return !Downloads().JobRunning(); }, Bound));
        }
        EXPECT_EQ(Platform::DisplayRequest::ActiveCount(), 0);
        for (const std::string& message : _unhandled) ADD_FAILURE() << "unhandled: " << message;
    }

    // Start-up over an empty folder ends on the browser's root list.
    void StartOnBrowserRoot()
    {
        Start(1000, 700);
        ASSERT_TRUE(IterateUntil([&] { return Status() == "Select Region" && !Downloads().BrowseItems().empty(); }));
    }

    // The catalogue's boxes come from the build's packaged asset, which a
    // build without the public sources goes without.
    static bool HasPackagedBoxes()
    {
        std::error_code missing;
        return std::filesystem::exists(Platform::AssetFolder::GetFilePath(Download::GeofabrikIndex::BboxAssetName),
                                       missing);
    }

    DownloadsProbe Downloads() const { return DownloadsProbe{*_page}; }
    std::string Status() const { return Downloads().BrowseStatus().Text(); }

    std::vector<std::string> BrowseNames() const
    {
        std::vector<std::string> names;
        for (const BrowseRegionItem& item : Downloads().BrowseItems()) names.push_back(item.Name);
        return names;
    }

    // The user's tap on the first row of the browser with the region's name.
    void TapRow(const std::string& name)
    {
        const auto items = Downloads().BrowseItems();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].Name != name) continue;
            Gtk::Widget& list = Downloads().Browse().Widget();
            GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list.gobj()), static_cast<int>(i));
            ASSERT_NE(row, nullptr);
            g_signal_emit_by_name(list.gobj(), "row-activated", row);
            return;
        }
        FAIL() << "no row " << name;
    }

    // Drills down from the listed level by the rows' names.
    void BrowseTo(std::initializer_list<std::string> names)
    {
        for (const std::string& name : names) {
            TapRow(name);
            ASSERT_TRUE(IterateUntil([&] { return Status().ends_with(name); })) << name;
        }
    }

    // Answers the next quality dialog with the button of that text checked.
    void ChooseQuality(const std::string& text)
    {
        _dialogs.Answer([text](Platform::ContentDialog& dialog) {
            auto& panel = static_cast<Platform::StackPanel&>(*dialog.Content());
            for (const auto& element : panel.Children().Elements()) {
                auto& button = static_cast<Platform::RadioButton&>(*element);
                if (button.Content().starts_with(text)) button.SetIsChecked(true);
            }
            return Platform::ContentDialogResult::Primary;
        });
    }

    bool WaitForJobEnd() { return IterateUntil([&] { return !Downloads().JobRunning(); }, Bound); }
    bool WaitForJobStart() { return IterateUntil([&] { return Downloads().JobRunning(); }, Bound); }

    // "Use" of the map while the job's opening of its own map is held, then
    // that opening let go: returns once the job and the switch are over.
    void SwitchWhileTheJobsMapOpens(HeldOpening& held, const std::string& mapId)
    {
        ASSERT_TRUE(IterateUntil([&] { return held.Arrived(); }, Bound));
        Platform::Task<void> switching = Probe().SwitchToMap(mapId);
        Drain();
        held.Release();
        ASSERT_TRUE(WaitForJobEnd());
        ASSERT_TRUE(IterateUntil([&] { return switching.IsCompleted() && Probe().IsIdle(); }));
        switching.GetResult();
    }

    std::filesystem::path Maps() const { return _home.Maps(); }
    std::filesystem::path Extract(const std::string& id) const { return Maps() / (id + ".osm.pbf"); }
    std::filesystem::path Partial(const std::string& id) const { return Maps() / (id + ".osm.pbf.partial"); }

    std::unique_ptr<CatalogueServer> _catalogue;
    std::vector<std::string> _unhandled;
};

} // namespace Testing
} // namespace Kelvane
