#include "platform/async/Dispatcher.h"

#include "platform/async/FailureHooks.h"

#include <glib.h>

#include <deque>
#include <mutex>
#include <unistd.h>

namespace Kelvane::Platform {

namespace {

// A GLib source that is ready while the queue holds work. Posting wakes the
// context; each dispatch runs at most the work queued when it began, so that
// a steady stream of posts cannot starve the loop's other sources.
class UiQueue {
public:
    static UiQueue& Instance()
    {
        // Never destroyed: workers may still post while the process exits.
        static UiQueue* queue = new UiQueue();
        return *queue;
    }

    void Post(std::function<void()> work)
    {
        {
            std::lock_guard lock(_mutex);
            _items.push_back(std::move(work));
        }
        g_main_context_wakeup(_context);
    }

private:
    struct Source {
        GSource Base;
        UiQueue* Queue;
    };

    UiQueue() : _context(g_main_context_default())
    {
        static GSourceFuncs funcs = {&Prepare, &Check, &Dispatch, nullptr, nullptr, nullptr};
        GSource* source = g_source_new(&funcs, sizeof(Source));
        reinterpret_cast<Source*>(source)->Queue = this;
        g_source_set_name(source, "Kelvane dispatcher");
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        // Work may run a nested loop (RunUntilComplete in a tool); posts made
        // meanwhile must still run.
        g_source_set_can_recurse(source, TRUE);
        g_source_attach(source, _context);
        // The context keeps its own reference; ours lives as long as we do.
    }

    static UiQueue& Of(GSource* source) { return *reinterpret_cast<Source*>(source)->Queue; }

    static gboolean Prepare(GSource* source, gint* timeout)
    {
        *timeout = -1;
        return Of(source).HasWork();
    }

    static gboolean Check(GSource* source) { return Of(source).HasWork(); }

    static gboolean Dispatch(GSource* source, GSourceFunc, gpointer)
    {
        Of(source).RunBatch();
        return G_SOURCE_CONTINUE;
    }

    bool HasWork()
    {
        std::lock_guard lock(_mutex);
        return !_items.empty();
    }

    void RunBatch()
    {
        std::size_t count = 0;
        {
            std::lock_guard lock(_mutex);
            count = _items.size();
        }
        // One item at a time, so that a nested loop run by an item takes the
        // next ones in order.
        for (; count > 0; --count) {
            std::function<void()> work;
            {
                std::lock_guard lock(_mutex);
                if (_items.empty()) return;
                work = std::move(_items.front());
                _items.pop_front();
            }
            try {
                work();
            } catch (...) {
                FailureHooks::ReportUnhandledError(std::current_exception());
            }
        }
    }

    GMainContext* _context;
    std::mutex _mutex;
    std::deque<std::function<void()>> _items;
};

} // namespace

namespace Detail {

bool IsUiThread() noexcept
{
    static thread_local const bool isMain = ::gettid() == ::getpid();
    return isMain;
}

void ResumeOnUiThread(std::coroutine_handle<> handle)
{
    UiQueue::Instance().Post([handle] { handle.resume(); });
}

} // namespace Detail

bool Dispatcher::HasThreadAccess() noexcept { return Detail::IsUiThread(); }

void Dispatcher::Post(std::function<void()> work) { UiQueue::Instance().Post(std::move(work)); }

} // namespace Kelvane::Platform
