#include "support/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace Kelvane::Testing {

namespace {

// A window manager that runs announces itself on the root window.
bool Managed()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    bool managed = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success) {
            managed = items == 1;
        }
        if (data) XFree(data);
    }
    XCloseDisplay(display);
    return managed;
}

} // namespace

WindowManager::WindowManager()
{
    // An empty configuration folder: openbox's defaults, no autostart.
    gchar* config = g_dir_make_tmp("kelvane-openbox-XXXXXX", nullptr);
    if (!config) throw std::runtime_error("Cannot make a configuration folder for openbox");
    _config = config;
    g_free(config);
    gchar** environment = g_environ_setenv(g_get_environ(), "XDG_CONFIG_HOME", _config.c_str(), TRUE);
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    GError* error = nullptr;
    const bool started = g_spawn_async(nullptr, const_cast<char**>(argv), environment,
                                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                       nullptr, nullptr, &_pid, &error);
    g_strfreev(environment);
    if (!started) {
        const std::string text = error->message;
        g_error_free(error);
        throw std::runtime_error("Cannot start openbox: " + text);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Managed()) {
        if (std::chrono::steady_clock::now() > end) throw std::runtime_error("openbox did not take the screen");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
