// The page's outside events: the window hidden and shown, the application
// suspended and resumed, the page unloaded, the back request.
#include "app/InstalledMapRecords.h"
#include "app/MainPage.h"

#include "app/OrderedStringMap.h"
#include "data/MapDatabase.h"
#include "platform/app/Application.h"
#include "platform/app/BackRequestedEventArgs.h"
#include "platform/app/SuspendingEventArgs.h"
#include "platform/app/SystemNavigationManager.h"
#include "platform/app/VisibilityChangedEventArgs.h"
#include "platform/app/Window.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/FailureHooks.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Grid.h"

namespace Kelvane {

using Platform::Visibility;

namespace {

bool IsVisible(const Platform::FrameworkElement* element) noexcept
{
    return element && element->Visibility() == Visibility::Visible;
}

} // namespace

void MainPage::OnWindowVisibilityChanged(Platform::Window&, Platform::VisibilityChangedEventArgs& e)
{
    if (e.Visible) {
        _gps.WindowShown();
    } else {
        _gps.WindowHidden();
    }
}

void MainPage::OnAppSuspending(Platform::Application&, Platform::SuspendingEventArgs& e)
{
    _gps.Suspend();
    SaveViewport();
    Platform::SuspendingDeferral deferral = e.SuspendingOperation.GetDeferral();
    _openMap.CheckpointWhenIdle();
    deferral.Complete();
}

void MainPage::OnAppResuming(Platform::Application&)
{
    _gps.Resume();
}

void MainPage::MainPage_Unloaded(Platform::Page&, Platform::RoutedEventArgs&)
{
    UnhookLifecycleEvents();
    // A failed save must not leave GPS, the job or the map running; it is reported at the end.
    std::exception_ptr saveFailure;
    try {
        SaveViewport();
    } catch (...) {
        saveFailure = std::current_exception();
    }
    _jobs.Abandon();
    ReleaseDisplayRequest();
    // Before the canvas goes: no fix and no timer may reach it afterwards.
    _gps.Close();
    _openMap.DisposeWhenIdle();
    if (MapCanvas) MapCanvas->RemoveFromVisualTree();
    MapCanvas = nullptr;
    if (saveFailure) std::rethrow_exception(saveFailure);
}

void MainPage::OnBackRequested(Platform::SystemNavigationManager&, Platform::BackRequestedEventArgs& e)
{
    if (IsVisible(SideMenu)) {
        CloseSideMenu(nullptr);
    } else if (IsVisible(PreferencesPanel)) {
        PreferencesPanel->SetVisibility(Visibility::Collapsed);
    } else if (IsVisible(ThemePanel)) {
        ThemePanel->SetVisibility(Visibility::Collapsed);
    } else if (!IsVisible(MapManagerPanel)) {
        // The platform's own back behaviour.
        return;
    } else if (IsVisible(BrowsePanel) && !_browseStack.empty()) {
        Platform::RoutedEventArgs args;
        BtnBrowseBack_Click(*BtnBrowseBack, args);
    } else if (IsVisible(BrowsePanel) && !IsVisible(MyMapsPanel)) {
        if (!InstalledMapRecords::LoadMapNames().Empty()) {
            BrowsePanel->SetVisibility(Visibility::Collapsed);
            MyMapsPanel->SetVisibility(Visibility::Visible);
            RefreshMyMapsList();
        } else {
            MapManagerPanel->SetVisibility(Visibility::Collapsed);
            RedrawMap();
        }
    } else {
        MapManagerPanel->SetVisibility(Visibility::Collapsed);
        RedrawMap();
    }
    e.Handled = true;
}

} // namespace Kelvane
