/*
 * Checks how a position fix drives the map page, and whether the GPS button can be told from its
 * background in every theme. The first test sends a fix through a scripted GeoClue service, then
 * ends and resumes following by a drag and a click. The second injects the fix and the blink ticks
 * itself and measures colours in a snapshot of the window. It has to hold the blink timer first,
 * as a tick of its own would change the glyph between two measurements.
 */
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

// Given to four decimals like the page's coordinate text, so the fix reads back unchanged as
// 47.1410 and 9.5215.
constexpr double VaduzLat = 47.1410;
constexpr double VaduzLon = 9.5215;

TEST_F(GpsPageTest, APositionFromGeoClueReachesTheMarkerAndADragEndsFollowMode)
{
    StartWithMap();
    // The location is set only once a client is active, so that somebody is there to receive it.
    ASSERT_TRUE(IterateUntil([&] {
        for (const auto& client : _geoclue->Clients()) {
            if (client.Active) return true;
        }
        return false;
    }));
    _geoclue->SetLocation(VaduzLat, VaduzLon, 10);
    // The latitude is NaN until the first fix, so any number means that one has arrived.
    ASSERT_TRUE(IterateUntil([&] { return !std::isnan(Gps().GpsLat()); }));
    EXPECT_EQ(Gps().GpsLon(), VaduzLon);
    EXPECT_TRUE(Gps().Following());
    EXPECT_TRUE(Gps().DisplayRequestActive());
    EXPECT_EQ(Platform::DisplayRequest::ActiveCount(), 1);
    // The page draws the marker at the fix, in the view the map was drawn for.
    WaitUntilIdle();
    const auto frame = Probe().DrawFrame();
    const Rendering::ScreenPoint dot = Probe().Renderer()->Viewport.LatLonToScreen(VaduzLat, VaduzLon);
    // The cast cuts off the fraction, which gives the pixel containing the point: 320.7 falls into
    // pixel 320.
    EXPECT_EQ(frame->GetPixelColor(static_cast<int>(dot.X), static_cast<int>(dot.Y)), Gps().Theme().GpsDotColor);

    CanvasInput& input = Probe().MapCanvas().Input();
    const Platform::Pointer mouse{CanvasInput::MousePointerId, Platform::PointerDeviceType::Mouse};
    input.Press(mouse, Platform::Point{100, 100}, {true, false, false});
    input.Move(mouse, Platform::Point{130, 110}, {true, false, false});
    input.Release(mouse, Platform::Point{130, 110}, {});
    EXPECT_FALSE(Gps().Following());
    EXPECT_EQ(Gps().Glyph(), Platform::Color::FromArgb(0xFF202124)) << "idle";
    // Leaving follow mode also releases the display request, both in the page's own flag and in
    // the overall count.
    EXPECT_FALSE(Gps().DisplayRequestActive());
    EXPECT_EQ(Platform::DisplayRequest::ActiveCount(), 0);

    // The GPS button with a marker centres on it and follows again, through a redraw.
    Gps().ClickGps();
    // Exactly equal, because the centre is taken over from the fix and not reached by panning.
    EXPECT_EQ(Probe().Viewport().CenterLat, Gps().GpsLat());
    EXPECT_TRUE(Gps().Following());
    EXPECT_EQ(Gps().Glyph(), Platform::Colors::Gold);
    EXPECT_EQ(Probe().TxtCoordinates().Text(), "47.1410\xC2\xB0 N, 9.5215\xC2\xB0 E");
    WaitUntilIdle();
}

// WCAG's contrast ratio of two opaque colours.
double Contrast(Platform::Color a, Platform::Color b)
{
    const auto luminance = [](Platform::Color c) {
        const auto linear = [](std::uint8_t channel) {
            const double v = channel / 255.0;
            // Undoes the sRGB curve. Channels up to 10 take the straight branch (10/255 is about
            // 0.0392), those from 11 on the power.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.R) + 0.7152 * linear(c.G) + 0.0722 * linear(c.B);
    };
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter. Equal colours give 1,
    // black and white 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The GPS button as the window draws it: the colour of its disc (the
// commonest inside the border) and the glyph's pixel that stands out most.
struct ButtonLook {
    Platform::Color Disc;
    Platform::Color Glyph;
    // Starts at the lowest ratio there is, so a button of one colour keeps 1.
    double GlyphContrast = 1;
};

class GpsButtonTests : public GpsPageTest {
protected:
    // Takes a snapshot of the window's root, collects the pixels in a circle inside the button and
    // derives both colours from them. The bounds are computed relative to that same root, so they
    // serve directly as pixel coordinates.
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
                // Tests the pixel's centre, half a pixel in from its corner. With cx = 20 and a
                // radius of 13, column 33 lies 13.5 away and is left out.
                if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) > radius * radius) continue;
                inside.push_back(image->GetPixelColor(x, y));
                ++counts[inside.back().ToArgb()];
            }
        }
        ButtonLook look;
        int most = 0;
        // The map is ordered by key and the comparison is strict, so of two equally common colours
        // the one with the smaller ARGB value wins.
        for (const auto& [argb, count] : counts) {
            if (count > most) {
                most = count;
                look.Disc = Platform::Color::FromArgb(argb);
            }
        }
        look.Glyph = look.Disc;
        // Blended pixels at the glyph's edge lie closer to the disc's colour, so the highest
        // contrast picks the glyph's own.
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
        // Compares addresses, which also confirms that the rows follow the order of All().
        ASSERT_EQ(&Gps().Theme(), Rendering::MapTheme::All()[index]);
        // The redraw for the new theme must be over before Look takes its picture.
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
        // Each round has to begin with the glyph shown. The two ticks further down restore that
        // state for the next theme.
        if (!Gps().BlinkOn()) Gps().BlinkTick();
        const ButtonLook shown = Look();
        EXPECT_GE(shown.GlyphContrast, 3) << "blink, shown";
        Gps().BlinkTick();
        const ButtonLook hidden = Look();
        // A hidden glyph must all but vanish; the margin above 1 tolerates slight differences in
        // shade.
        EXPECT_LT(hidden.GlyphContrast, 1.1) << "blink, hidden";
        // Only the glyph blinks, the disc keeps its colour.
        EXPECT_EQ(hidden.Disc, shown.Disc);
        Gps().BlinkTick();
        EXPECT_GE(Look().GlyphContrast, 3) << "blink, shown again";
    }

    Gps().Fix(VaduzLat, VaduzLon, 15);
    ASSERT_TRUE(Gps().Following());
    // Kept by theme index, so that the idle look can be compared with the following look of the
    // same theme.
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

} // namespace
} // namespace Kelvane::Testing
