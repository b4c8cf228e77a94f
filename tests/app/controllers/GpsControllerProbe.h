#pragma once

#include "app/controllers/GpsController.h"
#include "platform/async/DispatcherTimer.h"
#include "platform/sensors/Geocoordinate.h"

#include <optional>

namespace Kelvane {

// The tests' view of the GPS controller's insides.
struct GpsControllerProbe {
    GpsController& Gps;

    double GpsLat() const { return Gps._gpsLat; }
    double GpsLon() const { return Gps._gpsLon; }
    double GpsAccuracy() const { return Gps._gpsAccuracy; }
    double TargetHeading() const { return Gps._targetHeading; }
    double Heading() const { return Gps._heading; }
    void SetHeadings(double heading, double target) const
    {
        Gps._heading = heading;
        Gps._targetHeading = target;
    }
    // A marker at the position, as a fix leaves it.
    void SetPosition(double lat, double lon) const
    {
        Gps._gpsLat = lat;
        Gps._gpsLon = lon;
    }
    bool Centered() const { return Gps._gpsCentered; }
    bool Wanted() const { return Gps._gpsWanted; }
    const Platform::Geolocator* Source() const { return Gps._geolocator.get(); }
    bool HasCompass() const { return Gps._compass != nullptr; }
    bool AnimRunning() const { return Gps._gpsAnimTimer != nullptr; }
    bool HeadingRunning() const { return Gps._headingTimer != nullptr; }
    bool BlinkRunning() const { return Gps._gpsBlinkTimer != nullptr; }
    bool BlinkOn() const { return Gps._gpsBlinkOn; }
    // Stops the blink's clock: only BlinkTick flips it from here on.
    void HoldBlink() const { Gps._gpsBlinkTimer->Stop(); }
    void BlinkTick() const { Gps.GpsBlinkTimer_Tick(); }
    void SetKeepDisplayOn(bool on) const { Gps._keepDisplayOn = on; }

    void Fix(double lat, double lon, double accuracy, std::optional<double> speed = std::nullopt,
             std::optional<double> heading = std::nullopt) const
    {
        Gps.OnPositionUpdate(Platform::Geocoordinate{lat, lon, accuracy, speed, heading});
    }
    void CompassHeading(double heading) const { Gps.OnCompassHeading(heading); }
    void AnimTick() const { Gps.GpsAnimTimer_Tick(); }
    void HeadingTick() const { Gps.HeadingTimer_Tick(); }
};

} // namespace Kelvane
