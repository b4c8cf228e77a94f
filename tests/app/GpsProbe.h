#pragma once

#include "PageTestSupport.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/DispatcherTimer.h"
#include "platform/sensors/Geocoordinate.h"
#include "platform/time/UtcClock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Markup.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapTheme.h"

namespace Kelvane {

// The GPS and lifecycle tests' view of the page.
struct GpsProbe {
    MainPage& Page;

    double GpsLat() const { return Page._gpsLat; }
    double GpsLon() const { return Page._gpsLon; }
    double GpsAccuracy() const { return Page._gpsAccuracy; }
    double TargetHeading() const { return Page._targetHeading; }
    double Heading() const { return Page._heading; }
    void SetHeadings(double heading, double target)
    {
        Page._heading = heading;
        Page._targetHeading = target;
    }
    bool Following() const { return Page._followGps; }
    bool Centered() const { return Page._gpsCentered; }
    bool Wanted() const { return Page._gpsWanted; }
    bool Running() const { return Page._geolocator != nullptr; }
    const Platform::Geolocator* Source() const { return Page._geolocator.get(); }
    bool HasCompass() const { return Page._compass != nullptr; }
    bool AnimRunning() const { return Page._gpsAnimTimer != nullptr; }
    bool HeadingRunning() const { return Page._headingTimer != nullptr; }
    bool BlinkRunning() const { return Page._gpsBlinkTimer != nullptr; }
    bool BlinkOn() const { return Page._gpsBlinkOn; }
    // Stops the blink's clock: only BlinkTick flips it from here on.
    void HoldBlink() { Page._gpsBlinkTimer->Stop(); }
    void BlinkTick() { Page.GpsBlinkTimer_Tick(); }
    Gtk::Widget& Button() const { return Page.BtnGps->Widget(); }
    bool DisplayRequestActive() const { return Page._displayRequestActive; }
    void SetKeepDisplayOn(bool on) { Page._keepDisplayOn = on; }
    Platform::Color Glyph() const { return Page.GpsIcon->Foreground().Color; }
    const Rendering::MapTheme& Theme() const { return *Page._theme; }

    void Fix(double lat, double lon, double accuracy, std::optional<double> speed = std::nullopt,
             std::optional<double> heading = std::nullopt)
    {
        Page.OnPositionUpdate(Platform::Geocoordinate{lat, lon, accuracy, speed, heading});
    }
    void CompassHeading(double heading) { Page.OnCompassHeading(heading); }
    void AnimTick() { Page.GpsAnimTimer_Tick(); }
    void HeadingTick() { Page.HeadingTimer_Tick(); }
    void ClickGps() { Testing::Click(*Page.BtnGps); }
    void StopGps() { Page.StopGps(); }

    bool HasMapCanvas() const { return Page.MapCanvas != nullptr; }
    std::vector<std::string>& BrowseStack() { return Page._browseStack; }
    Platform::Grid& Panel(const char* name) { return Page._markup->Get<Platform::Grid>(name); }
    // Work on the open map off the UI thread, as an import or a cache query holds it.
    std::unique_ptr<MainPage::MapWorkScope> MapWork() { return std::make_unique<MainPage::MapWorkScope>(Page); }
    const std::unique_ptr<Platform::CancellationTokenSource>& JobCancellation() { return Page._cts; }

    static void DrawMarker(Platform::CanvasDrawingSession& ds, const Rendering::MapViewport& viewport,
                           const Rendering::MapTheme& theme, double lat, double lon, double accuracy, double heading)
    {
        MainPage::DrawGpsMarker(ds, ds, viewport, theme, lat, lon, accuracy, heading);
    }
};

namespace Testing {

// A UTC clock the test moves by hand.
class TestClock {
public:
    TestClock()
    {
        Platform::UtcClock::SetForTesting([this] { return Now; });
    }
    ~TestClock() { Platform::UtcClock::SetForTesting({}); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void AdvanceSeconds(double seconds) { Now += static_cast<std::int64_t>(seconds * 10'000'000); }

    // Some day in 2027.
    std::int64_t Now = 639'000'000'000'000'000;
};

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
