#pragma once

#include "platform/canvas/CanvasTextFormat.h"
#include "platform/canvas/detail/PathData.h"

#include <cairo.h>

#include <memory>
#include <string_view>
#include <vector>

namespace Kelvane::Platform::Detail {

// Glyphs of one run share a font.
struct GlyphRun {
    cairo_scaled_font_t* Font = nullptr;
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
};

// Text shaped once by pango and kept as positioned glyphs, so that any thread
// can draw it with cairo_show_glyphs (pango layouts belong to one thread).
// Positions are relative to the top left of the layout's logical box.
class GlyphLayout {
public:
    std::vector<cairo_glyph_t> Glyphs;
    std::vector<GlyphRun> Runs;
    float Width = 0.0f;  // logical box
    float Height = 0.0f;
    Bounds Ink;          // union of ink and logical box, relative like the glyphs

    GlyphLayout() = default;
    GlyphLayout(const GlyphLayout&) = delete;
    GlyphLayout& operator=(const GlyphLayout&) = delete;
    ~GlyphLayout();
};

// Shaped text by (text, size, weight, horizontal alignment), kept across
// frames since labels repeat. Safe to use from several threads.
class TextLayoutCache {
public:
    TextLayoutCache() = delete;

    static std::shared_ptr<const GlyphLayout> Get(std::string_view text, float fontSize, FontWeight weight,
                                                  CanvasHorizontalAlignment alignment);
};

} // namespace Kelvane::Platform::Detail
