#include "platform/ui/ContentDialog.h"

#include "platform/ui/DialogHost.h"

namespace Kelvane::Platform {

std::optional<ContentDialogResult> ContentDialog::DefaultResult() const
{
    switch (_defaultButton) {
    case ContentDialogButton::Primary:
        if (!_primaryButtonText.empty()) return ContentDialogResult::Primary;
        break;
    case ContentDialogButton::Secondary:
        if (!_secondaryButtonText.empty()) return ContentDialogResult::Secondary;
        break;
    case ContentDialogButton::Close:
        if (!_closeButtonText.empty()) return ContentDialogResult::None;
        break;
    case ContentDialogButton::None: break;
    }
    return std::nullopt;
}

Task<ContentDialogResult> ContentDialog::ShowAsync() { return DialogHost::Current().ShowContentDialogAsync(*this); }

} // namespace Kelvane::Platform
