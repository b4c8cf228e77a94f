#include "platform/app/Application.h"

#include "platform/app/Window.h"
#include "platform/app/detail/SleepMonitor.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/FailureHooks.h"
#include "platform/async/Task.h"
#include "platform/ui/detail/Guarded.h"

#include <gtkmm/applicationwindow.h>

#include <cstdio>
#include <stdexcept>

namespace Kelvane::Platform {

namespace {

Application* current = nullptr;
int exitStatus = 0;

constexpr const char* ApplicationId = "org.kelvane.Kelvane";

struct SuspendState {
    int Pending = 0;
    bool Raising = true;
    std::function<void()> Done;

    void Finish()
    {
        if (auto done = std::exchange(Done, {})) done();
    }
};

} // namespace

Application::Application(bool unique)
    : _gtk(Gtk::Application::create(ApplicationId, unique ? Gio::Application::Flags::NONE
                                                           : Gio::Application::Flags::NON_UNIQUE))
{
    if (current) throw std::logic_error("An application exists already.");
    current = this;
    FailureHooks::SetUnhandledErrorHook([this](std::exception_ptr error) { ReportUnhandledError(error); });
    FailureHooks::SetUnobservedFailureHook([this](std::exception_ptr error) { OnUnobserved(error); });
    _gtk->signal_startup().connect([this] { OnStartup(); });
    _gtk->signal_activate().connect([this] { OnActivate(); });
}

Application::~Application()
{
    FailureHooks::SetUnhandledErrorHook({});
    FailureHooks::SetUnobservedFailureHook({});
    _sleepMonitor.reset();
    _window.reset();
    _gtkWindow.reset();
    if (current == this) current = nullptr;
}

int Application::Start(const std::function<std::unique_ptr<Application>()>& create)
{
    exitStatus = 0;
    std::unique_ptr<Application> application = create();
    if (!application) return 1;
    const int status = application->_gtk->run();
    application.reset();
    return exitStatus != 0 ? exitStatus : status;
}

Application& Application::Current()
{
    if (!current) throw std::logic_error("There is no application.");
    return *current;
}

bool Application::HasCurrent() noexcept { return current != nullptr; }

void Application::Exit(int status)
{
    if (exitStatus == 0) exitStatus = status;
    _gtk->quit();
}

void Application::OnLaunched(LaunchActivatedEventArgs&) {}

void Application::OnStartup()
{
    _sleepMonitor = std::make_unique<Detail::SleepMonitor>(
        [this](std::function<void()> done) { Suspend(std::move(done)); }, [this] { Resume(); });
}

void Application::OnActivate()
{
    Detail::Guarded([this] {
        if (!_window) {
            _gtkWindow = std::make_unique<Gtk::ApplicationWindow>(_gtk);
            _window = std::make_unique<Window>(*_gtkWindow);
            _window->GtkWindow().set_default_size(1280, 800);
            _window->GtkWindow().set_title("Kelvane");
            // The installed icon of the same name; Wayland compositors find it through the desktop entry.
            Gtk::Window::set_default_icon_name(ApplicationId);
        }
        LaunchActivatedEventArgs args;
        OnLaunched(args);
    });
}

void Application::Suspend(std::function<void()> done)
{
    auto state = std::make_shared<SuspendState>();
    state->Done = std::move(done);
    SuspendingOperation operation([state]() -> std::function<void()> {
        ++state->Pending;
        return [state] {
            if (--state->Pending == 0 && !state->Raising) state->Finish();
        };
    });
    Detail::Guarded([&] {
        SuspendingEventArgs args{operation};
        Suspending.Raise(*this, args);
    });
    state->Raising = false;
    if (state->Pending == 0) state->Finish();
}

void Application::Resume()
{
    Detail::Guarded([this] { Resuming.Raise(*this); });
}

void Application::ReportUnhandledError(std::exception_ptr error)
{
    if (!Detail::IsUiThread()) {
        Dispatcher::Post([error] {
            if (current) current->ReportUnhandledError(error);
        });
        return;
    }
    UnhandledExceptionEventArgs args{error, FailureHooks::Describe(error), false};
    try {
        UnhandledException.Raise(*this, args);
    } catch (...) {
        args.Handled = false;
    }
    if (args.Handled) return;
    std::fprintf(stderr, "Kelvane: unhandled error: %s\n", args.Message.c_str());
    Exit(1);
}

void Application::OnUnobserved(std::exception_ptr error)
{
    UnobservedTaskExceptionEventArgs args{error, FailureHooks::Describe(error), false};
    try {
        UnobservedTaskException.Raise(args);
    } catch (...) {
    }
    if (!args.Observed) std::fprintf(stderr, "Kelvane: unobserved task failure: %s\n", args.Message.c_str());
}

} // namespace Kelvane::Platform
