#pragma once

#include <cstdint>
#include <memory>

namespace Kelvane::Platform {

namespace Detail {
class CancellationState;
}

// A callback registered on a CancellationToken; releasing it removes the
// callback. Movable, not copyable; an empty registration holds nothing.
class CancellationTokenRegistration {
public:
    CancellationTokenRegistration() noexcept = default;
    CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration& operator=(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration(const CancellationTokenRegistration&) = delete;
    CancellationTokenRegistration& operator=(const CancellationTokenRegistration&) = delete;
    ~CancellationTokenRegistration();

    // Removes the callback. When it is running on another thread, waits until
    // it has returned; from inside the callback itself it returns at once.
    void Dispose() noexcept;

private:
    friend class CancellationToken;
    CancellationTokenRegistration(std::shared_ptr<Detail::CancellationState> state, std::uint64_t id) noexcept;

    std::shared_ptr<Detail::CancellationState> _state;
    std::uint64_t _id = 0;
};

} // namespace Kelvane::Platform
