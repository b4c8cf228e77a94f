/*
 * Runs the location source and the compass and turns their reports into a smoothly moving marker.
 * Reports set only the target values, apart from a first value, which is taken over at once; the
 * glide and heading timers then move the shown values towards them and raise events for the page.
 * NaN stands for "not known yet" in positions and headings, and several branches depend on it.
 * Start and StartCompass are coroutines, so they look at the lifetime and the state again after
 * each wait. Hiding or suspending stops GPS but remembers in _gpsWanted that it ran.
 */
#include "app/controllers/GpsController.h"

#include "platform/async/DispatcherTimer.h"
#include "platform/sensors/Compass.h"
#include "platform/sensors/CompassReadingChangedEventArgs.h"
#include "platform/sensors/Geocoordinate.h"
#include "platform/sensors/Geolocator.h"
#include "platform/sensors/PositionChangedEventArgs.h"
#include "platform/time/UtcClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <utility>

namespace Kelvane {

namespace {

constexpr auto GpsAnimInterval = std::chrono::milliseconds(30);
constexpr auto HeadingInterval = std::chrono::milliseconds(50);
constexpr auto GpsBlinkInterval = std::chrono::milliseconds(500);
constexpr auto GpsReportInterval = std::chrono::milliseconds(3000);
constexpr auto CompassReportInterval = std::chrono::milliseconds(100);
constexpr double GpsMovementThreshold = 10.0;
// A course is believed from walking pace on; below it GPS headings wander.
constexpr double MinCourseSpeed = 0.5;
// Closer than 1e-7 degrees the marker stands on the fix.
constexpr double ArrivedDistanceSquared = 1e-14;
// The share of the remaining way covered per tick, so movement is quick at first and slows near
// the target.
constexpr double GlideFraction = 0.25;
constexpr double TurnFraction = 0.2;
constexpr double HeadingSnapDegrees = 0.5;

std::unique_ptr<Platform::DispatcherTimer> MakeTimer(std::chrono::milliseconds interval, std::function<void()> tick)
{
    auto timer = std::make_unique<Platform::DispatcherTimer>();
    timer->SetInterval(interval);
    timer->Tick += std::move(tick);
    timer->Start();
    return timer;
}

// Empties the pointer as well, since a null timer is how the rest of the class sees that a clock
// is not running.
void StopTimer(std::unique_ptr<Platform::DispatcherTimer>& timer) noexcept
{
    if (timer) timer->Stop();
    timer.reset();
}

} // namespace

GpsController::GpsController(Rendering::MapViewport& viewport) : _viewport(viewport) {}

GpsController::~GpsController()
{
    // First of all: a start that wakes while the members go must see the controller gone.
    _lifetime.End();
}

Platform::FireAndForget GpsController::Start()
{
    // Taken before the first wait: after a wait the members may be touched only once this says
    // that the controller is still open.
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    try {
        Platform::Task<Platform::GeolocationAccessStatus> request = Platform::Geolocator::RequestAccessAsync();
        const Platform::GeolocationAccessStatus access = co_await request;
        // Closed meanwhile: GPS stays off.
        if (alive.Expired()) co_return;
        if (access != Platform::GeolocationAccessStatus::Allowed) {
            // Only a refusal is a denial: without a location service nobody was asked.
            const std::string text =
                access == Platform::GeolocationAccessStatus::Denied ? "Location access denied" : "Location unavailable";
            StatusShown.Raise(text);
            co_return;
        }
        // A second Start replaces the source; unhooking the old one first keeps its reports from
        // arriving beside those of the new one.
        if (_geolocator) _geolocator->PositionChanged -= _gpsPositionHook;
        _geolocator = std::make_shared<Platform::Geolocator>(Platform::PositionAccuracy::High, GpsMovementThreshold,
                                                             GpsReportInterval);
        _gpsPositionHook = _geolocator->PositionChanged +=
            [this](Platform::Geolocator& sender, Platform::PositionChangedEventArgs& e) {
                OnGpsPositionChanged(sender, e);
            };
        _gpsWanted = true;
        UpdateGpsIndicator();
        // Not awaited, so a slow compass lookup does not hold up the first position.
        StartCompass();
        StartHeadingTimer();

        // The wait holds no reference to the source: stopping GPS ends the
        // source, and with it this wait.
        Platform::Task<Platform::Geoposition> current = _geolocator->GetGeopositionAsync();
        const Platform::Geoposition position = co_await current;
        if (alive.Expired()) co_return;
        OnPositionUpdate(position.Coordinate);
        IndicatorChanged.Raise();
    } catch (...) {
        // Whatever was set up stays; the GPS button tries again while there is no marker.
    }
}

// Leaves _gpsWanted, _followGps and the last position alone, so a later Start carries on in the
// same mode.
void GpsController::Stop()
{
    if (_geolocator) {
        _geolocator->PositionChanged -= _gpsPositionHook;
        _gpsPositionHook = 0;
        _geolocator = nullptr;
    }
    StopGpsBlink();
    StopTimer(_gpsAnimTimer);
    StopCompass();
    StopTimer(_headingTimer);
    // Without a heading the marker has no cone, and the first heading after a restart is taken at
    // once instead of being turned to from an old one.
    _heading = NaN;
    _targetHeading = NaN;
    // Comes after the source is gone, because both the waiting state and DisplayKeptOn depend on
    // it.
    UpdateGpsIndicator();
}

void GpsController::Close()
{
    if (_geolocator) Stop();
    _lifetime.End();
}

void GpsController::GoToPosition()
{
    // Only the latitude is tested: latitude and longitude are set together, so one stands for
    // both.
    if (std::isnan(_gpsLat)) {
        Start();
        return;
    }
    _viewport.CenterLat = _gpsLat;
    _viewport.CenterLon = _gpsLon;
    _followGps = true;
    UpdateGpsIndicator();
    ViewCentred.Raise();
}

void GpsController::StopFollowing()
{
    _followGps = false;
    UpdateGpsIndicator();
}

void GpsController::CentreOnNextFix()
{
    _gpsCentered = false;
}

void GpsController::SetKeepDisplayOn(bool value)
{
    _keepDisplayOn = value;
}

void GpsController::WindowHidden()
{
    if (_geolocator) {
        _gpsWanted = true;
        Stop();
    } else {
        // GPS was off when the window went, so WindowShown must not turn it on.
        _gpsWanted = false;
    }
}

void GpsController::WindowShown()
{
    if (_gpsWanted && !_geolocator) Start();
}

void GpsController::Suspend()
{
    // Unlike WindowHidden, this does not clear _gpsWanted when GPS is off: hiding the window may
    // already have stopped it, and Resume still has to know that it ran.
    if (_geolocator) {
        _gpsWanted = true;
        Stop();
    }
}

void GpsController::Resume()
{
    if (_gpsWanted) Start();
}

std::optional<GpsMarker> GpsController::Marker() const
{
    if (std::isnan(_gpsLat)) return std::nullopt;
    return GpsMarker{_gpsLat, _gpsLon, _gpsAccuracy, _heading};
}

GpsController::ButtonLook GpsController::Look() const noexcept
{
    // Following comes before blinking; otherwise the existence of the blink timer is itself the
    // sign of waiting.
    if (_followGps) return ButtonLook::Following;
    if (!_gpsBlinkTimer) return ButtonLook::Idle;
    return _gpsBlinkOn ? ButtonLook::BlinkShown : ButtonLook::BlinkHidden;
}

void GpsController::OnGpsPositionChanged(Platform::Geolocator&, Platform::PositionChangedEventArgs& e)
{
    // The location source reports on the UI thread already.
    OnPositionUpdate(e.Position.Coordinate);
}

void GpsController::OnPositionUpdate(const Platform::Geocoordinate& coordinate)
{
    const double lat = coordinate.Latitude;
    const double lon = coordinate.Longitude;
    const double accuracy = coordinate.Accuracy;
    // Noted before _gpsLat is filled in below, which would hide that this is the first fix.
    const bool firstFix = std::isnan(_gpsLat);
    _targetLat = lat;
    _targetLon = lon;
    _targetAccuracy = accuracy;

    const double speed = coordinate.Speed.value_or(NaN);
    // A missing speed becomes NaN and rejects the course; so does a speed of 0.4, while 0.5 is
    // enough.
    if (coordinate.Heading && !std::isnan(*coordinate.Heading) && !std::isnan(speed) && speed >= MinCourseSpeed) {
        _targetHeading = *coordinate.Heading;
        // Starts the hold during which OnCompassHeading drops compass readings.
        _lastGpsCourseTicks = Platform::UtcClock::NowTicks();
        if (std::isnan(_heading)) _heading = *coordinate.Heading;
    }

    // The first fix is taken as it is, since there is no earlier position to glide from.
    if (std::isnan(_gpsLat)) {
        _gpsLat = lat;
        _gpsLon = lon;
        _gpsAccuracy = accuracy;
    }
    // True for the first fix and again after CentreOnNextFix; later fixes move the view only
    // through the glide, and only while following.
    if (!_gpsCentered) {
        _viewport.CenterLat = lat;
        _viewport.CenterLon = lon;
        _gpsCentered = true;
        _followGps = true;
        UpdateGpsIndicator();
    }
    // Needed on the first fix too: the marker already stands on its target, so the first tick only
    // raises the events that get it drawn and stops the timer.
    if (!_gpsAnimTimer) _gpsAnimTimer = MakeTimer(GpsAnimInterval, [this] { GpsAnimTimer_Tick(); });
    // Raised last, so that handlers find the marker and the view already in place.
    if (firstFix) FirstFix.Raise();
}

void GpsController::GpsAnimTimer_Tick()
{
    if (std::isnan(_targetLat)) {
        StopTimer(_gpsAnimTimer);
        return;
    }
    const double dLat = _targetLat - _gpsLat;
    const double dLon = _targetLon - _gpsLon;
    if (dLat * dLat + dLon * dLon < ArrivedDistanceSquared) {
        _gpsLat = _targetLat;
        _gpsLon = _targetLon;
        _gpsAccuracy = _targetAccuracy;
        StopTimer(_gpsAnimTimer);
    } else {
        // With 100 units to go, successive ticks leave 75, then 56.25, then about 42.2. The way
        // left never quite reaches zero, which is why the branch above snaps to the target.
        _gpsLat += GlideFraction * dLat;
        _gpsLon += GlideFraction * dLon;
        _gpsAccuracy += GlideFraction * (_targetAccuracy - _gpsAccuracy);
    }
    if (_followGps) {
        _viewport.CenterLat = _gpsLat;
        _viewport.CenterLon = _gpsLon;
        ViewFollowed.Raise();
    }
    MarkerMoved.Raise();
}

Platform::FireAndForget GpsController::StartCompass()
{
    if (_compass) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    Platform::Task<std::shared_ptr<Platform::Compass>> lookup = Platform::Compass::GetDefaultAsync();
    const std::shared_ptr<Platform::Compass> compass = co_await lookup;
    // None: headings come from the GPS course alone. GPS stopped meanwhile, or
    // another start found the compass first: this one is let go again.
    if (alive.Expired() || !compass || _compass || !_geolocator) co_return;
    // The larger interval wins: a sensor minimum of 20 ms gives 100 ms, one of 200 ms stays 200
    // ms.
    compass->SetReportInterval(std::max(compass->MinimumReportInterval(), CompassReportInterval));
    _compassHook = compass->ReadingChanged += [this](Platform::Compass& sender,
                                                     Platform::CompassReadingChangedEventArgs& e) {
        OnCompassReadingChanged(sender, e);
    };
    _compass = compass;
}

void GpsController::OnCompassReadingChanged(Platform::Compass&, Platform::CompassReadingChangedEventArgs& e)
{
    // The compass reports on the UI thread already.
    OnCompassHeading(e.Reading.HeadingMagneticNorth);
}

void GpsController::OnCompassHeading(double heading)
{
    // A GPS course younger than the hold wins over the compass.
    if (Platform::UtcClock::NowTicks() - _lastGpsCourseTicks <= GpsCourseHoldTicks) return;
    _targetHeading = heading;
    if (std::isnan(_heading)) _heading = heading;
}

void GpsController::StopCompass()
{
    if (!_compass) return;
    // Whatever fails here, the hook and the compass are still cleared below, so that StartCompass
    // can look one up again.
    try {
        _compass->ReadingChanged -= _compassHook;
        _compass->SetReportInterval(std::chrono::milliseconds(0));
    } catch (...) {
    }
    _compassHook = 0;
    _compass = nullptr;
}

void GpsController::StartHeadingTimer()
{
    if (!_headingTimer) _headingTimer = MakeTimer(HeadingInterval, [this] { HeadingTimer_Tick(); });
}

void GpsController::HeadingTimer_Tick()
{
    if (std::isnan(_targetHeading)) return;
    if (std::isnan(_heading)) {
        _heading = _targetHeading;
        MarkerMoved.Raise();
        return;
    }
    // The short way round.
    double d = _targetHeading - _heading;
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    if (std::fabs(d) < HeadingSnapDegrees) {
        // Already on target: raising nothing spares the canvas a redraw on every tick.
        if (_heading == _targetHeading) return;
        _heading = _targetHeading;
    } else {
        // From 358 towards 18 the difference of -340 becomes 20; a fifth of it is 4, and 362 wraps
        // to 2. The wrap keeps the heading from 0 up to, but not including, 360.
        _heading += TurnFraction * d;
        if (_heading < 0) {
            _heading += 360;
        } else if (_heading >= 360) {
            _heading -= 360;
        }
    }
    MarkerMoved.Raise();
}

void GpsController::UpdateGpsIndicator()
{
    // Waiting means that a source runs but no fix has ever come; after a restart the kept position
    // counts, so the button does not blink.
    const bool waiting = _geolocator && std::isnan(_gpsLat);
    if (_followGps) {
        StopGpsBlink();
    } else if (waiting) {
        // A blink under way keeps its timer, so repeated calls do not disturb its rhythm.
        if (!_gpsBlinkTimer) {
            _gpsBlinkTimer = MakeTimer(GpsBlinkInterval, [this] { GpsBlinkTimer_Tick(); });
            _gpsBlinkOn = true;
        }
    } else {
        StopGpsBlink();
    }
    // Raised even when the look is the same, because DisplayKeptOn may have changed with the
    // source or with following.
    IndicatorChanged.Raise();
}

void GpsController::StopGpsBlink() noexcept
{
    StopTimer(_gpsBlinkTimer);
    _gpsBlinkOn = false;
}

void GpsController::GpsBlinkTimer_Tick()
{
    _gpsBlinkOn = !_gpsBlinkOn;
    IndicatorChanged.Raise();
}

} // namespace Kelvane
