// GPS, compass and the position marker: the location source and the compass
// while GPS runs, the marker gliding to each fix, the heading cone turning
// towards the course or the compass, follow mode, the GPS button's colour and
// the keep-screen-on request while following.
#include "app/MainPage.h"

#include "platform/app/DisplayRequest.h"
#include "platform/async/DispatcherTimer.h"
#include "platform/async/FailureHooks.h"
#include "platform/sensors/Compass.h"
#include "platform/sensors/CompassReadingChangedEventArgs.h"
#include "platform/sensors/Geocoordinate.h"
#include "platform/sensors/Geolocator.h"
#include "platform/sensors/PositionChangedEventArgs.h"
#include "platform/time/UtcClock.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TextBlock.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace Kelvane {

using Platform::Visibility;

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
constexpr double GlideFraction = 0.25;
constexpr double TurnFraction = 0.2;
constexpr double HeadingSnapDegrees = 0.5;
constexpr double MaxAccuracyMetres = 500;
constexpr float MinAccuracyRadius = 3;
constexpr float MaxAccuracyRadius = 500;
constexpr float DotBorderRadius = 8;
constexpr float DotRadius = 6;
constexpr double ConeLength = 32;
constexpr double ConeTipLength = 32 * 1.15;
constexpr double ConeHalfAngle = 28 * std::numbers::pi / 180;
constexpr std::uint8_t ConeAlpha = 120;
// The idle glyph in the map buttons' own text colour on their white disc;
// following shows the gold glyph on a dark disc (assets/MainPage.css).
constexpr Platform::Color IdleGlyph = Platform::Color::FromArgb(0xFF202124);
constexpr const char* FollowingClass = "gps-following";

std::unique_ptr<Platform::DispatcherTimer> MakeTimer(std::chrono::milliseconds interval, std::function<void()> tick)
{
    auto timer = std::make_unique<Platform::DispatcherTimer>();
    timer->SetInterval(interval);
    timer->Tick += std::move(tick);
    timer->Start();
    return timer;
}

void StopTimer(std::unique_ptr<Platform::DispatcherTimer>& timer) noexcept
{
    if (timer) timer->Stop();
    timer.reset();
}

} // namespace

Platform::FireAndForget MainPage::StartGps()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    try {
        Platform::Task<Platform::GeolocationAccessStatus> request = Platform::Geolocator::RequestAccessAsync();
        const Platform::GeolocationAccessStatus access = co_await request;
        // Unloaded meanwhile: GPS stays off.
        if (alive.Expired() || !MapCanvas) co_return;
        if (access != Platform::GeolocationAccessStatus::Allowed) {
            // Only a refusal is a denial: without a location service nobody was asked.
            TxtCoordinates->SetText(access == Platform::GeolocationAccessStatus::Denied ? "Location access denied"
                                                                                      : "Location unavailable");
            co_return;
        }
        if (_geolocator) _geolocator->PositionChanged -= _gpsPositionHook;
        _geolocator = std::make_shared<Platform::Geolocator>(Platform::PositionAccuracy::High, GpsMovementThreshold,
                                                             GpsReportInterval);
        _gpsPositionHook = _geolocator->PositionChanged +=
            [this](Platform::Geolocator& sender, Platform::PositionChangedEventArgs& e) {
                OnGpsPositionChanged(sender, e);
            };
        _gpsWanted = true;
        UpdateGpsIndicator();
        StartCompass();
        StartHeadingTimer();

        // The wait holds no reference to the source: stopping GPS ends the
        // source, and with it this wait.
        Platform::Task<Platform::Geoposition> current = _geolocator->GetGeopositionAsync();
        const Platform::Geoposition position = co_await current;
        if (alive.Expired()) co_return;
        OnPositionUpdate(position.Coordinate);
        UpdateDisplayRequest();
    } catch (...) {
        // Whatever was set up stays; the GPS button tries again while there is no marker.
    }
}

void MainPage::StopGps()
{
    if (_geolocator) {
        _geolocator->PositionChanged -= _gpsPositionHook;
        _gpsPositionHook = 0;
        _geolocator = nullptr;
    }
    StopTimer(_gpsBlinkTimer);
    _gpsBlinkOn = false;
    StopTimer(_gpsAnimTimer);
    StopCompass();
    StopTimer(_headingTimer);
    _heading = NaN;
    _targetHeading = NaN;
    ReleaseDisplayRequest();
    UpdateGpsIndicator();
}

void MainPage::OnGpsPositionChanged(Platform::Geolocator&, Platform::PositionChangedEventArgs& e)
{
    // The location source reports on the UI thread already.
    OnPositionUpdate(e.Position.Coordinate);
}

void MainPage::OnPositionUpdate(const Platform::Geocoordinate& coordinate)
{
    const double lat = coordinate.Latitude;
    const double lon = coordinate.Longitude;
    const double accuracy = coordinate.Accuracy;
    const bool firstFix = std::isnan(_gpsLat);
    _targetLat = lat;
    _targetLon = lon;
    _targetAccuracy = accuracy;

    const double speed = coordinate.Speed.value_or(NaN);
    if (coordinate.Heading && !std::isnan(*coordinate.Heading) && !std::isnan(speed) && speed >= MinCourseSpeed) {
        _targetHeading = *coordinate.Heading;
        _lastGpsCourseTicks = Platform::UtcClock::NowTicks();
        if (std::isnan(_heading)) _heading = *coordinate.Heading;
    }

    if (std::isnan(_gpsLat)) {
        _gpsLat = lat;
        _gpsLon = lon;
        _gpsAccuracy = accuracy;
    }
    if (!_gpsCentered) {
        _viewport.CenterLat = lat;
        _viewport.CenterLon = lon;
        _gpsCentered = true;
        _followGps = true;
        UpdateGpsIndicator();
    }
    if (!_gpsAnimTimer) _gpsAnimTimer = MakeTimer(GpsAnimInterval, [this] { GpsAnimTimer_Tick(); });

    // The browser's root list starts with the region at the position.
    if (firstFix && MapManagerPanel->Visibility() == Visibility::Visible &&
        BrowsePanel->Visibility() == Visibility::Visible && !_browseParentId) {
        ShowBrowseLevel(std::nullopt);
    }
}

void MainPage::GpsAnimTimer_Tick()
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
        _gpsLat += GlideFraction * dLat;
        _gpsLon += GlideFraction * dLon;
        _gpsAccuracy += GlideFraction * (_targetAccuracy - _gpsAccuracy);
    }
    if (_followGps) {
        _viewport.CenterLat = _gpsLat;
        _viewport.CenterLon = _gpsLon;
        EnsureGpsCache();
    }
    if (MapCanvas) MapCanvas->Invalidate();
}

Platform::FireAndForget MainPage::EnsureGpsCache()
{
    if (!_renderer) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    try {
        co_await EnsureRendererCacheAsync();
        if (alive.Expired()) co_return;
        if (MapCanvas) MapCanvas->Invalidate();
    } catch (...) {
        if (alive.Expired()) co_return;
        Log("EnsureGpsCache error: " + Platform::FailureHooks::Describe(std::current_exception()));
    }
}

Platform::FireAndForget MainPage::StartCompass()
{
    if (_compass) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    Platform::Task<std::shared_ptr<Platform::Compass>> lookup = Platform::Compass::GetDefaultAsync();
    const std::shared_ptr<Platform::Compass> compass = co_await lookup;
    // None: headings come from the GPS course alone. GPS stopped meanwhile, or
    // another start found the compass first: this one is let go again.
    if (alive.Expired() || !compass || _compass || !_geolocator) co_return;
    compass->SetReportInterval(std::max(compass->MinimumReportInterval(), CompassReportInterval));
    _compassHook = compass->ReadingChanged += [this](Platform::Compass& sender,
                                                     Platform::CompassReadingChangedEventArgs& e) {
        OnCompassReadingChanged(sender, e);
    };
    _compass = compass;
}

void MainPage::OnCompassReadingChanged(Platform::Compass&, Platform::CompassReadingChangedEventArgs& e)
{
    // The compass reports on the UI thread already.
    OnCompassHeading(e.Reading.HeadingMagneticNorth);
}

void MainPage::OnCompassHeading(double heading)
{
    // A GPS course younger than the hold wins over the compass.
    if (Platform::UtcClock::NowTicks() - _lastGpsCourseTicks <= GpsCourseHoldTicks) return;
    _targetHeading = heading;
    if (std::isnan(_heading)) _heading = heading;
}

void MainPage::StopCompass()
{
    if (!_compass) return;
    try {
        _compass->ReadingChanged -= _compassHook;
        _compass->SetReportInterval(std::chrono::milliseconds(0));
    } catch (...) {
    }
    _compassHook = 0;
    _compass = nullptr;
}

void MainPage::StartHeadingTimer()
{
    if (!_headingTimer) _headingTimer = MakeTimer(HeadingInterval, [this] { HeadingTimer_Tick(); });
}

void MainPage::HeadingTimer_Tick()
{
    if (std::isnan(_targetHeading)) return;
    if (std::isnan(_heading)) {
        _heading = _targetHeading;
        if (MapCanvas) MapCanvas->Invalidate();
        return;
    }
    // The short way round.
    double d = _targetHeading - _heading;
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    if (std::fabs(d) < HeadingSnapDegrees) {
        if (_heading == _targetHeading) return;
        _heading = _targetHeading;
    } else {
        _heading += TurnFraction * d;
        if (_heading < 0) {
            _heading += 360;
        } else if (_heading >= 360) {
            _heading -= 360;
        }
    }
    if (MapCanvas) MapCanvas->Invalidate();
}

void MainPage::UpdateGpsIndicator()
{
    const bool waiting = _geolocator && std::isnan(_gpsLat);
    if (_followGps) {
        StopTimer(_gpsBlinkTimer);
        _gpsBlinkOn = false;
        SetGpsGlyph(Platform::Colors::Gold, true);
    } else if (waiting) {
        StartGpsBlink();
    } else {
        StopTimer(_gpsBlinkTimer);
        _gpsBlinkOn = false;
        SetGpsGlyph(IdleGlyph, false);
    }
    UpdateDisplayRequest();
}

void MainPage::StartGpsBlink()
{
    if (!_gpsBlinkTimer) {
        _gpsBlinkTimer = MakeTimer(GpsBlinkInterval, [this] { GpsBlinkTimer_Tick(); });
        _gpsBlinkOn = true;
    }
    SetGpsGlyph(_gpsBlinkOn ? IdleGlyph : Platform::Colors::Transparent, false);
}

void MainPage::GpsBlinkTimer_Tick()
{
    _gpsBlinkOn = !_gpsBlinkOn;
    SetGpsGlyph(_gpsBlinkOn ? IdleGlyph : Platform::Colors::Transparent, false);
}

void MainPage::SetGpsGlyph(Platform::Color color, bool following)
{
    if (GpsIcon) GpsIcon->SetForeground(Platform::SolidColorBrush(color));
    if (!BtnGps) return;
    if (following) {
        BtnGps->Widget().add_css_class(FollowingClass);
    } else {
        BtnGps->Widget().remove_css_class(FollowingClass);
    }
}

void MainPage::UpdateDisplayRequest()
{
    if (_keepDisplayOn && _followGps && _geolocator) {
        RequestDisplayActive();
    } else {
        ReleaseDisplayRequest();
    }
}

void MainPage::RequestDisplayActive()
{
    if (_displayRequestActive) return;
    try {
        if (!_displayRequest) _displayRequest = std::make_unique<Platform::DisplayRequest>();
        _displayRequest->RequestActive();
        _displayRequestActive = true;
    } catch (...) {
    }
}

void MainPage::ReleaseDisplayRequest()
{
    if (!_displayRequestActive) return;
    try {
        if (_displayRequest) _displayRequest->RequestRelease();
    } catch (...) {
    }
    _displayRequestActive = false;
}

void MainPage::BtnGps_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    if (std::isnan(_gpsLat)) {
        StartGps();
        return;
    }
    _viewport.CenterLat = _gpsLat;
    _viewport.CenterLon = _gpsLon;
    _followGps = true;
    UpdateGpsIndicator();
    RedrawMap();
}

void MainPage::DrawGpsMarker(Platform::CanvasDrawingSession& ds, Platform::ICanvasResourceCreator& creator,
                             const Rendering::MapViewport& viewport, const Rendering::MapTheme& theme, double lat,
                             double lon, double accuracy, double heading)
{
    const Rendering::ScreenPoint point = viewport.LatLonToScreen(lat, lon);
    const float x = point.X;
    const float y = point.Y;

    if (accuracy > 0 && accuracy < MaxAccuracyMetres) {
        const double metresPerPixel =
            156543.03392 / std::pow(2.0, viewport.Zoom) * std::cos(viewport.CenterLat * std::numbers::pi / 180);
        const auto radius = static_cast<float>(accuracy / metresPerPixel);
        if (radius > MinAccuracyRadius && radius < MaxAccuracyRadius) {
            ds.FillCircle(x, y, radius, theme.GpsAccuracyFill);
            ds.DrawCircle(x, y, radius, theme.GpsAccuracyStroke, 1);
        }
    }

    if (!std::isnan(heading)) {
        const double h = heading * std::numbers::pi / 180;
        const auto offset = [](double length, double angle) {
            return std::pair{static_cast<float>(length * std::sin(angle)),
                             static_cast<float>(-length * std::cos(angle))};
        };
        const auto [leftX, leftY] = offset(ConeLength, h - ConeHalfAngle);
        const auto [tipX, tipY] = offset(ConeTipLength, h);
        const auto [rightX, rightY] = offset(ConeLength, h + ConeHalfAngle);
        Platform::CanvasPathBuilder builder(creator);
        builder.BeginFigure(x, y);
        builder.AddLine(x + leftX, y + leftY);
        builder.AddLine(x + tipX, y + tipY);
        builder.AddLine(x + rightX, y + rightY);
        builder.EndFigure(Platform::CanvasFigureLoop::Closed);
        const Platform::CanvasGeometry cone = Platform::CanvasGeometry::CreatePath(builder);
        Platform::Color color = theme.GpsDotColor;
        color.A = ConeAlpha;
        ds.FillGeometry(cone, color);
    }

    ds.FillCircle(x, y, DotBorderRadius, theme.GpsDotBorder);
    ds.FillCircle(x, y, DotRadius, theme.GpsDotColor);
}

} // namespace Kelvane
