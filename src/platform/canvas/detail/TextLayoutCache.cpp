#include "platform/canvas/detail/TextLayoutCache.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace Kelvane::Platform::Detail {

GlyphLayout::~GlyphLayout()
{
    for (const GlyphRun& run : Runs) cairo_scaled_font_destroy(run.Font);
}

namespace {

constexpr const char* DefaultFamily = "DejaVu Sans";
constexpr std::size_t MaxCached = 4096;

struct GObjectDeleter {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* description) const noexcept { pango_font_description_free(description); }
};
struct IterDeleter {
    void operator()(PangoLayoutIter* iter) const noexcept { pango_layout_iter_free(iter); }
};
struct FontOptionsDeleter {
    void operator()(cairo_font_options_t* options) const noexcept { cairo_font_options_destroy(options); }
};

// Pango objects of one thread (pango's default font map is per thread).
class Shaper {
public:
    Shaper()
    {
        PangoFontMap* fontMap = pango_cairo_font_map_get_default(); // not owned
        _context.reset(pango_font_map_create_context(fontMap));
        if (!_context) throw std::runtime_error("pango context");
        std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options(cairo_font_options_create());
        cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(_context.get(), options.get());
        _layout.reset(pango_layout_new(_context.get()));
        _description.reset(pango_font_description_from_string(DefaultFamily));
        if (!_layout || !_description) throw std::runtime_error("pango layout");
    }

    std::shared_ptr<GlyphLayout> Shape(std::string_view text, float fontSize, FontWeight weight,
                                       CanvasHorizontalAlignment alignment)
    {
        pango_font_description_set_absolute_size(_description.get(), static_cast<double>(fontSize) * PANGO_SCALE);
        pango_font_description_set_weight(_description.get(), static_cast<PangoWeight>(weight.Weight));
        pango_layout_set_font_description(_layout.get(), _description.get());
        pango_layout_set_alignment(_layout.get(), alignment == CanvasHorizontalAlignment::Center  ? PANGO_ALIGN_CENTER
                                                  : alignment == CanvasHorizontalAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                                                   : PANGO_ALIGN_LEFT);
        if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
            pango_layout_set_text(_layout.get(), text.data(), static_cast<int>(text.size()));
        } else {
            std::unique_ptr<gchar, decltype(&g_free)> valid(
                g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
            pango_layout_set_text(_layout.get(), valid.get(), -1);
        }

        auto result = std::make_shared<GlyphLayout>();
        PangoRectangle ink{}, logical{};
        pango_layout_get_extents(_layout.get(), &ink, &logical);
        const double originX = logical.x, originY = logical.y;
        result->Width = static_cast<float>(logical.width) / PANGO_SCALE;
        result->Height = static_cast<float>(logical.height) / PANGO_SCALE;
        const int minX = std::min(ink.x, logical.x), minY = std::min(ink.y, logical.y);
        const int maxX = std::max(ink.x + ink.width, logical.x + logical.width);
        const int maxY = std::max(ink.y + ink.height, logical.y + logical.height);
        result->Ink = {static_cast<float>((minX - originX) / PANGO_SCALE), static_cast<float>((minY - originY) / PANGO_SCALE),
                       static_cast<float>((maxX - originX) / PANGO_SCALE), static_cast<float>((maxY - originY) / PANGO_SCALE)};

        std::unique_ptr<PangoLayoutIter, IterDeleter> iter(pango_layout_get_iter(_layout.get()));
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter.get());
            if (run == nullptr) continue; // end of a line
            cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
            if (font == nullptr || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) continue;
            PangoRectangle runLogical{};
            pango_layout_iter_get_run_extents(iter.get(), nullptr, &runLogical);
            const int baseline = pango_layout_iter_get_baseline(iter.get());
            const auto first = static_cast<std::uint32_t>(result->Glyphs.size());
            int x = runLogical.x;
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& info = run->glyphs->glyphs[i];
                if (info.glyph != PANGO_GLYPH_EMPTY && (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0) {
                    result->Glyphs.push_back(cairo_glyph_t{info.glyph, (x + info.geometry.x_offset - originX) / PANGO_SCALE,
                                                           (baseline + info.geometry.y_offset - originY) / PANGO_SCALE});
                }
                x += info.geometry.width;
            }
            const auto count = static_cast<std::uint32_t>(result->Glyphs.size()) - first;
            if (count == 0) continue;
            result->Runs.push_back(GlyphRun{cairo_scaled_font_reference(font), first, count});
        } while (pango_layout_iter_next_run(iter.get()));
        return result;
    }

private:
    std::unique_ptr<PangoContext, GObjectDeleter> _context;
    std::unique_ptr<PangoLayout, GObjectDeleter> _layout;
    std::unique_ptr<PangoFontDescription, FontDescriptionDeleter> _description;
};

struct Cache {
    std::mutex Mutex;
    std::unordered_map<std::string, std::shared_ptr<const GlyphLayout>> Layouts;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

} // namespace

std::shared_ptr<const GlyphLayout> TextLayoutCache::Get(std::string_view text, float fontSize, FontWeight weight,
                                                        CanvasHorizontalAlignment alignment)
{
    // Key: size, weight and alignment bytes, then the text; the buffer is
    // reused so a hit allocates nothing.
    thread_local std::string key;
    key.resize(sizeof fontSize + sizeof weight.Weight + 1);
    std::memcpy(key.data(), &fontSize, sizeof fontSize);
    std::memcpy(key.data() + sizeof fontSize, &weight.Weight, sizeof weight.Weight);
    key[sizeof fontSize + sizeof weight.Weight] = static_cast<char>(alignment);
    key.append(text);

    Cache& cache = TheCache();
    {
        std::lock_guard lock(cache.Mutex);
        if (auto found = cache.Layouts.find(key); found != cache.Layouts.end()) return found->second;
    }
    thread_local Shaper shaper;
    std::shared_ptr<const GlyphLayout> layout = shaper.Shape(text, fontSize, weight, alignment);
    std::lock_guard lock(cache.Mutex);
    if (cache.Layouts.size() >= MaxCached) cache.Layouts.clear();
    return cache.Layouts.try_emplace(key, std::move(layout)).first->second;
}

} // namespace Kelvane::Platform::Detail
