#include "platform/ui/ProgressBar.h"

#include <glibmm/main.h>

#include <algorithm>

namespace Kelvane::Platform {

ProgressBar::ProgressBar(Gtk::ProgressBar& bar) : FrameworkElement(bar), _bar(bar) { Show(); }

ProgressBar::~ProgressBar() { _pulse.disconnect(); }

void ProgressBar::SetValue(double value)
{
    _value = value;
    Show();
}

void ProgressBar::SetMinimum(double minimum)
{
    _minimum = minimum;
    Show();
}

void ProgressBar::SetMaximum(double maximum)
{
    _maximum = maximum;
    Show();
}

void ProgressBar::SetIsIndeterminate(bool indeterminate)
{
    if (indeterminate == _indeterminate) return;
    _indeterminate = indeterminate;
    _pulse.disconnect();
    if (_indeterminate) {
        _bar.pulse();
        _pulse = Glib::signal_timeout().connect(
            [this] {
                _bar.pulse();
                return true;
            },
            100);
    }
    Show();
}

void ProgressBar::Show()
{
    if (_indeterminate) return;
    const double span = _maximum - _minimum;
    const double fraction = span > 0 ? (_value - _minimum) / span : 0;
    _bar.set_fraction(std::clamp(fraction, 0.0, 1.0));
}

} // namespace Kelvane::Platform
