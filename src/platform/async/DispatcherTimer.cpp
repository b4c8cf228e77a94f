#include "platform/async/DispatcherTimer.h"

#include "platform/async/FailureHooks.h"
#include "platform/async/Task.h"

#include <glib.h>

#include <algorithm>
#include <cassert>
#include <limits>

namespace Kelvane::Platform {

struct DispatcherTimer::State {
    Event<> Tick;
    std::chrono::milliseconds Interval{0};
    GSource* Source = nullptr;

    // The source holds a reference to the state, so a handler that releases
    // the timer object does not pull the event from under its own raise.
    static gboolean OnTimeout(gpointer data)
    {
        const std::shared_ptr<State> state = *static_cast<std::shared_ptr<State>*>(data);
        try {
            state->Tick.Raise();
        } catch (...) {
            FailureHooks::ReportUnhandledError(std::current_exception());
        }
        return G_SOURCE_CONTINUE;
    }

    static void Forget(gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); }
};

DispatcherTimer::DispatcherTimer() : _state(std::make_shared<State>()), Tick(_state->Tick) {}

DispatcherTimer::~DispatcherTimer() { Stop(); }

std::chrono::milliseconds DispatcherTimer::Interval() const noexcept { return _state->Interval; }

void DispatcherTimer::SetInterval(std::chrono::milliseconds interval)
{
    _state->Interval = std::max(interval, std::chrono::milliseconds::zero());
    if (IsEnabled()) Start();
}

bool DispatcherTimer::IsEnabled() const noexcept { return _state->Source != nullptr; }

void DispatcherTimer::Start()
{
    assert(Detail::IsUiThread());
    Stop();
    const auto milliseconds = std::min<std::chrono::milliseconds::rep>(_state->Interval.count(),
                                                                         std::numeric_limits<guint>::max());
    GSource* source = g_timeout_source_new(static_cast<guint>(milliseconds));
    g_source_set_name(source, "Kelvane DispatcherTimer");
    g_source_set_callback(source, &State::OnTimeout, new std::shared_ptr<State>(_state), &State::Forget);
    g_source_attach(source, g_main_context_default());
    _state->Source = source;
}

void DispatcherTimer::Stop() noexcept
{
    if (!_state->Source) return;
    g_source_destroy(_state->Source);
    g_source_unref(_state->Source);
    _state->Source = nullptr;
}

} // namespace Kelvane::Platform
