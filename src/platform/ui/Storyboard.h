#pragma once

#include "platform/events/Event.h"
#include "platform/ui/DependencyObject.h"
#include "platform/ui/TransformAxis.h"
#include "platform/ui/TranslateTransform.h"

#include <glib-object.h>
#include <sigc++/connection.h>

#include <chrono>
#include <optional>

namespace Kelvane::Platform {

// One animation of a translate transform's X or Y to a value. In markup it is
// an object of class "KelvaneStoryboard" with the properties "target" (the id
// of a KelvaneTranslateTransform), "target-property" ("X" or "Y"), "to",
// optionally "from" (else it starts from the current value), "duration" (ms,
// default 250) and "easing" ("linear", the default, or "ease-out").
class Storyboard final : public DependencyObject {
public:
    static constexpr ElementKind StaticKind = ElementKind::Storyboard;

    enum class Easing { Linear, EaseOut };

    // A KelvaneStoryboard of a markup, whose target is `target`.
    Storyboard(GObject* object, TranslateTransform& target);
    // Made in code.
    Storyboard(TranslateTransform& target, TransformAxis property, double to, std::chrono::milliseconds duration,
               std::optional<double> from = std::nullopt, Easing easing = Easing::Linear);
    ~Storyboard() override;

    ElementKind Kind() const noexcept override { return StaticKind; }

    // Starts the animation (anew when it runs); the value changes on the UI
    // thread's main loop, about 60 times a second, whether the target is
    // shown or not, and ends exactly at "to".
    void Begin();
    // Stops where it is; Completed is not raised.
    void Stop();
    bool IsRunning() const noexcept { return _tick.connected(); }

    // After the last step of a run that was not stopped.
    Event<Storyboard&> Completed;

private:
    bool OnTick();
    double Current() const;
    void Set(double value);

    TranslateTransform& _target;
    TransformAxis _property = TransformAxis::X;
    std::optional<double> _from;
    double _to = 0;
    std::chrono::milliseconds _duration{250};
    Easing _easing = Easing::Linear;
    double _start = 0;
    std::chrono::steady_clock::time_point _began;
    sigc::connection _tick;
};

} // namespace Kelvane::Platform
