// The page's outside events: the window hidden and shown, the application
// suspended and resumed, the page unloaded, the back request. They are hooked
// from the start; what each does comes with the lifecycle work, so for now
// they leave everything as it is (an unhandled back request does nothing).
#include "app/MainPage.h"

namespace Kelvane {

void MainPage::OnAppSuspending(Platform::Application&, Platform::SuspendingEventArgs&)
{
    // Will stop GPS, save the view and checkpoint the open map under a deferral.
}

void MainPage::OnAppResuming(Platform::Application&)
{
    // Will restart GPS when it was running.
}

void MainPage::OnWindowVisibilityChanged(Platform::Window&, Platform::VisibilityChangedEventArgs&)
{
    // Will stop GPS while hidden and restart it when shown.
}

void MainPage::MainPage_Unloaded(Platform::Page&, Platform::RoutedEventArgs&)
{
    // Will unhook these handlers, save the view, cancel the job and release the map.
}

void MainPage::OnBackRequested(Platform::SystemNavigationManager&, Platform::BackRequestedEventArgs&)
{
    // Will walk back through the open panels; left unhandled meanwhile.
}

} // namespace Kelvane
