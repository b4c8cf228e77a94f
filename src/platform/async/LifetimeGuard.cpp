#include "platform/async/LifetimeGuard.h"

namespace Kelvane::Platform {

LifetimeGuard::LifetimeGuard() : _life(std::make_shared<const Life>()) {}

LifetimeWatch LifetimeGuard::Watch() const noexcept
{
    return LifetimeWatch(_life);
}

void LifetimeGuard::End() noexcept
{
    _life.reset();
}

} // namespace Kelvane::Platform
