#include "support/WindowManager.h"

#include "support/GtkTest.h"
#include "support/SpawnProgram.h"

// gtkmm before Xlib, whose macros (None, Status) its headers would trip over.
#include <gtkmm/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace Kelvane::Testing {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

DisplayPtr OpenDisplay()
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) throw std::runtime_error("Cannot open the display of the window manager");
    return display;
}

// Whether the manager's ICCCM WM_STATE of `xid` and the server's map state
// both say `state`.
bool Reached(Display* display, ::Window xid, WindowManager::State state)
{
    long wmState = WithdrawnState;
    const Atom atom = XInternAtom(display, "WM_STATE", True);
    if (atom != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, xid, atom, 0, 2, False, atom, &type, &format, &items, &after, &data) ==
                Success &&
            format == 32 && items >= 1) {
            wmState = reinterpret_cast<const long*>(data)[0];
        }
        if (data) XFree(data);
    }
    XWindowAttributes attributes{};
    const int mapState = XGetWindowAttributes(display, xid, &attributes) ? attributes.map_state : IsUnmapped;
    return state == WindowManager::State::Normal ? wmState == NormalState && mapState == IsViewable
                                                 : wmState == IconicState && mapState == IsUnmapped;
}

} // namespace

bool WindowManager::WaitUntil(Gtk::Window& window, State state)
{
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return false;
    const ::Window xid = gdk_x11_surface_get_xid(surface);
    const DisplayPtr display = OpenDisplay();
    if (!IterateUntil([&] { return Reached(display.get(), xid, state); })) return false;
    // Every event of the change is queued for GDK once its own connection
    // has made a round trip.
    XSync(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), False);
    Drain();
    return true;
}

WindowManager::WindowManager()
{
    // An empty configuration folder: openbox's defaults, no autostart.
    gchar* config = g_dir_make_tmp("kelvane-openbox-XXXXXX", nullptr);
    if (!config) throw std::runtime_error("Cannot make a configuration folder for openbox");
    _config = config;
    g_free(config);
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    _pid = SpawnProgram(argv, "XDG_CONFIG_HOME", _config);
    // openbox announces itself on the root window before it takes requests
    // to map a window, and one that comes while it starts can go unanswered:
    // it is ready once it has shown a window of our own, asked again if need be.
    const DisplayPtr display = OpenDisplay();
    const ::Window probe = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 16, 16, 0, 0, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto asked = std::chrono::steady_clock::time_point{};
    while (!Reached(display.get(), probe, State::Normal)) {
        const auto now = std::chrono::steady_clock::now();
        if (now > end) throw std::runtime_error("openbox did not take the screen");
        if (now - asked > std::chrono::seconds(2)) {
            XUnmapWindow(display.get(), probe);
            XMapWindow(display.get(), probe);
            XFlush(display.get());
            asked = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Closing the connection destroys the probe.
}

WindowManager::~WindowManager()
{
    if (_pid > 0) {
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        g_spawn_close_pid(_pid);
    }
    std::error_code ignored;
    std::filesystem::remove_all(_config, ignored);
}

} // namespace Kelvane::Testing
