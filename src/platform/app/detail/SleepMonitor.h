#pragma once

#include <giomm/dbusconnection.h>

#include <functional>
#include <memory>

namespace Kelvane::Platform::Detail {

// System sleep and wake from logind on the system bus: holds a "delay" sleep
// inhibitor so that the application can finish its suspend work, hands
// PrepareForSleep(true) to `suspend` (which calls back once the work is done,
// releasing the inhibitor) and PrepareForSleep(false) to `resume`. Without a
// system bus or logind nothing happens.
class SleepMonitor {
public:
    using Suspend = std::function<void(std::function<void()> done)>;
    using Resume = std::function<void()>;

    SleepMonitor(Suspend suspend, Resume resume);
    ~SleepMonitor();
    SleepMonitor(const SleepMonitor&) = delete;
    SleepMonitor& operator=(const SleepMonitor&) = delete;

private:
    struct State;
    std::shared_ptr<State> _state;
};

} // namespace Kelvane::Platform::Detail
