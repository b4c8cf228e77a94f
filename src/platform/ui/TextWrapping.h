#pragma once

namespace Kelvane::Platform {

enum class TextWrapping {
    NoWrap,
    Wrap,
};

} // namespace Kelvane::Platform
