#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <chrono>
#include <functional>

namespace Kelvane::Testing {

// GTK once per process, on the main thread (the UI thread).
inline void EnsureGtk()
{
    static const bool ready = [] {
        gtk_init();
        Gtk::init_gtkmm_internals();
        return true;
    }();
    (void)ready;
}

// Runs the main loop until `done` holds; fails after a generous bound so a
// broken test ends instead of hanging.
inline bool IterateUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
}

// Runs whatever is ready in the main loop without waiting.
inline void Drain()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class GtkTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGtk(); }
    void TearDown() override { Drain(); }
};

} // namespace Kelvane::Testing
