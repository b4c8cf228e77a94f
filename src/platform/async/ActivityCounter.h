#pragma once

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"

#include <memory>
#include <vector>

namespace Kelvane::Platform {

// Counts the operations of an object that are running, so that whoever must
// not pull the object away under them can ask, or wait until none is left.
// UI thread only.
class ActivityCounter {
public:
    // One running operation, for as long as it lives. It may outlive the
    // counter (an operation that ends after its object has gone).
    class Scope {
    public:
        Scope(Scope&& other) noexcept = default;
        Scope& operator=(Scope&&) = delete;
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        friend class ActivityCounter;
        struct State;
        explicit Scope(std::shared_ptr<State> state) noexcept;
        std::shared_ptr<State> _state;
    };

    ActivityCounter();
    ActivityCounter(const ActivityCounter&) = delete;
    ActivityCounter& operator=(const ActivityCounter&) = delete;
    // The operations running go with it; the moved-from counter counts none.
    ActivityCounter(ActivityCounter&&) noexcept = default;
    ActivityCounter& operator=(ActivityCounter&&) noexcept = default;

    [[nodiscard]] Scope Enter();
    bool IsIdle() const noexcept;
    // Completes on the UI thread after the count has dropped to none, posted
    // after the ending operation's own continuation has run; at once when
    // nothing runs. Fails with OperationCanceledException only when the UI
    // thread's loop is gone before the wait could end.
    Task<void> WhenIdleAsync();

private:
    std::shared_ptr<Scope::State> _state;
};

struct ActivityCounter::Scope::State {
    int Running = 0;
    std::vector<TaskCompletionSource<void>> Waiters;
};

} // namespace Kelvane::Platform
