#pragma once

namespace Kelvane::Platform {

// The arguments of an event that carries nothing (Click, Toggled, Loaded).
struct RoutedEventArgs {};

} // namespace Kelvane::Platform
