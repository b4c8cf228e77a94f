// Real input through the X server (XTest), into the canvas's events: the
// whole path from GDK's events and their coordinates.
#include "platform/ui/CanvasControl.h"
#include "support/GtkTest.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvane::Platform {
namespace {

using Kelvane::Testing::IterateUntil;

// GTK's coordinate transforms are in single precision.
void ExpectAt(const PointerRoutedEventArgs& args, float x, float y)
{
    EXPECT_NEAR(args.Position.X, x, 0.01f);
    EXPECT_NEAR(args.Position.Y, y, 0.01f);
}

class CanvasPointerTest : public Kelvane::Testing::GtkTest {
protected:
    void SetUp() override
    {
        GtkTest::SetUp();
        if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) GTEST_SKIP() << "needs an X display";
        _display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(_display, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";

        _canvas = std::make_unique<CanvasControl>();
        _canvas->Widget().set_size_request(200, 150);
        _canvas->Widget().set_margin_start(40);
        _canvas->Widget().set_margin_top(30);
        _window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_child(_window, _canvas->Widget().gobj());
        bool drawn = false;
        _canvas->Draw += [&drawn](CanvasControl&, CanvasDrawEventArgs&) { drawn = true; };
        for (auto* event : {&_canvas->PointerPressed, &_canvas->PointerMoved, &_canvas->PointerReleased,
                            &_canvas->PointerWheelChanged}) {
            const char kind = event == &_canvas->PointerPressed    ? 'P'
                              : event == &_canvas->PointerMoved    ? 'M'
                              : event == &_canvas->PointerReleased ? 'R'
                                                                   : 'W';
            *event += [this, kind](CanvasControl&, PointerRoutedEventArgs& args) {
                _kinds += kind;
                _events.push_back(args);
                args.Handled = true;
            };
        }
        gtk_window_present(_window);
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(_window));
        // Drawn is not yet shown: pointer events reach a window only once the
        // X server has mapped it.
        ASSERT_TRUE(IterateUntil([&] {
            XWindowAttributes attributes{};
            return drawn && XGetWindowAttributes(_display, gdk_x11_surface_get_xid(surface), &attributes) &&
                   attributes.map_state == IsViewable;
        }));
        // Where the canvas's origin is on the screen.
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        XTranslateCoordinates(_display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(_display), 0, 0, &rootX,
                              &rootY, &child);
        double surfaceX = 0;
        double surfaceY = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(_window), &surfaceX, &surfaceY);
        double canvasX = 0;
        double canvasY = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(_canvas->Widget().gobj(), GTK_WIDGET(_window), 0, 0, &canvasX,
                                                     &canvasY));
        _originX = rootX + static_cast<int>(surfaceX + canvasX);
        _originY = rootY + static_cast<int>(surfaceY + canvasY);
    }

    void TearDown() override
    {
        if (_window) gtk_window_destroy(_window);
        _canvas.reset();
        GtkTest::TearDown();
    }

    // The pointer to a point of the canvas, the button up or down.
    void MoveTo(int x, int y) { XTestFakeMotionEvent(_display, -1, _originX + x, _originY + y, CurrentTime); }
    void Button(unsigned button, bool down) { XTestFakeButtonEvent(_display, button, down, CurrentTime); }
    // Until the canvas has seen `count` events in all.
    bool WaitForEvents(std::size_t count)
    {
        XFlush(_display);
        return IterateUntil([&] { return _events.size() >= count; });
    }

    Display* _display = nullptr;
    GtkWindow* _window = nullptr;
    std::unique_ptr<CanvasControl> _canvas;
    int _originX = 0;
    int _originY = 0;
    std::string _kinds;
    std::vector<PointerRoutedEventArgs> _events;
};

TEST_F(CanvasPointerTest, AMouseDragReachesTheCanvasInItsPixelsAlsoOutsideIt)
{
    MoveTo(20, 30);
    ASSERT_TRUE(WaitForEvents(1));
    _kinds.clear();
    _events.clear();

    Button(1, true);
    ASSERT_TRUE(WaitForEvents(1));
    MoveTo(60, 50);
    ASSERT_TRUE(WaitForEvents(2));
    // Beyond the canvas's left and bottom edges, while the button is held.
    MoveTo(-25, 170);
    ASSERT_TRUE(WaitForEvents(3));
    Button(1, false);
    ASSERT_TRUE(WaitForEvents(4));

    EXPECT_EQ(_kinds, "PMMR");
    ExpectAt(_events[0], 20, 30);
    EXPECT_EQ(_events[0].Pointer.PointerDeviceType, PointerDeviceType::Mouse);
    EXPECT_TRUE(_events[0].IsLeftButtonPressed);
    ExpectAt(_events[1], 60, 50);
    EXPECT_TRUE(_events[1].IsLeftButtonPressed);
    ExpectAt(_events[2], -25, 170);
    ExpectAt(_events[3], -25, 170);
    EXPECT_FALSE(_events[3].IsLeftButtonPressed);
}

TEST_F(CanvasPointerTest, WheelNotchesAreRaisedAtThePointer)
{
    MoveTo(100, 70);
    ASSERT_TRUE(WaitForEvents(1));
    _kinds.clear();
    _events.clear();

    // Buttons 4 and 5: the wheel turned away from and toward the user.
    Button(4, true);
    Button(4, false);
    ASSERT_TRUE(WaitForEvents(1));
    Button(5, true);
    Button(5, false);
    ASSERT_TRUE(WaitForEvents(2));

    EXPECT_EQ(_kinds, "WW");
    EXPECT_EQ(_events[0].MouseWheelDelta, 120);
    ExpectAt(_events[0], 100, 70);
    EXPECT_EQ(_events[1].MouseWheelDelta, -120);
}

} // namespace
} // namespace Kelvane::Platform
