#pragma once

#include <cstdint>

namespace Kelvane::Platform {

// Keeps the screen on and the system awake while active, through the
// application's idle and suspend inhibition (Gtk::Application::inhibit).
// Requests nest: the system is inhibited while any request of the process
// is active. Without a running application only the count is kept.
// UI thread only.
class DisplayRequest {
public:
    DisplayRequest() = default;
    // Releases what this request still holds.
    ~DisplayRequest();
    DisplayRequest(const DisplayRequest&) = delete;
    DisplayRequest& operator=(const DisplayRequest&) = delete;

    void RequestActive();
    // Throws std::logic_error when this request holds no active request.
    void RequestRelease();

    // The active requests of the whole process (tests look at it).
    static int ActiveCount() noexcept;
    // Whether the application's inhibition is in force now.
    static bool IsInhibiting() noexcept;

private:
    int _active = 0;
};

} // namespace Kelvane::Platform
