#pragma once

namespace Kelvane::Platform {

// The kinds of element a page's markup holds; each is one wrapper class.
enum class ElementKind {
    Button,
    TextBlock,
    Grid,
    StackPanel,
    ToggleSwitch,
    ListView,
    ProgressBar,
    Rectangle,
    Border,
    RadioButton,
    Storyboard,
    TranslateTransform,
    CanvasControl,
};

// "Button", "TextBlock", ...
const char* ElementKindName(ElementKind kind) noexcept;

} // namespace Kelvane::Platform
