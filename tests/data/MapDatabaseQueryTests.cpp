/*
 * Checks which ways, places and POIs the read queries return for a box and a zoom, against a real
 * SQLite file in a temporary folder. The base fixture opens the database, creates the tables and
 * starts a transaction; a test adds its rows, calls Loaded to commit and index them, and only then
 * queries. The ways tests run twice, without and with the box tables, and both runs must give the
 * same results. The failure test at the end sets up its own database, because it needs one without
 * the usual tables.
 */
#include "data/GeometryBlob.h"
#include "data/MapDatabase.h"
#include "data/MapSchema.h"
#include "support/TempFolder.h"
#include "platform/sqlite/SqliteException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

using Kelvane::Data::GeometryBlob;
using Kelvane::Data::GeoPoint;
using Kelvane::Data::MapDatabase;
using Kelvane::Data::MapSchema;
using Kelvane::Data::PlaceRow;
using Kelvane::Data::SqliteException;
using Kelvane::Data::SqliteTransaction;
using Kelvane::Data::WayRow;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Testing::TempFolder;

namespace {

// A map database in a temporary folder, filled through the import's insert statements.
class MapDatabaseQueryTests : public ::testing::Test {
protected:
    // The steps depend on each other: the insert statements name the tables, so these must exist
    // before the statements are prepared, and the transaction needs the open connection.
    MapDatabaseQueryTests() : _database(_folder / "map.osm.db")
    {
        _database.Open();
        for (const std::string_view sql : MapSchema::CreateTableStatements) _database.Execute(sql);
        _database.PrepareInsertCommands();
        _transaction.emplace(_database.Connection());
    }

    // Ends the loading and builds the indexes, as an import does, then the
    // box tables when the test reads through them.
    void Loaded()
    {
        // Rows become permanent here. A test that queries without calling Loaded would still be
        // inside the open transaction and have no indexes.
        _transaction->Commit();
        _transaction.reset();
        _database.DisposeInsertCommands();
        _database.CreateIndexes();
        if (!_byBoxIndex) return;
        _database.BuildBoxIndex({});
        // Without this check the box variant could read through the plain statements and pass
        // without testing the box tables.
        ASSERT_TRUE(_database.HasBoxIndex());
    }

    // The geometry is the diagonal of the box, from its minimum to its maximum corner. That gives
    // two points, the fewest a way needs to be returned.
    void AddWay(OsmElementType type, std::optional<std::string_view> subtype, double minLat, double maxLat,
                double minLon, double maxLon, std::optional<std::vector<GeoPoint>> simple = std::nullopt)
    {
        AddWayBlob(type, subtype, GeometryBlob::Encode(std::vector<GeoPoint>{{minLat, minLon}, {maxLat, maxLon}}),
                   minLat, maxLat, minLon, maxLon, std::move(simple));
    }

    // Blob and box are passed separately and not compared, so a test can store a broken geometry
    // under a valid box. The id is counted up for each row because the way insert ignores a
    // repeated id, which would silently drop the row.
    void AddWayBlob(OsmElementType type, std::optional<std::string_view> subtype, const std::vector<std::uint8_t>& blob,
                    double minLat, double maxLat, double minLon, double maxLon,
                    std::optional<std::vector<GeoPoint>> simple = std::nullopt)
    {
        std::optional<std::vector<std::uint8_t>> simpleBlob;
        if (simple) simpleBlob = GeometryBlob::Encode(*simple);
        // The span only points into simpleBlob, which therefore has to live until InsertWay
        // returns. Without a simplified geometry the span stays empty.
        std::optional<std::span<const std::uint8_t>> simpleSpan;
        if (simpleBlob) simpleSpan = *simpleBlob;
        _database.InsertWay(*_transaction, ++_lastId, type, subtype, blob, simpleSpan, minLat, maxLat, minLon, maxLon);
    }

    // A square way whose bounding box has the given area in square degrees.
    void AddArea(OsmElementType type, std::string_view label, double area)
    {
        // An area of 0.01 gives a side of 0.1, so the box runs from minLat to minLat + 0.1 and
        // from longitude 2 to 2.1.
        const double side = std::sqrt(area);
        // Spreads the boxes over latitudes 1 to 1.49 by the last id used. After 15 ways the next
        // box starts at 1.15.
        const double minLat = 1 + 0.01 * static_cast<double>(_lastId % 50);
        AddWay(type, label, minLat, minLat + side, 2, 2 + side);
    }

    // Members are destroyed in reverse order, so a transaction that is still open ends before its
    // database goes, and the database goes before the folder that holds its file.
    TempFolder _folder;
    MapDatabase _database;
    // Optional because it can only begin once the constructor body has opened the database, and
    // because Loaded has to end it before the test does.
    std::optional<SqliteTransaction> _transaction;
    std::int64_t _lastId = 0;
    bool _byBoxIndex = false;
};

// The ways queries, read with the specified statements and through the box tables.
class MapDatabaseWayQueryTests : public MapDatabaseQueryTests, public ::testing::WithParamInterface<bool> {
protected:
    // Runs after the base constructor and before the test body, so the flag is set by the time
    // Loaded reads it.
    MapDatabaseWayQueryTests() { _byBoxIndex = GetParam(); }
};

// Each run constructs its own fixture, so the two variants never share a database file.
INSTANTIATE_TEST_SUITE_P(Reads, MapDatabaseWayQueryTests, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ByBoxIndex" : "BySpecifiedQueries";
                         });

// Subtypes by class, each class sorted, and whether the classes came in order.
std::map<OsmElementType, std::string> SubtypesByType(const std::vector<WayRow>& ways, bool& inTypeOrder)
{
    std::map<OsmElementType, std::vector<std::string>> lists;
    // Equal neighbours count as sorted, so this checks only that the classes do not mix; the order
    // inside a class is left open. An empty result also counts as in order.
    inTypeOrder = std::is_sorted(ways.begin(), ways.end(),
                                 [](const WayRow& a, const WayRow& b) { return a.Type < b.Type; });
    // A null subtype becomes a visible word, so it cannot be confused with an empty one. A class
    // without ways gets no entry, and callers that look it up with [] read an empty text.
    for (const WayRow& way : ways) lists[way.Type].push_back(way.Subtype.value_or("(null)"));
    std::map<OsmElementType, std::string> texts;
    for (auto& [type, list] : lists) {
        std::sort(list.begin(), list.end());
        std::string text;
        for (const std::string& subtype : list) text += (text.empty() ? "" : " ") + subtype;
        texts[type] = text;
    }
    return texts;
}

// Brings an expected word list into the order SubtypesByType produces, so "trunk motorway" becomes
// "motorway trunk". Repeated words are kept. It splits at white space, so it suits only subtypes
// of a single word.
std::string Sorted(std::string words)
{
    std::istringstream in(words);
    std::vector<std::string> list;
    for (std::string word; in >> word;) list.push_back(word);
    std::sort(list.begin(), list.end());
    std::string text;
    for (const std::string& word : list) text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace

TEST_P(MapDatabaseWayQueryTests, WaysByZoom)
{
    // These roads share one tiny box, so their subtype alone decides at which zoom they appear.
    for (const char* road : {"motorway", "trunk", "motorway_link", "trunk_link", "primary", "primary_link", "secondary",
                             "secondary_link", "tertiary", "residential", "track", "service", "footway", "path",
                             "cycleway"}) {
        AddWay(OsmElementType::Road, road, 1, 1.001, 2, 2.001);
    }
    // Areas between the thresholds: 1, 0.1, 0.01, 0.001, 1E-4, 3E-5, 5E-6, 5E-7 (and 5E-8 for buildings).
    const double areas[] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00003, 0.000005, 0.0000005, 0.00000005};
    // The labels run from the largest area to the smallest, so the areas a zoom selects are always
    // the first N labels and the table below needs only a count. Buildings start at index 4, which
    // makes b5 the one with area 0.0001.
    for (int i = 0; i < 8; ++i) AddArea(OsmElementType::Water, "w" + std::to_string(i + 1), areas[i]);
    for (int i = 0; i < 8; ++i) AddArea(OsmElementType::Park, "p" + std::to_string(i + 1), areas[i]);
    for (int i = 4; i < 9; ++i) AddArea(OsmElementType::Building, "b" + std::to_string(i + 1), areas[i]);
    Loaded();

    const std::string majorRoads = "motorway trunk motorway_link trunk_link primary primary_link secondary "
                                   "secondary_link";
    const std::string allRoads = majorRoads + " tertiary residential track service footway path cycleway";
    // Many rows come in pairs just below and exactly on a limit, such as 5.9 and 6, to show that
    // the new selection starts on the limit itself. The road list does not simply grow: service
    // roads are expected at 13, absent from 14 to 15.99, and back at 16.
    const struct {
        double Zoom;
        std::string Roads;
        int Areas;      // w1..wN and p1..pN
        int Buildings;  // b5..b(4+N)
    } cases[] = {
        {3.9, "motorway", 1, 0},
        {4, "motorway trunk", 2, 0},
        {5.9, "motorway trunk", 2, 0},
        {6, "motorway trunk motorway_link trunk_link", 3, 0},
        {8, "motorway trunk motorway_link trunk_link primary primary_link", 4, 0},
        {9.5, "motorway trunk motorway_link trunk_link primary primary_link", 4, 0},
        {10, majorRoads, 5, 1},
        {11.99, majorRoads, 5, 1},
        {12, majorRoads + " tertiary residential track", 6, 2},
        {13, majorRoads + " tertiary residential track service", 7, 3},
        {13.99, majorRoads + " tertiary residential track service", 7, 3},
        {14, majorRoads + " tertiary residential track footway path cycleway", 8, 4},
        {15.99, majorRoads + " tertiary residential track footway path cycleway", 8, 4},
        {16, allRoads, 8, 5},
        {19, allRoads, 8, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Zoom);
        bool inTypeOrder = false;
        // The query box holds all the test ways, so only the zoom can leave one out.
        auto byType = SubtypesByType(_database.QueryWays(-10, 10, -10, 10, c.Zoom), inTypeOrder);
        EXPECT_TRUE(inTypeOrder);
        std::string water, parks, buildings;
        // Areas of 3 gives "w1 w2 w3", which means water down to 0.01 is expected.
        for (int i = 1; i <= c.Areas; ++i) {
            water += (i > 1 ? " w" : "w") + std::to_string(i);
            parks += (i > 1 ? " p" : "p") + std::to_string(i);
        }
        // Buildings of 2 gives "b5 b6", and 0 leaves the text empty, which matches a class without
        // ways.
        for (int i = 5; i < 5 + c.Buildings; ++i) buildings += (i > 5 ? " b" : "b") + std::to_string(i);
        EXPECT_EQ(byType[OsmElementType::Road], Sorted(c.Roads));
        EXPECT_EQ(byType[OsmElementType::Water], Sorted(water));
        EXPECT_EQ(byType[OsmElementType::Park], Sorted(parks));
        EXPECT_EQ(byType[OsmElementType::Building], Sorted(buildings));
    }
}

TEST_P(MapDatabaseWayQueryTests, SimplifiedGeometryBelowZoom14)
{
    const std::vector<GeoPoint> full{{1, 1}, {1.1, 1.05}, {1.2, 1.1}, {1.3, 1.15}, {1.4, 1.2}};
    const std::vector<GeoPoint> simple{{1, 1}, {1.4, 1.2}};
    AddWayBlob(OsmElementType::Road, "motorway", GeometryBlob::Encode(full), 1, 1.4, 1, 1.2, simple);
    // The river is stored without a simplified geometry, so its full points must come back at low
    // zooms too.
    AddWayBlob(OsmElementType::Water, "river", GeometryBlob::Encode(full), 1, 1.4, 1, 1.2);
    Loaded();

    const auto below = _database.QueryWays(0, 2, 0, 2, 13.99);
    ASSERT_EQ(below.size(), 2u);
    // Indexing the results by position relies on the order by type, in which Road comes before
    // Water.
    EXPECT_EQ(below[0].Subtype, "motorway");
    EXPECT_EQ(below[0].Points, simple);
    EXPECT_EQ(below[1].Points, full);

    const auto from14 = _database.QueryWays(0, 2, 0, 2, 14);
    ASSERT_EQ(from14.size(), 2u);
    EXPECT_EQ(from14[0].Points, full);
    EXPECT_EQ(from14[1].Points, full);
}

TEST_P(MapDatabaseWayQueryTests, BoxesThatTouchAreSelected)
{
    // The query box is latitude 10 to 11, longitude 20 to 21.
    AddWay(OsmElementType::Road, "south edge", 9, 10, 20.5, 20.6);
    // Only the longitude 21 is shared here, so the comparison has to include equality.
    AddWay(OsmElementType::Road, "east edge", 10.5, 10.6, 21, 22);
    // This box and the query box have a single point in common, latitude 11 and longitude 20.
    AddWay(OsmElementType::Road, "north-west corner", 11, 12, 19, 20);
    // None of this way's corners lies in the query box, so a test of corners alone would lose it.
    AddWay(OsmElementType::Road, "around", 9, 12, 19, 22);
    AddWay(OsmElementType::Road, "just south", 9, 9.999999, 20.5, 20.6);
    AddWay(OsmElementType::Road, "just east", 10.5, 10.6, 21.000001, 22);
    // At zoom 16 a road without a subtype must be selected too.
    AddWay(OsmElementType::Road, std::nullopt, 10.5, 10.6, 20.5, 20.6);
    Loaded();

    bool inTypeOrder = false;
    auto byType = SubtypesByType(_database.QueryWays(10, 11, 20, 21, 16), inTypeOrder);
    // The names contain spaces, so the text is written out in sorted order instead of going
    // through Sorted. "(null)" comes first because a bracket sorts before letters.
    EXPECT_EQ(byType[OsmElementType::Road], "(null) around east edge north-west corner south edge");
}

TEST_P(MapDatabaseWayQueryTests, EdgesAndAreasThatSinglePrecisionRoundsAway)
{
    // The box tables hold single-precision boxes: rounded to the nearest
    // float, 10.7 and 10.6 would move inwards, losing the ways that touch the
    // query box and the areas just at their zoom's minimum. Each kept way has
    // a twin a step of a double away, on the other side.
    const double south = 10.7;
    // The next double below 10.7, the smallest possible step out of the query box.
    const double belowSouth = std::nextafter(south, 0.0);
    AddWay(OsmElementType::Road, "touches the south edge", 10.6, south, 20.45, 20.5);
    AddWay(OsmElementType::Road, "just south", 10.6, belowSouth, 20.45, 20.5);
    AddWay(OsmElementType::Road, "touches the east edge", 10.8, 10.9, 20.6, 20.7);
    AddWay(OsmElementType::Road, "just east", 10.8, 10.9, std::nextafter(20.6, 21.0), 20.7);
    // (10.7 - 10.6) * (20.40001 - 20.4) is 1E-06 or just above it, its twin just below.
    AddWay(OsmElementType::Park, "at the minimum", 10.6, south, 20.4, 20.40001);
    // Moving the eastern edge by one double step is enough to bring the product under the minimum,
    // so the exact values have to decide and not the rounded ones.
    AddWay(OsmElementType::Park, "below the minimum", 10.6, south, 20.4, std::nextafter(20.40001, 0.0));
    Loaded();

    bool inTypeOrder = false;
    auto byType = SubtypesByType(_database.QueryWays(south, 11, 20.3, 20.6, 13.5), inTypeOrder);
    EXPECT_EQ(byType[OsmElementType::Road], "touches the east edge touches the south edge");
    EXPECT_EQ(byType[OsmElementType::Park], "at the minimum");
}

TEST_P(MapDatabaseWayQueryTests, WaysNeedTwoWholePoints)
{
    // A point is two 8-byte doubles, so these two points take 32 bytes.
    const std::vector<std::uint8_t> two = GeometryBlob::Encode(std::vector<GeoPoint>{{1.5, -2.25}, {1.75, -2.5}});
    std::vector<std::uint8_t> twoAndAHalf = two;
    // Adds half a point, making 40 bytes. Read as a coordinate, these bytes would be NaN, so they
    // must be left out of the result.
    twoAndAHalf.insert(twoAndAHalf.end(), 8, 0xFF);
    AddWayBlob(OsmElementType::Road, "empty", {}, 1, 2, -3, -2);
    AddWayBlob(OsmElementType::Road, "one point", std::vector<std::uint8_t>(two.begin(), two.begin() + 16), 1, 2, -3, -2);
    AddWayBlob(OsmElementType::Road, "31 bytes", std::vector<std::uint8_t>(two.begin(), two.begin() + 31), 1, 2, -3, -2);
    AddWayBlob(OsmElementType::Road, "two points", two, 1, 2, -3, -2);
    AddWayBlob(OsmElementType::Road, "40 bytes", twoAndAHalf, 1, 2, -3, -2);
    Loaded();

    const auto ways = _database.QueryWays(0, 3, -4, 0, 16);
    // The blobs of 0, 16 and 31 bytes hold fewer than two whole points. Their ways are skipped
    // without an error and do not stop the rows after them.
    ASSERT_EQ(ways.size(), 2u);
    for (const WayRow& way : ways) {
        EXPECT_EQ(way.Type, OsmElementType::Road);
        EXPECT_EQ(way.Points, (std::vector<GeoPoint>{{1.5, -2.25}, {1.75, -2.5}})) << *way.Subtype;
    }
}

TEST_F(MapDatabaseQueryTests, PlacesByZoomInsideTheBox)
{
    const char* types[] = {"city", "town", "village", "suburb", "hamlet"};
    std::int64_t id = 0;
    for (const char* type : types) _database.InsertPlace(*_transaction, ++id, type, std::string(type) + " inside", 10.5, 20.5);
    // Lies exactly on the maximum corner, which belongs to the box.
    _database.InsertPlace(*_transaction, ++id, "city", "on the corner", 11, 21);
    _database.InsertPlace(*_transaction, ++id, "city", "outside", 11.0001, 20.5);
    _database.InsertPlace(*_transaction, ++id, "city", "also outside", 10.5, 19.9999);
    Loaded();

    const struct {
        double Zoom;
        std::string Types;
    } cases[] = {
        {8.5, "city city"},
        {9, "city city town"},
        {11.99, "city city town"},
        {12, "city city suburb town village"},
        {13, "city city suburb town village"},
        {13.99, "city city suburb town village"},
        {14, "city city hamlet suburb town village"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Zoom);
        std::string found;
        for (const PlaceRow& place : _database.QueryPlaces(10, 11, 20, 21, c.Zoom)) {
            found += (found.empty() ? "" : " ") + place.PlaceType;
            EXPECT_NE(place.Name.find("outside"), 0u);
        }
        // Two cities are expected in each case, the one inside and the one on the corner. Either
        // of the cities beyond the edges would show up as a third.
        EXPECT_EQ(Sorted(found), c.Types);
    }
    // The smaller box leaves out the corner city, so one row remains whose fields can be compared
    // exactly.
    const auto city = _database.QueryPlaces(10.4, 10.6, 20.4, 20.6, 8);
    ASSERT_EQ(city.size(), 1u);
    EXPECT_EQ(city[0].Name, "city inside");
    EXPECT_EQ(city[0].Lat, 10.5);
    EXPECT_EQ(city[0].Lon, 20.5);
}

TEST_F(MapDatabaseQueryTests, PoisInsideTheBox)
{
    // The first two POIs sit on opposite corners of the query box and must both be found.
    _database.InsertPoi(*_transaction, 1, "amenity", "cafe", "Café", 10, 20);
    _database.InsertPoi(*_transaction, 2, "shop", std::nullopt, std::nullopt, 11, 21);
    _database.InsertPoi(*_transaction, 3, "office", "it", "Outside", 11.5, 20.5);
    Loaded();

    auto pois = _database.QueryPois(10, 11, 20, 21);
    // The POI query promises no order, so the rows are sorted before they are compared by
    // position.
    std::sort(pois.begin(), pois.end(), [](const auto& a, const auto& b) { return a.Type < b.Type; });
    ASSERT_EQ(pois.size(), 2u);
    EXPECT_EQ(pois[0].Type, "amenity");
    EXPECT_EQ(pois[0].Subtype, "cafe");
    EXPECT_EQ(pois[0].Name, "Café");
    EXPECT_EQ(pois[0].Lat, 10);
    EXPECT_EQ(pois[0].Lon, 20);
    EXPECT_EQ(pois[1].Type, "shop");
    // Null columns must stay null and not turn into empty strings.
    EXPECT_EQ(pois[1].Subtype, std::nullopt);
    EXPECT_EQ(pois[1].Name, std::nullopt);
}

TEST(MapDatabaseQueryFailureTests, WaysAndPoisPassTheirErrorsOnPlacesReturnWhatWasRead)
{
    TempFolder folder;
    MapDatabase database(folder / "map.osm.db");
    database.Open();
    // No tables exist yet. Ways and POIs report that as an error, while places answer with an
    // empty list.
    EXPECT_THROW(database.QueryWays(0, 1, 0, 1, 16), SqliteException);
    EXPECT_THROW(database.QueryPois(0, 1, 0, 1), SqliteException);
    EXPECT_TRUE(database.QueryPlaces(0, 1, 0, 1, 16).empty());

    // Views whose third row fails to evaluate (integer overflow) while the rows are read.
    const std::vector<std::uint8_t> blob(32);
    // The 32 zero bytes decode to two points, so the good rows are valid ways and only the bad one
    // can make the query fail.
    database.Execute("CREATE TABLE w(id INTEGER PRIMARY KEY, type, subtype, geometry, geometry_simple, min_lat, "
                     "max_lat, min_lon, max_lon)");
    database.Execute("INSERT INTO w VALUES(1, 0, 'a', zeroblob(32), NULL, 0, 1, 0, 1), "
                     "(2, 0, 'b', zeroblob(32), NULL, 0, 1, 0, 1), (3, 0, 'bad', zeroblob(32), NULL, 0, 1, 0, 1), "
                     "(4, 0, 'c', zeroblob(32), NULL, 0, 1, 0, 1)");
    // The smallest 64-bit integer has no positive counterpart, so abs raises an error. CASE
    // evaluates it for the marked row only, which lets the rows before it be read first.
    database.Execute("CREATE VIEW ways AS SELECT id, CASE WHEN subtype = 'bad' THEN abs(-9223372036854775808) ELSE "
                     "type END AS type, subtype, geometry, geometry_simple, min_lat, max_lat, min_lon, max_lon FROM w");
    // Two good rows come before the failure, yet the call throws and hands back no partial list.
    EXPECT_THROW(database.QueryWays(0, 1, 0, 1, 16), SqliteException);

    database.Execute("CREATE TABLE p(id INTEGER PRIMARY KEY, place_type, name, lat, lon)");
    database.Execute("INSERT INTO p VALUES(1, 'city', 'First', 0.5, 0.5), (2, 'city', 'Second', 0.5, 0.5), "
                     "(3, 'city', 'Bad', 0.5, 0.5), (4, 'city', 'Fourth', 0.5, 0.5)");
    database.Execute("CREATE VIEW places AS SELECT CASE WHEN name = 'Bad' THEN abs(-9223372036854775808) ELSE "
                     "place_type END AS place_type, name, lat, lon FROM p");
    // Reading stops at the failing row and does not skip it, which is why Fourth is absent
    // although it is valid.
    const auto places = database.QueryPlaces(0, 1, 0, 1, 16);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].Name, "First");
    EXPECT_EQ(places[1].Name, "Second");
}
