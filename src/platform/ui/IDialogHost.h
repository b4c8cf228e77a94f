#pragma once

#include "platform/async/Task.h"
#include "platform/ui/ContentDialogResult.h"
#include "platform/ui/UICommand.h"

namespace Kelvane::Platform {

class ContentDialog;
class MessageDialog;

// Where dialogs are shown: GTK's modal windows (GtkDialogHost), or in tests a
// scripted host that answers each dialog in turn (ScriptedDialogHost).
class IDialogHost {
public:
    virtual ~IDialogHost() = default;

    // Each completes with the user's choice. The dialog outlives the task.
    virtual Task<UICommand> ShowMessageDialogAsync(const MessageDialog& dialog) = 0;
    virtual Task<ContentDialogResult> ShowContentDialogAsync(ContentDialog& dialog) = 0;

protected:
    IDialogHost() = default;
    IDialogHost(const IDialogHost&) = default;
    IDialogHost& operator=(const IDialogHost&) = default;
};

} // namespace Kelvane::Platform
