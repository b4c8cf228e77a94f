#pragma once

#include "platform/app/LaunchActivatedEventArgs.h"
#include "platform/app/SuspendingEventArgs.h"
#include "platform/app/UnhandledExceptionEventArgs.h"
#include "platform/app/UnobservedTaskExceptionEventArgs.h"
#include "platform/events/Event.h"

#include <gtkmm/application.h>

#include <functional>
#include <memory>

namespace Kelvane::Platform {

class Window;

namespace Detail {
class SleepMonitor;
}

// The application object over a Gtk::Application. One exists at a time; it
// takes the async runtime's failure hooks for its two error events, and
// delivers system sleep and wake (logind's PrepareForSleep, when there is a
// system bus) as Suspending and Resuming. UI thread only, except that
// UnobservedTaskException is raised on whatever thread dropped the task.
class Application {
public:
    // A unique application forwards a second start of the program to the
    // running one (over the session bus, when there is one); tests make
    // theirs not unique.
    explicit Application(bool unique = true);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the application: `create` makes the application object when GTK
    // starts; each activation (the first start, a second start of the
    // program) delivers OnLaunched with the window already made. Returns the
    // exit status when the last window has closed.
    static int Start(const std::function<std::unique_ptr<Application>()>& create);

    // Throws std::logic_error when there is none.
    static Application& Current();
    static bool HasCurrent() noexcept;

    // Ends the main loop (the window closes); Start then returns `status`,
    // unless an unhandled error has set one.
    void Exit(int status = 0);

    // The Gtk::Application (registered only while Start runs).
    Gtk::Application& GtkApplication() const noexcept { return *_gtk; }

    // Runs the Suspending handlers and completes once every deferral they
    // took has completed; Resume raises Resuming. The sleep monitor calls
    // them; tests may call them.
    void Suspend(std::function<void()> done = {});
    void Resume();

    Event<Application&, SuspendingEventArgs&> Suspending;
    Event<Application&> Resuming;
    Event<Application&, UnhandledExceptionEventArgs&> UnhandledException;
    Event<UnobservedTaskExceptionEventArgs&> UnobservedTaskException;

    // Delivers an error as UnhandledException (on the UI thread; from another
    // thread it is posted there). Left unhandled, the error is written to
    // stderr and the application exits with status 1.
    void ReportUnhandledError(std::exception_ptr error);

protected:
    virtual void OnLaunched(LaunchActivatedEventArgs& args);

private:
    void OnActivate();
    void OnStartup();
    void OnUnobserved(std::exception_ptr error);

    Glib::RefPtr<Gtk::Application> _gtk;
    std::unique_ptr<Gtk::Window> _gtkWindow;
    std::unique_ptr<Window> _window;
    std::unique_ptr<Detail::SleepMonitor> _sleepMonitor;
};

} // namespace Kelvane::Platform
