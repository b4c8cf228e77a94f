/*
 * Taps rows in the list of installed maps and compares the dialog that opens, line by line, with
 * the expected text and style. InstallMaps writes the map files and the settings that tie regions
 * to maps, OpenList fills the list, and Tap raises the tap and copies the content while the
 * fixture's dialog host answers the dialog. The region catalogue is cached, out of reach or held
 * back by a server, and the expected lines depend on which. Files and settings are written before
 * Start, and a row can be tapped only after OpenList.
 */
#include "HeldCatalogueServer.h"
#include "MenuProbe.h"
#include "PageTestSupport.h"

#include "app/DownloadedMapItem.h"
#include "platform/ui/ContentDialog.h"
#include "support/SharedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace Kelvane::Testing {
namespace {

// One line of the dialog as the user sees it.
struct Line {
    std::string Text;
    // Compared exactly, unlike the opacity. Lines shown without the catalogue are expected to
    // report 0 here.
    double Size = 0;
    int Weight = 400;
    double Opacity = 1;
    Platform::Thickness Margin;
    bool Wraps = false;

    // The toolkit keeps opacity in steps of 1/255.
    friend bool operator==(const Line& a, const Line& b)
    {
        // The slack of 0.01 is wider than one step of 1/255, about 0.004, so 0.7 still matches
        // after being stored as 178/255 or 179/255.
        return a.Text == b.Text && a.Size == b.Size && a.Weight == b.Weight && std::abs(a.Opacity - b.Opacity) < 0.01 &&
               a.Margin == b.Margin && a.Wraps == b.Wraps;
    }
    // GoogleTest prints lines with this when a comparison fails; the margin is in the order left,
    // top, right, bottom.
    friend std::ostream& operator<<(std::ostream& out, const Line& line)
    {
        return out << '"' << line.Text << "\" " << line.Size << ' ' << line.Weight << ' ' << line.Opacity << " ("
                   << line.Margin.Left << ',' << line.Margin.Top << ',' << line.Margin.Right << ','
                   << line.Margin.Bottom << ')' << (line.Wraps ? " wraps" : "");
    }
};

// These four build the expected lines. A heading differs from a single line by its weight of 600
// and by having no margin below, so its children follow closely; a child is indented, smaller and
// fainter. A plain line, used when the catalogue is not there, has no size or margin of its own
// but wraps.
Line Single(std::string name) { return {"\xE2\x80\xA2 " + name, 14, 400, 1, {0, 2, 0, 2}}; }
Line Heading(std::string name) { return {"\xE2\x80\xA2 " + name, 14, 600, 1, {0, 4, 0, 0}}; }
Line Child(std::string name) { return {"   \xE2\x80\x93 " + name, 13, 400, 0.7, {12, 1, 0, 1}}; }
Line Plain(std::string name) { return {"\xE2\x80\xA2 " + name, 0, 400, 1, {}, true}; }

class MapDetailsTests : public PageTest {
protected:
    // Made anew for each call from the current page, so it may be used only once Start has created
    // one.
    MenuProbe Menu() { return MenuProbe{*_page}; }

    // The installed maps of the cases, each with its regions.
    void InstallMaps()
    {
        // The map is walked in the order of its keys, from empty to misc, while the regions keep
        // the order written here. The installed regions are stored in that order, which the
        // expected lines rely on.
        const std::map<std::string, std::vector<std::string>> maps{
            {"germany", {"stuttgart-regbez", "freiburg-regbez", "tuebingen-regbez", "karlsruhe-regbez"}},
            {"great-britain", {"wales", "england"}},
            {"liechtenstein", {"liechtenstein"}},
            {"misc", {"nowhere-land", "scotland", "europe"}},
            {"empty", {}},
        };
        std::string names = "{";
        std::string installed = "[";
        std::string regionMaps = "{";
        for (const auto& [mapId, regions] : maps) {
            WriteMapFile(MapFile(mapId), {});
            // The text starts as a lone bracket of length 1, so a comma is put in front of every
            // entry but the first. The two lists below are built the same way.
            names += (names.size() > 1 ? "," : "") + ("\"" + mapId + "\":\"Map " + mapId + "\"");
            for (const std::string& region : regions) {
                installed += (installed.size() > 1 ? "," : "") + ("\"" + region + "\"");
                // Only the regions of misc are recorded with their map; those of the other maps
                // have to find theirs without such a record.
                if (mapId == "misc") {
                    regionMaps += (regionMaps.size() > 1 ? "," : "") + ("\"" + region + "\":\"misc\"");
                }
            }
        }
        SetNames(names + "}");
        _home.Store()->SetString("installed_regions", installed + "]");
        _home.Store()->SetString("region_country_map", regionMaps + "}");
    }

    // The real catalogue, as if the page had cached it before.
    static bool CacheRealCatalogue()
    {
        const auto source = SharedDataFile("geofabrik/index-v1-nogeom.json");
        // False when the shared data is not there, which makes the test skip rather than fail.
        if (!source) return false;
        std::filesystem::copy_file(*source, Platform::GetMapsFolder() / "geofabrik-index.json");
        return true;
    }

    void OpenList()
    {
        // Marked first: a refresh whose loads end before it awaits them fills the list within the call.
        Probe().TxtMapsTotal().SetText("?");
        Menu().ShowMapManager();
        ASSERT_TRUE(IterateUntil([&] { return Probe().TxtMapsTotal().Text() != "?" && Probe().IsIdle(); }));
    }

    // Taps the map's row and gives the lines of the dialog it opens, or none.
    std::optional<std::vector<Line>> Tap(const std::string& mapId)
    {
        const auto& items = Menu().LvMyMaps().ItemsSource();
        // Stays empty when no row has the id. That is reported as a failure of its own, so it
        // can't be mistaken for a row that opens no dialog.
        std::optional<std::size_t> row;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (std::any_cast<const DownloadedMapItem&>(items[i]).Id == mapId) row = i;
        }
        if (!row) {
            ADD_FAILURE() << "no row for " << mapId;
            return std::nullopt;
        }
        // Cleared first, or the lines of an earlier tap would end the wait below at once.
        _lines.reset();
        // Runs when the page shows its dialog. Everything is copied here because the dialog is
        // answered as soon as this returns; the content is also kept by shared pointer, so that
        // later changes to it can be seen.
        _dialogs.Answer([this](Platform::ContentDialog& dialog) {
            _panel = std::dynamic_pointer_cast<Platform::StackPanel>(dialog.Content());
            _title = dialog.Title();
            _buttons = {dialog.PrimaryButtonText(), dialog.SecondaryButtonText(), dialog.CloseButtonText()};
            _lines = Lines(dynamic_cast<Platform::StackPanel&>(*dialog.Content()));
            return Platform::ContentDialogResult::None;
        });
        auto& panel = Menu().LvMyMaps().Row(*row).Get<Platform::StackPanel>("MapItemPanel");
        Platform::TappedRoutedEventArgs args;
        panel.Tapped.Raise(panel, args);
        // The result of the wait is ignored on purpose: if no dialog comes, the three seconds run
        // out and the lines are still empty, which is the answer.
        IterateUntil([&] { return _lines.has_value() && Probe().IsIdle(); }, std::chrono::seconds(3));
        return _lines;
    }

    static std::vector<Line> Lines(Platform::StackPanel& panel)
    {
        std::vector<Line> lines;
        for (const auto& element : panel.Children().Elements()) {
            // Each child has to be a text block; any other kind makes the cast throw and the test
            // fail.
            const auto& text = dynamic_cast<const Platform::TextBlock&>(*element);
            lines.push_back({text.Text(), text.FontSize(), text.FontWeight().Weight, text.Opacity(), text.Margin(),
                             text.TextWrapping() == Platform::TextWrapping::Wrap});
        }
        return lines;
    }

    std::optional<std::vector<Line>> _lines;
    // The content of the last dialog, which the page may still change.
    std::shared_ptr<Platform::StackPanel> _panel;
    std::string _title;
    std::vector<std::string> _buttons;
};

TEST_F(MapDetailsTests, RegionsAreGroupedByTheirParentsInTheCatalogue)
{
    if (!CacheRealCatalogue()) GTEST_SKIP() << "no shared catalogue";
    InstallMaps();
    Start();
    OpenList();
    // The list doesn't wait for the catalogue, and a dialog opened too early would show the plain
    // lines instead of the groups.
    ASSERT_TRUE(IterateUntil([&] { return Probe().CatalogueLoaded(); }));

    struct Case {
        const char* MapId;
        std::vector<Line> Lines;
    };
    const Case cases[] = {
        // Every child of the parent: one line.
        {"germany", {Single("Baden-Württemberg")}},
        // Two of three: a heading and the two, in the row's order.
        {"great-britain", {Heading("Great Britain"), Child("Wales"), Child("England")}},
        // A country under its continent.
        {"liechtenstein", {Heading("Europe"), Child("Liechtenstein")}},
        // Groups first; then an unknown id and a region without parent.
        {"misc", {Heading("Great Britain"), Child("Scotland"), Single("Nowhere Land"), Single("Europe")}},
    };
    for (const Case& c : cases) {
        // Names the map in each failure, as all cases share the same checks.
        SCOPED_TRACE(c.MapId);
        const auto lines = Tap(c.MapId);
        ASSERT_TRUE(lines);
        EXPECT_EQ(*lines, c.Lines);
        EXPECT_EQ(_title, "Map " + std::string(c.MapId));
        // The two empty texts are the primary and secondary buttons: closing is all the dialog
        // offers.
        EXPECT_EQ(_buttons, (std::vector<std::string>{"", "", "Close"}));
    }
    // The map does have a row, since Tap reports a missing one as a failure.
    EXPECT_FALSE(Tap("empty")) << "a map without regions opens no dialog";
}

TEST_F(MapDetailsTests, WithoutACatalogueEachRegionIsNamedFromItsId)
{
    // No cache, and the provider cannot be reached.
    InstallMaps();
    Start();
    OpenList();
    const auto lines = Tap("misc");
    ASSERT_TRUE(lines);
    // The name is made from the id: nowhere-land becomes Nowhere Land, with the hyphen turned into
    // a space and each word capitalised. The order is that of the stored regions, and there are no
    // groups.
    EXPECT_EQ(*lines, (std::vector<Line>{Plain("Nowhere Land"), Plain("Scotland"), Plain("Europe")}));
}

TEST_F(MapDetailsTests, TheDetailsShowAtOnceAndTheCatalogueFillsThemIn)
{
    // No cached catalogue, and a server that does not answer until told.
    HeldCatalogueServer server(HeldCatalogueServer::GermanyIndex());
    _home.Store()->SetString("download_server", server.Address());
    WriteMapFile(MapFile("germany"), {});
    SetNames(R"({"germany":"Germany"})");
    _home.Store()->SetString("installed_regions", R"(["bayern","berlin"])");
    _home.Store()->SetString("region_country_map", R"({"bayern":"germany","berlin":"germany"})");
    Start();
    OpenList();
    // Returns while the server is still holding its answer, so these lines can come only from the
    // stored records.
    const auto lines = Tap("germany");
    ASSERT_TRUE(lines) << "the dialog waited for the catalogue";
    EXPECT_EQ(*lines, (std::vector<Line>{Plain("Bayern"), Plain("Berlin")}));
    ASSERT_TRUE(_panel);

    server.Answer(200);
    const std::vector<Line> grouped{Heading("Germany"), Child("Bayern"), Child("Berlin")};
    // The dialog has been answered by now, yet the page fills in the panel it showed. The
    // comparison is repeated after the wait to print the lines should it run out.
    EXPECT_TRUE(IterateUntil([&] { return Lines(*_panel) == grouped; }));
    EXPECT_EQ(Lines(*_panel), grouped);
}

} // namespace
} // namespace Kelvane::Testing
