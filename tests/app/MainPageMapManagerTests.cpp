/*
 * Works the map manager on real map files and settings, and checks the rows, the total, switching,
 * deleting and which panel is shown. A refresh of the list that the test starts is awaited through
 * WaitForList, one that the page starts after a click through WaitForItems. The click helpers find
 * their row by map id, because positions change as maps go. Files and settings are written before
 * Start. Exceptions the page leaves unhandled are collected in the fixture, where a test can check
 * that there were none.
 */
#include "HeldCatalogueServer.h"
#include "PageTestSupport.h"

#include "app/DownloadedMapItem.h"
#include "app/InstalledMapRecords.h"
#include "app/MapDisplayText.h"
#include "platform/app/UnhandledExceptionEventArgs.h"

#include <gtest/gtest.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <fstream>
#include <optional>

namespace Kelvane::Testing {
namespace {

using Platform::Visibility;

// Each map gets two points in a place of its own, so the centre of the view tells which map was
// opened.
const std::vector<TestWay> GermanyWays{{52.50, 13.40}, {52.52, 13.42}};
const std::vector<TestWay> LiechtensteinWays{{47.14, 9.52}, {47.16, 9.54}};
const std::vector<TestWay> ZurichWays{{47.36, 8.53}, {47.38, 8.55}};

// The file must have been written already. It is opened on its own here, and the checkpoint moves
// the change into the main file, the one whose size the rows show.
void SetQuality(const std::filesystem::path& path, std::string_view quality)
{
    Data::MapDatabase database(path);
    database.Open();
    database.SetMetadata("quality", quality);
    database.Checkpoint();
}

class MapManagerTests : public PageTest {
protected:
    MapManagerTests()
    {
        // Marked as handled so that the exception goes no further, and its message is kept for the
        // tests to look at.
        _application.UnhandledException += [this](Platform::Application&, Platform::UnhandledExceptionEventArgs& e) {
            e.Handled = true;
            _errors.push_back(e.Message);
        };
    }

    // Two installed maps, Liechtenstein the active one.
    void InstallLiechtensteinAndZurich()
    {
        WriteMapFile(MapFile("liechtenstein"), {}, LiechtensteinWays);
        WriteMapFile(MapFile("zurich"), {}, ZurichWays);
        SetNames(R"({"liechtenstein":"Liechtenstein","zurich":"Zurich"})");
        _home.Store()->SetString("active_map_id", "liechtenstein");
    }

    void OpenList()
    {
        // With false the manager shows the installed maps, with true the region browser.
        WaitForList([&] { Probe().ShowMapManager(false); });
    }
    // Until the refresh of the list that `start` begins has ended (it sets the
    // total). Marked before the start: a refresh whose catalogue load and file
    // reads are done before it awaits them ends within the start.
    void WaitForList(const std::function<void()>& start)
    {
        // No refresh can set this text itself: the total is either empty or starts with "Total: ".
        Probe().TxtMapsTotal().SetText("?");
        start();
        ASSERT_TRUE(IterateUntil([&] { return Probe().TxtMapsTotal().Text() != "?" && Probe().IsIdle(); }));
    }

    // Until a refresh the page started itself has shown what `shown` expects.
    void WaitForItems(const std::function<bool(const std::vector<DownloadedMapItem>&)>& shown)
    {
        // Idle is tested first, so the rows are read only when the page has no work under way.
        ASSERT_TRUE(IterateUntil([&] { return Probe().IsIdle() && shown(Items()); }));
    }

    // Returns copies, so a list fetched earlier stays as it was when the page refreshes its own.
    std::vector<DownloadedMapItem> Items()
    {
        std::vector<DownloadedMapItem> items;
        for (const std::any& item : Probe().LvMyMaps().ItemsSource()) {
            items.push_back(std::any_cast<DownloadedMapItem>(item));
        }
        return items;
    }

    // The row's element of the name and kind, and the row's map id.
    template <class T>
    T& RowElement(std::size_t row, const std::string& name)
    {
        return Probe().LvMyMaps().Row(row).Get<T>(name);
    }
    std::string RowName(std::size_t row)
    {
        // The label is found by its place: the first child of the row's first child. If the row's
        // layout changes, this has to follow, or the cast throws or another text is read.
        Gtk::Widget& texts = *Probe().LvMyMaps().Row(row).Root().get_first_child();
        return dynamic_cast<Gtk::Label&>(*texts.get_first_child()).get_text();
    }
    std::size_t RowOf(const std::string& mapId)
    {
        const auto items = Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].Id == mapId) return i;
        }
        // Throwing ends the test here, where an index out of range would go on to address a row
        // that doesn't exist.
        throw std::logic_error("no row for " + mapId);
    }
    void ClickUse(const std::string& mapId)
    {
        Click(RowElement<Platform::Button>(RowOf(mapId), "BtnUseMap"));
    }
    void ClickDelete(const std::string& mapId)
    {
        Click(RowElement<Platform::Button>(RowOf(mapId), "BtnDeleteMap"));
    }

    // The messages of exceptions that reached the application, in the order they came.
    std::vector<std::string> _errors;
};

TEST_F(MapManagerTests, RowsShowEachMapWithAFileAndTheActiveOne)
{
    WriteMapFile(MapFile("germany"),
                 {{"europe/germany/bayern", "Bayern"},
                  {"europe/germany/berlin", "Berlin"},
                  {"europe/germany/hessen", "Hessen"}},
                 GermanyWays);
    SetQuality(MapFile("germany"), "low");
    WriteMapFile(MapFile("liechtenstein"), {{"europe/liechtenstein", "Liechtenstein"}}, LiechtensteinWays);
    WriteMapFile(MapFile("empty"), {});
    SetQuality(MapFile("empty"), "");
    // Four names but only three files: gone must get no row. The rows are expected in the order of
    // these names, not sorted, so empty comes last.
    SetNames(R"({"germany":"Germany","liechtenstein":"Liechtenstein","gone":"Gone","empty":"Empty"})");
    _home.Store()->SetString("active_map_id", "liechtenstein");
    Start();
    OpenList();

    // Uses the page's own formatter on the real file, so the test checks which file is measured
    // and not how a size is written.
    const auto size = [&](const char* mapId) {
        return MapDisplayText::FormatSize(static_cast<std::int64_t>(std::filesystem::file_size(MapFile(mapId))));
    };
    const auto items = Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Id, "germany");
    EXPECT_EQ(items[0].Name, "Germany");
    // The parts are quality, number of regions and size, with low capitalised for display. The row
    // of a map without regions leaves the middle part out.
    EXPECT_EQ(items[0].SubtitleText, "Low \xC2\xB7 3 regions \xC2\xB7 " + size("germany"));
    EXPECT_FALSE(items[0].IsActive);
    EXPECT_EQ(items[0].UseVisibility, Visibility::Visible);
    EXPECT_EQ(items[0].RegionIds,
              (std::vector<std::string>{"europe/germany/bayern", "europe/germany/berlin", "europe/germany/hessen"}));
    EXPECT_EQ(items[1].Id, "liechtenstein");
    EXPECT_EQ(items[1].SubtitleText, "Original \xC2\xB7 1 region \xC2\xB7 " + size("liechtenstein"));
    EXPECT_TRUE(items[1].IsActive);
    // The active map offers no button to use it, as it is in use already.
    EXPECT_EQ(items[1].UseVisibility, Visibility::Collapsed);
    // No regions, and an empty stored quality reads as Original.
    EXPECT_EQ(items[2].SubtitleText, "Original \xC2\xB7 " + size("empty"));

    // The bytes are added up before formatting; adding the rounded sizes of the rows could give
    // another figure.
    const std::int64_t total = static_cast<std::int64_t>(std::filesystem::file_size(MapFile("germany")) +
                                                         std::filesystem::file_size(MapFile("liechtenstein")) +
                                                         std::filesystem::file_size(MapFile("empty")));
    EXPECT_EQ(Probe().TxtMapsTotal().Text(), "Total: " + MapDisplayText::FormatSize(total));
    EXPECT_EQ(Probe().TxtNoMaps().Visibility(), Visibility::Collapsed);

    // The realised rows: the name shown, the map id in each bound element's Tag.
    ASSERT_EQ(Probe().LvMyMaps().RowCount(), 3u);
    EXPECT_EQ(RowName(0), "Germany");
    // The casts give the three elements one pointer type, without which they could not stand in
    // one list.
    for (const Platform::DependencyObject* element :
         {static_cast<Platform::DependencyObject*>(&RowElement<Platform::StackPanel>(2, "MapItemPanel")),
          static_cast<Platform::DependencyObject*>(&RowElement<Platform::Button>(2, "BtnUseMap")),
          static_cast<Platform::DependencyObject*>(&RowElement<Platform::Button>(2, "BtnDeleteMap"))}) {
        const std::any& tag = element->Tag();
        // Given a pointer, the cast returns null for another type instead of throwing, so a wrong
        // tag is reported as a failed check.
        ASSERT_NE(std::any_cast<std::string>(&tag), nullptr);
        EXPECT_EQ(std::any_cast<std::string>(tag), "empty");
    }
    EXPECT_EQ(RowElement<Platform::Button>(1, "BtnUseMap").Visibility(), Visibility::Collapsed);
}

TEST_F(MapManagerTests, TheRowsDoNotWaitForTheCatalogueWhichFillsInTheirRegions)
{
    // No cached catalogue, and a server that does not answer until told.
    HeldCatalogueServer server(HeldCatalogueServer::GermanyIndex());
    _home.Store()->SetString("download_server", server.Address());
    WriteMapFile(MapFile("germany"), {}, GermanyWays);
    WriteMapFile(MapFile("liechtenstein"), {}, LiechtensteinWays);
    SetNames(R"({"germany":"Germany","liechtenstein":"Liechtenstein"})");
    // Only Bayern's map is recorded; Berlin's is the catalogue's word.
    _home.Store()->SetString("installed_regions", R"(["bayern","berlin","liechtenstein"])");
    // Berlin is left out on purpose: it is installed but tied to no map until the catalogue tells
    // where it belongs.
    _home.Store()->SetString("region_country_map", R"({"bayern":"germany"})");
    _home.Store()->SetString("active_map_id", "liechtenstein");
    Start();
    const auto size = [&](const char* mapId) {
        return MapDisplayText::FormatSize(static_cast<std::int64_t>(std::filesystem::file_size(MapFile(mapId))));
    };
    const auto subtitles = [&] {
        std::vector<std::string> texts;
        for (const DownloadedMapItem& item : Items()) texts.push_back(item.SubtitleText);
        return texts;
    };
    // Three regions are installed, but the rows count one each: bayern goes to germany by the
    // record, liechtenstein to the map of the same id, and berlin to neither yet.
    const std::vector<std::string> fromRecords{"Original \xC2\xB7 1 region \xC2\xB7 " + size("germany"),
                                               "Original \xC2\xB7 1 region \xC2\xB7 " + size("liechtenstein")};

    // The catalogue fails: nothing shown changes.
    OpenList();
    // Makes sure that the request is out and unanswered, so the rows checked next are those shown
    // while the catalogue is still loading.
    ASSERT_TRUE(IterateUntil([&] { return server.Asked() > 0; }));
    EXPECT_EQ(subtitles(), fromRecords);
    EXPECT_EQ(Probe().TxtNoMaps().Visibility(), Visibility::Collapsed);
    EXPECT_TRUE(Probe().TxtMapsTotal().Text().starts_with("Total: "));
    // A refresh would overwrite this text. Finding it again after the failed load shows that the
    // list was not filled anew.
    Probe().TxtMapsTotal().SetText("unchanged");
    server.Answer(500);
    // Both are needed: the load has to be over, and whatever the page did in response to it as
    // well.
    ASSERT_TRUE(IterateUntil([&] { return !Probe().CatalogueLoading() && Probe().IsIdle(); }));
    EXPECT_EQ(subtitles(), fromRecords);
    EXPECT_EQ(Probe().TxtMapsTotal().Text(), "unchanged");

    // It comes: the rows hold the regions it tells.
    server.Hold();
    OpenList();
    EXPECT_EQ(subtitles(), fromRecords);
    server.Answer(200);
    // The page starts this refresh itself when the catalogue arrives, so the wait is for its
    // result: germany with two regions instead of one.
    WaitForItems([](const std::vector<DownloadedMapItem>& items) {
        return items.size() == 2 && items[0].RegionIds.size() == 2;
    });
    EXPECT_EQ(Items()[0].RegionIds, (std::vector<std::string>{"bayern", "berlin"}));
    EXPECT_EQ(subtitles()[0], "Original \xC2\xB7 2 regions \xC2\xB7 " + size("germany"));
}

TEST_F(MapManagerTests, WithoutMapsTheListIsEmptyAndSaysSo)
{
    // A name is recorded but there is no file for it, so the list has nothing to show.
    SetNames(R"({"gone":"Gone"})");
    Start();
    OpenList();
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(Probe().TxtNoMaps().Visibility(), Visibility::Visible);
    // The total is empty rather than zero. That still differs from the mark set by WaitForList, so
    // the wait ends.
    EXPECT_EQ(Probe().TxtMapsTotal().Text(), "");
    // Showing the list leaves out a name without a file but doesn't remove it from the records.
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Contains("gone"));
}

TEST_F(MapManagerTests, UseSwitchesAndCentresOnTheMap)
{
    InstallLiechtensteinAndZurich();
    Start();
    // Set to a known value to show later that switching moves the centre and leaves the zoom
    // alone.
    Probe().Viewport().Zoom = 14;
    OpenList();

    ClickUse("zurich");
    // Zurich is the second name recorded, hence row 1.
    WaitForItems([](const std::vector<DownloadedMapItem>& items) { return items.size() == 2 && items[1].IsActive; });
    // The new renderer reads the new map.
    ASSERT_TRUE(Probe().Renderer());
    // Compares addresses: the renderer has to hold the very database the page has open, not one
    // left from the map before.
    EXPECT_EQ(&Probe().Renderer()->Database, Probe().Database().get());
    EXPECT_EQ(Probe().Renderer()->Database.Path(), MapFile("zurich"));
    EXPECT_EQ(Probe().Database()->Path(), MapFile("zurich"));
    EXPECT_EQ(_home.Store()->TryGetString("active_map_id"), "zurich");
    // The middle of the two points of zurich: 47.36 and 47.38 give 47.37, 8.53 and 8.55 give 8.54.
    // The slack only absorbs rounding.
    EXPECT_NEAR(Probe().Viewport().CenterLat, 47.37, 1e-9);
    EXPECT_NEAR(Probe().Viewport().CenterLon, 8.54, 1e-9);
    EXPECT_EQ(Probe().Viewport().Zoom, 14);
    // The manager stays open, its list showing the new active map.
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Probe().ActiveMapId(), "zurich");
    EXPECT_FALSE(Items()[RowOf("liechtenstein")].IsActive);
    EXPECT_TRUE(_errors.empty());
}

TEST_F(MapManagerTests, DeleteAsksAndOnlyDeleteDeletes)
{
    InstallLiechtensteinAndZurich();
    Start();
    OpenList();

    // Three answers are queued, and each click below uses up the next one. Enter is among them
    // because it must not delete either.
    _dialogs.Choose("Cancel");
    _dialogs.PressEscape();
    _dialogs.PressEnter();
    for (int i = 0; i < 3; ++i) {
        ClickDelete("zurich");
        // Each question has to be finished before the next click, or the answers would not meet
        // their dialogs one by one.
        WaitUntilIdle();
    }
    ASSERT_EQ(_dialogs.Shown().size(), 3u);
    const auto& shown = _dialogs.Shown()[0];
    EXPECT_TRUE(shown.IsMessageDialog);
    EXPECT_EQ(shown.Title, "Delete Map");
    // The question uses the map's recorded name, Zurich, and not its id.
    EXPECT_EQ(shown.Content, "Delete \"Zurich\"? This will remove all map data.");
    EXPECT_EQ(shown.Buttons, (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_TRUE(std::filesystem::exists(MapFile("zurich")));
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Contains("zurich"));
    EXPECT_TRUE(_errors.empty());

    // Not the active map: the open map stays open.
    const std::shared_ptr<Data::MapDatabase> open = Probe().Database();
    _dialogs.Choose("Delete");
    ClickDelete("zurich");
    WaitForItems([](const std::vector<DownloadedMapItem>& items) { return items.size() == 1; });
    EXPECT_FALSE(std::filesystem::exists(MapFile("zurich")));
    // The same object as before, so the database was not closed and opened again while another map
    // was deleted.
    EXPECT_EQ(Probe().Database(), open);
    EXPECT_TRUE(open->IsOpen());
    EXPECT_EQ(Probe().ActiveMapId(), "liechtenstein");
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_EQ(Items()[0].Id, "liechtenstein");
}

TEST_F(MapManagerTests, DeletingTheActiveMapOpensTheNextOne)
{
    WriteMapFile(MapFile("liechtenstein"), {{"europe/liechtenstein", "Liechtenstein"}}, LiechtensteinWays);
    WriteMapFile(MapFile("zurich"), {}, ZurichWays);
    // The name between the two has no file. After liechtenstein is deleted, the page has to pass
    // over gone and open zurich.
    SetNames(R"({"liechtenstein":"Liechtenstein","gone":"Gone","zurich":"Zurich"})");
    _home.Store()->SetString("active_map_id", "liechtenstein");
    Start();
    OpenList();

    _dialogs.Choose("Delete");
    ClickDelete("liechtenstein");
    // Waits for the end result, a single active row, since deleting the file and opening the next
    // map take several steps.
    WaitForItems([](const std::vector<DownloadedMapItem>& items) {
        return items.size() == 1 && items[0].Id == "zurich" && items[0].IsActive;
    });
    EXPECT_FALSE(std::filesystem::exists(MapFile("liechtenstein")));
    // The region was listed in the deleted map's file, and its record has to go along with the
    // map.
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("europe/liechtenstein"));
    EXPECT_EQ(Probe().Database()->Path(), MapFile("zurich"));
    EXPECT_EQ(_home.Store()->TryGetString("active_map_id"), "zurich");
    ASSERT_EQ(Items().size(), 1u);
    EXPECT_TRUE(Items()[0].IsActive);
}

TEST_F(MapManagerTests, DeletingTheLastMapShowsTheRegionBrowser)
{
    // Neither a name nor an active map is recorded here, just the file. The list still has a row
    // for it, as ClickDelete would throw otherwise.
    WriteMapFile(MapFile("liechtenstein"), {}, LiechtensteinWays);
    Start();
    OpenList();
    _dialogs.Choose("Delete");
    ClickDelete("liechtenstein");
    // The browser appearing is the sign that the page has found no map left; the remaining work is
    // awaited after it.
    ASSERT_TRUE(IterateUntil([&] { return Probe().BrowsePanel().Visibility() == Visibility::Visible; }));
    WaitUntilIdle();
    EXPECT_EQ(Probe().MyMapsPanel().Visibility(), Visibility::Collapsed);
    // The database, the active id and its setting have to go together: an id left in the settings
    // would name a map that no longer exists.
    EXPECT_FALSE(Probe().Database());
    EXPECT_FALSE(Probe().ActiveMapId());
    EXPECT_FALSE(_home.Store()->ContainsKey("active_map_id"));
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Empty());
}

TEST_F(MapManagerTests, TheMenuEntryOpensTheListAndCloseRedraws)
{
    WriteMapFile(MapFile("liechtenstein"), {}, LiechtensteinWays);
    Start();
    // The menu entry starts the refresh itself, so the clicks are made inside the wait, after the
    // total has been marked.
    WaitForList([&] {
        Click(Probe().BtnMapManager());
        Click(Probe().MarkupElement<Platform::Button>("BtnMenuManageMaps"));
    });
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Probe().MyMapsPanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Probe().BrowsePanel().Visibility(), Visibility::Collapsed);
    // Removed first, so that finding the key again below shows that closing the manager stored the
    // view.
    _home.Store()->Remove("viewport_lat");
    Click(Probe().MarkupElement<Platform::Button>("BtnCloseManager"));
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Collapsed);
    EXPECT_TRUE(_home.Store()->ContainsKey("viewport_lat"));
    WaitUntilIdle();
}

} // namespace
} // namespace Kelvane::Testing
