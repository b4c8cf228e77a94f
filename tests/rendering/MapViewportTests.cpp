#include "rendering/MapViewport.h"

#include <gtest/gtest.h>

#include <cmath>

using Kelvane::Data::GeoPoint;
using Kelvane::Data::MapBounds;
using Kelvane::Rendering::MapViewport;
using Kelvane::Rendering::ScreenPoint;

namespace {

double WorldSize(double zoom)
{
    return 256 * std::pow(2.0, zoom);
}

MapViewport View(double lat, double lon, double zoom, double width, double height)
{
    MapViewport view;
    view.CenterLat = lat;
    view.CenterLon = lon;
    view.Zoom = zoom;
    view.Width = width;
    view.Height = height;
    return view;
}

} // namespace

TEST(MapViewportTests, NewViewportIsTheDefaultViewWithADegenerateBox)
{
    const MapViewport view;
    EXPECT_EQ(view.CenterLat, 48.7758);
    EXPECT_EQ(view.CenterLon, 9.1829);
    EXPECT_EQ(view.Zoom, 16);
    EXPECT_EQ(view.Width, 0);
    EXPECT_EQ(view.Height, 0);

    const MapBounds box = view.GetVisibleBounds();
    EXPECT_NEAR(box.MinLat, 48.7758, 1e-9);
    EXPECT_NEAR(box.MaxLat, 48.7758, 1e-9);
    EXPECT_NEAR(box.MinLon, 9.1829, 1e-9);
    EXPECT_NEAR(box.MaxLon, 9.1829, 1e-9);
    EXPECT_EQ(box.MinLat, box.MaxLat);
    EXPECT_EQ(box.MinLon, box.MaxLon);
}

TEST(MapViewportTests, ProjectionHasTheMercatorSquareAndRoundTrips)
{
    for (const double zoom : {4.0, 10.0, 16.0, 17.3, 19.0}) {
        MapViewport view;
        view.Zoom = zoom;
        const double s = WorldSize(zoom);
        EXPECT_DOUBLE_EQ(view.LonToPixelX(-180), 0);
        EXPECT_DOUBLE_EQ(view.LonToPixelX(0), s / 2);
        EXPECT_DOUBLE_EQ(view.LonToPixelX(180), s);
        EXPECT_NEAR(view.LatToPixelY(0), s / 2, 1e-6);
        EXPECT_NEAR(view.LatToPixelY(85.05112877980659), 0, 1e-6 * s);
        EXPECT_NEAR(view.LatToPixelY(-85.05112877980659), s, 1e-6 * s);
        // Nothing is clamped on either side.
        EXPECT_LT(view.LatToPixelY(86), 0);
        EXPECT_GT(view.PixelYToLat(-0.01 * s), 85.0512);
        EXPECT_LT(view.PixelYToLat(1.01 * s), -85.0512);

        for (const double lat : {-85.0, -33.9, 0.0, 47.141, 48.7758, 85.0}) {
            EXPECT_NEAR(view.PixelYToLat(view.LatToPixelY(lat)), lat, 1e-9) << lat << " at " << zoom;
        }
        for (const double lon : {-180.0, -73.98, 0.0, 9.521, 179.99}) {
            EXPECT_NEAR(view.LonToPixelX(lon) / s * 360 - 180, lon, 1e-9) << lon << " at " << zoom;
        }
    }
}

TEST(MapViewportTests, ScreenConversionsAreRelativeToTheCentre)
{
    const MapViewport view = View(47.141, 9.521, 16.5, 1280, 800);
    EXPECT_EQ(view.LatLonToScreen(47.141, 9.521), (ScreenPoint{640.0f, 400.0f}));

    const MapViewport odd = View(47.141, 9.521, 12, 1001, 777);
    EXPECT_EQ(odd.LatLonToScreen(47.141, 9.521), (ScreenPoint{500.5f, 388.5f}));

    // One world pixel east and south of the centre is one screen pixel right and down.
    const double s = WorldSize(16.5);
    const ScreenPoint east = view.LatLonToScreen(47.141, 9.521 + 360 / s);
    EXPECT_NEAR(east.X, 641.0f, 1e-3);
    EXPECT_NEAR(east.Y, 400.0f, 1e-3);
    const ScreenPoint south = view.LatLonToScreen(view.PixelYToLat(view.LatToPixelY(47.141) + 1), 9.521);
    EXPECT_NEAR(south.X, 640.0f, 1e-3);
    EXPECT_NEAR(south.Y, 401.0f, 1e-3);

    for (const auto& [sx, sy] : {std::pair{0.0, 0.0}, {1280.0, 800.0}, {17.25, 733.5}, {-300.0, 1000.0}}) {
        const GeoPoint p = view.ScreenToLatLon(sx, sy);
        const ScreenPoint back = view.LatLonToScreen(p.Lat, p.Lon);
        EXPECT_NEAR(back.X, sx, 1e-3);
        EXPECT_NEAR(back.Y, sy, 1e-3);
    }
}

TEST(MapViewportTests, VisibleBoundsAreTheCanvasCorners)
{
    const MapViewport view = View(47.141, 9.521, 12, 800, 600);
    const double s = WorldSize(12);
    const MapBounds box = view.GetVisibleBounds();
    EXPECT_NEAR(box.MinLon, 9.521 - 400 / s * 360, 1e-9);
    EXPECT_NEAR(box.MaxLon, 9.521 + 400 / s * 360, 1e-9);
    EXPECT_NEAR(box.MaxLat, view.PixelYToLat(view.LatToPixelY(47.141) - 300), 1e-9);
    EXPECT_NEAR(box.MinLat, view.PixelYToLat(view.LatToPixelY(47.141) + 300), 1e-9);
    EXPECT_LT(box.MinLat, 47.141);
    EXPECT_GT(box.MaxLat, 47.141);
}

TEST(MapViewportTests, ViewAcrossTheAntimeridianIsNotWrapped)
{
    const MapViewport east = View(-17, 179.9, 8, 1000, 600);
    EXPECT_GT(east.GetVisibleBounds().MaxLon, 180);
    EXPECT_LT(east.GetVisibleBounds().MinLon, 180);
    const MapViewport west = View(-17, -179.9, 8, 1000, 600);
    EXPECT_LT(west.GetVisibleBounds().MinLon, -180);

    // A point just across lands a world width away, not beside the centre.
    const ScreenPoint across = east.LatLonToScreen(-17, -179.95);
    EXPECT_NEAR(across.X, 500 + (-179.95 - 179.9) / 360 * WorldSize(8), 1e-2);
    EXPECT_NEAR(east.LatLonToScreen(-17, 180.05).X, 500 + 0.15 / 360 * WorldSize(8), 1e-2);
}

TEST(MapViewportTests, PanMovesTheContentWithThePointer)
{
    MapViewport view = View(47.141, 9.521, 15, 1000, 700);
    const GeoPoint underPointer = view.ScreenToLatLon(300, 200);
    view.Pan(120.5, -80.25);
    const ScreenPoint moved = view.LatLonToScreen(underPointer.Lat, underPointer.Lon);
    EXPECT_NEAR(moved.X, 420.5, 1e-3);
    EXPECT_NEAR(moved.Y, 119.75, 1e-3);

    MapViewport still = View(47.141, 9.521, 15, 1000, 700);
    still.Pan(0, 0);
    EXPECT_NEAR(still.CenterLat, 47.141, 1e-12);
    EXPECT_NEAR(still.CenterLon, 9.521, 1e-12);
}

TEST(MapViewportTests, PanStopsTheLatitudeAt85)
{
    MapViewport north = View(84.9, 10, 10, 800, 600);
    north.Pan(0, 1e6);
    EXPECT_EQ(north.CenterLat, 85);
    north.Pan(0, 1e6);
    EXPECT_EQ(north.CenterLat, 85);

    MapViewport south = View(-84.9, 10, 10, 800, 600);
    south.Pan(0, -1e6);
    EXPECT_EQ(south.CenterLat, -85);
}

TEST(MapViewportTests, PanWrapsTheLongitudeIntoTheHalfOpenRange)
{
    const double zoom = 6;
    const double s = WorldSize(zoom);
    struct Case {
        double dx;
        double expected;
    };
    // From longitude 0, panning by -dx moves the centre east by dx world pixels.
    const Case cases[] = {
        {-s / 2, -180},                  // exactly 180
        {-s / 2 - s / 360, -179},        // 181
        {s / 2 + 10 * s / 360, 170},     // -190
        {s / 2, -180},                   // exactly -180 stays
        {-s / 2 + s / 360, 179},         // 179 is left alone
        {-1.5 * s - s / 360, -179},      // 541: more than one turn
    };
    for (const Case& c : cases) {
        MapViewport view = View(0, 0, zoom, 800, 600);
        view.Pan(c.dx, 0);
        EXPECT_NEAR(view.CenterLon, c.expected, 1e-9) << c.dx;
        EXPECT_GE(view.CenterLon, -180);
        EXPECT_LT(view.CenterLon, 180);
    }
    MapViewport exact = View(0, 0, zoom, 800, 600);
    exact.Pan(-s / 2, 0);
    EXPECT_EQ(exact.CenterLon, -180);
}

TEST(MapViewportTests, ZoomAtKeepsTheZoomWithinItsLimits)
{
    struct Case {
        double zoom;
        double delta;
        double expected;
    };
    const Case cases[] = {
        {19, 1, 19}, {18.7, 0.5, 19}, {4.2, -0.5, 4}, {4, -1, 4}, {16, 1, 17}, {12.5, -0.5, 12}, {3, 0, 4}, {25, 0, 19},
    };
    for (const Case& c : cases) {
        MapViewport view = View(47.141, 9.521, c.zoom, 800, 600);
        view.ZoomAt(400, 300, c.delta);
        EXPECT_EQ(view.Zoom, c.expected) << c.zoom << " + " << c.delta;
    }
}

TEST(MapViewportTests, ZoomAtKeepsThePointUnderThePointer)
{
    for (const double delta : {1.0, -1.0, 0.5, -0.5, 1.5 * std::log(1.37) / std::log(2.0)}) {
        MapViewport view = View(47.141, 9.521, 14.25, 1280, 800);
        const GeoPoint anchor = view.ScreenToLatLon(1000, 130);
        view.ZoomAt(1000, 130, delta);
        const ScreenPoint p = view.LatLonToScreen(anchor.Lat, anchor.Lon);
        EXPECT_NEAR(p.X, 1000, 1e-3) << delta;
        EXPECT_NEAR(p.Y, 130, 1e-3) << delta;
        const GeoPoint after = view.ScreenToLatLon(1000, 130);
        EXPECT_NEAR(after.Lat, anchor.Lat, 1e-7);
        EXPECT_NEAR(after.Lon, anchor.Lon, 1e-7);
    }

    // About the centre the centre stays put.
    MapViewport centred = View(47.141, 9.521, 10, 1280, 800);
    centred.ZoomAt(640, 400, 1);
    EXPECT_EQ(centred.Zoom, 11);
    EXPECT_NEAR(centred.CenterLat, 47.141, 1e-9);
    EXPECT_NEAR(centred.CenterLon, 9.521, 1e-9);
}

TEST(MapViewportTests, ABoxTooSmallToSeeGetsTheLargestWholeZoomAtWhichItFits)
{
    const Kelvane::Data::MapBounds liechtenstein{47.048, 47.271, 9.471, 9.636};
    const Kelvane::Data::MapBounds europe{35, 71, -10, 40};
    const Kelvane::Data::MapBounds point{47.1, 47.1, 9.5, 9.5};
    const struct {
        const char* Name;
        Kelvane::Data::MapBounds Box;
        double Zoom, Width, Height;
        bool Small;
        double Fit;
    } cases[] = {
        // At Z11 the box is 240 x 477 pixels; at Z12 its 955 rows pass the 800 of the canvas.
        {"Liechtenstein from the world view", liechtenstein, 4, 1280, 800, true, 11},
        {"Liechtenstein from a fractional zoom", liechtenstein, 6.7, 1280, 800, true, 11},
        {"Liechtenstein on a phone", liechtenstein, 4, 360, 720, true, 11},
        {"Europe from the world view", europe, 4, 1280, 800, false, 4},
        {"a single point", point, 4, 1280, 800, true, 19},
        {"a canvas without a size", liechtenstein, 4, 0, 0, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MapViewport viewport;
        viewport.Zoom = c.Zoom;
        viewport.Width = c.Width;
        viewport.Height = c.Height;
        EXPECT_EQ(viewport.IsSmallOnScreen(c.Box), c.Small);
        EXPECT_EQ(viewport.WholeZoomToFit(c.Box), c.Fit);
        if (c.Width <= 0) continue;
        // Fits at the zoom given, not at the next.
        viewport.Zoom = c.Fit;
        EXPECT_LE(viewport.LonToPixelX(c.Box.MaxLon) - viewport.LonToPixelX(c.Box.MinLon), c.Width);
        EXPECT_LE(viewport.LatToPixelY(c.Box.MinLat) - viewport.LatToPixelY(c.Box.MaxLat), c.Height);
        if (c.Fit >= MapViewport::MaxZoom) continue;
        viewport.Zoom = c.Fit + 1;
        EXPECT_TRUE(viewport.LonToPixelX(c.Box.MaxLon) - viewport.LonToPixelX(c.Box.MinLon) > c.Width ||
                    viewport.LatToPixelY(c.Box.MinLat) - viewport.LatToPixelY(c.Box.MaxLat) > c.Height);
    }
}
