#pragma once

#include "platform/canvas/Color.h"
#include "platform/canvas/detail/CairoHandles.h"

#include <cairo.h>

#include <array>
#include <cstdint>

namespace Kelvane::Platform::Detail {

// Solid sources kept per thread, one per colour. cairo_set_source_rgba makes
// a pattern from cairo's process-wide free list on every call and returns
// the last one to it, and threads that draw thousands of small shapes at once
// then fight over that list's cache line; a kept pattern costs a reference.
class SolidPatterns {
public:
    SolidPatterns() = default;
    SolidPatterns(const SolidPatterns&) = delete;
    SolidPatterns& operator=(const SolidPatterns&) = delete;

    // The calling thread's patterns.
    static SolidPatterns& OfThisThread();

    // Sets cr's source to the colour.
    void Apply(cairo_t* cr, Color color);

private:
    static constexpr std::size_t Slots = 256; // a power of two; a frame uses a few dozen colours

    struct Slot {
        std::uint32_t Argb = 0;
        CairoPatternPtr Pattern;
    };
    std::array<Slot, Slots> _slots{};
    std::size_t _used = 0;
};

} // namespace Kelvane::Platform::Detail
