#include "platform/ui/MessageDialog.h"

#include "platform/ui/DialogHost.h"

namespace Kelvane::Platform {

MessageDialog::MessageDialog(std::string content, std::string title)
    : _content(std::move(content)), _title(std::move(title))
{
}

std::vector<UICommand> MessageDialog::ShownCommands() const
{
    if (_commands.empty()) return {UICommand{"Close"}};
    return _commands;
}

std::optional<UICommand> MessageDialog::DefaultCommand() const
{
    if (_commands.empty()) return UICommand{"Close"};
    if (_defaultCommandIndex >= _commands.size()) return std::nullopt;
    return _commands[_defaultCommandIndex];
}

std::optional<UICommand> MessageDialog::CancelCommand() const
{
    if (_commands.empty()) return UICommand{"Close"};
    if (_cancelCommandIndex >= _commands.size()) return std::nullopt;
    return _commands[_cancelCommandIndex];
}

Task<UICommand> MessageDialog::ShowAsync() const { return DialogHost::Current().ShowMessageDialogAsync(*this); }

} // namespace Kelvane::Platform
