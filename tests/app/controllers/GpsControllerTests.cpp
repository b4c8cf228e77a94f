#include "app/controllers/GpsControllerProbe.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/canvas/CanvasRenderTarget.h"
#include "platform/sensors/Geolocator.h"
#include "support/MainLoop.h"
#include "support/TestClock.h"
#include "support/dbus/ScriptedGeoClue.h"
#include "support/dbus/ScriptedSensorProxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace Kelvane::Testing {
namespace {

using Look = GpsController::ButtonLook;

constexpr double VaduzLat = 47.1410;
constexpr double VaduzLon = 9.5215;

// A controller whose GPS has started (GeoClue allows it and has no fix yet),
// on a view of its own.
class GpsControllerTest : public ::testing::Test {
protected:
    GpsControllerTest()
    {
        _gps.StatusShown += [this](const std::string& text) { _status = text; };
        _gps.ViewCentred += [this] { ++_centred; };
        _gps.ViewFollowed += [this] { ++_followed; };
    }

    ~GpsControllerTest() override
    {
        _gps.Close();
        Drain();
    }

    void StartGps()
    {
        _gps.Start();
        ASSERT_TRUE(IterateUntil([&] { return _gps.Running(); })) << "GPS started";
    }

    GpsControllerProbe Gps() { return GpsControllerProbe{_gps}; }

    int ActiveClients() const
    {
        int active = 0;
        for (const auto& client : _geoclue->Clients()) active += client.Active ? 1 : 0;
        return active;
    }

    // Reset, the bus has no location service.
    std::optional<ScriptedGeoClue> _geoclue{std::in_place};
    TestClock _clock;
    Rendering::MapViewport _viewport;
    GpsController _gps{_viewport};
    // The last status text, and how often the view was centred or followed.
    std::string _status;
    int _centred = 0;
    int _followed = 0;
};

TEST_F(GpsControllerTest, TheFirstFixCentresAndFollowsAndLaterFixesGlideUntilThe34thTickSnaps)
{
    StartGps();
    EXPECT_TRUE(Gps().BlinkRunning()) << "waiting for a first fix";
    EXPECT_TRUE(_gps.DisplayKeptOn() == false);

    Gps().Fix(VaduzLat, VaduzLon, 15);
    EXPECT_EQ(Gps().GpsLat(), VaduzLat) << "the first marker stands at the fix";
    EXPECT_EQ(_viewport.CenterLat, VaduzLat);
    EXPECT_EQ(_viewport.CenterLon, VaduzLon);
    EXPECT_TRUE(_gps.Following());
    EXPECT_EQ(_gps.Look(), Look::Following);
    EXPECT_FALSE(Gps().BlinkRunning());
    EXPECT_TRUE(_gps.DisplayKeptOn()) << "following keeps the screen on";
    EXPECT_TRUE(Gps().AnimRunning());

    Gps().Fix(VaduzLat + 0.001, VaduzLon, 35);
    Gps().AnimTick();
    EXPECT_NEAR(Gps().GpsLat(), VaduzLat + 0.00025, 1e-12);
    EXPECT_NEAR(Gps().GpsAccuracy(), 20, 1e-9);
    EXPECT_EQ(_viewport.CenterLat, Gps().GpsLat()) << "the view follows the marker";
    for (int tick = 2; tick <= 33; ++tick) Gps().AnimTick();
    EXPECT_TRUE(Gps().AnimRunning());
    EXPECT_LT(Gps().GpsLat(), VaduzLat + 0.001);
    Gps().AnimTick();
    EXPECT_EQ(Gps().GpsLat(), VaduzLat + 0.001) << "the 34th tick snaps to the fix";
    EXPECT_EQ(Gps().GpsAccuracy(), 35);
    EXPECT_FALSE(Gps().AnimRunning());
    // Following moves the view without a redraw: only the map's data catches up, at every tick.
    EXPECT_EQ(_centred, 0);
    EXPECT_EQ(_followed, 34);
}

TEST_F(GpsControllerTest, TheGpsButtonWithoutAMarkerStartsAgainAndShowsARefusal)
{
    StartGps();
    const Platform::Geolocator* first = Gps().Source();
    _gps.GoToPosition();
    ASSERT_TRUE(IterateUntil([&] { return Gps().Source() != first && _gps.Running(); })) << "a new source";

    _geoclue->SetAccessAllowed(false);
    _gps.GoToPosition();
    ASSERT_TRUE(IterateUntil([&] { return _status == "Location access denied"; }));
    EXPECT_TRUE(_gps.Running()) << "nothing else changes";

    // No location service on the bus: nobody refused anything.
    _geoclue.reset();
    _status.clear();
    _gps.GoToPosition();
    ASSERT_TRUE(IterateUntil([&] { return _status == "Location unavailable"; })) << _status;
    EXPECT_EQ(_centred, 0);
}

TEST_F(GpsControllerTest, TheGpsButtonWithAMarkerCentresOnItAndFollowsAgain)
{
    StartGps();
    Gps().Fix(VaduzLat, VaduzLon, 10);
    _gps.StopFollowing();
    EXPECT_EQ(_gps.Look(), Look::Idle);
    EXPECT_FALSE(_gps.DisplayKeptOn());
    _viewport.CenterLat = 47.2;

    _gps.GoToPosition();
    EXPECT_EQ(_viewport.CenterLat, VaduzLat);
    EXPECT_TRUE(_gps.Following());
    EXPECT_EQ(_gps.Look(), Look::Following);
    EXPECT_TRUE(_gps.DisplayKeptOn());
    EXPECT_EQ(_centred, 1) << "through a redraw";

    // The setting off: following alone keeps nothing on.
    _gps.SetKeepDisplayOn(false);
    EXPECT_FALSE(_gps.DisplayKeptOn());
}

TEST_F(GpsControllerTest, WhileWaitingTheButtonBlinksAndStoppingLeavesItIdle)
{
    StartGps();
    ASSERT_TRUE(Gps().BlinkRunning());
    Gps().HoldBlink();
    EXPECT_EQ(_gps.Look(), Look::BlinkShown);
    Gps().BlinkTick();
    EXPECT_EQ(_gps.Look(), Look::BlinkHidden);
    Gps().BlinkTick();
    EXPECT_EQ(_gps.Look(), Look::BlinkShown);

    _gps.Stop();
    EXPECT_FALSE(Gps().BlinkRunning());
    EXPECT_EQ(_gps.Look(), Look::Idle);
}

TEST_F(GpsControllerTest, TheConeTurnsTheShortWayAndSnapsWhenClose)
{
    StartGps();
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
}

TEST_F(GpsControllerTest, ASlowCourseIsIgnoredAndTheCompassWaitsFourSecondsAfterACourse)
{
    StartGps();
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

    _gps.Stop();
    EXPECT_TRUE(std::isnan(Gps().Heading()));
    EXPECT_TRUE(std::isnan(Gps().TargetHeading()));
    EXPECT_EQ(Gps().GpsLat(), VaduzLat) << "the marker stays";
    EXPECT_FALSE(Gps().HeadingRunning());
}

TEST_F(GpsControllerTest, TheCompassSteersTheConeWhileGpsRunsAndIsReleasedWhenItStops)
{
    ScriptedSensorProxy sensors(true);
    StartGps();
    ASSERT_TRUE(IterateUntil([&] { return Gps().HasCompass(); })) << "claimed when GPS started";
    EXPECT_EQ(sensors.Calls("ClaimCompass"), 1);
    sensors.SetHeading(75);
    ASSERT_TRUE(IterateUntil([&] { return Gps().TargetHeading() == 75; }));
    EXPECT_EQ(Gps().Heading(), 75) << "the first heading is taken at once";

    _gps.Stop();
    EXPECT_FALSE(Gps().HasCompass());
    EXPECT_TRUE(IterateUntil([&] { return sensors.Calls("ReleaseCompass") == 1; }));
}

TEST_F(GpsControllerTest, HidingWithGpsOffForgetsThatItWasWanted)
{
    StartGps();
    _gps.Stop();
    EXPECT_TRUE(Gps().Wanted()) << "stopping leaves the wish";
    _gps.WindowHidden();
    EXPECT_FALSE(Gps().Wanted());
    _gps.WindowShown();
    _gps.Resume();
    Drain();
    EXPECT_FALSE(_gps.Running());
}

TEST_F(GpsControllerTest, HidingOrSuspendingStopsGpsAndShowingOrResumingStartsItAgain)
{
    StartGps();
    ASSERT_TRUE(IterateUntil([&] { return ActiveClients() == 1; }));
    Gps().Fix(VaduzLat, VaduzLon, 10);
    ASSERT_TRUE(_gps.DisplayKeptOn());

    _gps.WindowHidden();
    EXPECT_FALSE(_gps.Running()) << "hiding stops GPS";
    EXPECT_TRUE(Gps().Wanted());
    EXPECT_FALSE(Gps().AnimRunning());
    EXPECT_FALSE(Gps().HeadingRunning());
    EXPECT_FALSE(_gps.DisplayKeptOn());
    EXPECT_TRUE(IterateUntil([&] { return ActiveClients() == 0; })) << "GeoClue's client is gone";
    _gps.Suspend();
    EXPECT_TRUE(Gps().Wanted()) << "suspending a stopped GPS keeps the wish";

    _gps.WindowShown();
    ASSERT_TRUE(IterateUntil([&] { return _gps.Running() && ActiveClients() == 1; }));
    EXPECT_TRUE(_gps.DisplayKeptOn()) << "following still";

    _gps.Suspend();
    EXPECT_FALSE(_gps.Running());
    _gps.Resume();
    EXPECT_TRUE(IterateUntil([&] { return _gps.Running() && ActiveClients() == 1; }));
}

TEST_F(GpsControllerTest, AStartStillWaitingForAccessWhenClosedLeavesGpsOff)
{
    _gps.Start();
    _gps.Close();
    // Asked after it, this request is answered after it.
    EXPECT_EQ(Platform::RunUntilComplete(Platform::Geolocator::RequestAccessAsync()),
              Platform::GeolocationAccessStatus::Allowed);
    EXPECT_TRUE(IterateUntil([&] { return _geoclue->Clients().empty(); })) << "the access checks' clients go";
    Drain();
    EXPECT_FALSE(_gps.Running());
    EXPECT_EQ(_gps.Look(), Look::Idle);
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
            GpsMarker{lat, 0, accuracy, heading}.Draw(session, session, viewport, Rendering::MapTheme::Light());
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
