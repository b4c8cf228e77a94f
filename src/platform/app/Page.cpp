#include "platform/app/Page.h"

#include "platform/ui/detail/Guarded.h"
#include "platform/ui/detail/OwnedWidget.h"

#include <glibmm/main.h>

namespace Kelvane::Platform {

Page::Page()
    : FrameworkElement(*Detail::OwnedWidget<Gtk::Box>(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))),
      _box(static_cast<Gtk::Box&>(Widget()))
{
    _box.set_hexpand(true);
    _box.set_vexpand(true);
    Track(_box.signal_map().connect([this] { OnMap(); }));
}

Page::~Page()
{
    if (_tickCallback != 0) _box.remove_tick_callback(_tickCallback);
}

void Page::SetContent(Gtk::Widget& content)
{
    if (_content == &content) return;
    if (_content) _box.remove(*_content);
    _content = &content;
    content.set_hexpand(true);
    content.set_vexpand(true);
    _box.append(content);
}

void Page::OnMap()
{
    if (_loaded || _loadPending || _unloaded) return;
    _loadPending = true;
    // The first frame lays the page out; Loaded comes after it, so that
    // every element has its size.
    _tickCallback = _box.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        _tickCallback = 0;
        Track(Glib::signal_idle().connect([this] {
            if (_loadPending && !_unloaded) {
                _loadPending = false;
                _loaded = true;
                Detail::Guarded([this] {
                    RoutedEventArgs args;
                    Loaded.Raise(*this, args);
                });
            }
            return false;
        }));
        return false;
    });
}

void Page::Unload()
{
    _loadPending = false;
    if (!_loaded || _unloaded) {
        _unloaded = true;
        return;
    }
    _unloaded = true;
    Detail::Guarded([this] {
        RoutedEventArgs args;
        Unloaded.Raise(*this, args);
    });
}

} // namespace Kelvane::Platform
