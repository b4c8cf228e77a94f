#pragma once

#include "platform/async/Task.h"
#include "platform/ui/UICommand.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Platform {

// A modal question with up to a few commands. Enter chooses the default
// command and Escape the cancel command; a dialog without commands has the
// one command "Close", which both choose.
class MessageDialog {
public:
    static constexpr std::uint32_t NoCommand = std::numeric_limits<std::uint32_t>::max();

    explicit MessageDialog(std::string content, std::string title = {});

    const std::string& Content() const noexcept { return _content; }
    void SetContent(std::string content) { _content = std::move(content); }
    const std::string& Title() const noexcept { return _title; }
    void SetTitle(std::string title) { _title = std::move(title); }

    std::vector<UICommand>& Commands() noexcept { return _commands; }
    const std::vector<UICommand>& Commands() const noexcept { return _commands; }

    // 0 at first: Enter chooses the first command.
    std::uint32_t DefaultCommandIndex() const noexcept { return _defaultCommandIndex; }
    void SetDefaultCommandIndex(std::uint32_t index) noexcept { _defaultCommandIndex = index; }
    // NoCommand at first: Escape does nothing (unless there are no commands).
    std::uint32_t CancelCommandIndex() const noexcept { return _cancelCommandIndex; }
    void SetCancelCommandIndex(std::uint32_t index) noexcept { _cancelCommandIndex = index; }

    // The buttons shown: Commands, or the one "Close".
    std::vector<UICommand> ShownCommands() const;
    // What Enter and Escape choose; none when they do nothing.
    std::optional<UICommand> DefaultCommand() const;
    std::optional<UICommand> CancelCommand() const;

    // Shows the dialog through the current dialog host and completes with
    // the chosen command. Fails when the host cannot show it (for instance
    // while another dialog is open).
    Task<UICommand> ShowAsync() const;

private:
    std::string _content;
    std::string _title;
    std::vector<UICommand> _commands;
    std::uint32_t _defaultCommandIndex = 0;
    std::uint32_t _cancelCommandIndex = NoCommand;
};

} // namespace Kelvane::Platform
