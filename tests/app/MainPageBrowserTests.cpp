/*
 * Walks the region browser by its rows and buttons, and checks the list, the status line and the
 * panels on the way. Rows come from the loopback catalogue, and the position set through the probe
 * decides whether a current region heads the root. The failure tests swap the server's answer for
 * the catalogue path before they start the page or click refresh, so that the next request meets
 * it. Lists can arrive after a click has returned, so the tests wait for the status or first row
 * they expect.
 */
#include "DownloadPageTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Testing {
namespace {

using Platform::Visibility;

class MainPageBrowserTest : public DownloadPageTest {};

TEST_F(MainPageBrowserTest, BrowseTheRootDrillDownAndBack)
{
    StartOnBrowserRoot();
    EXPECT_EQ(BrowseNames(), (std::vector<std::string>{"Africa", "Asia", "Europe"}));
    for (const BrowseRegionItem& item : Downloads().BrowseItems()) {
        EXPECT_EQ(item.SectionVisibility(), Visibility::Collapsed) << item.Name;
        EXPECT_EQ(item.IconGlyph, BrowseRegionItem::FolderGlyph) << item.Name;
    }
    EXPECT_EQ(Downloads().DownloadAll().Visibility(), Visibility::Collapsed);

    // BrowseTo starts from the level shown, so the calls with one name go down one level at a
    // time.
    BrowseTo({"Europe"});
    EXPECT_EQ(Status(), "Europe");
    EXPECT_EQ(BrowseNames(), (std::vector<std::string>{"Andorra", "Austria", "Great Britain", "Liechtenstein",
                                                       "Monaco", "Switzerland"}));
    EXPECT_EQ(Downloads().BrowseBack().Visibility(), Visibility::Visible);
    // A continent is not downloaded as a whole.
    EXPECT_EQ(Downloads().DownloadAll().Visibility(), Visibility::Collapsed);
    // A copy of the rows; places 2 and 3 are Great Britain and Liechtenstein in the list checked
    // above.
    const auto europe = Downloads().BrowseItems();
    EXPECT_TRUE(europe[2].HasChildren);
    EXPECT_EQ(europe[3].IconGlyph, BrowseRegionItem::DownloadGlyph);

    BrowseTo({"Great Britain"});
    EXPECT_EQ(Status(), "Europe \u203A Great Britain");
    EXPECT_EQ(BrowseNames(), (std::vector<std::string>{"England", "Scotland", "Wales"}));
    // Great Britain is a country with parts, so it can be taken whole, unlike Europe above it.
    EXPECT_EQ(Downloads().DownloadAll().Visibility(), Visibility::Visible);

    Click(Downloads().BrowseBack());
    ASSERT_TRUE(IterateUntil([&] { return Status() == "Europe"; }));
    EXPECT_EQ(Downloads().DownloadAll().Visibility(), Visibility::Collapsed);
    Click(Downloads().BrowseBack());
    ASSERT_TRUE(IterateUntil([&] { return Status() == "Select Region"; }));
    EXPECT_EQ(BrowseNames().size(), 3u);

    // Back at the root leaves the browser for the installed maps; the manager stays.
    Click(Downloads().BrowseBack());
    EXPECT_EQ(Downloads().BrowsePanel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Downloads().MyMapsPanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Downloads().ManagerPanel().Visibility(), Visibility::Visible);

    // The add button opens the browser at its root again.
    Click(Downloads().Element<Platform::Button>("BtnAddMap"));
    EXPECT_EQ(Downloads().BrowsePanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Downloads().MyMapsPanel().Visibility(), Visibility::Collapsed);
    ASSERT_TRUE(IterateUntil([&] { return Status() == "Select Region"; }));
}

TEST_F(MainPageBrowserTest, TheRootIsHeadedByTheRegionAtTheGpsPosition)
{
    // The boxes decide which region holds a position, so without them there is no current-region
    // row to expect.
    if (!HasPackagedBoxes()) GTEST_SKIP() << "no packaged boxes";
    StartOnBrowserRoot();
    const struct {
        double Lat;
        double Lon;
        std::optional<std::string> Current; // the current-region row, if any
        std::string Path;
    } cases[] = {
        {47.14, 9.52, "Liechtenstein", "Europe \u203A Liechtenstein"},
        // Only a continent's box: it is listed a second time in its place.
        {60.0, 100.0, "Asia", "Asia"},
        // The South Atlantic lies in no box.
        {-40.0, -30.0, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Lat << ", " << c.Lon);
        Downloads().SetGps(c.Lat, c.Lon);
        Click(Downloads().Element<Platform::Button>("BtnAddMap"));
        // The root's three continents, plus the current-region row when the position lies in a
        // box.
        const std::size_t expected = c.Current ? 4 : 3;
        const std::string firstName = c.Current.value_or("Africa");
        // The list of the last case may still be up, so count and first name are both awaited.
        // Liechtenstein and Asia both give 4 rows and differ by name; from Asia to the South
        // Atlantic the count falls from 4 to 3.
        ASSERT_TRUE(IterateUntil([&] {
            const auto items = Downloads().BrowseItems();
            return items.size() == expected && items[0].Name == firstName;
        }));
        const auto items = Downloads().BrowseItems();
        std::size_t first = 0;
        if (c.Current) {
            EXPECT_EQ(items[0].Name, *c.Current);
            EXPECT_EQ(items[0].SectionHeader, "Current region");
            EXPECT_EQ(items[0].Subtitle, c.Path);
            EXPECT_EQ(items[0].SubtitleVisibility(), Visibility::Visible);
            EXPECT_EQ(items[1].SectionHeader, "All regions");
            first = 1;
        }
        EXPECT_EQ(items[first].Name, "Africa");
        // The "All regions" heading parts the list from the current region, so Africa has none
        // when it is the first row.
        EXPECT_EQ(items[first].SectionHeader.has_value(), c.Current.has_value());
        for (std::size_t i = first + 1; i < items.size(); ++i) {
            EXPECT_EQ(items[i].SectionVisibility(), Visibility::Collapsed) << items[i].Name;
            EXPECT_EQ(items[i].SubtitleVisibility(), Visibility::Collapsed) << items[i].Name;
        }
    }

    // The current-region row is a row like the others: it starts the download.
    Downloads().SetGps(47.14, 9.52);
    Click(Downloads().Element<Platform::Button>("BtnAddMap"));
    ASSERT_TRUE(IterateUntil([&] { return Downloads().BrowseItems().front().Name == "Liechtenstein"; }));
    // Cancelling the quality question keeps the test from downloading, yet the job is already
    // recorded by then, which shows the region the row stood for.
    _dialogs.Choose("Cancel");
    TapRow("Liechtenstein");
    ASSERT_TRUE(IterateUntil([&] { return _dialogs.PendingAnswers() == 0; }));
    ASSERT_EQ(_dialogs.Shown().size(), 1u);
    EXPECT_EQ(_dialogs.Shown()[0].Title, "Map Quality");
    ASSERT_TRUE(Downloads().CurrentJob().has_value());
    EXPECT_EQ(Downloads().CurrentJob()->Id, "liechtenstein");
}

TEST_F(MainPageBrowserTest, TheFirstFixWhileTheRootIsShownPutsItsRegionAtTheHead)
{
    if (!HasPackagedBoxes()) GTEST_SKIP() << "no packaged boxes";
    StartOnBrowserRoot();
    // No position is known yet, so the root starts with its first continent.
    ASSERT_EQ(Downloads().BrowseItems().front().Name, "Africa");
    // Unlike the test before, no button is clicked: the fix alone must make the page list the root
    // again.
    Downloads().Fix(47.14, 9.52);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().BrowseItems().front().Name == "Liechtenstein"; }));
    EXPECT_EQ(Downloads().BrowseItems().front().SectionHeader, "Current region");
}

TEST_F(MainPageBrowserTest, AFailedLoadShowsTheErrorRowAndRefreshListsTheLevelAgain)
{
    // A cached catalogue cut short is set aside and fetched anew, which fails too.
    WriteBytes(Maps() / "geofabrik-index.json", _catalogue->IndexText().substr(0, 100));
    // Set before Start, because the page asks for the catalogue as it opens.
    _catalogue->Server().Serve(std::string(CatalogueServer::IndexPath), LoopbackResponse::Of(500, "down"));
    Start(1000, 700);
    ASSERT_TRUE(IterateUntil([&] { return Status() == "Error loading catalog"; }));
    auto items = Downloads().BrowseItems();
    ASSERT_EQ(items.size(), 1u);
    // Without an id the row names no region, which leaves a tap nothing to open or download.
    EXPECT_FALSE(items[0].Id.has_value());
    EXPECT_EQ(items[0].IconGlyph, BrowseRegionItem::ErrorGlyph);
    EXPECT_EQ(items[0].Name, "The region catalogue could not be loaded. Tap \u27F3 to try again.");
    // The copy set aside must hold the same 100 bytes that were cut from the catalogue.
    EXPECT_EQ(ReadBytes(Maps() / "geofabrik-index.json.damaged"), _catalogue->IndexText().substr(0, 100));
    const auto messages = LogMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
        return line.starts_with("Catalog load error: Kelvane::Platform::HttpRequestException: ");
    }));
    // The error row does nothing.
    TapRow(items[0].Name);
    // Anything the tap had set off gets its turn on the loop before the checks.
    Drain();
    EXPECT_EQ(Status(), "Error loading catalog");
    EXPECT_TRUE(_dialogs.Shown().empty());

    // A refresh that fails again keeps the error row; one that works lists the root.
    auto& refresh = Downloads().Element<Platform::Button>("BtnRefreshCatalog");
    Click(refresh);
    // The click sets this text before it returns, so waiting for the text to change is enough to
    // see the refresh end.
    EXPECT_EQ(Status(), "Refreshing catalog...");
    ASSERT_TRUE(IterateUntil([&] { return Status() != "Refreshing catalog..."; }));
    EXPECT_EQ(Status(), "Refresh failed: the server answered HTTP 500");
    ASSERT_EQ(Downloads().BrowseItems().size(), 1u);
    EXPECT_EQ(Downloads().BrowseItems()[0].IconGlyph, BrowseRegionItem::ErrorGlyph);
    // Serving the same path again replaces the 500 answer.
    _catalogue->Server().Serve(std::string(CatalogueServer::IndexPath),
                               LoopbackResponse::Of(200, _catalogue->IndexText()));
    Click(refresh);
    ASSERT_TRUE(IterateUntil([&] { return Status() == "Select Region"; }));
    EXPECT_EQ(BrowseNames(), (std::vector<std::string>{"Africa", "Asia", "Europe"}));
}

TEST_F(MainPageBrowserTest, AFailedRefreshKeepsTheListAndSaysWhyAboveIt)
{
    StartOnBrowserRoot();
    BrowseTo({"Europe"});
    const std::vector<std::string> europe = BrowseNames();
    auto& refresh = Downloads().Element<Platform::Button>("BtnRefreshCatalog");
    // Two ways to fail: an error status, and a 200 answer whose body is no catalogue. The second
    // must not empty the list either, though the request itself succeeded.
    const struct {
        LoopbackResponse Answer;
        std::string Status;
    } cases[] = {
        {LoopbackResponse::Of(503, "busy"), "Refresh failed: the server answered HTTP 503"},
        {LoopbackResponse::Of(200, "<html>Service unavailable</html>"),
         "Refresh failed: the server's catalogue could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        _catalogue->Server().Serve(std::string(CatalogueServer::IndexPath), c.Answer);
        Click(refresh);
        // The first case's message cannot satisfy the second wait, because the click has already
        // put "Refreshing catalog..." in its place.
        ASSERT_TRUE(IterateUntil([&] { return Status().starts_with("Refresh failed"); }));
        EXPECT_EQ(Status(), c.Status);
        EXPECT_EQ(BrowseNames(), europe);
    }
    // The rows still lead on.
    BrowseTo({"Great Britain"});
    EXPECT_EQ(BrowseNames(), (std::vector<std::string>{"England", "Scotland", "Wales"}));
}

} // namespace
} // namespace Kelvane::Testing
