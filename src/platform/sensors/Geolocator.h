#pragma once

#include "platform/async/Task.h"
#include "platform/events/Event.h"
#include "platform/sensors/GeolocationAccessStatus.h"
#include "platform/sensors/Geoposition.h"
#include "platform/sensors/PositionAccuracy.h"
#include "platform/sensors/PositionChangedEventArgs.h"

#include <chrono>
#include <memory>

namespace Kelvane::Platform {

// The device's position from GeoClue 2 on the system bus (through
// libgeoclue), for the application's desktop id: GeoClue and its agent
// decide whether the application may know where it is.
//
// A Geolocator starts its GeoClue client when it is made and stops it when
// it goes; positions arrive as PositionChanged on the UI thread. UI thread
// only; the objects of one process share nothing but the bus.
class Geolocator {
public:
    static constexpr const char* DesktopId = "org.kelvane.Kelvane";

    // Allowed once a GeoClue client of the application could be started;
    // Denied when GeoClue or its agent refuses; Unspecified when there is no
    // GeoClue (or no system bus) on the machine, or it fails otherwise.
    // Never fails.
    static Task<GeolocationAccessStatus> RequestAccessAsync();

    // A position reported when it has moved by the threshold (metres) and no
    // more often than the interval.
    Geolocator(PositionAccuracy desiredAccuracy, double movementThreshold, std::chrono::milliseconds reportInterval);
    ~Geolocator();
    Geolocator(const Geolocator&) = delete;
    Geolocator& operator=(const Geolocator&) = delete;

    // The current position, or the next one when there is none yet. Fails
    // with std::runtime_error when GeoClue refuses or fails, and with
    // OperationCanceledException when the Geolocator goes first.
    Task<Geoposition> GetGeopositionAsync();

    Event<Geolocator&, PositionChangedEventArgs&> PositionChanged;

private:
    struct State;
    std::shared_ptr<State> _state;
};

} // namespace Kelvane::Platform
