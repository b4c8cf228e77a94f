#pragma once

namespace Kelvane::Platform {

// Default asks the location service for a city-level position, High for the
// most exact one it has (satellites where there are some).
enum class PositionAccuracy {
    Default,
    High,
};

} // namespace Kelvane::Platform
