#pragma once

#include "platform/ui/IDialogHost.h"

#include <gtkmm/window.h>

namespace Kelvane::Platform {

// Shows each dialog as a modal GTK window over the parent window (when
// there is one). One dialog at a time: showing another while one is open
// fails with std::runtime_error("A dialog is already open.").
class GtkDialogHost final : public IDialogHost {
public:
    Task<UICommand> ShowMessageDialogAsync(const MessageDialog& dialog) override;
    Task<ContentDialogResult> ShowContentDialogAsync(ContentDialog& dialog) override;

    // The open dialog's window, or nullptr. Its actions "dialog.default"
    // (Enter), "dialog.cancel" (Escape) and "dialog.choose" (an int32, the
    // index of a button as shown, left to right) are the ways it ends.
    static Gtk::Window* OpenDialog() noexcept;

    // The window dialogs belong to and fit within: the application's current
    // window, which sets it as windows come and go. nullptr: none.
    static void SetParentWindow(Gtk::Window* window) noexcept;
};

} // namespace Kelvane::Platform
