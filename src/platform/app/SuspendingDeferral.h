#pragma once

#include <functional>
#include <utility>

namespace Kelvane::Platform {

// Holds a suspension back until Complete (or its destruction). Movable.
class SuspendingDeferral {
public:
    explicit SuspendingDeferral(std::function<void()> complete) : _complete(std::move(complete)) {}
    SuspendingDeferral(SuspendingDeferral&& other) noexcept : _complete(std::exchange(other._complete, {})) {}
    SuspendingDeferral& operator=(SuspendingDeferral&& other) noexcept
    {
        if (this != &other) {
            Complete();
            _complete = std::exchange(other._complete, {});
        }
        return *this;
    }
    SuspendingDeferral(const SuspendingDeferral&) = delete;
    SuspendingDeferral& operator=(const SuspendingDeferral&) = delete;
    ~SuspendingDeferral() { Complete(); }

    // Once; later calls do nothing.
    void Complete()
    {
        if (auto complete = std::exchange(_complete, {})) complete();
    }

private:
    std::function<void()> _complete;
};

} // namespace Kelvane::Platform
