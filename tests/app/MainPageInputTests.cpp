#include "PageTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace Kelvane::Testing {
namespace {

using Platform::Detail::CanvasInput;
using Platform::Detail::PointerButtons;

const Platform::Pointer Mouse{CanvasInput::MousePointerId, Platform::PointerDeviceType::Mouse};
constexpr PointerButtons Left{true, false, false};

class InputTests : public PageTest {
protected:
    void SetUp() override
    {
        WriteMapFile(MapFile("liechtenstein"), {}, {{47.14, 9.52}, {47.16, 9.54}});
        Start();
        ASSERT_TRUE(Probe().Renderer());
    }

    CanvasInput& Input() { return Probe().MapCanvas().Input(); }
    Rendering::MapViewport& View() { return Probe().Viewport(); }

    // The viewport as it would be after the given moves of the content.
    Rendering::MapViewport Panned(std::initializer_list<std::pair<double, double>> moves)
    {
        Rendering::MapViewport expected = View();
        for (const auto& [dx, dy] : moves) expected.Pan(dx, dy);
        return expected;
    }
};

TEST_F(InputTests, RedrawShowsTheZoomAndTheSignedCentre)
{
    const struct {
        double Lat, Lon, Zoom;
        const char* ZoomText;
        const char* Position;
    } cases[] = {
        {-33.8688, -70.6693, 16, "Z16", "-33.8688\xC2\xB0 N, -70.6693\xC2\xB0 E"},
        {47.15, 9.53, 15.5, "Z16", "47.1500\xC2\xB0 N, 9.5300\xC2\xB0 E"},
        {47.15, 9.53, 15.49, "Z15", "47.1500\xC2\xB0 N, 9.5300\xC2\xB0 E"},
        {0.00004, -0.00005, 16.5, "Z17", "0.0000\xC2\xB0 N, -0.0001\xC2\xB0 E"},
    };
    for (const auto& c : cases) {
        View().CenterLat = c.Lat;
        View().CenterLon = c.Lon;
        View().Zoom = c.Zoom;
        Probe().RedrawMap();
        EXPECT_EQ(Probe().TxtZoom().Text(), c.ZoomText);
        EXPECT_EQ(Probe().TxtCoordinates().Text(), c.Position);
        // Saved on every redraw, the zoom as it is.
        EXPECT_EQ(_home.Store()->TryGetDouble("viewport_lat"), c.Lat);
        EXPECT_EQ(_home.Store()->TryGetDouble("viewport_lon"), c.Lon);
        EXPECT_EQ(_home.Store()->TryGetDouble("viewport_zoom"), c.Zoom);
        WaitUntilIdle();
    }
}

TEST_F(InputTests, TheWheelZoomsByHalfALevelAtThePointer)
{
    const double zoom = View().Zoom;
    const Data::GeoPoint under = View().ScreenToLatLon(100, 80);
    // A notch away from the user zooms in.
    EXPECT_TRUE(Input().Scroll(Platform::Point{100, 80}, 0, -1, true));
    EXPECT_DOUBLE_EQ(View().Zoom, zoom + 0.5);
    const Data::GeoPoint after = View().ScreenToLatLon(100, 80);
    EXPECT_NEAR(after.Lat, under.Lat, 1e-9);
    EXPECT_NEAR(after.Lon, under.Lon, 1e-9);
    EXPECT_TRUE(Input().Scroll(Platform::Point{100, 80}, 0, 1, true));
    EXPECT_DOUBLE_EQ(View().Zoom, zoom);
    // A zero delta zooms out.
    Probe().Wheel(100, 80, 0);
    EXPECT_DOUBLE_EQ(View().Zoom, zoom - 0.5);
    WaitUntilIdle();
    EXPECT_EQ(Probe().TxtZoom().Text(), "Z16");
}

TEST_F(InputTests, TheZoomButtonsZoomAboutTheCentreWithinTheLimits)
{
    const double lat = View().CenterLat, lon = View().CenterLon;
    Click(Probe().BtnZoomIn());
    EXPECT_EQ(View().Zoom, 17);
    EXPECT_NEAR(View().CenterLat, lat, 1e-9);
    EXPECT_NEAR(View().CenterLon, lon, 1e-9);
    EXPECT_EQ(Probe().TxtZoom().Text(), "Z17");
    for (int i = 0; i < 4; ++i) Click(Probe().BtnZoomIn());
    EXPECT_EQ(View().Zoom, 19);
    EXPECT_EQ(Probe().TxtZoom().Text(), "Z19");
    Click(Probe().BtnZoomOut());
    EXPECT_EQ(View().Zoom, 18);
    WaitUntilIdle();
    for (int i = 0; i < 20; ++i) Click(Probe().BtnZoomOut());
    EXPECT_EQ(View().Zoom, 4);
    WaitUntilIdle();
}

TEST_F(InputTests, AMouseDragPansWithEveryMoveAndSavesTheView)
{
    const Rendering::MapViewport expected = Panned({{15, -10}, {25, 40}});
    EXPECT_TRUE(Input().Press(Mouse, Platform::Point{100, 100}, Left));
    EXPECT_TRUE(Input().IsCaptured(Mouse.PointerId));
    EXPECT_TRUE(Input().Move(Mouse, Platform::Point{115, 90}, Left));
    EXPECT_TRUE(Input().Move(Mouse, Platform::Point{140, 130}, Left));
    EXPECT_TRUE(Input().Release(Mouse, Platform::Point{140, 130}, {}));
    EXPECT_FALSE(Input().IsCaptured(Mouse.PointerId));
    EXPECT_DOUBLE_EQ(View().CenterLat, expected.CenterLat);
    EXPECT_DOUBLE_EQ(View().CenterLon, expected.CenterLon);
    EXPECT_EQ(_home.Store()->TryGetDouble("viewport_lat"), View().CenterLat);
    WaitUntilIdle();
    // Without a press, a move changes nothing and is not taken.
    const double lat = View().CenterLat;
    EXPECT_FALSE(Input().Move(Mouse, Platform::Point{10, 10}, {}));
    EXPECT_EQ(View().CenterLat, lat);
}

TEST_F(InputTests, ATouchDragPansOnce)
{
    const Rendering::MapViewport expected = Panned({{20, 30}});
    int finger = 0;
    Input().TouchBegin(&finger, Platform::Point{200, 200});
    Input().TouchUpdate(&finger, Platform::Point{220, 230});
    Input().TouchEnd(&finger, Platform::Point{220, 230});
    EXPECT_NEAR(View().CenterLat, expected.CenterLat, 1e-12);
    EXPECT_NEAR(View().CenterLon, expected.CenterLon, 1e-12);
    EXPECT_EQ(View().Zoom, 16);
    WaitUntilIdle();
}

TEST_F(InputTests, APinchZoomsByOneAndAHalfLevelsPerDoubling)
{
    Probe().Manipulate(Platform::Point{300, 200}, Platform::Point{0, 0}, 2.0f);
    EXPECT_NEAR(View().Zoom, 17.5, 1e-6);
    Probe().Manipulate(Platform::Point{300, 200}, Platform::Point{0, 0}, 0.5f);
    EXPECT_NEAR(View().Zoom, 16, 1e-6);
    // Too small a change of scale pans but does not zoom.
    const Rendering::MapViewport expected = Panned({{5, 0}});
    Probe().Manipulate(Platform::Point{300, 200}, Platform::Point{5, 0}, 1.0008f);
    EXPECT_NEAR(View().Zoom, 16, 1e-6);
    EXPECT_DOUBLE_EQ(View().CenterLon, expected.CenterLon);
    WaitUntilIdle();
}

TEST_F(InputTests, ASizeChangeSetsTheViewportAndRedraws)
{
    _window->GtkWindow().set_default_size(500, 400);
    ASSERT_TRUE(IterateUntil([&] { return View().Width == 500 && View().Height == 400; }));
    WaitUntilIdle();
}

TEST_F(InputTests, AFrameDrawsTheMapAndItsCreditOverTheBasemapAlsoUnderThePanels)
{
    // Onto one of the two little squares of road.
    View().CenterLat = 47.14;
    View().CenterLon = 9.52;
    Probe().RedrawMap();
    ASSERT_TRUE(IterateUntil([&] { return Probe().Renderer()->HasData() && Probe().IsIdle(); }));
    const auto background = Probe().MapCanvas().ClearColor();
    const auto CountOthers = [&](const Platform::CanvasRenderTarget& frame) {
        int others = 0;
        for (const auto& color : frame.GetPixelColors()) others += !(color == background);
        return others;
    };
    const auto frame = Probe().DrawFrame();
    EXPECT_GT(CountOthers(*frame), 300) << "the road around the centre is drawn";
    // The data's credit, in the bottom-left corner in the theme's text colour.
    const Platform::Color creditColor = Probe().Renderer()->Theme->SecondaryTextColor;
    int credit = 0;
    for (int y = frame->Height() - 24; y < frame->Height(); ++y) {
        for (int x = 0; x < 200; ++x) credit += frame->GetPixelColor(x, y) == creditColor;
    }
    EXPECT_GE(credit, 20);

    // The manager and the overlay leave part of the canvas in sight.
    Probe().ShowMapManager(false);
    WaitUntilIdle();
    View().Width = 0;
    EXPECT_TRUE(Probe().DrawFrame()->GetPixelColors() == frame->GetPixelColors()) << "under the manager";
    EXPECT_EQ(View().Width, Probe().MapCanvas().ActualWidth());
    Probe().ProgressOverlay().SetVisibility(Platform::Visibility::Visible);
    EXPECT_TRUE(Probe().DrawFrame()->GetPixelColors() == frame->GetPixelColors()) << "under the overlay";
    WaitUntilIdle();
}

// At 1280 x 800 the manager leaves 860 px of the map in sight.
class BesideTheManagerTests : public PageTest {
protected:
    // The window's pixels left of the manager that are not the clear colour.
    int MapPixelsBesideTheManager()
    {
        Gtk::Widget& root = *_window->GtkWindow().get_child();
        const auto image = Snapshot(root);
        graphene_rect_t manager;
        EXPECT_TRUE(gtk_widget_compute_bounds(Probe().MapManagerPanel().Widget().gobj(), root.gobj(), &manager));
        EXPECT_GE(manager.origin.x, 800) << "the manager leaves the map beside it";
        const Platform::Color background = Probe().MapCanvas().ClearColor();
        int others = 0;
        // Below the zoom and position card.
        for (int y = 100; y < image->Height(); ++y) {
            for (int x = 0; x < static_cast<int>(manager.origin.x); ++x) {
                others += image->GetPixelColor(x, y) != background;
            }
        }
        return others;
    }

    // Frames of the map canvas while the page is left alone for a while.
    int FramesLeftAlone()
    {
        int frames = 0;
        const auto hook = Probe().MapCanvas().Draw +=
            [&](Platform::CanvasControl&, Platform::CanvasDrawEventArgs&) { ++frames; };
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        IterateUntil([&] { return std::chrono::steady_clock::now() > until; });
        Probe().MapCanvas().Draw -= hook;
        return frames;
    }
};

TEST_F(BesideTheManagerTests, TheOpenMapShowsBesideTheManagerAlsoAfterUseAndNothingRedrawsMeanwhile)
{
    WriteMapFile(MapFile("liechtenstein"), {}, {{47.14, 9.52}});
    WriteMapFile(MapFile("zurich"), {}, {{47.37, 8.54}});
    SetNames(R"({"liechtenstein":"Liechtenstein","zurich":"Zurich"})");
    _home.Store()->SetString("active_map_id", "liechtenstein");
    Start(1280, 800);
    ASSERT_TRUE(IterateUntil([&] { return Probe().Renderer()->HasData() && Probe().IsIdle(); }));

    Probe().ShowMapManager(false);
    ASSERT_TRUE(IterateUntil([&] { return Probe().LvMyMaps().ItemsSource().size() == 2 && Probe().IsIdle(); }));
    EXPECT_GT(MapPixelsBesideTheManager(), 300) << "Liechtenstein's road";
    EXPECT_EQ(FramesLeftAlone(), 0);

    // "Use" on Zurich, the second row; the manager stays open.
    Click(Probe().LvMyMaps().Row(1).Get<Platform::Button>("BtnUseMap"));
    ASSERT_TRUE(IterateUntil([&] {
        return Probe().ActiveMapId() == "zurich" && Probe().Renderer() && Probe().Renderer()->HasData() &&
               Probe().IsIdle();
    }));
    ASSERT_EQ(Probe().MapManagerPanel().Visibility(), Platform::Visibility::Visible);
    EXPECT_GT(MapPixelsBesideTheManager(), 300) << "Zurich's road";
    EXPECT_EQ(FramesLeftAlone(), 0);
    WaitUntilIdle();
}

// A view whose cached box holds no ways: off the small map, or below the
// zoom at which its roads are queried.
class EmptyViewTests : public PageTest {};

TEST_F(EmptyViewTests, AFrameOfAnUnchangedEmptyViewStartsNoRefresh)
{
    WriteMapFile(MapFile("liechtenstein"), {}, {{47.14, 9.52}, {47.16, 9.54}});
    _home.Store()->SetDouble("viewport_lat", 47.37);
    _home.Store()->SetDouble("viewport_lon", 8.54);
    _home.Store()->SetDouble("viewport_zoom", 16);
    Start();
    ASSERT_TRUE(Probe().Renderer());
    Rendering::MapViewport& view = Probe().Viewport();
    const struct {
        double Lat, Lon, Zoom;
    } views[] = {{47.37, 8.54, 16}, {47.141, 9.521, 5}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.Zoom);
        view.CenterLat = v.Lat;
        view.CenterLon = v.Lon;
        view.Zoom = v.Zoom;
        Probe().RedrawMap();
        WaitUntilIdle();
        ASSERT_TRUE(Probe().Renderer()->Ways);
        ASSERT_TRUE(Probe().Renderer()->Ways->empty());

        // A redraw would save the view again.
        _home.Store()->Remove("viewport_lat");
        for (int i = 0; i < 3; ++i) {
            Probe().DrawFrame();
            EXPECT_FALSE(Probe().Renderer()->IsRefreshing);
        }
        // The window's own frames meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        IterateUntil([&] { return std::chrono::steady_clock::now() > until; });
        EXPECT_FALSE(_home.Store()->ContainsKey("viewport_lat"));
    }

    // A view the cache has not seen yet still asks for its data. The query of
    // an empty box can end before the frame does, so "started" is: running or
    // already covering the view.
    view.CenterLat = 40;
    ASSERT_TRUE(Probe().Renderer()->NeedsRefresh());
    Probe().DrawFrame();
    EXPECT_FALSE(Probe().Renderer()->NeedsRefresh());
    WaitUntilIdle();
}

} // namespace
} // namespace Kelvane::Testing
