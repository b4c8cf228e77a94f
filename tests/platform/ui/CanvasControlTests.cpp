#include "platform/ui/CanvasControl.h"
#include "platform/ui/detail/CanvasInput.h"
#include "support/GtkTest.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace Kelvane::Platform {
namespace {

using Kelvane::Testing::IterateUntil;

constexpr Color Red{0xFF, 0xFF, 0x00, 0x00};
constexpr Color Blue{0xFF, 0x00, 0x00, 0xFF};

// A window holding the canvas and, beside it, a second drawing area whose
// frames show that the main loop has gone through a whole frame.
class CanvasControlTest : public Kelvane::Testing::GtkTest {
protected:
    void SetUp() override
    {
        GtkTest::SetUp();
        _canvas = std::make_unique<CanvasControl>();
        _window = GTK_WINDOW(gtk_window_new());
        _box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        _sentinel = gtk_drawing_area_new();
        gtk_widget_set_size_request(_sentinel, 4, 4);
        const auto countFrame = +[](GtkDrawingArea*, cairo_t*, int, int, gpointer frames) {
            ++*static_cast<int*>(frames);
        };
        gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(_sentinel), countFrame, &_sentinelFrames, nullptr);
        _canvas->Widget().set_size_request(120, 80);
        gtk_box_append(GTK_BOX(_box), _canvas->Widget().gobj());
        gtk_box_append(GTK_BOX(_box), _sentinel);
        gtk_window_set_child(_window, _box);
        _canvas->Draw += [this](CanvasControl& sender, CanvasDrawEventArgs& args) {
            _sizes.push_back(Size{static_cast<float>(sender.ActualWidth()), static_cast<float>(sender.ActualHeight())});
            args.DrawingSession.FillRectangle(10, 10, 20, 20, Blue);
        };
    }

    void TearDown() override
    {
        gtk_window_destroy(_window);
        _canvas.reset();
        GtkTest::TearDown();
    }

    void ShowAndWaitForFrame()
    {
        gtk_window_present(_window);
        ASSERT_TRUE(IterateUntil([&] { return !_sizes.empty(); }));
    }

    // Lets one more whole frame go by.
    void WaitOneFrame()
    {
        const int frames = _sentinelFrames;
        gtk_widget_queue_draw(_sentinel);
        ASSERT_TRUE(IterateUntil([&] { return _sentinelFrames > frames; }));
    }

    // The canvas as it draws now, as 32-bit ARGB pixels.
    std::vector<std::uint32_t> Render()
    {
        const int width = _canvas->Widget().get_width();
        const int height = _canvas->Widget().get_height();
        GdkPaintable* paintable = gtk_widget_paintable_new(_canvas->Widget().gobj());
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        if (node) gsk_render_node_draw(node, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<std::size_t>(y * width + x)] =
                    *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
            }
        }
        cairo_surface_destroy(surface);
        if (node) gsk_render_node_unref(node);
        g_object_unref(paintable);
        _width = width;
        return pixels;
    }

    GtkWindow* _window = nullptr;
    GtkWidget* _box = nullptr;
    GtkWidget* _sentinel = nullptr;
    int _sentinelFrames = 0;
    int _width = 0;
    std::unique_ptr<CanvasControl> _canvas;
    std::vector<Size> _sizes;
};

TEST_F(CanvasControlTest, DrawsAFrameOfItsSizeClearedToTheClearColor)
{
    _canvas->SetClearColor(Red);
    ShowAndWaitForFrame();
    EXPECT_EQ(_sizes.front(), (Size{120, 80}));

    const std::vector<std::uint32_t> pixels = Render();
    EXPECT_EQ(pixels[static_cast<std::size_t>(5 * _width + 5)], Red.ToArgb());
    EXPECT_EQ(pixels[static_cast<std::size_t>(20 * _width + 20)], Blue.ToArgb());
    EXPECT_EQ(pixels[static_cast<std::size_t>(70 * _width + 110)], Red.ToArgb());
}

TEST_F(CanvasControlTest, InvalidationsBeforeAFrameGiveOneFrame)
{
    ShowAndWaitForFrame();
    WaitOneFrame();
    const std::size_t frames = _sizes.size();

    _canvas->Invalidate();
    _canvas->Invalidate();
    _canvas->Invalidate();
    ASSERT_TRUE(IterateUntil([&] { return _sizes.size() > frames; }));
    WaitOneFrame();
    WaitOneFrame();
    EXPECT_EQ(_sizes.size(), frames + 1);

    // Nothing invalidated, nothing drawn.
    WaitOneFrame();
    EXPECT_EQ(_sizes.size(), frames + 1);
}

TEST_F(CanvasControlTest, SizeChangedReportsTheFirstSizeAndEveryChange)
{
    std::vector<SizeChangedEventArgs> changes;
    _canvas->SizeChanged += [&](CanvasControl&, SizeChangedEventArgs& args) { changes.push_back(args); };
    ShowAndWaitForFrame();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front().PreviousSize, (Size{0, 0}));
    EXPECT_EQ(changes.front().NewSize, (Size{120, 80}));

    _canvas->Widget().set_size_request(200, 100);
    ASSERT_TRUE(IterateUntil([&] { return changes.back().NewSize == Size{200, 100}; }));
    EXPECT_EQ(changes.back().PreviousSize, (Size{120, 80}));
}

TEST_F(CanvasControlTest, ARemovedCanvasNeitherDrawsNorRaises)
{
    ShowAndWaitForFrame();
    int pressed = 0;
    _canvas->PointerPressed += [&](CanvasControl&, PointerRoutedEventArgs&) { ++pressed; };
    _canvas->RemoveFromVisualTree();
    const std::size_t frames = _sizes.size();
    _canvas->Invalidate();
    WaitOneFrame();
    _canvas->Input().Press(Pointer{}, Point{1, 1}, Detail::PointerButtons{true, false, false});
    EXPECT_EQ(_sizes.size(), frames);
    EXPECT_EQ(pressed, 0);
}

// Input as GTK delivers it, into the canvas's events.
class CanvasInputTest : public Kelvane::Testing::GtkTest {
protected:
    void SetUp() override
    {
        GtkTest::SetUp();
        _canvas = std::make_unique<CanvasControl>();
        _canvas->PointerPressed += [this](CanvasControl&, PointerRoutedEventArgs& e) { Record('P', e); };
        _canvas->PointerMoved += [this](CanvasControl&, PointerRoutedEventArgs& e) { Record('M', e); };
        _canvas->PointerReleased += [this](CanvasControl&, PointerRoutedEventArgs& e) { Record('R', e); };
        _canvas->PointerWheelChanged += [this](CanvasControl&, PointerRoutedEventArgs& e) {
            Record('W', e);
            e.Handled = true;
        };
        _canvas->ManipulationDelta += [this](CanvasControl&, ManipulationDeltaRoutedEventArgs& e) {
            _manipulations.push_back(e);
        };
    }

    void Record(char kind, const PointerRoutedEventArgs& args)
    {
        _kinds.push_back(kind);
        _pointers.push_back(args);
    }

    Detail::CanvasInput& Input() { return _canvas->Input(); }

    std::unique_ptr<CanvasControl> _canvas;
    std::string _kinds;
    std::vector<PointerRoutedEventArgs> _pointers;
    std::vector<ManipulationDeltaRoutedEventArgs> _manipulations;
};

TEST_F(CanvasInputTest, WheelStepsAreRaisedAs120PerNotchPositiveAwayFromTheUser)
{
    struct Case {
        double Dy;
        bool Discrete;
        std::vector<int> Deltas;
    };
    const Case cases[] = {
        {-1, true, {120}},       // wheel up, away from the user
        {1, true, {-120}},       // wheel down
        {-1, false, {120}},      // smooth scrolling of a mouse wheel: one unit per notch
        {2.0, false, {-120, -120}},
        {0.4, false, {}},        // a touchpad's small steps gather into notches
        {0.4, false, {}},
        {0.4, false, {-120}},
        {-0.6, false, {}},       // turning back starts gathering anew
        {0, false, {}},          // horizontal only: no zoom step
    };
    for (const Case& c : cases) {
        _pointers.clear();
        _kinds.clear();
        const bool handled = Input().Scroll(Point{30, 40}, 0.7, c.Dy, c.Discrete);
        std::vector<int> deltas;
        for (const auto& args : _pointers) {
            deltas.push_back(args.MouseWheelDelta);
            EXPECT_EQ(args.Position, (Point{30, 40}));
            EXPECT_EQ(args.Pointer.PointerDeviceType, PointerDeviceType::Mouse);
        }
        EXPECT_EQ(deltas, c.Deltas) << "dy " << c.Dy;
        EXPECT_EQ(handled, !c.Deltas.empty());
    }
}

TEST_F(CanvasInputTest, AMouseDragIsPressMovesAndReleaseUnderCapture)
{
    const Pointer mouse{Detail::CanvasInput::MousePointerId, PointerDeviceType::Mouse};
    Input().Move(mouse, Point{1, 1}, {});
    EXPECT_FALSE(_canvas->CapturePointer(mouse)) << "a pointer that is not down cannot be captured";

    Input().Press(mouse, Point{10, 20}, Detail::PointerButtons{true, false, false});
    EXPECT_TRUE(_canvas->CapturePointer(mouse));
    Input().Move(mouse, Point{15, 22}, Detail::PointerButtons{true, false, false});
    Input().Move(mouse, Point{-5, 300}, Detail::PointerButtons{true, false, false});
    Input().Release(mouse, Point{-5, 300}, {});
    EXPECT_FALSE(Input().IsCaptured(mouse.PointerId));

    EXPECT_EQ(_kinds, "MPMMR");
    EXPECT_EQ(_pointers[1].Position, (Point{10, 20}));
    EXPECT_TRUE(_pointers[1].IsLeftButtonPressed);
    EXPECT_EQ(_pointers[3].Position, (Point{-5, 300}));
    EXPECT_FALSE(_pointers[4].IsLeftButtonPressed);
    EXPECT_TRUE(_manipulations.empty());
}

TEST_F(CanvasInputTest, WithManipulationATouchDragPansOnceAsManipulationOnly)
{
    _canvas->SetManipulationMode(ManipulationModes::All);
    int finger = 0;
    Input().TouchBegin(&finger, Point{10, 10});
    Input().TouchUpdate(&finger, Point{15, 18});
    Input().TouchUpdate(&finger, Point{12, 18});
    Input().TouchEnd(&finger, Point{12, 18});

    EXPECT_EQ(_kinds, "PR") << "moves go to the manipulation only";
    EXPECT_EQ(_pointers[0].Pointer.PointerDeviceType, PointerDeviceType::Touch);
    EXPECT_EQ(_pointers[0].Pointer.PointerId, _pointers[1].Pointer.PointerId);
    ASSERT_EQ(_manipulations.size(), 2u);
    EXPECT_EQ(_manipulations[0].Delta.Translation, (Point{5, 8}));
    EXPECT_EQ(_manipulations[0].Delta.Scale, 1.0f);
    EXPECT_EQ(_manipulations[0].Position, (Point{15, 18}));
    EXPECT_EQ(_manipulations[1].Delta.Translation, (Point{-3, 0}));
    EXPECT_EQ(_manipulations[1].Cumulative.Translation, (Point{2, 8}));
}

TEST_F(CanvasInputTest, APinchScalesByTheSpreadOfTheFingersAroundTheirCentre)
{
    _canvas->SetManipulationMode(ManipulationModes::All);
    int first = 0;
    int second = 0;
    Input().TouchBegin(&first, Point{0, 0});
    Input().TouchBegin(&second, Point{10, 0});
    EXPECT_TRUE(_manipulations.empty()) << "a finger coming down moves nothing";
    Input().TouchUpdate(&second, Point{20, 0});
    Input().TouchUpdate(&first, Point{10, 0});

    ASSERT_EQ(_manipulations.size(), 2u);
    EXPECT_EQ(_manipulations[0].Delta.Translation, (Point{5, 0}));
    EXPECT_FLOAT_EQ(_manipulations[0].Delta.Scale, 2.0f);
    EXPECT_EQ(_manipulations[0].Position, (Point{10, 0}));
    EXPECT_EQ(_manipulations[1].Delta.Translation, (Point{5, 0}));
    EXPECT_FLOAT_EQ(_manipulations[1].Delta.Scale, 0.5f);
    EXPECT_FLOAT_EQ(_manipulations[1].Cumulative.Scale, 1.0f);
}

TEST_F(CanvasInputTest, ATouchpadPinchGivesTheScaleStepOfEachUpdate)
{
    _canvas->SetManipulationMode(ManipulationModes::All);
    Input().PinchBegin(Point{50, 50});
    Input().PinchUpdate(Point{50, 50}, 2, 0, 1.5);
    Input().PinchUpdate(Point{52, 50}, 0, 1, 3.0);
    Input().PinchEnd();
    ASSERT_EQ(_manipulations.size(), 2u);
    EXPECT_FLOAT_EQ(_manipulations[0].Delta.Scale, 1.5f);
    EXPECT_EQ(_manipulations[0].Delta.Translation, (Point{2, 0}));
    EXPECT_FLOAT_EQ(_manipulations[1].Delta.Scale, 2.0f);
    EXPECT_EQ(_manipulations[1].Position, (Point{52, 50}));
}

TEST_F(CanvasInputTest, WithoutManipulationTouchIsAnOrdinaryPointer)
{
    int finger = 0;
    Input().TouchBegin(&finger, Point{10, 10});
    Input().TouchUpdate(&finger, Point{15, 18});
    Input().TouchEnd(&finger, Point{15, 18});
    Input().PinchUpdate(Point{0, 0}, 0, 0, 2.0);
    EXPECT_EQ(_kinds, "PMR");
    EXPECT_EQ(_pointers[1].Position, (Point{15, 18}));
    EXPECT_EQ(_pointers[1].Pointer.PointerDeviceType, PointerDeviceType::Touch);
    EXPECT_TRUE(_manipulations.empty());
}

} // namespace
} // namespace Kelvane::Platform
