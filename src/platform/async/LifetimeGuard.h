#pragma once

#include "platform/async/LifetimeWatch.h"

#include <memory>

namespace Kelvane::Platform {

// Tells a coroutine that resumes after a wait, or a callback posted for
// later, whether what started it is still there. The owner keeps the guard
// (a field, or a local for as long as a subscription lasts); the work keeps
// a LifetimeWatch taken from it. Watches may be copied and asked on any
// thread; the guard is ended on its owner's.
class LifetimeGuard {
public:
    LifetimeGuard();
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;
    // The watches go with the guard, as for an owner made and moved before
    // any work starts; the guard moved from has ended.
    LifetimeGuard(LifetimeGuard&&) noexcept = default;
    LifetimeGuard& operator=(LifetimeGuard&&) noexcept = default;
    ~LifetimeGuard() = default;

    [[nodiscard]] LifetimeWatch Watch() const noexcept;
    // Expires every watch now rather than when the guard goes: for an owner
    // whose members go while work may still wake, or a subscription that ends
    // before its scope does. Watches taken afterwards are expired too.
    void End() noexcept;

private:
    struct Life {};
    std::shared_ptr<const Life> _life;
};

} // namespace Kelvane::Platform
