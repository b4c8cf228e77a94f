/*
 * Obtains the compass through a chain of asynchronous D-Bus calls on GLib's main loop: create the
 * proxy, check that a compass is present, claim it. One heap-allocated request travels through the
 * callbacks as their user data, and each takes it back into a unique_ptr, so every early return
 * frees it. Failures along the chain are answered with null. After the claim, property changes
 * become ReadingChanged events until the destructor disconnects and releases.
 */
#include "platform/sensors/Compass.h"

#include "platform/async/FailureHooks.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/sensors/detail/GObjectHandle.h"

#include <gio/gio.h>

#include <cmath>
#include <utility>

namespace Kelvane::Platform {

namespace {

constexpr const char* SensorProxyName = "net.hadess.SensorProxy";
constexpr const char* CompassPath = "/net/hadess/SensorProxy/Compass";
constexpr const char* CompassInterface = "net.hadess.SensorProxy.Compass";

struct GVariantUnref {
    void operator()(GVariant* value) const noexcept
    {
        if (value) g_variant_unref(value);
    }
};
using VariantHandle = std::unique_ptr<GVariant, GVariantUnref>;

} // namespace

struct Compass::State {
    Detail::GObjectHandle<GDBusProxy> Proxy;
    gulong ChangedHandler = 0;
    // Not owning, since the Compass owns this State; null before the Compass exists and once its
    // destructor has begun.
    Compass* Owner = nullptr;

    // The making of one compass: the proxy, then the claim.
    struct Request {
        TaskCompletionSource<std::shared_ptr<Compass>> Answer;
        Detail::GObjectHandle<GDBusProxy> Proxy;
    };

    static void ProxyReady(GObject*, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        GError* error = nullptr;
        request->Proxy.reset(g_dbus_proxy_new_for_bus_finish(result, &error));
        g_clear_error(&error);
        if (!request->Proxy) {
            request->Answer.TrySetResult(nullptr);
            return;
        }
        // Without the service nothing is cached, and there is no compass either.
        VariantHandle has(g_dbus_proxy_get_cached_property(request->Proxy.get(), "HasCompass"));
        // The type is checked first because g_variant_get_boolean accepts only a boolean variant.
        if (!has || !g_variant_is_of_type(has.get(), G_VARIANT_TYPE_BOOLEAN) || !g_variant_get_boolean(has.get())) {
            request->Answer.TrySetResult(nullptr);
            return;
        }
        // Fetched before the call: arguments are evaluated in no fixed order, and request is null
        // after release(). The -1 below selects the proxy's default timeout.
        GDBusProxy* proxy = request->Proxy.get();
        g_dbus_proxy_call(proxy, "ClaimCompass", nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &State::Claimed,
                          request.release());
    }

    static void Claimed(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        GError* error = nullptr;
        VariantHandle answer(g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, &error));
        g_clear_error(&error);
        if (!answer) {
            request->Answer.TrySetResult(nullptr);
            return;
        }
        // The proxy moves into the State before the request is freed, and Owner is set before the
        // signal is connected, so Changed finds both in place.
        auto state = std::make_shared<State>();
        state->Proxy = std::move(request->Proxy);
        std::shared_ptr<Compass> compass(new Compass(state));
        state->Owner = compass.get();
        state->ChangedHandler =
            g_signal_connect(state->Proxy.get(), "g-properties-changed", G_CALLBACK(&State::Changed), state.get());
        request->Answer.TrySetResult(std::move(compass));
    }

    static void Changed(GDBusProxy*, GVariant* changed, const gchar* const*, gpointer data)
    {
        auto* self = static_cast<State*>(data);
        VariantHandle heading(g_variant_lookup_value(changed, "CompassHeading", G_VARIANT_TYPE_DOUBLE));
        // The signal also fires for other properties, and then the lookup gives null.
        if (!heading || !self->Owner) return;
        const double value = g_variant_get_double(heading.get());
        // The service says -1 until it has a heading.
        if (std::isnan(value) || value < 0) return;
        // An exception must not unwind through GLib's C frames, so a throwing handler is reported
        // here.
        try {
            CompassReadingChangedEventArgs args{CompassReading{value}};
            self->Owner->ReadingChanged.Raise(*self->Owner, args);
        } catch (...) {
            FailureHooks::ReportUnhandledError(std::current_exception());
        }
    }
};

Task<std::shared_ptr<Compass>> Compass::GetDefaultAsync()
{
    auto request = std::make_unique<State::Request>();
    // Taken while request still owns the source; release() below leaves it null.
    Task<std::shared_ptr<Compass>> answer = request->Answer.Task();
    g_dbus_proxy_new_for_bus(G_BUS_TYPE_SYSTEM, G_DBUS_PROXY_FLAGS_NONE, nullptr, SensorProxyName, CompassPath,
                             CompassInterface, nullptr, &State::ProxyReady, request.release());
    try {
        co_return co_await answer;
    } catch (...) {
        co_return nullptr;
    }
}

Compass::Compass(std::shared_ptr<State> state) : _state(std::move(state)) {}

Compass::~Compass()
{
    _state->Owner = nullptr;
    GDBusProxy* proxy = _state->Proxy.get();
    // The handler holds a raw State pointer, so it has to be gone before _state is freed. GLib
    // never uses 0 as a handler id; here it means not connected.
    if (_state->ChangedHandler != 0) g_signal_handler_disconnect(proxy, _state->ChangedHandler);
    // Nobody waits for the answer; the call keeps the proxy while it runs.
    g_dbus_proxy_call(proxy, "ReleaseCompass", nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

} // namespace Kelvane::Platform
