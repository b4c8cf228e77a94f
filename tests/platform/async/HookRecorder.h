#pragma once

#include "platform/async/FailureHooks.h"
#include "platform/async/TaskCompletionSource.h"

#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvane::Tests {

// Captures both failure hooks for the life of a test, from any thread, and
// restores the stderr default afterwards.
class HookRecorder {
public:
    HookRecorder()
    {
        Platform::FailureHooks::SetUnobservedFailureHook([this](std::exception_ptr e) { Record(_unobserved, e); });
        Platform::FailureHooks::SetUnhandledErrorHook([this](std::exception_ptr e) { Record(_unhandled, e); });
    }
    HookRecorder(const HookRecorder&) = delete;
    HookRecorder& operator=(const HookRecorder&) = delete;
    ~HookRecorder()
    {
        Platform::FailureHooks::SetUnobservedFailureHook(nullptr);
        Platform::FailureHooks::SetUnhandledErrorHook(nullptr);
    }

    std::vector<std::string> Unobserved()
    {
        std::lock_guard lock(_mutex);
        return _unobserved;
    }
    std::vector<std::string> Unhandled()
    {
        std::lock_guard lock(_mutex);
        return _unhandled;
    }

    // Completes at the next report to either hook.
    Platform::Task<void> NextReport()
    {
        std::lock_guard lock(_mutex);
        _next = Platform::TaskCompletionSource<void>();
        return _next.Task();
    }

private:
    void Record(std::vector<std::string>& list, std::exception_ptr error)
    {
        Platform::TaskCompletionSource<void> next;
        {
            std::lock_guard lock(_mutex);
            list.push_back(Platform::FailureHooks::Describe(error));
            next = std::move(_next);
        }
        // Outside the lock: the waiting task goes on inside this call.
        next.TrySetResult();
    }

    std::mutex _mutex;
    std::vector<std::string> _unobserved;
    std::vector<std::string> _unhandled;
    Platform::TaskCompletionSource<void> _next;
};

} // namespace Kelvane::Tests
