#include "platform/canvas/detail/SolidPatterns.h"

namespace Kelvane::Platform::Detail {

SolidPatterns::~SolidPatterns()
{
    for (const Slot& slot : _slots)
        if (slot.Pattern != nullptr) cairo_pattern_destroy(slot.Pattern);
}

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
        if (slot.Pattern != nullptr && slot.Argb == argb) {
            cairo_set_source(cr, slot.Pattern);
            return;
        }
        if (slot.Pattern != nullptr) continue;
        // Kept below half full, so that probes stay short.
        if (_used >= Slots / 2) break;
        cairo_pattern_t* pattern =
            cairo_pattern_create_rgba(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
        if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
            cairo_pattern_destroy(pattern);
            break;
        }
        slot.Argb = argb;
        slot.Pattern = pattern;
        ++_used;
        cairo_set_source(cr, pattern);
        return;
    }
    cairo_set_source_rgba(cr, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
}

} // namespace Kelvane::Platform::Detail
