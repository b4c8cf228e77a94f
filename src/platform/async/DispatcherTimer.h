#pragma once

#include "platform/events/Event.h"

#include <chrono>
#include <memory>

namespace Kelvane::Platform {

// A repeating timer on the UI thread, over a GLib timeout of the default main
// context. Created, started, stopped and released on the UI thread only.
// A tick handler may stop, restart or release the timer. A failure that
// escapes a handler goes to the unhandled-error hook and the timer goes on.
class DispatcherTimer {
    struct State;
    std::shared_ptr<State> _state;

public:
    DispatcherTimer();
    DispatcherTimer(const DispatcherTimer&) = delete;
    DispatcherTimer& operator=(const DispatcherTimer&) = delete;
    ~DispatcherTimer();

    std::chrono::milliseconds Interval() const noexcept;
    // A running timer starts its interval anew.
    void SetInterval(std::chrono::milliseconds interval);

    bool IsEnabled() const noexcept;

    // Ticks every interval from now on; on a running timer it starts the
    // interval anew (a debounce is Stop and Start, or Start alone).
    void Start();
    void Stop() noexcept;

    Event<>& Tick;
};

} // namespace Kelvane::Platform
