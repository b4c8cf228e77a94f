#include "platform/app/detail/WindowFit.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/surface.h>
#include <giomm/listmodel.h>
#include <gtkmm/window.h>

// After gtkmm: Xlib's macros (None, Status) would trip over its headers.
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#endif

#include <chrono>
#include <memory>
#include <thread>

namespace Kelvane::Platform::Detail {

namespace {

// What the decorations add to the window's width and height.
struct Extra {
    int Width = 0;
    int Height = 0;
};

#ifdef GDK_WINDOWING_X11
// How long a window manager that offers to estimate frames may take to answer.
constexpr auto FrameAnswerTime = std::chrono::milliseconds(200);

struct XFreeDeleter {
    void operator()(unsigned char* data) const noexcept { XFree(data); }
};

// The frame the window manager will put around the unmapped window, as it
// estimates it when asked; none without a manager that offers that.
Extra X11Frame(GdkSurface* surface)
{
    GdkDisplay* display = gdk_surface_get_display(surface);
    if (!gdk_x11_screen_supports_net_wm_hint(gdk_x11_display_get_screen(display), "_NET_REQUEST_FRAME_EXTENTS")) {
        return {};
    }
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const ::Window xid = gdk_x11_surface_get_xid(surface);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.display = xdisplay;
    request.xclient.window = xid;
    request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(xdisplay, gdk_x11_display_get_xrootwindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    const Atom extents = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
    const auto end = std::chrono::steady_clock::now() + FrameAnswerTime;
    do {
        // Each read is a round trip, so the request has reached the server before the first.
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(xdisplay, xid, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                              &items, &after, &data);
        const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        if (status == Success && format == 32 && items == 4) {
            // Left, right, top, bottom.
            const long* sides = reinterpret_cast<const long*>(data);
            return {static_cast<int>(sides[0] + sides[1]), static_cast<int>(sides[2] + sides[3])};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
    return {};
}
#endif

Extra Decorations(Gtk::Window& window)
{
    GtkWidget* widget = GTK_WIDGET(window.gobj());
    if (gtk_widget_has_css_class(widget, "csd")) {
        // GTK draws the title bar within the default size, and its shadow (the
        // window's resize border) outside: the left and top widths are known
        // before the window is shown, and the right and bottom are as wide.
        double left = 0;
        double top = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(widget), &left, &top);
        return {static_cast<int>(2 * left), static_cast<int>(2 * top)};
    }
#ifdef GDK_WINDOWING_X11
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    if (surface != nullptr && GDK_IS_X11_SURFACE(surface)) return X11Frame(surface);
#endif
    return {};
}

} // namespace

WindowFit::~WindowFit() { _mapped.disconnect(); }

void WindowFit::Apply(Gtk::Window& window)
{
    if (Fits(window)) return;
    const Glib::RefPtr<Gdk::Surface> surface = window.get_surface();
#ifdef GDK_WINDOWING_X11
    // An X11 window manager takes the state with the window.
    if (!surface || GDK_IS_X11_SURFACE(surface->gobj())) {
        window.maximize();
        return;
    }
#endif
    // A Wayland compositor is asked once it has shown the window: weston
    // answers a window maximised before that with a configure of no size and
    // then rejects the window's first frame.
    if (!surface) return;
    _mapped = surface->property_mapped().signal_changed().connect([this, &window] {
        const Glib::RefPtr<Gdk::Surface> shown = window.get_surface();
        if (!shown || !shown->get_mapped()) return;
        _mapped.disconnect();
        window.maximize();
    });
}

bool WindowFit::Fits(Gtk::Window& window)
{
    int width = 0;
    int height = 0;
    window.get_default_size(width, height);
    // Its natural size: nothing to judge.
    if (width <= 0 || height <= 0) return true;
    const auto monitor = std::dynamic_pointer_cast<Gdk::Monitor>(window.get_display()->get_monitors()->get_object(0));
    if (!monitor) return true;
    Gdk::Rectangle area;
    monitor->get_geometry(area);
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_MONITOR(monitor->gobj())) {
        GdkRectangle workArea;
        gdk_x11_monitor_get_workarea(monitor->gobj(), &workArea);
        area = Gdk::Rectangle(&workArea);
    }
#endif
    gtk_widget_realize(GTK_WIDGET(window.gobj()));
    const Extra extra = Decorations(window);
    return width + extra.Width <= area.get_width() && height + extra.Height <= area.get_height();
}

} // namespace Kelvane::Platform::Detail
