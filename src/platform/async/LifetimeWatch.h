#pragma once

#include <memory>
#include <utility>

namespace Kelvane::Platform {

class LifetimeGuard;

// What work that resumes later keeps of the LifetimeGuard of whatever started
// it: cheap to copy, and expired once the guard has ended. Ask it on the
// owner's thread after every wait, before touching the owner: only there
// does "not expired" hold until the work next waits.
class LifetimeWatch {
public:
    bool Expired() const noexcept { return _life.expired(); }

private:
    friend class LifetimeGuard;
    explicit LifetimeWatch(std::weak_ptr<const void> life) noexcept : _life(std::move(life)) {}

    std::weak_ptr<const void> _life;
};

} // namespace Kelvane::Platform
