#pragma once

#include "platform/app/Application.h"
#include "platform/app/Frame.h"
#include "platform/app/LaunchActivatedEventArgs.h"
#include "platform/app/NavigationFailedEventArgs.h"
#include "platform/app/SuspendingEventArgs.h"
#include "platform/app/UnhandledExceptionEventArgs.h"
#include "platform/app/UnobservedTaskExceptionEventArgs.h"
#include "platform/async/FireAndForget.h"

#include <string_view>

namespace Kelvane {

// The application object: logs its start, takes the application's error
// events and shows the one page in the window on launch.
class App final : public Platform::Application {
public:
    App();

    // "yyyy-MM-dd HH:mm:ss <message>" into startup.log; never fails; any thread.
    static void Log(std::string_view message);

protected:
    void OnLaunched(Platform::LaunchActivatedEventArgs& args) override;

private:
    void InitializeComponent();
    void OnSuspending(Platform::Application& sender, Platform::SuspendingEventArgs& e);
    void OnNavigationFailed(Platform::Frame& sender, Platform::NavigationFailedEventArgs& e);
    Platform::FireAndForget OnUnhandledException(Platform::Application& sender,
                                                 Platform::UnhandledExceptionEventArgs& e);
    void OnUnobservedTaskException(Platform::UnobservedTaskExceptionEventArgs& e);

    // Markup glue: the application has no markup of its own to load.
    bool _contentLoaded = false;
};

} // namespace Kelvane
