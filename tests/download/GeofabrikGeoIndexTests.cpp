#include "download/GeofabrikGeoIndex.h"
#include "download/GeofabrikIndex.h"

#include "platform/async/RunUntilComplete.h"

#include "download/CatalogueFixtures.h"
#include "download/TestFolders.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kelvane::Download::GeofabrikGeoIndex;
using Kelvane::Download::GeofabrikIndex;
using Kelvane::Download::OutlinePoint;
using Kelvane::Download::OutlineRing;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Testing::Feature;
using Kelvane::Testing::Index;
using Kelvane::Testing::LoopbackHttpServer;
using Kelvane::Testing::LoopbackResponse;
using Kelvane::Testing::Region;
using Kelvane::Testing::TestFolders;

namespace {

std::string Outline(std::string_view id, std::string_view geometry)
{
    return Feature(R"("id":")" + std::string(id) + '"', geometry);
}

// Rings of n points, the first at (lon, lat) and moving east by 1 degree.
std::string Ring(int n, double lon, double lat)
{
    std::string ring = "[";
    for (int i = 0; i < n; ++i) {
        if (i > 0) ring += ',';
        ring += '[' + std::to_string(lon + i) + ',' + std::to_string(lat) + ']';
    }
    return ring + "]";
}

std::vector<std::size_t> RingSizes(const GeofabrikIndex& index, std::string_view id)
{
    std::vector<std::size_t> sizes;
    if (const auto& geometry = index.GetRegion(id)->Geometry) {
        for (const OutlineRing& ring : *geometry) sizes.push_back(ring.size());
    }
    return sizes;
}

const std::string Catalogue = Index({Region("europe", "Europe"), Region("monaco", "Monaco", "europe"),
                                     Region("andorra", "Andorra", "europe"), Region("malta", "Malta", "europe")});

} // namespace

TEST(GeofabrikGeoIndexTests, RingsOfPolygonsAndMultiPolygonsInFileOrder)
{
    GeofabrikIndex index;
    index.ParseIndex(Catalogue);
    GeofabrikGeoIndex::ParseGeometry(
        Index({
            Outline("atlantis", R"({"type":"Polygon","coordinates":[)" + Ring(4, 0, 0) + "]}"),
            Outline("monaco", R"({"type":"Polygon","coordinates":[[[8.5,47.3,12.0],[7.5,43.7],[7.4,43.8]],)" +
                                  Ring(2, 7, 43) + "]}"),
            Outline("andorra", R"({"type":"MultiPolygon","coordinates":[[)" + Ring(5, 1, 42) + ',' + Ring(3, 1.5, 42.5) +
                                   "],[" + Ring(4, 2, 43) + ',' + Ring(6, 2.5, 43.5) + "]]}"),
            Outline("europe", R"({"type":"GeometryCollection","coordinates":[]})"),
            Feature(R"("id":"malta")"),
        }),
        index);
    EXPECT_EQ(RingSizes(index, "monaco"), (std::vector<std::size_t>{3}));
    const OutlinePoint first = index.GetRegion("monaco")->Geometry->front().front();
    EXPECT_EQ(first, (OutlinePoint{47.3, 8.5}));
    EXPECT_EQ(RingSizes(index, "andorra"), (std::vector<std::size_t>{5, 3, 4, 6}));
    EXPECT_EQ(index.GetRegion("andorra")->Geometry->at(2).front(), (OutlinePoint{43, 2}));
    EXPECT_FALSE(index.GetRegion("europe")->Geometry.has_value());
    EXPECT_FALSE(index.GetRegion("malta")->Geometry.has_value());

    // Rings too small for an outline leave the one there.
    GeofabrikGeoIndex::ParseGeometry(
        Index({Outline("monaco", R"({"type":"Polygon","coordinates":[)" + Ring(2, 0, 0) + ',' + Ring(1, 0, 0) + "]}")}),
        index);
    EXPECT_EQ(RingSizes(index, "monaco"), (std::vector<std::size_t>{3}));
}

TEST(GeofabrikGeoIndexTests, MalformedFileEndsTheParseKeepingEarlierOutlines)
{
    const std::string cases[] = {
        Outline("andorra", R"({"type":"Polygon"})"),
        Outline("andorra", R"({"type":"Polygon","coordinates":[[[1,2],[3],[4,5]]]})"),
        Outline("andorra", R"({"type":"Polygon","coordinates":[[[1,2],["east",3],[4,5]]]})"),
        Feature(R"("id":7)"),
        R"({"geometry":null})",
    };
    for (const std::string& bad : cases) {
        GeofabrikIndex index;
        index.ParseIndex(Catalogue);
        GeofabrikGeoIndex::ParseGeometry(
            Index({Outline("monaco", R"({"type":"Polygon","coordinates":[)" + Ring(3, 7, 43) + "]}"), bad,
                   Outline("malta", R"({"type":"Polygon","coordinates":[)" + Ring(3, 14, 36) + "]}")}),
            index);
        EXPECT_EQ(RingSizes(index, "monaco"), (std::vector<std::size_t>{3})) << bad;
        EXPECT_FALSE(index.GetRegion("malta")->Geometry.has_value()) << bad;
    }
    GeofabrikIndex index;
    index.ParseIndex(Catalogue);
    GeofabrikGeoIndex::ParseGeometry("not json", index);
    GeofabrikGeoIndex::ParseGeometry("[]", index);
}

class GeofabrikGeoIndexLoadTests : public ::testing::Test {
protected:
    GeofabrikGeoIndexLoadTests() { _index.ParseIndex(Catalogue); }

    GeofabrikGeoIndex MakeGeoIndex(std::string url) const
    {
        return GeofabrikGeoIndex([url] { return std::optional<std::string>(url); });
    }

    std::filesystem::path CacheFile() const { return _folders.Maps() / "geofabrik-geo.json"; }

    TestFolders _folders;
    GeofabrikIndex _index;
};

TEST_F(GeofabrikGeoIndexLoadTests, DownloadsOnceAndCaches)
{
    LoopbackHttpServer server;
    const std::string outlines =
        Index({Outline("malta", R"({"type":"Polygon","coordinates":[)" + Ring(3, 14, 36) + "]}")});
    server.Serve("/index-v1.json", LoopbackResponse::Of(200, outlines));

    GeofabrikGeoIndex geo = MakeGeoIndex(server.Url("/"));
    RunUntilComplete(geo.LoadAsync(_index));
    EXPECT_TRUE(geo.IsLoaded);
    EXPECT_EQ(RingSizes(_index, "malta"), (std::vector<std::size_t>{3}));
    EXPECT_EQ(TestFolders::Read(CacheFile()), outlines);

    GeofabrikIndex fresh;
    fresh.ParseIndex(Catalogue);
    GeofabrikGeoIndex again = MakeGeoIndex(server.Url("/"));
    RunUntilComplete(again.LoadAsync(fresh));
    EXPECT_EQ(RingSizes(fresh, "malta"), (std::vector<std::size_t>{3}));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(GeofabrikGeoIndexLoadTests, WithoutCacheOrServerTheLoadStillEnds)
{
    LoopbackHttpServer server;
    server.Serve("/index-v1.json", LoopbackResponse::Of(404, "gone"));
    std::string refused;
    {
        LoopbackHttpServer gone;
        refused = gone.Url("/");
    }
    for (const std::string& url : {server.Url("/"), refused}) {
        GeofabrikGeoIndex geo = MakeGeoIndex(url);
        RunUntilComplete(geo.LoadAsync(_index));
        EXPECT_TRUE(geo.IsLoaded) << url;
        for (const auto& region : *_index.RegionsById()) EXPECT_FALSE(region->Geometry.has_value()) << url;
        EXPECT_FALSE(std::filesystem::exists(CacheFile())) << url;
    }
}

TEST_F(GeofabrikGeoIndexLoadTests, CacheThatIsNotJsonAttachesNothingAndStays)
{
    TestFolders::Write(CacheFile(), "<html>");
    GeofabrikGeoIndex geo = MakeGeoIndex("http://127.0.0.1:9/");
    RunUntilComplete(geo.LoadAsync(_index));
    EXPECT_TRUE(geo.IsLoaded);
    for (const auto& region : *_index.RegionsById()) EXPECT_FALSE(region->Geometry.has_value());
    EXPECT_EQ(TestFolders::Read(CacheFile()), "<html>");
}
