#pragma once

#include "platform/app/SuspendingDeferral.h"

#include <functional>

namespace Kelvane::Platform {

// One suspension: the system sleeps once every deferral taken during the
// Suspending event has completed.
class SuspendingOperation {
public:
    // `take` is called for each deferral and returns what completes it.
    explicit SuspendingOperation(std::function<std::function<void()>()> take) : _take(std::move(take)) {}

    SuspendingDeferral GetDeferral() { return SuspendingDeferral(_take()); }

private:
    std::function<std::function<void()>()> _take;
};

} // namespace Kelvane::Platform
