#include "GpsProbe.h"
#include "MenuProbe.h"

#include "platform/app/DisplayRequest.h"
#include "support/dbus/ScriptedSensorProxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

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
        for (const auto& client : _geoclue->Clients()) {
            if (client.Active) return true;
        }
        return false;
    }));
    _geoclue->SetLocation(VaduzLat, VaduzLon, 10);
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
    EXPECT_EQ(Gps().Glyph(), Platform::Color::FromArgb(0xFF202124)) << "idle";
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

    _geoclue->SetAccessAllowed(false);
    Gps().ClickGps();
    ASSERT_TRUE(IterateUntil([&] { return Probe().TxtCoordinates().Text() == "Location access denied"; }));
    EXPECT_TRUE(Gps().Running()) << "nothing else changes";

    // No location service on the bus: nobody refused anything.
    _geoclue.reset();
    Probe().RedrawMap();
    Gps().ClickGps();
    ASSERT_TRUE(IterateUntil([&] { return Probe().TxtCoordinates().Text() == "Location unavailable"; }))
        << Probe().TxtCoordinates().Text();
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

// WCAG's contrast ratio of two opaque colours.
double Contrast(Platform::Color a, Platform::Color b)
{
    const auto luminance = [](Platform::Color c) {
        const auto linear = [](std::uint8_t channel) {
            const double v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.R) + 0.7152 * linear(c.G) + 0.0722 * linear(c.B);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The GPS button as the window draws it: the colour of its disc (the
// commonest inside the border) and the glyph's pixel that stands out most.
struct ButtonLook {
    Platform::Color Disc;
    Platform::Color Glyph;
    double GlyphContrast = 1;
};

class GpsButtonTests : public GpsPageTest {
protected:
    ButtonLook Look()
    {
        Gtk::Widget& root = *_window->GtkWindow().get_child();
        const auto image = Snapshot(root);
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(Gps().Button().gobj(), root.gobj(), &bounds));
        const float cx = bounds.origin.x + bounds.size.width / 2;
        const float cy = bounds.origin.y + bounds.size.height / 2;
        // Clear of the border and the disc's soft edge.
        const float radius = std::min(bounds.size.width, bounds.size.height) / 2 - 3;
        std::vector<Platform::Color> inside;
        std::map<std::uint32_t, int> counts;
        for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y) {
            for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x) {
                if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) > radius * radius) continue;
                inside.push_back(image->GetPixelColor(x, y));
                ++counts[inside.back().ToArgb()];
            }
        }
        ButtonLook look;
        int most = 0;
        for (const auto& [argb, count] : counts) {
            if (count > most) {
                most = count;
                look.Disc = Platform::Color::FromArgb(argb);
            }
        }
        look.Glyph = look.Disc;
        for (const Platform::Color pixel : inside) {
            if (Contrast(pixel, look.Disc) > look.GlyphContrast) {
                look.GlyphContrast = Contrast(pixel, look.Disc);
                look.Glyph = pixel;
            }
        }
        return look;
    }

    void PickTheme(std::size_t index)
    {
        const MenuProbe menu{*_page};
        menu.ThemeSelector();
        MenuProbe::ActivateRow(menu.LvThemes(), index);
        ASSERT_EQ(&Gps().Theme(), Rendering::MapTheme::All()[index]);
        WaitUntilIdle();
    }
};

TEST_F(GpsButtonTests, EachStateOfTheGlyphStandsOutOnItsDiscInEveryTheme)
{
    StartWithMap();
    ASSERT_TRUE(Gps().BlinkRunning());
    Gps().HoldBlink();
    const std::size_t themes = Rendering::MapTheme::All().size();

    // Waiting for a first fix: the glyph shown, then hidden, then shown again.
    for (std::size_t theme = 0; theme < themes; ++theme) {
        SCOPED_TRACE(Rendering::MapTheme::All()[theme]->Id);
        PickTheme(theme);
        if (!Gps().BlinkOn()) Gps().BlinkTick();
        const ButtonLook shown = Look();
        EXPECT_GE(shown.GlyphContrast, 3) << "blink, shown";
        Gps().BlinkTick();
        const ButtonLook hidden = Look();
        EXPECT_LT(hidden.GlyphContrast, 1.1) << "blink, hidden";
        EXPECT_EQ(hidden.Disc, shown.Disc);
        Gps().BlinkTick();
        EXPECT_GE(Look().GlyphContrast, 3) << "blink, shown again";
    }

    Gps().Fix(VaduzLat, VaduzLon, 15);
    ASSERT_TRUE(Gps().Following());
    std::vector<ButtonLook> following;
    for (std::size_t theme = 0; theme < themes; ++theme) {
        SCOPED_TRACE(Rendering::MapTheme::All()[theme]->Id);
        PickTheme(theme);
        following.push_back(Look());
        EXPECT_GE(following.back().GlyphContrast, 3) << "following";
    }

    // The first zoom by the wheel ends following.
    Probe().Wheel(100, 100, 1);
    ASSERT_FALSE(Gps().Following());
    for (std::size_t theme = 0; theme < themes; ++theme) {
        SCOPED_TRACE(Rendering::MapTheme::All()[theme]->Id);
        PickTheme(theme);
        const ButtonLook idle = Look();
        EXPECT_GE(idle.GlyphContrast, 3) << "idle";
        // Told apart by the glyph or by the disc.
        EXPECT_GE(std::max(Contrast(idle.Glyph, following[theme].Glyph), Contrast(idle.Disc, following[theme].Disc)),
                  3);
    }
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
