#pragma once

namespace Kelvane::Platform {

struct CompassReading {
    // Degrees clockwise from magnetic north, 0 to 360.
    double HeadingMagneticNorth = 0;
};

} // namespace Kelvane::Platform
