#pragma once

#include "platform/app/VisibilityChangedEventArgs.h"
#include "platform/app/detail/WindowFit.h"
#include "platform/events/Event.h"
#include "platform/ui/FrameworkElement.h"

#include <gtkmm/window.h>

#include <memory>
#include <vector>

namespace Kelvane::Platform {

// The top-level window. The newest window alive is the current one; the
// application makes one before it delivers the launch, tests make their own.
// Hidden until Activate. UI thread only.
class Window {
public:
    // A window of its own (not yet part of an application).
    Window();
    // Over an application's window, which stays the caller's.
    explicit Window(Gtk::Window& window);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Throws std::logic_error when there is no window.
    static Window& Current();
    static bool HasCurrent() noexcept;

    const std::shared_ptr<FrameworkElement>& Content() const noexcept { return _content; }
    // Shows the element as the window's only child; the element it replaces
    // is unloaded (a page raises Unloaded).
    void SetContent(std::shared_ptr<FrameworkElement> content);

    // Shows the window and brings it to the front; the first time maximised
    // when its default size does not fit the screen (see Detail::WindowFit).
    void Activate();
    // Closes it as the user would: the content is unloaded, Closed is raised,
    // then the window goes away (the application ends with its last window).
    void Close();

    bool Visible() const noexcept { return _visible; }

    Gtk::Window& GtkWindow() const noexcept { return *_window; }

    // Minimised or hidden, and restored or shown again; only on changes.
    Event<Window&, VisibilityChangedEventArgs&> VisibilityChanged;
    Event<Window&> Closed;

private:
    void Wire();
    void UpdateVisible();
    bool OnCloseRequest();

    std::unique_ptr<Gtk::Window> _owned;
    Gtk::Window* _window = nullptr;
    std::shared_ptr<FrameworkElement> _content;
    std::vector<sigc::connection> _connections;
    std::vector<Glib::RefPtr<Gtk::EventController>> _controllers;
    Detail::WindowFit _fit;
    Window* _previous = nullptr;
    bool _visible = false;
    bool _closed = false;
    gulong _stateHandler = 0;
};

} // namespace Kelvane::Platform
