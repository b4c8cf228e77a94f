/*
 * Wraps one coordinate as the result of a position request.
 */
#pragma once

#include "platform/sensors/Geocoordinate.h"

namespace Kelvane::Platform {

struct Geoposition {
    Geocoordinate Coordinate;
};

} // namespace Kelvane::Platform
