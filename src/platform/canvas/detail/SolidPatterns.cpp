#include "platform/canvas/detail/SolidPatterns.h"

#include <utility>

namespace Kelvane::Platform::Detail {

SolidPatterns& SolidPatterns::OfThisThread()
{
    thread_local SolidPatterns patterns;
    return patterns;
}

void SolidPatterns::Apply(cairo_t* cr, Color color)
{
    const std::uint32_t argb = color.ToArgb();
    std::size_t i = (argb * 2654435761u) >> 24 & (Slots - 1);
    for (std::size_t probe = 0; probe < Slots; ++probe, i = (i + 1) & (Slots - 1)) {
        Slot& slot = _slots[i];
        if (slot.Pattern && slot.Argb == argb) {
            cairo_set_source(cr, slot.Pattern.get());
            return;
        }
        if (slot.Pattern) continue;
        // Kept below half full, so that probes stay short.
        if (_used >= Slots / 2) break;
        CairoPatternPtr pattern(
            cairo_pattern_create_rgba(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0));
        if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) break;
        cairo_set_source(cr, pattern.get());
        slot.Argb = argb;
        slot.Pattern = std::move(pattern);
        ++_used;
        return;
    }
    cairo_set_source_rgba(cr, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
}

} // namespace Kelvane::Platform::Detail
