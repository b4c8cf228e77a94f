#pragma once

#include "PageTestSupport.h"
#include "app/controllers/GpsControllerProbe.h"
#include "app/controllers/JobRunnerProbe.h"
#include "support/TestClock.h"

namespace Kelvane {

// The GPS and lifecycle tests' view of the page.
struct GpsProbe {
    MainPage& Page;

    GpsControllerProbe Controller() const { return GpsControllerProbe{Page._gps}; }

    double GpsLat() const { return Controller().GpsLat(); }
    double GpsLon() const { return Controller().GpsLon(); }
    bool Following() const { return Page._gps.Following(); }
    bool Wanted() const { return Controller().Wanted(); }
    bool Running() const { return Page._gps.Running(); }
    bool AnimRunning() const { return Controller().AnimRunning(); }
    bool HeadingRunning() const { return Controller().HeadingRunning(); }
    bool BlinkRunning() const { return Controller().BlinkRunning(); }
    bool BlinkOn() const { return Controller().BlinkOn(); }
    void HoldBlink() { Controller().HoldBlink(); }
    void BlinkTick() { Controller().BlinkTick(); }
    Gtk::Widget& Button() const { return Page.BtnGps->Widget(); }
    bool DisplayRequestActive() const { return Page._displayRequestActive; }
    Platform::Color Glyph() const { return Page.GpsIcon->Foreground().Color; }
    const Rendering::MapTheme& Theme() const { return *Page._theme; }

    void Fix(double lat, double lon, double accuracy) { Controller().Fix(lat, lon, accuracy); }
    void ClickGps() { Testing::Click(*Page.BtnGps); }
    void StopGps() { Page.StopGps(); }

    bool HasMapCanvas() const { return Page.MapCanvas != nullptr; }
    std::vector<std::string>& BrowseStack() { return Page._browseStack; }
    Platform::Grid& Panel(const char* name) { return Page._markup->Get<Platform::Grid>(name); }
    // Work on the open map off the UI thread, as an import or a cache query holds it.
    std::unique_ptr<OpenMapController::WorkScope> MapWork()
    {
        return std::make_unique<OpenMapController::WorkScope>(Page._openMap.BeginWork());
    }
    const std::unique_ptr<Platform::CancellationTokenSource>& JobCancellation()
    {
        return JobRunnerProbe{Page._jobs}.Cancellation();
    }
};

namespace Testing {

// A page with a map of Vaduz whose GPS has started (GeoClue allows it and
// has no fix yet).
class GpsPageTest : public PageTest {
protected:
    void StartWithMap()
    {
        WriteMapFile(MapFile("liechtenstein"), {}, {{47.14, 9.52}, {47.16, 9.54}});
        Start();
        ASSERT_TRUE(Probe().Renderer());
        ASSERT_TRUE(IterateUntil([&] { return Gps().Running(); })) << "GPS started with the map";
    }

    GpsProbe Gps() { return GpsProbe{*_page}; }

    TestClock _clock;
};

} // namespace Testing
} // namespace Kelvane
