#pragma once

#include <glib-object.h>

#include <string>

namespace Kelvane::Platform::Detail {

// The two object classes a page's markup may use beside GTK's:
// "KelvaneTranslateTransform" (target: a widget; x, y: double) and
// "KelvaneStoryboard" (target: a KelvaneTranslateTransform; target-property:
// "X" or "Y"; from, to: double; duration: milliseconds; easing: "linear" or
// "ease-out"). They only hold what the markup says; the wrappers act on it.
GType TranslateTransformType();
GType StoryboardType();

// Makes both classes, and the wrapping panel of WrapPanel.h, known by name,
// before a document that uses them loads.
void RegisterMarkupTypes();

struct StoryboardSettings {
    GObject* Target = nullptr;
    std::string TargetProperty;
    bool HasFrom = false;
    double From = 0;
    double To = 0;
    unsigned Duration = 250;
    std::string Easing;
};

// Reads a KelvaneStoryboard (Target stays owned by it).
StoryboardSettings ReadStoryboard(GObject* storyboard);

} // namespace Kelvane::Platform::Detail
