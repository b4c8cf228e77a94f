#pragma once

namespace Kelvane::Platform {

enum class PointerDeviceType {
    Touch = 0,
    Pen = 1,
    Mouse = 2,
};

} // namespace Kelvane::Platform
