#include "platform/async/CancellationTokenRegistration.h"

#include "platform/async/CancellationState.h"

#include <utility>

namespace Kelvane::Platform {

CancellationTokenRegistration::CancellationTokenRegistration(std::shared_ptr<Detail::CancellationState> state,
                                                             std::uint64_t id) noexcept
    : _state(std::move(state)), _id(id)
{
}

CancellationTokenRegistration::CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept
    : _state(std::move(other._state)), _id(std::exchange(other._id, 0))
{
}

CancellationTokenRegistration& CancellationTokenRegistration::operator=(CancellationTokenRegistration&& other) noexcept
{
    if (this != &other) {
        Dispose();
        _state = std::move(other._state);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

CancellationTokenRegistration::~CancellationTokenRegistration() { Dispose(); }

void CancellationTokenRegistration::Dispose() noexcept
{
    if (!_state) return;
    _state->Unregister(_id);
    _state.reset();
    _id = 0;
}

} // namespace Kelvane::Platform
