#include "platform/ui/Storyboard.h"

#include "platform/ui/detail/Guarded.h"
#include "platform/ui/detail/MarkupTypes.h"

#include <glibmm/main.h>

#include <algorithm>
#include <stdexcept>

namespace Kelvane::Platform {

namespace {

constexpr unsigned FrameMilliseconds = 16;

} // namespace

Storyboard::Storyboard(GObject* object, TranslateTransform& target) : _target(target)
{
    if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, Detail::StoryboardType())) {
        throw std::invalid_argument("Not a KelvaneStoryboard");
    }
    const Detail::StoryboardSettings settings = Detail::ReadStoryboard(object);
    if (settings.TargetProperty == "X") {
        _property = TransformAxis::X;
    } else if (settings.TargetProperty == "Y") {
        _property = TransformAxis::Y;
    } else {
        throw std::invalid_argument("A KelvaneStoryboard animates X or Y, not " + settings.TargetProperty);
    }
    if (settings.HasFrom) _from = settings.From;
    _to = settings.To;
    _duration = std::chrono::milliseconds(settings.Duration);
    if (settings.Easing == "ease-out") {
        _easing = Easing::EaseOut;
    } else if (settings.Easing != "linear") {
        throw std::invalid_argument("Unknown easing " + settings.Easing);
    }
}

Storyboard::Storyboard(TranslateTransform& target, TransformAxis property, double to,
                       std::chrono::milliseconds duration, std::optional<double> from, Easing easing)
    : _target(target), _property(property), _from(from), _to(to), _duration(duration), _easing(easing)
{
}

Storyboard::~Storyboard() { _tick.disconnect(); }

void Storyboard::Begin()
{
    _tick.disconnect();
    _start = _from.value_or(Current());
    Set(_start);
    _began = std::chrono::steady_clock::now();
    _tick = Glib::signal_timeout().connect([this] { return OnTick(); }, FrameMilliseconds);
}

void Storyboard::Stop() { _tick.disconnect(); }

bool Storyboard::OnTick()
{
    const auto elapsed = std::chrono::steady_clock::now() - _began;
    using Seconds = std::chrono::duration<double>;
    const double t = _duration.count() > 0 ? std::min(1.0, Seconds(elapsed) / Seconds(_duration)) : 1.0;
    const double eased = _easing == Easing::EaseOut ? 1 - (1 - t) * (1 - t) * (1 - t) : t;
    Set(t >= 1 ? _to : _start + (_to - _start) * eased);
    if (t < 1) return true;
    // The handler may unhook itself, or begin this storyboard again.
    _tick.disconnect();
    Detail::Guarded([this] {
        const Event<Storyboard&> handlers = Completed;
        handlers.Raise(*this);
    });
    // A new run has a timeout of its own.
    return false;
}

double Storyboard::Current() const { return _property == TransformAxis::X ? _target.X() : _target.Y(); }

void Storyboard::Set(double value)
{
    if (_property == TransformAxis::X) {
        _target.SetX(value);
    } else {
        _target.SetY(value);
    }
}

} // namespace Kelvane::Platform
