#pragma once

namespace Kelvane::Platform {

// The property of a translate transform an animation drives.
enum class TransformAxis {
    X,
    Y,
};

} // namespace Kelvane::Platform
