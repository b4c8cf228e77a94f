/*
 * Gives cairo contexts, surfaces and patterns unique_ptr owners that drop one reference when
 * destroyed, and turns cairo error statuses into exceptions.
 */
#pragma once

#include <cairo.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace Kelvane::Platform::Detail {

// Overloads pick the destroy call by pointer type; unique_ptr skips null.
struct CairoDeleter {
    void operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }
    void operator()(cairo_pattern_t* pattern) const noexcept { cairo_pattern_destroy(pattern); }
};
using CairoContextPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoDeleter>;

// Put a new handle in its owner before checking its status, or the throw leaks it.
inline void ThrowIfFailed(cairo_status_t status)
{
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(status));
    }
}

} // namespace Kelvane::Platform::Detail
