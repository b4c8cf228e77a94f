#pragma once

#include "platform/ui/IDialogHost.h"

namespace Kelvane::Platform {

// The process's dialog host, through which every ShowAsync goes: a
// GtkDialogHost unless replaced. UI thread only.
class DialogHost {
public:
    DialogHost() = delete;

    static IDialogHost& Current();
    // The host stays the caller's and must outlive its use; nullptr restores GTK's.
    static void SetCurrent(IDialogHost* host) noexcept;
};

} // namespace Kelvane::Platform
