#pragma once

#include "platform/async/Task.h"
#include "platform/events/Event.h"
#include "platform/sensors/CompassReadingChangedEventArgs.h"

#include <chrono>
#include <memory>

namespace Kelvane::Platform {

// The device's compass from iio-sensor-proxy on the system bus: claimed
// while the object lives, released when it goes. Readings arrive as
// ReadingChanged on the UI thread, each time the service reports a new
// heading. UI thread only.
class Compass {
public:
    // The compass, or none when there is no iio-sensor-proxy (or no system
    // bus), it has no compass, or it refuses the claim. Never fails.
    static Task<std::shared_ptr<Compass>> GetDefaultAsync();

    ~Compass();
    Compass(const Compass&) = delete;
    Compass& operator=(const Compass&) = delete;

    // The service pushes every change of the heading and has no rate of its
    // own: the interval is kept for callers, and 0 stands for the default.
    std::chrono::milliseconds MinimumReportInterval() const noexcept { return std::chrono::milliseconds(0); }
    std::chrono::milliseconds ReportInterval() const noexcept { return _reportInterval; }
    void SetReportInterval(std::chrono::milliseconds interval) noexcept { _reportInterval = interval; }

    Event<Compass&, CompassReadingChangedEventArgs&> ReadingChanged;

private:
    struct State;
    explicit Compass(std::shared_ptr<State> state);

    std::shared_ptr<State> _state;
    std::chrono::milliseconds _reportInterval{0};
};

} // namespace Kelvane::Platform
