/*
 * Checks when a request to the renderer's cache queries the database, which box and zoom it
 * stores, and what overlapping or failed requests leave behind. A trace hook in SQLite tells a
 * request that queried from one served by the cache. Most of the tests move the view, make a
 * request, then look at the counter's answer and the cached lists. The renderer reads the same
 * view object that the test changes, so the order of view changes and requests matters. The real
 * extract, where present, is used to check the cached geometry at several zooms.
 */
#include "rendering/MapRenderer.h"

#include "data/MapImporter.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/async/ThreadPool.h"
#include "rendering/TestMap.h"
#include "support/SharedData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sqlite3.h>
#include <future>

using Kelvane::Data::GeoPoint;
using Kelvane::Data::MapBounds;
using Kelvane::Data::MapDatabase;
using Kelvane::Data::SqliteException;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Task;
using Kelvane::Rendering::MapRenderer;
using Kelvane::Rendering::MapTheme;
using Kelvane::Rendering::MapViewport;
using Kelvane::Testing::TestMap;

namespace {

constexpr double VaduzLat = 47.141;
constexpr double VaduzLon = 9.521;

// Counts the statements a connection runs, on whichever thread runs them.
class StatementCounter {
public:
    // Hands SQLite this object's address as the context of the trace, so the object must stay
    // where it is until the destructor runs. A connection has one trace hook at a time: a second
    // counter on it would replace this one.
    explicit StatementCounter(sqlite3* connection) : _connection(connection)
    {
        sqlite3_trace_v2(_connection, SQLITE_TRACE_STMT, &Count, this);
    }
    // An empty mask and a null callback end the trace, so SQLite keeps no pointer to a destroyed
    // counter.
    ~StatementCounter() { sqlite3_trace_v2(_connection, 0, nullptr, nullptr); }
    // A copy would end the original's trace when it was destroyed, and its own count would never
    // rise.
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;
    int Statements() const noexcept { return _statements.load(); }

private:
    static int Count(unsigned, void* context, void*, void*)
    {
        ++static_cast<StatementCounter*>(context)->_statements;
        return 0;
    }
    sqlite3* _connection;
    // Atomic because a query may raise it on a pool thread, while the test's thread reads it.
    std::atomic<int> _statements{0};
};

// Runs one cache request to its end; true when it queried the database.
// (Whether the task completed within the call says nothing: a fast query
// can finish before the refresh awaits it.)
bool Ensure(MapRenderer& renderer)
{
    // The counter lives for this one request, so statements that a test runs beforehand, such as
    // adding a road, are not counted. If the refresh throws, the exception reaches the caller and
    // the trace still ends.
    const StatementCounter counter(renderer.Database.Connection().Handle());
    RunUntilComplete(renderer.EnsureCacheAsync());
    return counter.Statements() > 0;
}

// Gathers the four cached edges for comparison as one value. The order is both latitudes, then
// both longitudes, as in the grown box below.
MapBounds CacheBox(const MapRenderer& renderer)
{
    return {renderer.CacheMinLat, renderer.CacheMaxLat, renderer.CacheMinLon, renderer.CacheMaxLon};
}

// The visible box grown by the share of its span on each side.
MapBounds Grown(const MapBounds& b, double share)
{
    // Latitudes 10 to 12 have a span of 2, so a share of 0.5 gives 9 to 13, twice the height.
    const double lat = b.MaxLat - b.MinLat;
    const double lon = b.MaxLon - b.MinLon;
    return {b.MinLat - share * lat, b.MaxLat + share * lat, b.MinLon - share * lon, b.MaxLon + share * lon};
}

// A view of Vaduz with a road through its centre, a point of interest and a few places.
class MapRendererCacheTests : public ::testing::Test {
protected:
    // Zoom 15 is above the limit for the wide margin and below the one for points of interest, so
    // a request with this view loads ways and places but leaves the points unset.
    MapRendererCacheTests()
    {
        _view.CenterLat = VaduzLat;
        _view.CenterLon = VaduzLon;
        _view.Zoom = 15;
        _view.Width = 800;
        _view.Height = 600;
        AddRoad(VaduzLat, VaduzLon);
        _map.AddPoi("amenity", "restaurant", std::nullopt, VaduzLat + 0.0001, VaduzLon);
        _map.AddPoi("shop", std::nullopt, "Bakery", VaduzLat - 0.0001, VaduzLon);
        _map.AddPlace("city", "Vaduz", VaduzLat, VaduzLon);
        _map.AddPlace("village", "Ebenholz", VaduzLat + 0.001, VaduzLon);
    }

    // The diagonal spans 0.0004 degrees each way, far less than the visible box at zoom 15, so a
    // view centred on the point contains the whole road.
    void AddRoad(double lat, double lon)
    {
        _map.AddWay(OsmElementType::Road, "motorway", {{lat - 0.0002, lon - 0.0002}, {lat + 0.0002, lon + 0.0002}});
    }

    TestMap _map;
    MapViewport _view;
    // Declared last because it refers to the map's database and the view: it is built after them
    // and destroyed before them. The null theme selects the light one. The view is filled only
    // afterwards, in the constructor's body, which the renderer sees through its reference.
    MapRenderer _renderer{_map.Database(), _view, nullptr};
};

} // namespace

TEST_F(MapRendererCacheTests, NewRendererHoldsItsPartsAndAnEmptyCache)
{
    // Addresses are compared: with a copy of the view, the renderer would miss every later pan and
    // zoom.
    EXPECT_EQ(&_renderer.Database, &_map.Database());
    EXPECT_EQ(&_renderer.Viewport, &_view);
    EXPECT_EQ(_renderer.Theme, &MapTheme::Light());
    MapRenderer dark(_map.Database(), _view, &MapTheme::GetById("dark"));
    EXPECT_EQ(dark.Theme, &MapTheme::GetById("dark"));

    EXPECT_FALSE(_renderer.HasData());
    EXPECT_FALSE(_renderer.Ways);
    EXPECT_FALSE(_renderer.Pois);
    EXPECT_FALSE(_renderer.Places);
    EXPECT_EQ(CacheBox(_renderer), MapBounds{});
    EXPECT_EQ(_renderer.CacheZoom, 0);
    EXPECT_FALSE(_renderer.IsRefreshing);
    EXPECT_FALSE(_renderer.RefreshPending);
    EXPECT_FALSE(_renderer.SolidStroke);
    EXPECT_FALSE(_renderer.DashedStroke);
    EXPECT_EQ(_renderer.OriginX, 0);
    EXPECT_EQ(_renderer.OriginY, 0);
    EXPECT_TRUE(_renderer.LabelGrid.empty());
    EXPECT_EQ(_renderer.LabelGridCols, 0);
    EXPECT_EQ(_renderer.LabelGridRows, 0);
}

TEST_F(MapRendererCacheTests, ACanvasWithoutSizeQueriesNothing)
{
    // One side of zero or less is enough to refuse the request. Ways must stay unset, since an
    // empty list stands for a finished query that found nothing.
    for (const auto& [width, height] : {std::pair{0.0, 0.0}, {800.0, 0.0}, {0.0, 600.0}, {-1.0, 600.0}}) {
        _view.Width = width;
        _view.Height = height;
        EXPECT_FALSE(Ensure(_renderer));
        EXPECT_FALSE(_renderer.Ways);
        EXPECT_FALSE(_renderer.IsRefreshing);
    }
    // The refused requests must leave nothing behind that keeps the same renderer from querying
    // now.
    _view.Width = 800;
    _view.Height = 600;
    EXPECT_TRUE(Ensure(_renderer));
    EXPECT_TRUE(_renderer.HasData());
    EXPECT_EQ(_renderer.Ways->size(), 1u);
}

TEST_F(MapRendererCacheTests, PansWithinTheQueriedBoxNeedNoQuery)
{
    const MapBounds visible = _view.GetVisibleBounds();
    ASSERT_TRUE(Ensure(_renderer));
    // Half the visible span on each side from zoom 12.
    const MapBounds expected = Grown(visible, 0.5);
    EXPECT_DOUBLE_EQ(_renderer.CacheMinLat, expected.MinLat);
    EXPECT_DOUBLE_EQ(_renderer.CacheMaxLat, expected.MaxLat);
    EXPECT_DOUBLE_EQ(_renderer.CacheMinLon, expected.MinLon);
    EXPECT_DOUBLE_EQ(_renderer.CacheMaxLon, expected.MaxLon);
    EXPECT_EQ(_renderer.CacheZoom, 15);

    // A road added now shows whether a later request queried.
    AddRoad(VaduzLat + 0.001, VaduzLon + 0.001);
    // The margin is 400 px across and 300 px down. This pan goes 320 and 240 px from the start,
    // the next one swings to 320 and 240 px on the other side, and the last reaches 480 px across,
    // beyond the margin.
    _view.Pan(-0.4 * 800, 0.4 * 600);
    EXPECT_FALSE(Ensure(_renderer));
    _view.Pan(0.8 * 800, -0.8 * 600);
    EXPECT_FALSE(Ensure(_renderer));
    EXPECT_EQ(_renderer.Ways->size(), 1u);
    _view.Pan(0.2 * 800, 0);
    EXPECT_TRUE(Ensure(_renderer));
    EXPECT_EQ(_renderer.Ways->size(), 2u);
    EXPECT_FALSE(Ensure(_renderer));
}

TEST_F(MapRendererCacheTests, MarginIsAShareOfTheSpanBelowZoom12)
{
    // The margin changes at exactly 12: 11.99 still takes 0.15 of the span, 12.0 takes 0.5.
    for (const auto& [zoom, share] : {std::pair{11.99, 0.15}, {12.0, 0.5}, {6.0, 0.15}, {19.0, 0.5}}) {
        // A new renderer for each zoom starts with an empty cache, so every request has to query.
        MapRenderer renderer(_map.Database(), _view, nullptr);
        _view.Zoom = zoom;
        const MapBounds expected = Grown(_view.GetVisibleBounds(), share);
        ASSERT_TRUE(Ensure(renderer));
        EXPECT_DOUBLE_EQ(renderer.CacheMinLat, expected.MinLat) << zoom;
        EXPECT_DOUBLE_EQ(renderer.CacheMaxLat, expected.MaxLat) << zoom;
        EXPECT_DOUBLE_EQ(renderer.CacheMinLon, expected.MinLon) << zoom;
        EXPECT_DOUBLE_EQ(renderer.CacheMaxLon, expected.MaxLon) << zoom;
    }
}

TEST_F(MapRendererCacheTests, ZoomChangesOfAHundredthRefresh)
{
    _view.Zoom = 16;
    ASSERT_TRUE(Ensure(_renderer));
    _view.Zoom = 16.005;
    EXPECT_FALSE(Ensure(_renderer));
    // This is a hundredth away from the previous view but only 0.005 from the cached 16. The
    // comparison is with the cache's zoom, not with the last request's.
    _view.Zoom = 15.995;
    EXPECT_FALSE(Ensure(_renderer));
    _view.Zoom = 16.01;
    EXPECT_TRUE(Ensure(_renderer));
    EXPECT_EQ(_renderer.CacheZoom, 16.01);
    // A zoom out needs a query as well, even though the view stays inside the margin.
    _view.Zoom = 16.0;
    // The cache now holds 16.01, so 16.0 is a full hundredth away from it.
    EXPECT_TRUE(Ensure(_renderer));
}

TEST_F(MapRendererCacheTests, AnEmptiedCacheQueriesAgain)
{
    ASSERT_TRUE(Ensure(_renderer));
    // As the theme chooser leaves it.
    _renderer.Ways.reset();
    _renderer.Pois.reset();
    _renderer.Places.reset();
    // View, box and zoom are unchanged, so the unset lists alone must cause the query.
    EXPECT_TRUE(Ensure(_renderer));
    EXPECT_TRUE(_renderer.HasData());
}

TEST_F(MapRendererCacheTests, NoWaysInTheBoxIsACachedResultUntilTheViewLeavesIt)
{
    _view.CenterLat = 10;
    _view.CenterLon = 10;
    EXPECT_TRUE(_renderer.NeedsRefresh());
    ASSERT_TRUE(Ensure(_renderer));
    // Set but empty tells a finished query from one never made. HasData is false in both cases, so
    // it cannot decide whether to query again.
    ASSERT_TRUE(_renderer.Ways);
    EXPECT_TRUE(_renderer.Ways->empty());
    EXPECT_FALSE(_renderer.HasData());
    // The same view again: nothing new to find.
    EXPECT_FALSE(_renderer.NeedsRefresh());
    EXPECT_FALSE(Ensure(_renderer));
    // A zoom step or a view beyond the queried box asks again.
    _view.Zoom = 15.5;
    EXPECT_TRUE(_renderer.NeedsRefresh());
    EXPECT_TRUE(Ensure(_renderer));
    _view.CenterLat = VaduzLat;
    _view.CenterLon = VaduzLon;
    EXPECT_TRUE(_renderer.NeedsRefresh());
    EXPECT_TRUE(Ensure(_renderer));
    EXPECT_TRUE(_renderer.HasData());
    EXPECT_FALSE(_renderer.NeedsRefresh());
}

TEST_F(MapRendererCacheTests, RequestsDuringARefreshCauseOneMorePassAfterIt)
{
    const MapBounds first = Grown(_view.GetVisibleBounds(), 0.5);
    Task<void> refresh = _renderer.EnsureCacheAsync();
    ASSERT_FALSE(refresh.IsCompleted());
    EXPECT_TRUE(_renderer.IsRefreshing);
    EXPECT_FALSE(_renderer.Ways);

    // The view moves far away meanwhile; the three requests only leave a note.
    _view.CenterLat = VaduzLat + 0.1;
    AddRoad(VaduzLat + 0.1, VaduzLon);
    const MapBounds second = Grown(_view.GetVisibleBounds(), 0.5);
    for (int i = 0; i < 3; ++i) {
        Task<void> request = _renderer.EnsureCacheAsync();
        // A request that finds a refresh running does not wait for it. Its task is already
        // complete, and GetResult would throw if it had failed.
        EXPECT_TRUE(request.IsCompleted());
        request.GetResult();
        EXPECT_TRUE(_renderer.RefreshPending);
    }

    // The first task ends only after the further pass, so both flags are clear once it is done.
    RunUntilComplete(std::move(refresh));
    EXPECT_FALSE(_renderer.IsRefreshing);
    EXPECT_FALSE(_renderer.RefreshPending);
    // The further pass queried the moved view.
    EXPECT_NE(CacheBox(_renderer), first);
    EXPECT_DOUBLE_EQ(_renderer.CacheMinLat, second.MinLat);
    EXPECT_DOUBLE_EQ(_renderer.CacheMaxLat, second.MaxLat);
    ASSERT_TRUE(_renderer.HasData());
    // At zoom 15 the grown box reaches less than 0.02 degrees north and south of its centre. The
    // road at the old centre, 0.1 degrees away, is therefore gone and only the new one is cached.
    EXPECT_EQ(_renderer.Ways->size(), 1u);
    EXPECT_FALSE(Ensure(_renderer));
}

TEST_F(MapRendererCacheTests, ARefreshUsesTheZoomAndBoxOfItsStart)
{
    _view.Zoom = 16;
    // Taken before the view moves, since the refresh must keep to these bounds.
    const MapBounds expected = Grown(_view.GetVisibleBounds(), 0.5);
    Task<void> refresh = _renderer.EnsureCacheAsync();
    // A pinch and a pan while the queries run.
    _view.Zoom = 17.5;
    _view.Pan(250, 100);
    // No request came in meanwhile, so there is no further pass and the cache stays at the old
    // zoom until someone asks again.
    RunUntilComplete(std::move(refresh));

    EXPECT_EQ(_renderer.CacheZoom, 16);
    EXPECT_EQ(CacheBox(_renderer), expected);
    // Zoom 17.5 would have loaded the points of interest, so the unset list shows that the later
    // zoom had no part in the choice.
    EXPECT_FALSE(_renderer.Pois);
    // Cached points are world pixels at the cache's zoom, narrowed to float. They do not depend on
    // the view's centre or size, so a viewport with just its zoom set reproduces them.
    MapViewport at16;
    at16.Zoom = 16;
    ASSERT_TRUE(_renderer.HasData());
    const MapRenderer::CachedWay& road = _renderer.Ways->front();
    EXPECT_EQ(road.Xs.front(), static_cast<float>(at16.LonToPixelX(VaduzLon - 0.0002)));
    EXPECT_EQ(road.Ys.front(), static_cast<float>(at16.LatToPixelY(VaduzLat - 0.0002)));
}

TEST_F(MapRendererCacheTests, AFailedQueryKeepsThePreviousCache)
{
    ASSERT_TRUE(Ensure(_renderer));
    const MapBounds box = CacheBox(_renderer);
    const auto* ways = &*_renderer.Ways;

    // Without its table the query for ways fails, while the rows survive for the second half of
    // the test.
    _map.Database().Execute("ALTER TABLE ways RENAME TO ways_away");
    // A move of 0.1 degrees leaves the cached box, so the next request has to query.
    _view.CenterLat += 0.1;
    // Every worker busy, so the failing query cannot end before the second request.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // One waiting job per worker fills the pool. Each job holds its own copy of the shared future,
    // and a single release wakes them all.
    for (std::size_t i = 0; i < Kelvane::Platform::ThreadPool::ThreadCount(); ++i)
        Kelvane::Platform::ThreadPool::Post([released] { released.wait(); });
    Task<void> failing = _renderer.EnsureCacheAsync();
    // A request during the failing refresh keeps its note.
    EXPECT_TRUE(_renderer.EnsureCacheAsync().IsCompleted());
    // Must come after the second request, which has to find the refresh still running, and before
    // the wait below, which could not end while the workers are held.
    release.set_value();
    EXPECT_THROW(RunUntilComplete(std::move(failing)), SqliteException);
    // If the flag stayed set, later requests would only leave notes and the cache would never be
    // refreshed again.
    EXPECT_FALSE(_renderer.IsRefreshing);
    EXPECT_TRUE(_renderer.RefreshPending);
    EXPECT_EQ(CacheBox(_renderer), box);
    EXPECT_EQ(_renderer.CacheZoom, 15);
    ASSERT_TRUE(_renderer.HasData());
    EXPECT_EQ(&*_renderer.Ways, ways);
    EXPECT_EQ(_renderer.Ways->size(), 1u);

    // The next request starts afresh, and serves the note once it is done.
    _map.Database().Execute("ALTER TABLE ways_away RENAME TO ways");
    AddRoad(_view.CenterLat, _view.CenterLon);
    EXPECT_TRUE(Ensure(_renderer));
    EXPECT_FALSE(_renderer.RefreshPending);
    // This is the road just added at the moved centre; the old one lies 0.1 degrees to the south,
    // outside the new box.
    EXPECT_EQ(_renderer.Ways->size(), 1u);
    EXPECT_NE(CacheBox(_renderer), box);
}

TEST_F(MapRendererCacheTests, PointsOfInterestFromZoom17AndPlacesFromZoom6)
{
    struct Case {
        double zoom;
        bool pois;
        bool places;
    };
    // Both limits are inclusive: 17 loads points of interest and 6 loads places, while 16.99 and
    // 5.99 do not.
    const Case cases[] = {
        {16.99, false, true}, {17, true, true}, {19, true, true}, {5.99, false, false}, {6, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        MapRenderer renderer(_map.Database(), _view, nullptr);
        _view.Zoom = c.zoom;
        ASSERT_TRUE(Ensure(renderer));
        EXPECT_EQ(renderer.Pois.has_value(), c.pois);
        EXPECT_EQ(renderer.Places.has_value(), c.places);
    }

    _view.Zoom = 17;
    ASSERT_TRUE(Ensure(_renderer));
    ASSERT_EQ(_renderer.Pois->size(), 2u);
    // Accepts the two points in either order. Values absent from the database arrive as empty
    // strings: the restaurant has no name, the bakery no subtype.
    for (const MapRenderer::CachedPoi& poi : *_renderer.Pois) {
        if (poi.Type == "amenity") {
            EXPECT_EQ(poi.Subtype, "restaurant");
            EXPECT_EQ(poi.Name, "");
            EXPECT_EQ(poi.Lat, VaduzLat + 0.0001);
        } else {
            EXPECT_EQ(poi.Type, "shop");
            EXPECT_EQ(poi.Subtype, "");
            EXPECT_EQ(poi.Name, "Bakery");
            EXPECT_EQ(poi.Lon, VaduzLon);
        }
    }
    // The place types are the query's by zoom: cities only at 6, villages at 17.
    EXPECT_EQ(_renderer.Places->size(), 2u);
    _view.Zoom = 6;
    ASSERT_TRUE(Ensure(_renderer));
    ASSERT_EQ(_renderer.Places->size(), 1u);
    const MapRenderer::CachedPlace& vaduz = _renderer.Places->front();
    EXPECT_EQ(vaduz.PlaceType, "city");
    EXPECT_EQ(vaduz.Name, "Vaduz");
    EXPECT_EQ(vaduz.Lat, VaduzLat);
    EXPECT_EQ(vaduz.Lon, VaduzLon);
    // Zooming out below 17 drops the points of interest with the refresh.
    EXPECT_FALSE(_renderer.Pois);
}

TEST(MapRendererRealDataTests, VaduzFromTheRealExtract)
{
    const auto extract = Kelvane::Testing::SharedDataFile("osm/liechtenstein-2021-05-05.osm.pbf");
    if (!extract) GTEST_SKIP();
    Kelvane::Testing::TempFolder folder;
    // The folder is declared before the database, so it outlives the file opened inside it.
    MapDatabase database(folder / "liechtenstein.osm.db");
    database.Open();
    Kelvane::Data::MapImporter().Import(*extract, database, {}, "europe/liechtenstein", "Liechtenstein");

    MapViewport view;
    view.CenterLat = VaduzLat;
    view.CenterLon = VaduzLon;
    view.Width = 1280;
    view.Height = 800;
    MapRenderer renderer(database, view, nullptr);
    for (const double zoom : {8.0, 12.0, 14.0, 16.0, 18.0}) {
        SCOPED_TRACE(zoom);
        view.Zoom = zoom;
        ASSERT_TRUE(Ensure(renderer));
        ASSERT_TRUE(renderer.HasData());
        EXPECT_EQ(renderer.Pois.has_value(), zoom >= 17);
        EXPECT_TRUE(renderer.Places);
        // Squared pixel distances, which spares a root: zoom 8 gives 16, so points at least 4 px
        // apart, zoom 12 gives 1 px, and from 14 on 0.25 means half a pixel.
        const float threshold = zoom < 10 ? 16 : zoom < 12 ? 4 : zoom < 14 ? 1 : 0.25f;
        int previousType = 0;
        for (const MapRenderer::CachedWay& way : *renderer.Ways) {
            ASSERT_GE(way.Xs.size(), 2u);
            ASSERT_EQ(way.Xs.size(), way.Ys.size());
            // Roads, then water, then areas, then buildings.
            EXPECT_GE(static_cast<int>(way.Type), previousType);
            previousType = static_cast<int>(way.Type);
            // Stops before the last point, whose distance from its neighbour is not held to the
            // limit. With 5 points i runs from 1 to 3; a way of two points is not checked at all.
            for (std::size_t i = 1; i + 1 < way.Xs.size(); ++i) {
                const float dx = way.Xs[i] - way.Xs[i - 1];
                const float dy = way.Ys[i] - way.Ys[i - 1];
                ASSERT_GE(dx * dx + dy * dy, threshold);
            }
            if (way.IsClosed) {
                // A road may end where it began, as a roundabout does, and still must not be
                // marked closed.
                EXPECT_NE(way.Type, OsmElementType::Road);
            }
        }
        EXPECT_FALSE(Ensure(renderer));
    }
    // The loop ended at zoom 18, so the list is set and can be dereferenced.
    EXPECT_FALSE(renderer.Pois->empty());
}
