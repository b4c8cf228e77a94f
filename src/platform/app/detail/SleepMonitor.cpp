#include "platform/app/detail/SleepMonitor.h"

#include <giomm/unixfdlist.h>
#include <glibmm/variant.h>

#include <unistd.h>

#include <utility>
#include <vector>

namespace Kelvane::Platform::Detail {

namespace {

constexpr const char* Logind = "org.freedesktop.login1";
constexpr const char* ManagerPath = "/org/freedesktop/login1";
constexpr const char* ManagerInterface = "org.freedesktop.login1.Manager";

// The inhibitor lock is a file descriptor; sleep waits while it is open.
class InhibitorLock {
public:
    InhibitorLock() = default;
    explicit InhibitorLock(int fd) noexcept : _fd(fd) {}
    InhibitorLock(InhibitorLock&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    InhibitorLock& operator=(InhibitorLock&& other) noexcept
    {
        if (this != &other) {
            Release();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }
    ~InhibitorLock() { Release(); }

    bool Held() const noexcept { return _fd >= 0; }
    void Release() noexcept
    {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

private:
    int _fd = -1;
};

} // namespace

struct SleepMonitor::State : std::enable_shared_from_this<SleepMonitor::State> {
    Suspend OnSuspend;
    Resume OnResume;
    Glib::RefPtr<Gio::DBus::Connection> Connection;
    guint Subscription = 0;
    InhibitorLock Lock;
    bool Stopped = false;

    void Connected(const Glib::RefPtr<Gio::AsyncResult>& result)
    {
        if (Stopped) return;
        try {
            Connection = Gio::DBus::Connection::get_finish(result);
        } catch (const Glib::Error&) {
            return;
        }
        if (!Connection) return;
        std::weak_ptr<State> weak = weak_from_this();
        Subscription = Connection->signal_subscribe(
            [weak](const Glib::RefPtr<Gio::DBus::Connection>&, const Glib::ustring&, const Glib::ustring&,
                   const Glib::ustring&, const Glib::ustring&, const Glib::VariantContainerBase& parameters) {
                if (auto self = weak.lock()) self->PrepareForSleep(parameters);
            },
            Logind, ManagerInterface, "PrepareForSleep", ManagerPath);
        TakeLock();
    }

    void TakeLock()
    {
        if (Stopped || !Connection || Lock.Held()) return;
        std::weak_ptr<State> weak = weak_from_this();
        const auto parameters = Glib::VariantContainerBase::create_tuple(
            std::vector<Glib::VariantBase>{Glib::Variant<Glib::ustring>::create("sleep"),
                                           Glib::Variant<Glib::ustring>::create("Kelvane"),
                                           Glib::Variant<Glib::ustring>::create("Saving the map view"),
                                           Glib::Variant<Glib::ustring>::create("delay")});
        Connection->call(
            ManagerPath, ManagerInterface, "Inhibit", parameters,
            [weak](const Glib::RefPtr<Gio::AsyncResult>& result) {
                auto self = weak.lock();
                if (!self || !self->Connection) return;
                Glib::RefPtr<Gio::UnixFDList> fds;
                std::vector<int> stolen;
                try {
                    self->Connection->call_finish(result, fds);
                    if (fds) stolen = fds->steal_fds();
                } catch (const Glib::Error&) {
                    return;
                }
                // Own every descriptor at once, so none leaks whatever happens next.
                std::vector<InhibitorLock> locks;
                for (int fd : stolen) locks.emplace_back(fd);
                if (!locks.empty() && !self->Stopped) self->Lock = std::move(locks.front());
            },
            Glib::RefPtr<Gio::UnixFDList>(), Logind);
    }

    void PrepareForSleep(Glib::VariantContainerBase parameters)
    {
        if (Stopped) return;
        bool sleeping = false;
        try {
            sleeping = Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(parameters.get_child(0)).get();
        } catch (const std::exception&) {
            return;
        }
        if (sleeping) {
            std::weak_ptr<State> weak = weak_from_this();
            OnSuspend([weak] {
                if (auto self = weak.lock()) self->Lock.Release();
            });
        } else {
            TakeLock();
            OnResume();
        }
    }
};

SleepMonitor::SleepMonitor(Suspend suspend, Resume resume) : _state(std::make_shared<State>())
{
    _state->OnSuspend = std::move(suspend);
    _state->OnResume = std::move(resume);
    std::weak_ptr<State> weak = _state;
    Gio::DBus::Connection::get(Gio::DBus::BusType::SYSTEM, [weak](const Glib::RefPtr<Gio::AsyncResult>& result) {
        if (auto self = weak.lock()) {
            self->Connected(result);
        } else {
            try {
                Gio::DBus::Connection::get_finish(result);
            } catch (const Glib::Error&) {
            }
        }
    });
}

SleepMonitor::~SleepMonitor()
{
    _state->Stopped = true;
    if (_state->Connection && _state->Subscription != 0) _state->Connection->signal_unsubscribe(_state->Subscription);
    _state->Lock.Release();
}

} // namespace Kelvane::Platform::Detail
