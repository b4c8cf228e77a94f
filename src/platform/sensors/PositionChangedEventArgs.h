/*
 * Carries the new position to handlers of the geolocator's event.
 */
#pragma once

#include "platform/sensors/Geoposition.h"

namespace Kelvane::Platform {

struct PositionChangedEventArgs {
    Geoposition Position;
};

} // namespace Kelvane::Platform
