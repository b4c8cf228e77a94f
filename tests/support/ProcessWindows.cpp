#include "support/ProcessWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <stdexcept>

namespace Kelvane::Testing {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};

struct XFreer {
    void operator()(void* data) const noexcept
    {
        if (data) XFree(data);
    }
};

bool IsOf(Display* display, ::Window window, Atom pidAtom, pid_t pid)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    const int rc =
        XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &raw);
    const std::unique_ptr<unsigned char, XFreer> data(raw);
    return rc == Success && format == 32 && items == 1 &&
           static_cast<pid_t>(reinterpret_cast<const unsigned long*>(data.get())[0]) == pid;
}

} // namespace

bool ProcessWindows::CloseFirstShown(pid_t pid)
{
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) throw std::runtime_error("Cannot open the test's display");
    const Atom pidAtom = XInternAtom(display.get(), "_NET_WM_PID", False);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* rawChildren = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &rawChildren, &count)) {
        return false;
    }
    const std::unique_ptr<::Window, XFreer> children(rawChildren);
    for (unsigned int i = 0; i < count; ++i) {
        const ::Window window = children.get()[i];
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display.get(), window, &attributes) || attributes.map_state != IsViewable) continue;
        if (!IsOf(display.get(), window, pidAtom, pid)) continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display.get(), window, False, NoEventMask, &event);
        XFlush(display.get());
        return true;
    }
    return false;
}

} // namespace Kelvane::Testing
