#include "download/GeofabrikIndex.h"

#include "download/CacheFile.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/network/HttpRequestException.h"

#include "download/CatalogueFixtures.h"
#include "download/TestFolders.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using Kelvane::Download::DownloadServer;
using Kelvane::Download::GeofabrikIndex;
using Kelvane::Platform::HttpRequestException;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Testing::Feature;
using Kelvane::Testing::Index;
using Kelvane::Testing::LoopbackHttpServer;
using Kelvane::Testing::LoopbackResponse;
using Kelvane::Testing::Region;
using Kelvane::Testing::TestFolders;

namespace {

std::vector<std::string> Ids(const GeofabrikIndex::RegionList& regions)
{
    std::vector<std::string> ids;
    for (const auto& region : regions) ids.push_back(region->Id);
    return ids;
}

std::vector<std::string> CatalogueOrder(const GeofabrikIndex& index)
{
    std::vector<std::string> ids;
    for (const auto& region : *index.RegionsById()) ids.push_back(region->Id);
    return ids;
}

GeofabrikIndex Parsed(const std::string& text)
{
    GeofabrikIndex index;
    index.ParseIndex(text);
    return index;
}

// europe > germany > bayern, baden-wuerttemberg > stuttgart-regbez; asia.
const std::string Tree = Index({
    Region("europe", "Europe"),
    Region("germany", "Germany", "europe"),
    Region("bayern", "Bayern", "germany"),
    Region("baden-wuerttemberg", "Baden-Württemberg", "germany"),
    Region("stuttgart-regbez", "Regierungsbezirk Stuttgart", "baden-wuerttemberg"),
    Region("asia", "Asia"),
});

} // namespace

TEST(GeofabrikIndexTests, ReadsEveryFeatureThatHasAnIdAndAName)
{
    const GeofabrikIndex index = Parsed(Index({
        Feature(R"("name":"No id")"),
        Feature(R"("id":"no-name")"),
        Feature(R"("id":"","name":"Empty id")"),
        Feature(R"("id":"null-parent","name":"Null parent","parent":null)"),
        Feature(R"("id":"number-parent","name":"Number parent","parent":7,"urls":{"pbf":7})"),
        Feature(R"("id":"no-parent","name":"No parent","urls":"https://example.org/x.osm.pbf")"),
        Feature(R"("id":"child","name":"Child","parent":"no-parent","extra":[1,{"a":2}],"urls":{"pbf":"u","bz2":"v"})"),
    }));
    EXPECT_TRUE(index.IsLoaded());
    EXPECT_EQ(CatalogueOrder(index), (std::vector<std::string>{"null-parent", "number-parent", "no-parent", "child"}));
    for (const char* root : {"null-parent", "number-parent", "no-parent"}) {
        EXPECT_TRUE(index.IsTopLevel(root)) << root;
        EXPECT_EQ(index.GetRegion(root)->PbfUrl, std::nullopt) << root;
    }
    EXPECT_EQ(Ids(index.GetRoots()), (std::vector<std::string>{"no-parent", "null-parent", "number-parent"}));
    const auto child = index.GetRegion("child");
    EXPECT_FALSE(index.IsTopLevel("child"));
    EXPECT_EQ(child->Name, "Child");
    EXPECT_EQ(child->Parent, "no-parent");
    EXPECT_EQ(child->PbfUrl, "u");
    EXPECT_FALSE(child->HasBbox);
    EXPECT_FALSE(child->Geometry.has_value());
    EXPECT_EQ(index.GetRegion("no-name"), nullptr);
}

TEST(GeofabrikIndexTests, EmptyUntilSomethingIsParsed)
{
    GeofabrikIndex index;
    EXPECT_FALSE(index.IsLoaded());
    EXPECT_EQ(index.RegionsById(), nullptr);
    EXPECT_EQ(index.GetRegion("europe"), nullptr);
    EXPECT_TRUE(index.GetRoots().empty());
    EXPECT_EQ(index.FindRegionAt(48, 9), nullptr);
    EXPECT_EQ(index.GetCountryId("bayern"), "bayern");
    EXPECT_EQ(index.BuildPath("bayern"), "");
    EXPECT_TRUE(index.GetLeafRegions("bayern").empty());
    RunUntilComplete(index.LoadBboxesAsync());

    index.ParseIndex(Index({Feature(R"("name":"Nameless id")"), Feature(R"("id":"idless")")}));
    EXPECT_FALSE(index.IsLoaded());
}

TEST(GeofabrikIndexTests, RepeatedIdKeepsItsPlaceButTheLaterRegion)
{
    const GeofabrikIndex index = Parsed(Index({
        Region("europe", "Europe"),
        Region("monaco", "Monaco (old)", "europe"),
        Region("andorra", "Andorra", "europe"),
        Region("monaco", "Monaco", "europe"),
    }));
    EXPECT_EQ(index.GetRegion("monaco")->Name, "Monaco");
    EXPECT_EQ(CatalogueOrder(index), (std::vector<std::string>{"europe", "monaco", "andorra"}));
    // Listed once, as the region the id gives.
    const auto children = index.GetChildren("europe");
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->Name, "Andorra");
    EXPECT_EQ(children[1], index.GetRegion("monaco"));
    EXPECT_EQ(Ids(index.GetLeafRegions("europe")), (std::vector<std::string>{"andorra", "monaco"}));
}

TEST(GeofabrikIndexTests, RepeatedIdsDoNotMultiplyTheWalkOfTheTree)
{
    // A chain of 40 levels, every level listed twice: with each copy a child,
    // the leaf walk would take 2^40 steps.
    std::vector<std::string> features{Region("top", "Top")};
    std::string parent = "top";
    for (int level = 0; level < 40; ++level) {
        const std::string id = "level-" + std::to_string(level);
        features.push_back(Region(id, "Level", parent));
        features.push_back(Region(id, "Level", parent));
        parent = id;
    }
    std::string text = R"({"type":"FeatureCollection","features":[)";
    for (std::size_t i = 0; i < features.size(); ++i) text += (i ? "," : "") + features[i];
    text += "]}";
    const GeofabrikIndex index = Parsed(text);
    ASSERT_EQ(index.GetChildren("level-0").size(), 1u);
    EXPECT_EQ(Ids(index.GetLeafRegions("top")), (std::vector<std::string>{"level-39"}));

    // A repeated id moved to another parent is a child of the later one only.
    const GeofabrikIndex moved = Parsed(Index({
        Region("europe", "Europe"),
        Region("asia", "Asia"),
        Region("georgia", "Georgia", "europe"),
        Region("georgia", "Georgia", "asia"),
    }));
    EXPECT_FALSE(moved.HasChildren("europe"));
    EXPECT_EQ(Ids(moved.GetChildren("asia")), (std::vector<std::string>{"georgia"}));
}

TEST(GeofabrikIndexTests, CountryCodesAsWrittenLaterRegionWins)
{
    const GeofabrikIndex index = Parsed(Index({
        Feature(R"("id":"senegal-and-gambia","name":"Senegal and Gambia","iso3166-1:alpha2":["SN","GM",""])"),
        Feature(R"("id":"gambia","name":"Gambia","iso3166-1:alpha2":["GM","gm"])"),
        Feature(R"("id":"other","name":"Other","iso3166-1:alpha2":"XX")"),
    }));
    EXPECT_EQ(index.FindRegionByIso("SN")->Id, "senegal-and-gambia");
    EXPECT_EQ(index.FindRegionByIso("GM")->Id, "gambia");
    EXPECT_EQ(index.FindRegionByIso("gm")->Id, "gambia");
    EXPECT_EQ(index.FindRegionByIso("Gm"), nullptr);
    EXPECT_EQ(index.FindRegionByIso("XX"), nullptr);
    EXPECT_FALSE(index.RegionsByIso()->contains(""));
}

TEST(GeofabrikIndexTests, ChildrenSortedByNameIgnoringCase)
{
    const GeofabrikIndex index = Parsed(Index({
        Region("europe", "Europe"),
        Region("austria", "austria", "europe"),
        Region("belgium", "Belgium", "europe"),
        Region("andorra", "andorra", "europe"),
    }));
    EXPECT_EQ(Ids(index.GetChildren("europe")), (std::vector<std::string>{"andorra", "austria", "belgium"}));
}

TEST(GeofabrikIndexTests, MalformedIndexFailsAndKeepsTheCatalogue)
{
    const std::string cases[] = {
        "",
        "not json",
        R"([{"features":[]}])",
        R"({"type":"FeatureCollection"})",
        R"({"features":{}})",
        R"({"features":[7]})",
        R"({"features":[{"type":"Feature"}]})",
        R"({"features":[{"properties":[]}]})",
        Index({Feature(R"("id":7,"name":"Seven")")}),
        Index({Feature(R"("id":"seven","name":null)")}),
        Index({Feature(R"("id":"seven","name":"Seven","iso3166-1:alpha2":["SE",7])")}),
        // A feature that is skipped is still read in full.
        Index({Feature(R"("name":"No id","iso3166-1:alpha2":[false])")}),
        Index({Region("europe", "Europe"), Feature(R"("id":"x","name":"X")")}).substr(0, 60),
    };
    for (const std::string& text : cases) {
        GeofabrikIndex index;
        index.ParseIndex(Tree);
        EXPECT_ANY_THROW(index.ParseIndex(text)) << text;
        EXPECT_EQ(index.RegionsById()->Size(), 6u) << text;
        EXPECT_EQ(index.GetChildren("germany").size(), 2u) << text;
    }
}

TEST(GeofabrikIndexTests, CountryIdPathAndChildrenInTheTree)
{
    const GeofabrikIndex index = Parsed(Tree);
    EXPECT_EQ(index.GetCountryId("bayern"), "germany");
    EXPECT_EQ(index.GetCountryId("stuttgart-regbez"), "germany");
    EXPECT_EQ(index.GetCountryId("germany"), "germany");
    EXPECT_EQ(index.GetCountryId("europe"), "europe");
    EXPECT_EQ(index.GetCountryId("atlantis"), "atlantis");
    EXPECT_EQ(index.BuildPath("bayern"), "Europe \u203A Germany \u203A Bayern");
    EXPECT_EQ(index.BuildPath("europe"), "Europe");
    EXPECT_EQ(index.BuildPath("atlantis"), "");
    EXPECT_EQ(Ids(index.GetRoots()), (std::vector<std::string>{"asia", "europe"}));
    EXPECT_TRUE(index.HasChildren("germany"));
    for (const char* id : {"bayern", "atlantis"}) {
        EXPECT_FALSE(index.HasChildren(id)) << id;
        EXPECT_TRUE(index.GetChildren(id).empty()) << id;
    }

    // A parent missing from the catalogue ends the walk below it.
    const GeofabrikIndex orphans = Parsed(Index({Region("bayern", "Bayern", "germany"),
                                                 Region("oberbayern", "Oberbayern", "bayern")}));
    EXPECT_EQ(orphans.GetCountryId("bayern"), "bayern");
    EXPECT_EQ(orphans.GetCountryId("oberbayern"), "bayern");
    EXPECT_EQ(orphans.BuildPath("oberbayern"), "Bayern \u203A Oberbayern");
}

TEST(GeofabrikIndexTests, LeafRegionsDepthFirstInListOrder)
{
    const GeofabrikIndex index = Parsed(Tree);
    EXPECT_EQ(Ids(index.GetLeafRegions("europe")), (std::vector<std::string>{"stuttgart-regbez", "bayern"}));
    EXPECT_EQ(Ids(index.GetLeafRegions("germany")), (std::vector<std::string>{"stuttgart-regbez", "bayern"}));
    EXPECT_EQ(Ids(index.GetLeafRegions("bayern")), (std::vector<std::string>{"bayern"}));
    EXPECT_EQ(Ids(index.GetLeafRegions("asia")), (std::vector<std::string>{"asia"}));
    EXPECT_TRUE(index.GetLeafRegions("atlantis").empty());
}

TEST(GeofabrikIndexTests, ParentsInACircleEndEveryWalk)
{
    const GeofabrikIndex index = Parsed(Index({Region("a", "A", "c"), Region("b", "B", "a"), Region("c", "C", "b")}));
    EXPECT_FALSE(index.GetCountryId("a").empty());
    EXPECT_FALSE(index.BuildPath("a").empty());
    EXPECT_TRUE(index.GetLeafRegions("a").empty());
}

TEST(GeofabrikIndexTests, BoxesFromTheAsset)
{
    TestFolders folders;
    GeofabrikIndex index;
    index.ParseIndex(Tree);
    TestFolders::Write(folders.Assets() / "geofabrik-bboxes.json", R"({
        "europe": [-25, 34, 45, 72, "extra"],
        "germany": [5.8, 47.2, 15.1, 55.1],
        "bayern": [8.9, 47.2, 13.9],
        "atlantis": [0, 0, 1, 1]
    })");
    RunUntilComplete(index.LoadBboxesAsync());
    const auto germany = index.GetRegion("germany");
    EXPECT_TRUE(germany->HasBbox);
    EXPECT_EQ(germany->MinLon, 5.8);
    EXPECT_EQ(germany->MinLat, 47.2);
    EXPECT_EQ(germany->MaxLon, 15.1);
    EXPECT_EQ(germany->MaxLat, 55.1);
    EXPECT_TRUE(index.GetRegion("europe")->HasBbox);
    EXPECT_EQ(index.GetRegion("europe")->MaxLat, 72);
    EXPECT_FALSE(index.GetRegion("bayern")->HasBbox);
    EXPECT_FALSE(index.GetRegion("asia")->HasBbox);

    // A bad value ends the application; boxes before it stay.
    index.ParseIndex(Tree);
    index.ApplyBboxes(R"({"germany":[5.8,47.2,15.1,55.1],"europe":{"box":1},"asia":[25,-11,180,82]})");
    EXPECT_TRUE(index.GetRegion("germany")->HasBbox);
    EXPECT_FALSE(index.GetRegion("europe")->HasBbox);
    EXPECT_FALSE(index.GetRegion("asia")->HasBbox);
    index.ApplyBboxes(R"({"asia":[25,-11,"east",82]})");
    EXPECT_FALSE(index.GetRegion("asia")->HasBbox);
    index.ApplyBboxes("[1,2,3,4]");

    // No asset: nothing changes and nothing fails.
    std::filesystem::remove(folders.Assets() / "geofabrik-bboxes.json");
    index.ParseIndex(Tree);
    RunUntilComplete(index.LoadBboxesAsync());
    EXPECT_FALSE(index.GetRegion("germany")->HasBbox);
}

TEST(GeofabrikIndexTests, SmallestBoxAroundThePoint)
{
    GeofabrikIndex index;
    index.ParseIndex(Index({
        Region("europe", "Europe"),
        Region("germany", "Germany", "europe"),
        Region("baden-wuerttemberg", "Baden-Württemberg", "germany"),
        Region("stuttgart-regbez", "Regierungsbezirk Stuttgart", "baden-wuerttemberg"),
        Region("switzerland", "Switzerland", "europe"),
        Region("twin-a", "Twin A", "europe"),
        Region("twin-b", "Twin B", "europe"),
        Region("boxless", "No box", "europe"),
    }));
    index.ApplyBboxes(R"({
        "europe": [-25, 34, 45, 72],
        "germany": [5, 47, 16, 55],
        "baden-wuerttemberg": [7.5, 47.5, 10.5, 49.8],
        "stuttgart-regbez": [8.7, 48.7, 10.5, 49.8],
        "switzerland": [9, 48, 9.2, 48.8],
        "twin-b": [20, 60, 21, 61],
        "twin-a": [20, 60, 21, 61]
    })");
    EXPECT_EQ(index.FindRegionAt(48.75, 9.1)->Id, "switzerland");
    EXPECT_EQ(index.FindRegionAt(48.75, 9.1, "germany")->Id, "stuttgart-regbez");
    EXPECT_EQ(index.FindRegionAt(48.7, 8.7)->Id, "stuttgart-regbez");   // the corner counts
    EXPECT_EQ(index.FindRegionAt(49.8, 10.5)->Id, "stuttgart-regbez");
    EXPECT_EQ(index.FindRegionAt(60.5, 20.5)->Id, "twin-a");           // listed first
    EXPECT_EQ(index.FindRegionAt(40, 0)->Id, "europe");
    EXPECT_EQ(index.FindRegionAt(40, 0, "germany"), nullptr);
    EXPECT_EQ(index.FindRegionAt(0, 0), nullptr);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(index.FindRegionAt(nan, nan), nullptr);
    EXPECT_EQ(index.FindRegionAt(nan, 9.1), nullptr);
    EXPECT_EQ(index.FindRegionAt(48.75, nan), nullptr);
}

class GeofabrikIndexLoadTests : public ::testing::Test {
protected:
    GeofabrikIndex MakeIndex() const
    {
        return GeofabrikIndex([this] { return std::optional<std::string>(_server.Url("/mirror/")); });
    }

    std::filesystem::path CacheFile() const { return _folders.Maps() / "geofabrik-index.json"; }

    TestFolders _folders;
    LoopbackHttpServer _server;
};

TEST_F(GeofabrikIndexLoadTests, LoadDownloadsAndCachesOnlyWhenThereIsNoCache)
{
    LoopbackResponse index;
    index.Body = Tree;
    _server.Serve("/mirror/index-v1-nogeom.json", index);

    GeofabrikIndex first = MakeIndex();
    RunUntilComplete(first.LoadAsync());
    EXPECT_TRUE(first.IsLoaded());
    EXPECT_EQ(TestFolders::Read(CacheFile()), Tree);
    EXPECT_EQ(_server.Requests().size(), 1u);

    GeofabrikIndex second = MakeIndex();
    RunUntilComplete(second.LoadAsync());
    EXPECT_EQ(second.RegionsById()->Size(), 6u);
    EXPECT_EQ(_server.Requests().size(), 1u);
}

TEST_F(GeofabrikIndexLoadTests, ACacheThatDoesNotParseIsSetAsideAndTheIndexFetchedAnew)
{
    // Cut inside a string, and empty.
    const std::string cut = Tree.substr(0, Tree.find("\"name\"") + 5);
    TestFolders::Write(CacheFile(), cut);
    _server.Serve("/mirror/index-v1-nogeom.json", LoopbackResponse::Of(200, Tree));
    GeofabrikIndex index = MakeIndex();
    RunUntilComplete(index.LoadAsync());
    EXPECT_TRUE(index.IsLoaded());
    EXPECT_EQ(TestFolders::Read(CacheFile()), Tree);
    EXPECT_EQ(TestFolders::Read(_folders.Maps() / "geofabrik-index.json.damaged"), cut);
    EXPECT_EQ(_server.Requests().size(), 1u);

    // When the index cannot be fetched either, the load fails; the file is kept all the same.
    TestFolders::Write(CacheFile(), "");
    _server.Serve("/mirror/index-v1-nogeom.json", LoopbackResponse::Of(500, "down"));
    GeofabrikIndex next = MakeIndex();
    EXPECT_THROW(RunUntilComplete(next.LoadAsync()), HttpRequestException);
    EXPECT_FALSE(next.IsLoaded());
    EXPECT_FALSE(std::filesystem::exists(CacheFile()));
    EXPECT_EQ(TestFolders::Read(_folders.Maps() / "geofabrik-index.json.damaged"), cut);
    EXPECT_EQ(TestFolders::Read(_folders.Maps() / "geofabrik-index.json.damaged-2"), "");
}

TEST_F(GeofabrikIndexLoadTests, FailedRefreshChangesNothing)
{
    const std::string cached = Index({Region("asia", "Asia")});
    TestFolders::Write(CacheFile(), cached);
    GeofabrikIndex index = MakeIndex();
    RunUntilComplete(index.LoadAsync());

    _server.Serve("/mirror/index-v1-nogeom.json", LoopbackResponse::Of(503, "busy"));
    try {
        RunUntilComplete(index.RefreshAsync());
        ADD_FAILURE() << "a refused refresh succeeded";
    } catch (const HttpRequestException& error) {
        EXPECT_EQ(error.StatusCode(), 503);
    }
    EXPECT_EQ(TestFolders::Read(CacheFile()), cached);
    EXPECT_EQ(CatalogueOrder(index), (std::vector<std::string>{"asia"}));

    // A text that does not parse replaces neither the cache nor the catalogue,
    // so that the next start still has the good one.
    for (const char* broken : {"{broken", "<html>Service unavailable</html>", R"({"features":[{"properties":7}]})"}) {
        SCOPED_TRACE(broken);
        _server.Serve("/mirror/index-v1-nogeom.json", LoopbackResponse::Of(200, broken));
        EXPECT_ANY_THROW(RunUntilComplete(index.RefreshAsync()));
        EXPECT_EQ(TestFolders::Read(CacheFile()), cached);
        EXPECT_EQ(CatalogueOrder(index), (std::vector<std::string>{"asia"}));
    }
    GeofabrikIndex next = MakeIndex();
    RunUntilComplete(next.LoadAsync());
    EXPECT_EQ(CatalogueOrder(next), (std::vector<std::string>{"asia"}));
}

TEST_F(GeofabrikIndexLoadTests, WritesAtTheSameTimeEachHaveTheirOwnSideFile)
{
    // Two loads that save at once: neither may fail, the file holds one whole
    // text, and nothing is left that the "*.json" cache pattern would count.
    const std::string first(256 * 1024, 'a');
    const std::string second(256 * 1024, 'b');
    std::atomic<int> failures = 0;
    const auto writer = [&failures](const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            try {
                Kelvane::Download::CacheFile::WriteText("geofabrik-index.json", text);
            } catch (...) {
                ++failures;
            }
        }
    };
    std::thread a(writer, std::cref(first));
    std::thread b(writer, std::cref(second));
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    const std::optional<std::string> stored = TestFolders::Read(CacheFile());
    EXPECT_TRUE(stored == first || stored == second);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(_folders.Maps())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"geofabrik-index.json"}));
}

TEST(DownloadServerTests, SettingOrThePublicServer)
{
    EXPECT_EQ(DownloadServer::FileUrl({}, "index-v1.json"), "https://download.geofabrik.de/index-v1.json");
    const auto unset = [] { return std::optional<std::string>(); };
    const auto empty = [] { return std::optional<std::string>(""); };
    const auto mirror = [] { return std::optional<std::string>("http://127.0.0.1:8080/geofabrik"); };
    EXPECT_EQ(DownloadServer::FileUrl(unset, "a.json"), "https://download.geofabrik.de/a.json");
    EXPECT_EQ(DownloadServer::FileUrl(empty, "a.json"), "https://download.geofabrik.de/a.json");
    EXPECT_EQ(DownloadServer::FileUrl(mirror, "a.json"), "http://127.0.0.1:8080/geofabrik/a.json");
}
