#pragma once

namespace Kelvane::Platform {

// Which input an element turns into manipulation events.
enum class ManipulationModes {
    // Touch is raised as pointer events like any other pointer.
    None,
    // Touch contacts (pan with one or more fingers, pinch) and touchpad pinches
    // are raised as ManipulationDelta; touch still raises PointerPressed and
    // PointerReleased, but its moves are raised only as ManipulationDelta, so
    // a drag moves a view once.
    All,
};

} // namespace Kelvane::Platform
