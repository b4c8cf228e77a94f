#include "platform/sensors/Geolocator.h"

#include "platform/async/FailureHooks.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/sensors/detail/GObjectHandle.h"

#include <geoclue.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kelvane::Platform {

namespace {

constexpr const char* GeoClueName = "org.freedesktop.GeoClue2";
// GeoClue's answer for a location object when it has none.
constexpr const char* NoLocation = "/";

GClueAccuracyLevel AccuracyLevel(PositionAccuracy accuracy) noexcept
{
    return accuracy == PositionAccuracy::High ? GCLUE_ACCURACY_LEVEL_EXACT : GCLUE_ACCURACY_LEVEL_CITY;
}

// Takes the error's text and frees it.
std::string TakeMessage(GError* error)
{
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// GeoClue and its agent refuse with AccessDenied; any other failure (no
// service on the bus, no system bus) says nothing about the user's choice.
// Takes the error and frees it.
GeolocationAccessStatus TakeRefusal(GError* error)
{
    const bool refused = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED);
    g_clear_error(&error);
    return refused ? GeolocationAccessStatus::Denied : GeolocationAccessStatus::Unspecified;
}

// GeoClue reports speed and heading as -1 when it does not know them.
std::optional<double> Known(double value)
{
    if (std::isnan(value) || value < 0) return std::nullopt;
    return value;
}

// Callbacks of GLib's asynchronous calls get one of these and delete it.
template <class T>
std::weak_ptr<T>* Hold(const std::shared_ptr<T>& state)
{
    return new std::weak_ptr<T>(state);
}

template <class T>
std::shared_ptr<T> Release(gpointer data)
{
    std::unique_ptr<std::weak_ptr<T>> weak(static_cast<std::weak_ptr<T>*>(data));
    return weak->lock();
}

// One access request: a client of the application, started and let go
// again (GeoClue deletes it with its last reference).
struct AccessCheck {
    TaskCompletionSource<GeolocationAccessStatus> Answer;
    Detail::GObjectHandle<GClueClient> Client;

    static void Created(GObject*, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<AccessCheck> check(static_cast<AccessCheck*>(data));
        GError* error = nullptr;
        check->Client.reset(gclue_client_proxy_create_full_finish(result, &error));
        if (!check->Client) {
            check->Answer.TrySetResult(TakeRefusal(error));
            return;
        }
        GClueClient* client = check->Client.get();
        gclue_client_call_start(client, nullptr, &AccessCheck::Started, check.release());
    }

    static void Started(GObject*, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<AccessCheck> check(static_cast<AccessCheck*>(data));
        GError* error = nullptr;
        const bool started = gclue_client_call_start_finish(check->Client.get(), result, &error);
        check->Answer.TrySetResult(started ? GeolocationAccessStatus::Allowed : TakeRefusal(error));
    }
};

} // namespace

struct Geolocator::State : std::enable_shared_from_this<Geolocator::State> {
    Geolocator* Owner = nullptr;
    Detail::GObjectHandle<GCancellable> Cancellable{g_cancellable_new()};
    Detail::GObjectHandle<GClueClient> Client;
    gulong UpdatedHandler = 0;
    guint DistanceThreshold = 0;
    guint TimeThreshold = 0;
    std::optional<Geocoordinate> Current;
    std::exception_ptr Failure;
    std::vector<TaskCompletionSource<Geoposition>> Waiters;
    // Location objects are read in the order GeoClue announced them; a slow
    // read of an older one never replaces a newer fix.
    std::uint64_t LocationsRequested = 0;
    std::uint64_t LocationShown = 0;

    void Fail(const std::string& message)
    {
        Failure = std::make_exception_ptr(std::runtime_error("Location unavailable: " + message));
        std::vector<TaskCompletionSource<Geoposition>> waiters = std::move(Waiters);
        Waiters.clear();
        for (auto& waiter : waiters) waiter.TrySetException(Failure);
    }

    static void ClientCreated(GObject*, GAsyncResult* result, gpointer data)
    {
        GError* error = nullptr;
        Detail::GObjectHandle<GClueClient> client(gclue_client_proxy_create_full_finish(result, &error));
        const std::shared_ptr<State> self = Release<State>(data);
        if (!self) {
            g_clear_error(&error);
            return;
        }
        if (!client) {
            self->Fail(TakeMessage(error));
            return;
        }
        self->Client = std::move(client);
        GClueClient* proxy = self->Client.get();
        gclue_client_set_distance_threshold(proxy, self->DistanceThreshold);
        gclue_client_set_time_threshold(proxy, self->TimeThreshold);
        self->UpdatedHandler = g_signal_connect_data(
            proxy, "location-updated", G_CALLBACK(&State::LocationUpdated), Hold(self),
            [](gpointer weak, GClosure*) { delete static_cast<std::weak_ptr<State>*>(weak); }, GConnectFlags{});
        gclue_client_call_start(proxy, self->Cancellable.get(), &State::Started, Hold(self));
    }

    static void Started(GObject* source, GAsyncResult* result, gpointer data)
    {
        GError* error = nullptr;
        const bool started = gclue_client_call_start_finish(GCLUE_CLIENT(source), result, &error);
        const std::shared_ptr<State> self = Release<State>(data);
        if (!self) {
            g_clear_error(&error);
            return;
        }
        if (!started) {
            self->Fail(TakeMessage(error));
            return;
        }
        const char* location = gclue_client_get_location(self->Client.get());
        if (location && std::string_view(location) != NoLocation) self->ReadLocation(location);
    }

    static void LocationUpdated(GClueClient*, const char*, const char* location, gpointer data)
    {
        const std::shared_ptr<State> self = static_cast<std::weak_ptr<State>*>(data)->lock();
        if (!self || !location || std::string_view(location) == NoLocation) return;
        self->ReadLocation(location);
    }

    void ReadLocation(const char* path)
    {
        struct Request {
            std::weak_ptr<Geolocator::State> Target;
            std::uint64_t Number;
        };
        auto* request = new Request{weak_from_this(), ++LocationsRequested};
        gclue_location_proxy_new_for_bus(
            G_BUS_TYPE_SYSTEM, G_DBUS_PROXY_FLAGS_NONE, GeoClueName, path, Cancellable.get(),
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Request> request(static_cast<Request*>(data));
                GError* error = nullptr;
                Detail::GObjectHandle<GClueLocation> location(gclue_location_proxy_new_for_bus_finish(result, &error));
                // A fix that cannot be read is skipped; the next one may be.
                g_clear_error(&error);
                const std::shared_ptr<State> self = request->Target.lock();
                if (!self || !location || request->Number < self->LocationShown) return;
                self->LocationShown = request->Number;
                self->Show(*location);
            },
            request);
    }

    void Show(GClueLocation& location)
    {
        Geocoordinate coordinate;
        coordinate.Latitude = gclue_location_get_latitude(&location);
        coordinate.Longitude = gclue_location_get_longitude(&location);
        coordinate.Accuracy = gclue_location_get_accuracy(&location);
        coordinate.Speed = Known(gclue_location_get_speed(&location));
        coordinate.Heading = Known(gclue_location_get_heading(&location));
        Current = coordinate;
        std::vector<TaskCompletionSource<Geoposition>> waiters = std::move(Waiters);
        Waiters.clear();
        for (auto& waiter : waiters) waiter.TrySetResult(Geoposition{coordinate});
        // The waiters may have let the Geolocator go.
        if (!Owner) return;
        try {
            PositionChangedEventArgs args{Geoposition{coordinate}};
            Owner->PositionChanged.Raise(*Owner, args);
        } catch (...) {
            FailureHooks::ReportUnhandledError(std::current_exception());
        }
    }
};

Task<GeolocationAccessStatus> Geolocator::RequestAccessAsync()
{
    auto check = std::make_unique<AccessCheck>();
    Task<GeolocationAccessStatus> answer = check->Answer.Task();
    gclue_client_proxy_create_full(DesktopId, GCLUE_ACCURACY_LEVEL_EXACT, GCLUE_CLIENT_PROXY_CREATE_AUTO_DELETE,
                                   nullptr, &AccessCheck::Created, check.release());
    try {
        co_return co_await answer;
    } catch (...) {
        co_return GeolocationAccessStatus::Unspecified;
    }
}

Geolocator::Geolocator(PositionAccuracy desiredAccuracy, double movementThreshold,
                       std::chrono::milliseconds reportInterval)
    : _state(std::make_shared<State>())
{
    _state->Owner = this;
    _state->DistanceThreshold = static_cast<guint>(std::lround(std::max(movementThreshold, 0.0)));
    // Whole seconds, rounded up, so that reports never come more often than asked.
    _state->TimeThreshold = static_cast<guint>((std::max<std::int64_t>(reportInterval.count(), 0) + 999) / 1000);
    // Not cancelled when the Geolocator goes: GeoClue may have made the client
    // already, and only the finished proxy deletes it again (ClientCreated
    // lets it go at once then).
    gclue_client_proxy_create_full(DesktopId, AccuracyLevel(desiredAccuracy), GCLUE_CLIENT_PROXY_CREATE_AUTO_DELETE,
                                   nullptr, &State::ClientCreated, Hold(_state));
}

Geolocator::~Geolocator()
{
    _state->Owner = nullptr;
    g_cancellable_cancel(_state->Cancellable.get());
    if (_state->Client && _state->UpdatedHandler != 0) {
        g_signal_handler_disconnect(_state->Client.get(), _state->UpdatedHandler);
    }
    // Letting the client go deletes it in GeoClue, which stops it there.
    _state->Client.reset();
    std::vector<TaskCompletionSource<Geoposition>> waiters = std::move(_state->Waiters);
    _state->Waiters.clear();
    waiters.clear();
}

Task<Geoposition> Geolocator::GetGeopositionAsync()
{
    if (_state->Current) co_return Geoposition{*_state->Current};
    if (_state->Failure) std::rethrow_exception(_state->Failure);
    TaskCompletionSource<Geoposition> next;
    Task<Geoposition> position = next.Task();
    _state->Waiters.push_back(std::move(next));
    co_return co_await position;
}

} // namespace Kelvane::Platform
