#pragma once

#include "platform/ui/ContentDialog.h"
#include "platform/ui/IDialogHost.h"
#include "platform/ui/MessageDialog.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Kelvane::Platform {

// For tests: answers each dialog shown, in turn, with the next scripted answer,
// and records what was shown. A dialog with no answer left fails with
// std::logic_error. Install it with DialogHost::SetCurrent.
class ScriptedDialogHost final : public IDialogHost {
public:
    struct ShownDialog {
        bool IsMessageDialog = true;
        std::string Title;
        // The message dialog's content ("" for a content dialog).
        std::string Content;
        // The message dialog's commands, or the content dialog's non-empty
        // button texts (primary, secondary, close).
        std::vector<std::string> Buttons;
    };

    // The next dialog: a message dialog's command with this label, or the
    // content dialog's button with this text.
    void Choose(std::string label);
    // The next dialog as if Enter or Escape were pressed (failing when the
    // key chooses nothing in that dialog).
    void PressEnter();
    void PressEscape();
    // The next dialog, a content dialog, ends with what `answer` returns;
    // `answer` may first change the content (check a radio button...).
    void Answer(std::function<ContentDialogResult(ContentDialog&)> answer);

    const std::vector<ShownDialog>& Shown() const noexcept { return _shown; }
    std::size_t PendingAnswers() const noexcept { return _answers.size(); }

    Task<UICommand> ShowMessageDialogAsync(const MessageDialog& dialog) override;
    Task<ContentDialogResult> ShowContentDialogAsync(ContentDialog& dialog) override;

private:
    struct ScriptedAnswer {
        enum class Kind { Label, Enter, Escape, Function } What = Kind::Label;
        std::string Label;
        std::function<ContentDialogResult(ContentDialog&)> Function;
    };

    ScriptedAnswer Next(const ShownDialog& shown);

    std::deque<ScriptedAnswer> _answers;
    std::vector<ShownDialog> _shown;
};

} // namespace Kelvane::Platform
