#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Kelvane::Platform {

// A multicast event: any number of handlers, raised synchronously in the
// order they were added. Publishers may ask whether anyone listens, to skip
// work nobody would see.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void operator+=(Handler handler) { _handlers.push_back(std::move(handler)); }

    bool HasSubscribers() const noexcept { return !_handlers.empty(); }

    void Raise(Args... args) const
    {
        for (const Handler& handler : _handlers) handler(args...);
    }

private:
    std::vector<Handler> _handlers;
};

} // namespace Kelvane::Platform
