#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Kelvane::Platform {

// A multicast event: any number of handlers, raised synchronously in the
// order they were added. Publishers may ask whether anyone listens, to skip
// work nobody would see. Handlers are not added or removed during a raise.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Subscription = std::uint64_t;

    // Returns what removes the handler again.
    Subscription operator+=(Handler handler)
    {
        _handlers.push_back({++_lastSubscription, std::move(handler)});
        return _lastSubscription;
    }

    void operator-=(Subscription subscription)
    {
        std::erase_if(_handlers, [&](const Entry& entry) { return entry.Id == subscription; });
    }

    bool HasSubscribers() const noexcept { return !_handlers.empty(); }
    std::size_t SubscriberCount() const noexcept { return _handlers.size(); }

    void Raise(Args... args) const
    {
        for (const Entry& entry : _handlers) entry.Callback(args...);
    }

private:
    struct Entry {
        Subscription Id;
        Handler Callback;
    };
    std::vector<Entry> _handlers;
    Subscription _lastSubscription = 0;
};

} // namespace Kelvane::Platform
