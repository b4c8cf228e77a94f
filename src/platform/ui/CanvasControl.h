#pragma once

#include "platform/canvas/Color.h"
#include "platform/canvas/ICanvasResourceCreator.h"
#include "platform/events/Event.h"
#include "platform/ui/CanvasDrawEventArgs.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ManipulationDeltaRoutedEventArgs.h"
#include "platform/ui/ManipulationModes.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/PointerRoutedEventArgs.h"
#include "platform/ui/SizeChangedEventArgs.h"

#include <gtkmm/drawingarea.h>

#include <memory>

namespace Kelvane::Platform {

namespace Detail {
class CanvasInput;
}

// A drawing surface over a GtkDrawingArea. Each frame is cleared to
// ClearColor and then handed to the Draw handlers; a frame is drawn only
// when something invalidated the canvas (or GTK needs it, e.g. after a
// resize). Pointer positions are in canvas pixels.
class CanvasControl final : public FrameworkElement, public ICanvasResourceCreator {
public:
    static constexpr ElementKind StaticKind = ElementKind::CanvasControl;

    CanvasControl();
    explicit CanvasControl(Gtk::DrawingArea& area);
    ~CanvasControl() override;

    ElementKind Kind() const noexcept override { return StaticKind; }

    // Transparent at first.
    Color ClearColor() const noexcept { return _clearColor; }
    void SetClearColor(Color color);

    // Schedules one frame; any number of calls before it is drawn give one frame.
    void Invalidate();

    // None at first: touch is an ordinary pointer. See ManipulationModes.
    ManipulationModes ManipulationMode() const noexcept { return _manipulationMode; }
    void SetManipulationMode(ManipulationModes mode) noexcept { _manipulationMode = mode; }

    // A pointer pressed on the canvas sends its moves and its release to the
    // canvas, also from outside it, until it is released: GTK's implicit grab.
    // Capture records that and answers whether the pointer is down on the
    // canvas; a release ends it.
    bool CapturePointer(const Pointer& pointer);
    void ReleasePointerCapture(const Pointer& pointer);

    // The canvas stops drawing and raising events; for a page that goes away.
    void RemoveFromVisualTree();

    Event<CanvasControl&, CanvasDrawEventArgs&> Draw;
    Event<CanvasControl&, PointerRoutedEventArgs&> PointerPressed;
    // Also while no button is held (hover).
    Event<CanvasControl&, PointerRoutedEventArgs&> PointerMoved;
    Event<CanvasControl&, PointerRoutedEventArgs&> PointerReleased;
    // Once per wheel notch (smooth scrolling is gathered into notches);
    // horizontal scrolling is not raised.
    Event<CanvasControl&, PointerRoutedEventArgs&> PointerWheelChanged;
    Event<CanvasControl&, ManipulationDeltaRoutedEventArgs&> ManipulationDelta;
    // Also for the first size the canvas gets.
    Event<CanvasControl&, SizeChangedEventArgs&> SizeChanged;

    // The path GTK's input events take into the events above: tests feed it
    // directly (see detail/CanvasInput.h).
    Detail::CanvasInput& Input() noexcept { return *_input; }

private:
    friend class Detail::CanvasInput;

    void Wire();
    void OnDraw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);
    void OnResize(int width, int height);

    Gtk::DrawingArea& _area;
    std::unique_ptr<Detail::CanvasInput> _input;
    Color _clearColor;
    ManipulationModes _manipulationMode = ManipulationModes::None;
    Size _size;
    bool _removed = false;
};

} // namespace Kelvane::Platform
