/*
 * Carries the new reading to handlers of the compass's change event.
 */
#pragma once

#include "platform/sensors/CompassReading.h"

namespace Kelvane::Platform {

struct CompassReadingChangedEventArgs {
    CompassReading Reading;
};

} // namespace Kelvane::Platform
