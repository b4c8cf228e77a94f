#pragma once

#include "app/controllers/GpsMarker.h"
#include "platform/async/FireAndForget.h"
#include "platform/async/LifetimeGuard.h"
#include "platform/events/Event.h"
#include "rendering/MapViewport.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace Kelvane::Platform {
class Compass;
struct CompassReadingChangedEventArgs;
class DispatcherTimer;
struct Geocoordinate;
class Geolocator;
struct PositionChangedEventArgs;
} // namespace Kelvane::Platform

namespace Kelvane {

// GPS and heading for the map: the location source and the compass while GPS
// runs, the marker gliding to each fix, the heading cone turning towards the
// course or the compass, follow mode (the view kept on the marker), the GPS
// button's look and whether the display should stay on. It moves the view it
// is given; the page draws and applies what it publishes. No display; UI thread.
class GpsController {
public:
    // How the GPS button shows the state: idle, waiting for a first fix
    // (blinking: the glyph shown or hidden) or following.
    enum class ButtonLook { Idle, BlinkShown, BlinkHidden, Following };

    // A compass heading is ignored this long after a GPS course (in UtcClock::Ticks).
    static constexpr std::int64_t GpsCourseHoldTicks = 40'000'000;

    explicit GpsController(Rendering::MapViewport& viewport);
    ~GpsController();
    GpsController(const GpsController&) = delete;
    GpsController& operator=(const GpsController&) = delete;

    // Asks for location access, then starts the location source, the compass
    // and the heading and blink clocks, and takes the current position. A
    // refusal is said in StatusShown and leaves GPS as it was.
    Platform::FireAndForget Start();
    // Ends the source, the compass and the clocks; the marker stays.
    void Stop();
    // Stops GPS for good: a start still waiting for access does nothing.
    void Close();

    // The GPS button: without a marker GPS starts again; with one the view
    // goes to it and follows it.
    void GoToPosition();
    // The user moved the view.
    void StopFollowing();
    // The next fix centres the view and follows, as the first one did.
    void CentreOnNextFix();
    // The setting behind DisplayKeptOn; the caller applies the change.
    void SetKeepDisplayOn(bool value);

    // The window hidden and shown, the application suspended and resumed:
    // GPS stops meanwhile and starts again if it ran before.
    void WindowHidden();
    void WindowShown();
    void Suspend();
    void Resume();

    std::optional<GpsMarker> Marker() const;
    ButtonLook Look() const noexcept;
    bool Following() const noexcept { return _followGps; }
    bool Running() const noexcept { return _geolocator != nullptr; }
    bool KeepDisplayOn() const noexcept { return _keepDisplayOn; }
    // Following a running GPS with the setting on.
    bool DisplayKeptOn() const noexcept { return _keepDisplayOn && _followGps && _geolocator; }

    // The button's look or DisplayKeptOn may have changed.
    Platform::Event<> IndicatorChanged;
    // The marker or its cone moved: the canvas draws again.
    Platform::Event<> MarkerMoved;
    // Following moved the view with the marker: the map's data catches up.
    Platform::Event<> ViewFollowed;
    // The view went to the marker on request: the map is drawn anew.
    Platform::Event<> ViewCentred;
    // A text for the status line: why GPS did not start.
    Platform::Event<const std::string&> StatusShown;
    // The first fix since the program started.
    Platform::Event<> FirstFix;

private:
    friend struct GpsControllerProbe; // the tests

    void OnGpsPositionChanged(Platform::Geolocator& sender, Platform::PositionChangedEventArgs& e);
    void OnPositionUpdate(const Platform::Geocoordinate& coordinate);
    void GpsAnimTimer_Tick();
    Platform::FireAndForget StartCompass();
    void OnCompassReadingChanged(Platform::Compass& sender, Platform::CompassReadingChangedEventArgs& e);
    void OnCompassHeading(double heading);
    void StopCompass();
    void StartHeadingTimer();
    void HeadingTimer_Tick();
    void UpdateGpsIndicator();
    void StopGpsBlink() noexcept;
    void GpsBlinkTimer_Tick();

    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    // Whether the controller is still open, for the waits of Start and StartCompass.
    Platform::LifetimeGuard _lifetime;
    Rendering::MapViewport& _viewport;

    std::shared_ptr<Platform::Geolocator> _geolocator;
    double _gpsLat = NaN;
    double _gpsLon = NaN;
    double _gpsAccuracy = 0;
    bool _followGps = false;
    bool _gpsCentered = false;
    double _targetLat = NaN;
    double _targetLon = NaN;
    double _targetAccuracy = 0;
    std::unique_ptr<Platform::DispatcherTimer> _gpsAnimTimer;
    std::unique_ptr<Platform::DispatcherTimer> _gpsBlinkTimer;
    bool _gpsBlinkOn = false;
    std::shared_ptr<Platform::Compass> _compass;
    double _heading = NaN;
    double _targetHeading = NaN;
    std::int64_t _lastGpsCourseTicks = 0;
    std::unique_ptr<Platform::DispatcherTimer> _headingTimer;
    bool _keepDisplayOn = true;
    bool _gpsWanted = false;
    Platform::Event<>::Subscription _gpsPositionHook = 0;
    Platform::Event<>::Subscription _compassHook = 0;
};

} // namespace Kelvane
