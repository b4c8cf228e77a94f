#include "platform/ui/ElementKind.h"

namespace Kelvane::Platform {

const char* ElementKindName(ElementKind kind) noexcept
{
    switch (kind) {
    case ElementKind::Button: return "Button";
    case ElementKind::TextBlock: return "TextBlock";
    case ElementKind::Grid: return "Grid";
    case ElementKind::StackPanel: return "StackPanel";
    case ElementKind::ToggleSwitch: return "ToggleSwitch";
    case ElementKind::ListView: return "ListView";
    case ElementKind::ProgressBar: return "ProgressBar";
    case ElementKind::Rectangle: return "Rectangle";
    case ElementKind::Border: return "Border";
    case ElementKind::RadioButton: return "RadioButton";
    case ElementKind::Storyboard: return "Storyboard";
    case ElementKind::TranslateTransform: return "TranslateTransform";
    case ElementKind::CanvasControl: return "CanvasControl";
    }
    return "unknown";
}

} // namespace Kelvane::Platform
