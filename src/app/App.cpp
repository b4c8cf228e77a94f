#include "app/App.h"

#include "app/MainPage.h"
#include "app/StartupLog.h"
#include "platform/app/SuspendingEventArgs.h"
#include "platform/app/Window.h"
#include "platform/async/FailureHooks.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/ui/MessageDialog.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace Kelvane {

namespace {

// The system's SQLite library behind every map database and the settings.
void InitializeSqlite()
{
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK) throw Platform::SqliteException(rc, sqlite3_errstr(rc));
}

} // namespace

App::App()
{
    Log("App constructor");
    InitializeComponent();
    Suspending += [this](Platform::Application& sender, Platform::SuspendingEventArgs& e) { OnSuspending(sender, e); };
    UnhandledException += [this](Platform::Application& sender, Platform::UnhandledExceptionEventArgs& e) {
        OnUnhandledException(sender, e);
    };
    UnobservedTaskException += [this](Platform::UnobservedTaskExceptionEventArgs& e) { OnUnobservedTaskException(e); };
    try {
        InitializeSqlite();
        Log("SQLite initialized");
    } catch (const std::exception& e) {
        Log(std::string("SQLite init error: ") + e.what());
    }
    Log("App constructor done");
}

void App::Log(std::string_view message)
{
    StartupLog::Append(StartupLog::FormatAppLine(std::chrono::system_clock::now(), message));
}

void App::InitializeComponent()
{
    _contentLoaded = true;
}

void App::OnLaunched(Platform::LaunchActivatedEventArgs& args)
{
    Log("OnLaunched");
    Platform::Window& window = Platform::Window::Current();
    auto frame = std::dynamic_pointer_cast<Platform::Frame>(window.Content());
    if (!frame) {
        frame = std::make_shared<Platform::Frame>();
        frame->NavigationFailed += [this](Platform::Frame& sender, Platform::NavigationFailedEventArgs& e) {
            OnNavigationFailed(sender, e);
        };
        window.SetContent(frame);
    }
    if (args.PrelaunchActivated) return;
    if (!frame->Content()) {
        Log("Navigating to MainPage");
        // A failure arrives through NavigationFailed.
        frame->Navigate<MainPage>(args.Arguments);
        Log("MainPage navigated");
    }
    window.Activate();
    Log("Window activated");
}

void App::OnSuspending(Platform::Application&, Platform::SuspendingEventArgs& e)
{
    // The page saves its own state.
    Platform::SuspendingDeferral deferral = e.SuspendingOperation.GetDeferral();
    deferral.Complete();
}

void App::OnNavigationFailed(Platform::Frame&, Platform::NavigationFailedEventArgs& e)
{
    // The launch ends here, before it shows the window: show it now, so that
    // the error does not leave a program running without a window to close.
    Platform::Window::Current().Activate();
    // With the page's own error: the page type alone tells nobody what to mend.
    std::string message = "Failed to load Page " + e.SourcePageType;
    if (e.Exception) message += ": " + Platform::FailureHooks::Describe(e.Exception);
    throw std::runtime_error(message);
}

Platform::FireAndForget App::OnUnhandledException(Platform::Application&, Platform::UnhandledExceptionEventArgs& e)
{
    // Before the first wait, so the application sees the error handled when this returns.
    e.Handled = true;
    const std::string text = e.Message;
    Log("UNHANDLED EXCEPTION: " + text);
    try {
        Platform::MessageDialog dialog(text.empty() ? "Unknown error" : text, "Kelvane Error");
        Platform::Task<Platform::UICommand> shown = dialog.ShowAsync();
        co_await shown;
    } catch (...) {
        // Another dialog may be open; the error is in the log.
    }
}

void App::OnUnobservedTaskException(Platform::UnobservedTaskExceptionEventArgs& e)
{
    Log("UNOBSERVED TASK EXCEPTION: " + e.Message);
    e.SetObserved();
}

} // namespace Kelvane
