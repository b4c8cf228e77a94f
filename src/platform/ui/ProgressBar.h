#pragma once

#include "platform/ui/FrameworkElement.h"

#include <gtkmm/progressbar.h>
#include <sigc++/connection.h>

namespace Kelvane::Platform {

// Over a GtkProgressBar. Range Minimum to Maximum, 0 to 100 at first.
class ProgressBar final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::ProgressBar;

    explicit ProgressBar(Gtk::ProgressBar& bar);
    ~ProgressBar() override;

    ElementKind Kind() const noexcept override { return StaticKind; }

    double Value() const noexcept { return _value; }
    void SetValue(double value);
    double Minimum() const noexcept { return _minimum; }
    void SetMinimum(double minimum);
    double Maximum() const noexcept { return _maximum; }
    void SetMaximum(double maximum);

    // While true the bar pulses and Value is not shown.
    bool IsIndeterminate() const noexcept { return _indeterminate; }
    void SetIsIndeterminate(bool indeterminate);

private:
    void Show();

    Gtk::ProgressBar& _bar;
    double _value = 0;
    double _minimum = 0;
    double _maximum = 100;
    bool _indeterminate = false;
    sigc::connection _pulse;
};

} // namespace Kelvane::Platform
