/*
 * Tells a refusal of location access from an undetermined outcome.
 */
#pragma once

namespace Kelvane::Platform {

enum class GeolocationAccessStatus {
    Unspecified,
    Allowed,
    Denied,
};

} // namespace Kelvane::Platform
