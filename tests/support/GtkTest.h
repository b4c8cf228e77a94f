#pragma once

#include "support/MainLoop.h"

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

// Runs the main loop until the window of `widget` has drawn a frame begun
// after this call. Sizes and positions are set only in a frame's layout,
// which the frame clock may hold back past a drained loop on a busy machine.
inline bool IterateUntilNextFrame(GtkWidget* widget, std::chrono::seconds bound = std::chrono::seconds(20))
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (clock == nullptr) return false;
    int frames = 0;
    const gulong counter = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }),
                                                    &frames);
    // A frame comes even when nothing has queued one.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
    const bool drawn = IterateUntil([&] { return frames > 0; }, bound);
    g_signal_handler_disconnect(clock, counter);
    return drawn;
}

class GtkTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGtk(); }
    void TearDown() override { Drain(); }
};

} // namespace Kelvane::Testing
