#include "GpsProbe.h"

#include "platform/app/DisplayRequest.h"
#include "support/dbus/ScriptedSensorProxy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Kelvane::Testing {
namespace {

using Platform::Detail::CanvasInput;

constexpr double VaduzLat = 47.1410;
constexpr double VaduzLon = 9.5215;

TEST_F(GpsPageTest, TheFirstFixCentresAndFollowsAndLaterFixesGlideUntilThe34thTickSnaps)
{
    StartWithMap();
    EXPECT_TRUE(Gps().BlinkRunning()) << "waiting for a first fix";
    EXPECT_TRUE(Gps().DisplayRequestActive() == false);

    Gps().Fix(VaduzLat, VaduzLon, 15);
    EXPECT_EQ(Gps().GpsLat(), VaduzLat) << "the first marker stands at the fix";
    EXPECT_EQ(Probe().Viewport().CenterLat, VaduzLat);
    EXPECT_EQ(Probe().Viewport().CenterLon, VaduzLon);
    EXPECT_TRUE(Gps().Following());
    EXPECT_EQ(Gps().Glyph(), Platform::Colors::Gold);
    EXPECT_FALSE(Gps().BlinkRunning());
    EXPECT_TRUE(Gps().DisplayRequestActive()) << "following keeps the screen on";
    EXPECT_TRUE(Gps().AnimRunning());
    const std::string position = Probe().TxtCoordinates().Text();
    const auto savedLat = _home.Store()->TryGetDouble("viewport_lat");

    Gps().Fix(VaduzLat + 0.001, VaduzLon, 35);
    Gps().AnimTick();
    EXPECT_NEAR(Gps().GpsLat(), VaduzLat + 0.00025, 1e-12);
    EXPECT_NEAR(Gps().GpsAccuracy(), 20, 1e-9);
    EXPECT_EQ(Probe().Viewport().CenterLat, Gps().GpsLat()) << "the view follows the marker";
    for (int tick = 2; tick <= 33; ++tick) Gps().AnimTick();
    EXPECT_TRUE(Gps().AnimRunning());
    EXPECT_LT(Gps().GpsLat(), VaduzLat + 0.001);
    Gps().AnimTick();
    EXPECT_EQ(Gps().GpsLat(), VaduzLat + 0.001) << "the 34th tick snaps to the fix";
    EXPECT_EQ(Gps().GpsAccuracy(), 35);
    EXPECT_FALSE(Gps().AnimRunning());
    // Following moves the view without a redraw: the texts and the saved view stay.
    EXPECT_EQ(Probe().TxtCoordinates().Text(), position);
    EXPECT_EQ(_home.Store()->TryGetDouble("viewport_lat"), savedLat);
    WaitUntilIdle();
}

TEST_F(GpsPageTest, APositionFromGeoClueReachesTheMarkerAndADragEndsFollowMode)
{
    StartWithMap();
    ASSERT_TRUE(IterateUntil([&] {
        for (const auto& client : _geoclue.Clients()) {
            if (client.Active) return true;
        }
        return false;
    }));
    _geoclue.SetLocation(VaduzLat, VaduzLon, 10);
    ASSERT_TRUE(IterateUntil([&] { return !std::isnan(Gps().GpsLat()); }));
    EXPECT_EQ(Gps().GpsLon(), VaduzLon);
    EXPECT_TRUE(Gps().Following());
    EXPECT_TRUE(Gps().DisplayRequestActive());
    EXPECT_EQ(Platform::DisplayRequest::ActiveCount(), 1);

    CanvasInput& input = Probe().MapCanvas().Input();
    const Platform::Pointer mouse{CanvasInput::MousePointerId, Platform::PointerDeviceType::Mouse};
    input.Press(mouse, Platform::Point{100, 100}, {true, false, false});
    input.Move(mouse, Platform::Point{130, 110}, {true, false, false});
    input.Release(mouse, Platform::Point{130, 110}, {});
    EXPECT_FALSE(Gps().Following());
    EXPECT_EQ(Gps().Glyph(), Platform::Colors::White);
    EXPECT_FALSE(Gps().DisplayRequestActive());
    EXPECT_EQ(Platform::DisplayRequest::ActiveCount(), 0);

    // The GPS button with a marker centres on it and follows again, through a redraw.
    Gps().ClickGps();
    EXPECT_EQ(Probe().Viewport().CenterLat, Gps().GpsLat());
    EXPECT_TRUE(Gps().Following());
    EXPECT_EQ(Gps().Glyph(), Platform::Colors::Gold);
    EXPECT_EQ(Probe().TxtCoordinates().Text(), "47.1410\xC2\xB0 N, 9.5215\xC2\xB0 E");
    WaitUntilIdle();
}

TEST_F(GpsPageTest, TheGpsButtonWithoutAMarkerStartsAgainAndShowsARefusal)
{
    StartWithMap();
    const Platform::Geolocator* first = Gps().Source();
    Gps().ClickGps();
    ASSERT_TRUE(IterateUntil([&] { return Gps().Source() != first && Gps().Running(); })) << "a new source";

    _geoclue.SetAccessAllowed(false);
    Gps().ClickGps();
    ASSERT_TRUE(IterateUntil([&] { return Probe().TxtCoordinates().Text() == "Location access denied"; }));
    EXPECT_TRUE(Gps().Running()) << "nothing else changes";
    WaitUntilIdle();
}

TEST_F(GpsPageTest, TheConeTurnsTheShortWayAndSnapsWhenClose)
{
    StartWithMap();
    Gps().SetHeadings(350, 10);
    Gps().HeadingTick();
    EXPECT_NEAR(Gps().Heading(), 354, 1e-9);
    for (int tick = 0; tick < 40; ++tick) {
        Gps().HeadingTick();
        const double h = Gps().Heading();
        EXPECT_TRUE(h >= 350 || h <= 10) << h << " went the long way";
    }
    EXPECT_EQ(Gps().Heading(), 10);

    Gps().SetHeadings(9.7, 10);
    Gps().HeadingTick();
    EXPECT_EQ(Gps().Heading(), 10) << "within half a degree it snaps";
    WaitUntilIdle();
}

TEST_F(GpsPageTest, ASlowCourseIsIgnoredAndTheCompassWaitsFourSecondsAfterACourse)
{
    StartWithMap();
    Gps().CompassHeading(100);
    EXPECT_EQ(Gps().TargetHeading(), 100);
    EXPECT_EQ(Gps().Heading(), 100);

    Gps().Fix(VaduzLat, VaduzLon, 10, 0.4, 200);
    EXPECT_EQ(Gps().TargetHeading(), 100) << "0.4 m/s: the course is ignored";
    Gps().CompassHeading(110);
    EXPECT_EQ(Gps().TargetHeading(), 110);

    Gps().Fix(VaduzLat, VaduzLon, 10, 1.2, 200);
    EXPECT_EQ(Gps().TargetHeading(), 200);
    _clock.AdvanceSeconds(3);
    Gps().CompassHeading(120);
    EXPECT_EQ(Gps().TargetHeading(), 200) << "a course 3 s old wins";
    _clock.AdvanceSeconds(1.5);
    Gps().CompassHeading(130);
    EXPECT_EQ(Gps().TargetHeading(), 130);

    Gps().StopGps();
    EXPECT_TRUE(std::isnan(Gps().Heading()));
    EXPECT_TRUE(std::isnan(Gps().TargetHeading()));
    EXPECT_EQ(Gps().GpsLat(), VaduzLat) << "the marker stays";
    EXPECT_FALSE(Gps().HeadingRunning());
    WaitUntilIdle();
}

TEST_F(GpsPageTest, TheCompassSteersTheConeWhileGpsRunsAndIsReleasedWhenItStops)
{
    ScriptedSensorProxy sensors(true);
    StartWithMap();
    ASSERT_TRUE(IterateUntil([&] { return Gps().HasCompass(); })) << "claimed when GPS started";
    EXPECT_EQ(sensors.Calls("ClaimCompass"), 1);
    sensors.SetHeading(75);
    ASSERT_TRUE(IterateUntil([&] { return Gps().TargetHeading() == 75; }));
    EXPECT_EQ(Gps().Heading(), 75) << "the first heading is taken at once";

    Gps().StopGps();
    EXPECT_FALSE(Gps().HasCompass());
    EXPECT_TRUE(IterateUntil([&] { return sensors.Calls("ReleaseCompass") == 1; }));
    WaitUntilIdle();
}

// The marker drawn alone on a 200 x 200 image centred on it.
class MarkerDrawing : public ::testing::Test {
protected:
    Platform::Color Pixel(double zoom, double lat, double accuracy, double heading, int dx, int dy)
    {
        Rendering::MapViewport viewport;
        viewport.CenterLat = lat;
        viewport.CenterLon = 0;
        viewport.Zoom = zoom;
        viewport.Width = viewport.Height = 200;
        Platform::CanvasRenderTarget target(200, 200);
        {
            Platform::CanvasDrawingSession session = target.CreateDrawingSession();
            session.Clear(Platform::Colors::Black);
            GpsProbe::DrawMarker(session, viewport, Rendering::MapTheme::Light(), lat, 0, accuracy, heading);
        }
        return target.GetPixelColor(100 + dx, 100 + dy);
    }
};

TEST_F(MarkerDrawing, TheAccuracyCircleIsDrawnOnlyBetween3And500PixelsAndBelow500Metres)
{
    struct Case {
        double Zoom, Lat, Accuracy;
        int Offset;
        bool Circle;
    };
    // At zoom 16 on the equator a pixel is 2.389 m: 20 m is 8.37 px.
    const Case cases[] = {
        {16, 0, 20, 8, true},     // between the dot's border (8 px) and the circle's edge
        {16, 0, 100, 30, true},   // 41.9 px
        {16, 0, 500, 30, false},  // 500 m or more: none
        {16, 0, 0, 30, false},    // unknown
        {10, 0, 400, 2, false},   // 2.6 px: none (the dot covers the spot)
        {19, 0, 200, 30, false},  // 670 px: none
        {16, 60, 100, 60, true},  // 83.7 px: the metres shrink with the centre's latitude
    };
    for (const Case& c : cases) {
        const Platform::Color pixel = Pixel(c.Zoom, c.Lat, c.Accuracy, NAN, c.Offset, 0);
        if (c.Offset <= 6) {
            EXPECT_EQ(pixel, Rendering::MapTheme::Light().GpsDotColor) << c.Accuracy;
            continue;
        }
        EXPECT_EQ(pixel != Platform::Colors::Black, c.Circle) << c.Zoom << " " << c.Accuracy;
    }
}

TEST_F(MarkerDrawing, TheConePointsAlongTheHeadingInTheDotsColourHalfSeen)
{
    const Rendering::MapTheme& theme = Rendering::MapTheme::Light();
    // East: the cone reaches 36.8 px to the right, nothing to the left.
    const Platform::Color east = Pixel(16, 0, 0, 90, 25, 0);
    EXPECT_NE(east, Platform::Colors::Black);
    EXPECT_LT(east.B, theme.GpsDotColor.B) << "drawn at alpha 120";
    EXPECT_EQ(Pixel(16, 0, 0, 90, -25, 0), Platform::Colors::Black);
    EXPECT_EQ(Pixel(16, 0, 0, 90, 0, -25), Platform::Colors::Black);
    // North is up.
    EXPECT_NE(Pixel(16, 0, 0, 0, 0, -25), Platform::Colors::Black);
    EXPECT_EQ(Pixel(16, 0, 0, NAN, 25, 0), Platform::Colors::Black) << "no heading, no cone";
    EXPECT_EQ(Pixel(16, 0, 0, 90, 6, 0), theme.GpsDotBorder) << "the dots lie on top";
}

} // namespace
} // namespace Kelvane::Testing
