#include "platform/app/SystemNavigationManager.h"

namespace Kelvane::Platform {

SystemNavigationManager& SystemNavigationManager::GetForCurrentView()
{
    static SystemNavigationManager manager;
    return manager;
}

bool SystemNavigationManager::RequestBack()
{
    BackRequestedEventArgs args;
    BackRequested.Raise(*this, args);
    return args.Handled;
}

} // namespace Kelvane::Platform
