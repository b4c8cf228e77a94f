#pragma once

#include <string>

namespace Kelvane::Platform {

// A command of a message dialog: its button.
struct UICommand {
    std::string Label;

    friend bool operator==(const UICommand&, const UICommand&) = default;
};

} // namespace Kelvane::Platform
