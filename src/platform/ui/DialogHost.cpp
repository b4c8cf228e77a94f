#include "platform/ui/DialogHost.h"

#include "platform/ui/GtkDialogHost.h"

namespace Kelvane::Platform {

namespace {

IDialogHost* replacement = nullptr;

} // namespace

IDialogHost& DialogHost::Current()
{
    static GtkDialogHost gtkHost;
    return replacement ? *replacement : gtkHost;
}

void DialogHost::SetCurrent(IDialogHost* host) noexcept { replacement = host; }

} // namespace Kelvane::Platform
