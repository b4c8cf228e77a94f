#include "download/GeofabrikGeoIndex.h"
#include "download/GeofabrikIndex.h"
#include "download/MapRegion.h"
#include "platform/storage/IdFileName.h"

#include "download/TestFolders.h"
#include "support/SharedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using Kelvane::Download::GeofabrikGeoIndex;
using Kelvane::Download::GeofabrikIndex;
using Kelvane::Download::MapRegion;
using Kelvane::Download::OutlinePoint;
using Kelvane::Platform::IdFileName;
using Kelvane::Testing::SharedDataFile;
using Kelvane::Testing::TestFolders;

namespace {

// The provider's real catalogue, or nothing when the shared data is absent.
std::optional<GeofabrikIndex> RealCatalogue()
{
    const auto path = SharedDataFile("geofabrik/index-v1-nogeom.json");
    if (!path) return std::nullopt;
    GeofabrikIndex index;
    index.ParseIndex(*TestFolders::Read(*path));
    return index;
}

} // namespace

TEST(RealCatalogueTests, ParsesTheWholeCatalogue)
{
    std::optional<GeofabrikIndex> index = RealCatalogue();
    if (!index) GTEST_SKIP() << "no shared catalogue";
    EXPECT_TRUE(index->IsLoaded());
    EXPECT_EQ(index->RegionsById()->Size(), 474u);
    EXPECT_EQ(index->GetRoots().size(), 9u);
    EXPECT_EQ(index->GetCountryId("baden-wuerttemberg"), "germany");
    EXPECT_EQ(index->GetCountryId("stuttgart-regbez"), "germany");
    EXPECT_EQ(index->GetCountryId("us/alaska"), "us/alaska");
    EXPECT_EQ(index->FindRegionByIso("DE")->Id, "germany");
    EXPECT_EQ(index->FindRegionByIso("GM")->Id, "senegal-and-gambia");
    EXPECT_EQ(index->BuildPath("stuttgart-regbez"),
              "Europe \u203A Germany \u203A Baden-W\u00FCrttemberg \u203A Regierungsbezirk Stuttgart");

    std::size_t leaves = 0;
    for (const auto& root : index->GetRoots()) {
        for (const auto& leaf : index->GetLeafRegions(root->Id)) {
            EXPECT_FALSE(index->HasChildren(leaf->Id)) << leaf->Id;
            ++leaves;
        }
    }
    std::size_t childless = 0;
    for (const auto& region : *index->RegionsById()) {
        if (!index->HasChildren(region->Id)) ++childless;
        // Every id, slashes and all, makes one file name that gives it back.
        const std::string extract = MapRegion::FromGeofabrikRegion(*region).FileName;
        EXPECT_EQ(extract.find('/'), std::string::npos) << region->Id;
        EXPECT_EQ(IdFileName::Decode(extract, ".osm.pbf"), region->Id);
        EXPECT_EQ(IdFileName::Decode(IdFileName::Encode(region->Id)), region->Id);
        EXPECT_TRUE(region->PbfUrl.has_value()) << region->Id;
    }
    EXPECT_EQ(leaves, childless);
}

TEST(RealCatalogueTests, OutlinesAndThePackagedBoxesAgree)
{
    std::optional<GeofabrikIndex> index = RealCatalogue();
    const auto outlines = SharedDataFile("geofabrik/index-v1.json");
    if (!index || !outlines) GTEST_SKIP() << "no shared catalogue";
    GeofabrikGeoIndex::ParseGeometry(*TestFolders::Read(*outlines), *index);
    for (const auto& region : *index->RegionsById()) {
        EXPECT_TRUE(region->Geometry.has_value() && !region->Geometry->empty()) << region->Id;
    }

    const std::filesystem::path asset = KELVANE_BUILD_BBOXES;
    if (!std::filesystem::exists(asset)) GTEST_SKIP() << "the build packaged no boxes";
    index->ApplyBboxes(*TestFolders::Read(asset));
    for (const auto& region : *index->RegionsById()) {
        ASSERT_TRUE(region->HasBbox) << region->Id;
        double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
        for (const auto& ring : *region->Geometry) {
            for (const OutlinePoint& point : ring) {
                minLat = std::min(minLat, point.Lat);
                maxLat = std::max(maxLat, point.Lat);
                minLon = std::min(minLon, point.Lon);
                maxLon = std::max(maxLon, point.Lon);
            }
        }
        EXPECT_EQ(region->MinLat, minLat) << region->Id;
        EXPECT_EQ(region->MaxLat, maxLat) << region->Id;
        EXPECT_EQ(region->MinLon, minLon) << region->Id;
        EXPECT_EQ(region->MaxLon, maxLon) << region->Id;
    }
    EXPECT_EQ(index->FindRegionAt(48.7758, 9.1829)->Id, "stuttgart-regbez");
    EXPECT_EQ(index->FindRegionAt(48.7758, 9.1829, "germany")->Id, "stuttgart-regbez");
}
