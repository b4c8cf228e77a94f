#include "platform/ui/GtkDialogHost.h"

#include "platform/async/TaskCompletionSource.h"
#include "platform/ui/ContentDialog.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/OwnedWidget.h"

#include <gtkmm/label.h>

namespace Kelvane::Platform {

namespace {

Gtk::Window* parentWindow = nullptr;

} // namespace

Task<UICommand> GtkDialogHost::ShowMessageDialogAsync(const MessageDialog& dialog)
{
    const std::vector<UICommand> commands = dialog.ShownCommands();
    Detail::DialogWindow::Settings settings;
    settings.Parent = parentWindow;
    settings.Title = dialog.Title();
    for (const UICommand& command : commands) settings.Buttons.push_back(command.Label);
    if (dialog.Commands().empty()) {
        settings.DefaultButton = 0;
        settings.CancelButton = 0;
    } else {
        const std::uint32_t defaultIndex = dialog.DefaultCommandIndex();
        const std::uint32_t cancelIndex = dialog.CancelCommandIndex();
        if (defaultIndex < commands.size()) settings.DefaultButton = static_cast<int>(defaultIndex);
        if (cancelIndex < commands.size()) settings.CancelButton = static_cast<int>(cancelIndex);
    }
    auto label = Detail::OwnedWidget<Gtk::Label>(gtk_label_new(nullptr));
    label->set_text(dialog.Content());
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_xalign(0);
    label->set_max_width_chars(48);

    auto source = std::make_shared<TaskCompletionSource<UICommand>>();
    Task<UICommand> task = source->Task();
    try {
        Detail::DialogWindow::Show(std::move(settings), *label, [source, commands](int index) {
            source->TrySetResult(commands[static_cast<std::size_t>(index)]);
        });
    } catch (...) {
        source->TrySetException(std::current_exception());
    }
    return task;
}

Task<ContentDialogResult> GtkDialogHost::ShowContentDialogAsync(ContentDialog& dialog)
{
    Detail::DialogWindow::Settings settings;
    settings.Parent = parentWindow;
    settings.Title = dialog.Title();
    std::vector<ContentDialogResult> results;
    const std::pair<const std::string*, ContentDialogResult> buttons[] = {
        {&dialog.PrimaryButtonText(), ContentDialogResult::Primary},
        {&dialog.SecondaryButtonText(), ContentDialogResult::Secondary},
        {&dialog.CloseButtonText(), ContentDialogResult::None},
    };
    for (const auto& [text, result] : buttons) {
        if (text->empty()) continue;
        const std::optional<ContentDialogResult> byEnter = dialog.DefaultResult();
        if (byEnter && *byEnter == result) settings.DefaultButton = static_cast<int>(results.size());
        settings.Buttons.push_back(*text);
        results.push_back(result);
    }
    // Escape ends a content dialog with None, with or without a close button.
    settings.EscapeResult = static_cast<int>(results.size());

    Glib::RefPtr<Gtk::Widget> content;
    if (dialog.Content()) {
        content = Glib::make_refptr_for_instance<Gtk::Widget>(&dialog.Content()->Widget());
        content->reference();
    } else {
        content = Detail::OwnedWidget<Gtk::Widget>(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    }

    auto source = std::make_shared<TaskCompletionSource<ContentDialogResult>>();
    Task<ContentDialogResult> task = source->Task();
    try {
        Detail::DialogWindow::Show(std::move(settings), *content, [source, results](int index) {
            const auto chosen = static_cast<std::size_t>(index);
            source->TrySetResult(chosen < results.size() ? results[chosen] : ContentDialogResult::None);
        });
    } catch (...) {
        source->TrySetException(std::current_exception());
    }
    return task;
}

Gtk::Window* GtkDialogHost::OpenDialog() noexcept
{
    Detail::DialogWindow* dialog = Detail::DialogWindow::Open();
    return dialog ? &dialog->Window() : nullptr;
}

void GtkDialogHost::SetParentWindow(Gtk::Window* window) noexcept { parentWindow = window; }

} // namespace Kelvane::Platform
