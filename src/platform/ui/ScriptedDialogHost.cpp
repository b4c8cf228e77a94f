#include "platform/ui/ScriptedDialogHost.h"

#include <stdexcept>

namespace Kelvane::Platform {

namespace {

Task<UICommand> Completed(UICommand command) { co_return command; }

Task<ContentDialogResult> Completed(ContentDialogResult result) { co_return result; }

template <class T>
Task<T> Failed(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return T{};
}

} // namespace

void ScriptedDialogHost::Choose(std::string label)
{
    _answers.push_back(ScriptedAnswer{ScriptedAnswer::Kind::Label, std::move(label), {}});
}

void ScriptedDialogHost::PressEnter() { _answers.push_back(ScriptedAnswer{ScriptedAnswer::Kind::Enter, {}, {}}); }

void ScriptedDialogHost::PressEscape() { _answers.push_back(ScriptedAnswer{ScriptedAnswer::Kind::Escape, {}, {}}); }

void ScriptedDialogHost::Answer(std::function<ContentDialogResult(ContentDialog&)> answer)
{
    _answers.push_back(ScriptedAnswer{ScriptedAnswer::Kind::Function, {}, std::move(answer)});
}

ScriptedDialogHost::ScriptedAnswer ScriptedDialogHost::Next(const ShownDialog& shown)
{
    _shown.push_back(shown);
    if (_answers.empty()) throw std::logic_error("No scripted answer for the dialog \"" + shown.Title + "\"");
    ScriptedAnswer answer = std::move(_answers.front());
    _answers.pop_front();
    return answer;
}

Task<UICommand> ScriptedDialogHost::ShowMessageDialogAsync(const MessageDialog& dialog)
{
    try {
        ShownDialog shown{true, dialog.Title(), dialog.Content(), {}};
        for (const UICommand& command : dialog.ShownCommands()) shown.Buttons.push_back(command.Label);
        const ScriptedAnswer answer = Next(shown);
        std::optional<UICommand> chosen;
        switch (answer.What) {
        case ScriptedAnswer::Kind::Label:
            for (const UICommand& command : dialog.ShownCommands()) {
                if (command.Label == answer.Label) chosen = command;
            }
            break;
        case ScriptedAnswer::Kind::Enter: chosen = dialog.DefaultCommand(); break;
        case ScriptedAnswer::Kind::Escape: chosen = dialog.CancelCommand(); break;
        case ScriptedAnswer::Kind::Function: break;
        }
        if (!chosen) throw std::logic_error("The scripted answer chooses nothing in \"" + dialog.Title() + "\"");
        return Completed(*chosen);
    } catch (...) {
        return Failed<UICommand>(std::current_exception());
    }
}

Task<ContentDialogResult> ScriptedDialogHost::ShowContentDialogAsync(ContentDialog& dialog)
{
    try {
        ShownDialog shown{false, dialog.Title(), {}, {}};
        for (const std::string* text :
             {&dialog.PrimaryButtonText(), &dialog.SecondaryButtonText(), &dialog.CloseButtonText()}) {
            if (!text->empty()) shown.Buttons.push_back(*text);
        }
        const ScriptedAnswer answer = Next(shown);
        std::optional<ContentDialogResult> result;
        switch (answer.What) {
        case ScriptedAnswer::Kind::Label:
            if (answer.Label.empty()) break;
            if (answer.Label == dialog.PrimaryButtonText()) {
                result = ContentDialogResult::Primary;
            } else if (answer.Label == dialog.SecondaryButtonText()) {
                result = ContentDialogResult::Secondary;
            } else if (answer.Label == dialog.CloseButtonText()) {
                result = ContentDialogResult::None;
            }
            break;
        case ScriptedAnswer::Kind::Enter: result = dialog.DefaultResult(); break;
        case ScriptedAnswer::Kind::Escape: result = ContentDialogResult::None; break;
        case ScriptedAnswer::Kind::Function: result = answer.Function(dialog); break;
        }
        if (!result) throw std::logic_error("The scripted answer chooses nothing in \"" + dialog.Title() + "\"");
        return Completed(*result);
    } catch (...) {
        return Failed<ContentDialogResult>(std::current_exception());
    }
}

} // namespace Kelvane::Platform
