#pragma once

#include "platform/async/Task.h"
#include "platform/ui/ContentDialogButton.h"
#include "platform/ui/ContentDialogResult.h"
#include "platform/ui/FrameworkElement.h"

#include <memory>
#include <optional>
#include <string>

namespace Kelvane::Platform {

// A modal dialog around an element (a stack of text blocks, of radio
// buttons...). Buttons with an empty text are not shown. Escape ends it with
// None; Enter presses the default button when it is shown.
class ContentDialog {
public:
    ContentDialog() = default;

    const std::string& Title() const noexcept { return _title; }
    void SetTitle(std::string title) { _title = std::move(title); }

    const std::shared_ptr<FrameworkElement>& Content() const noexcept { return _content; }
    void SetContent(std::shared_ptr<FrameworkElement> content) { _content = std::move(content); }

    const std::string& PrimaryButtonText() const noexcept { return _primaryButtonText; }
    void SetPrimaryButtonText(std::string text) { _primaryButtonText = std::move(text); }
    const std::string& SecondaryButtonText() const noexcept { return _secondaryButtonText; }
    void SetSecondaryButtonText(std::string text) { _secondaryButtonText = std::move(text); }
    const std::string& CloseButtonText() const noexcept { return _closeButtonText; }
    void SetCloseButtonText(std::string text) { _closeButtonText = std::move(text); }

    // Primary at first: Enter chooses the primary button.
    ContentDialogButton DefaultButton() const noexcept { return _defaultButton; }
    void SetDefaultButton(ContentDialogButton button) noexcept { _defaultButton = button; }

    // What Enter gives; none when Enter presses nothing.
    std::optional<ContentDialogResult> DefaultResult() const;

    // Shows the dialog through the current dialog host and completes with
    // how it ended. Fails when the host cannot show it (for instance while
    // another dialog is open). The dialog must outlive the task.
    Task<ContentDialogResult> ShowAsync();

private:
    std::string _title;
    std::shared_ptr<FrameworkElement> _content;
    std::string _primaryButtonText;
    std::string _secondaryButtonText;
    std::string _closeButtonText;
    ContentDialogButton _defaultButton = ContentDialogButton::Primary;
};

} // namespace Kelvane::Platform
