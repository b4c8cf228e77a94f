// The importer's writer thread: rows come out as handed over, errors and
// cancellations end the writing as they would on one thread.
#include "data/MapDatabase.h"
#include "data/MapRowWriter.h"
#include "data/MapSchema.h"
#include "platform/async/CancellationTokenSource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelvane::Data;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::OperationCanceledException;
using Kelvane::Testing::TempFolder;

namespace {

struct WriterFixture {
    TempFolder Folder;
    MapDatabase Database{Folder / "rows.osm.db"};

    WriterFixture()
    {
        Database.Open();
        for (const std::string_view sql : MapSchema::CreateTableStatements) Database.Execute(sql);
        Database.PrepareInsertCommands();
    }

    std::string Text(const std::string& sql)
    {
        SqliteStatement statement(Database.Connection(), sql);
        return statement.Step() ? std::string(statement.GetText(0)) : std::string("no row");
    }

    std::int64_t Count(const std::string& table) { return std::stoll(Text("SELECT COUNT(*) FROM " + table)); }
};

void HandOverPois(MapRowWriter& writer, std::int64_t first, int count)
{
    for (int i = 0; i < count; ++i) writer.Poi(first + i, "shop", "bakery", std::nullopt, 47, 9);
}

} // namespace

TEST(MapRowWriterTests, RowsAreStoredAsHandedOverWithNullsAndEmptyTextsApart)
{
    WriterFixture f;
    const std::vector<std::uint8_t> geometry{1, 2, 3};
    const std::vector<std::uint8_t> simple{4};
    {
        MapRowWriter writer(f.Database);
        writer.Way(7, OsmElementType::Road, "primary", geometry, simple, 1, 2, 3, 4);
        writer.Way(8, OsmElementType::Water, std::nullopt, geometry, std::nullopt, 5, 6, 7, 8);
        writer.Poi(9, "amenity", std::string_view(), "Post", 47.5, 9.5);
        writer.Place(10, "town", "Vaduz", 47.1, 9.52);
        writer.Finish();
    }
    EXPECT_EQ(f.Text("SELECT group_concat(id || ':' || type || ':' || quote(subtype) || ':' || hex(geometry) || ':' || "
                     "quote(geometry_simple) || ':' || min_lat || max_lat || min_lon || max_lon, ' ') FROM ways"),
              "7:" + std::to_string(static_cast<int>(OsmElementType::Road)) +
                  ":'primary':010203:X'04':1.02.03.04.0 8:" + std::to_string(static_cast<int>(OsmElementType::Water)) +
                  ":NULL:010203:NULL:5.06.07.08.0");
    EXPECT_EQ(f.Text("SELECT id || type || quote(subtype) || quote(name) || lat || lon FROM pois"),
              "9amenity'''Post'47.59.5");
    EXPECT_EQ(f.Text("SELECT id || place_type || name || lat || lon FROM places"), "10townVaduz47.19.52");
}

TEST(MapRowWriterTests, WithoutFinishTheRowsHandedOverAreWrittenAndTheOpenBatchRolledBack)
{
    WriterFixture f;
    {
        MapRowWriter writer(f.Database);
        HandOverPois(writer, 1, MapRowWriter::BatchRows + 10);
    }
    EXPECT_EQ(f.Count("pois"), MapRowWriter::BatchRows);
    EXPECT_FALSE(f.Database.Connection().IsInTransaction());
}

TEST(MapRowWriterTests, AnErrorOnTheWriterThreadEndsTheWritingWithItsText)
{
    WriterFixture f;
    f.Database.Execute("CREATE TRIGGER full BEFORE INSERT ON pois WHEN NEW.id = 60000 "
                       "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    std::string error;
    try {
        MapRowWriter writer(f.Database);
        HandOverPois(writer, 1, 200000);
        writer.Finish();
    } catch (const SqliteException& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("the disk is full"), std::string::npos) << error;
    EXPECT_EQ(f.Count("pois"), MapRowWriter::BatchRows);
    EXPECT_FALSE(f.Database.Connection().IsInTransaction());
}

TEST(MapRowWriterTests, ACancellationStopsTheWritingBeforeItsNextRow)
{
    WriterFixture f;
    CancellationTokenSource source;
    source.Cancel();
    MapRowWriter writer(f.Database, source.Token());
    HandOverPois(writer, 1, 10);
    EXPECT_THROW(writer.Finish(), OperationCanceledException);
    EXPECT_EQ(f.Count("pois"), 0);
}
