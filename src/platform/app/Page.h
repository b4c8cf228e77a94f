#pragma once

#include "platform/events/Event.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/RoutedEventArgs.h"

#include <gtkmm/box.h>

namespace Kelvane::Platform {

// The base of a page: a box that fills the window and holds the page's
// markup root. Loaded is raised once the page is first shown in a window and
// has its size; Unloaded when it leaves the window (the window closes or
// gets other content).
class Page : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::Grid;

    Page();
    ~Page() override;

    ElementKind Kind() const noexcept override { return StaticKind; }

    // The page's visible content, e.g. the root of its markup.
    void SetContent(Gtk::Widget& content);

    bool IsLoaded() const noexcept { return _loaded; }

    Event<Page&, RoutedEventArgs&> Loaded;
    Event<Page&, RoutedEventArgs&> Unloaded;

    // Raises Unloaded when the page is loaded (the window calls it).
    void Unload();

private:
    void OnMap();

    Gtk::Box& _box;
    Gtk::Widget* _content = nullptr;
    bool _loaded = false;
    bool _unloaded = false;
    bool _loadPending = false;
    guint _tickCallback = 0;
};

} // namespace Kelvane::Platform
