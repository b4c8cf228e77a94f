#include "platform/app/Window.h"

#include "platform/app/Frame.h"
#include "platform/app/Page.h"
#include "platform/app/SystemNavigationManager.h"
#include "platform/app/detail/WindowFit.h"
#include "platform/ui/detail/Guarded.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>

#include <stdexcept>

namespace Kelvane::Platform {

namespace {

Window* current = nullptr;

// The mouse's back button as GDK numbers it.
constexpr guint BackButton = 8;

void Unload(FrameworkElement* content)
{
    if (auto* frame = dynamic_cast<Frame*>(content)) {
        frame->Unload();
    } else if (auto* page = dynamic_cast<Page*>(content)) {
        page->Unload();
    }
}

} // namespace

Window::Window() : _owned(std::make_unique<Gtk::Window>()), _window(_owned.get()) { Wire(); }

Window::Window(Gtk::Window& window) : _window(&window) { Wire(); }

Window::~Window()
{
    if (_stateHandler != 0 && !_closed) {
        if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(_window->gobj()))) {
            g_signal_handler_disconnect(surface, _stateHandler);
        }
    }
    for (sigc::connection& connection : _connections) connection.disconnect();
    // A closed window is gone already, and its controllers with it.
    if (!_closed) {
        for (const auto& controller : _controllers) _window->remove_controller(controller);
    }
    if (current == this) current = _previous;
}

Window& Window::Current()
{
    if (!current) throw std::logic_error("There is no window.");
    return *current;
}

bool Window::HasCurrent() noexcept { return current != nullptr; }

void Window::Wire()
{
    _previous = current;
    current = this;

    _connections.push_back(_window->signal_close_request().connect([this] { return OnCloseRequest(); }, false));
    _connections.push_back(_window->property_visible().signal_changed().connect([this] { UpdateVisible(); }));
    _connections.push_back(_window->signal_realize().connect([this] {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(_window->gobj()));
        if (!surface || !GDK_IS_TOPLEVEL(surface)) return;
        const auto onState = +[](GObject*, GParamSpec*, gpointer self) { static_cast<Window*>(self)->UpdateVisible(); };
        _stateHandler = g_signal_connect(surface, "notify::state", G_CALLBACK(onState), this);
    }));
    _connections.push_back(_window->signal_unrealize().connect([this] {
        if (_stateHandler == 0) return;
        if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(_window->gobj()))) {
            g_signal_handler_disconnect(surface, _stateHandler);
        }
        _stateHandler = 0;
    }));

    // Bubbling: a focused widget that uses the key keeps it.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [](guint keyval, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
            const bool back = (keyval == GDK_KEY_Escape && modifiers == Gdk::ModifierType{}) ||
                              ((keyval == GDK_KEY_Left || keyval == GDK_KEY_KP_Left) &&
                               modifiers == Gdk::ModifierType::ALT_MASK) ||
                              keyval == GDK_KEY_Back;
            if (!back) return false;
            bool handled = false;
            Detail::Guarded([&] { handled = SystemNavigationManager::GetForCurrentView().RequestBack(); });
            return handled;
        },
        false);
    _window->add_controller(keys);
    _controllers.push_back(keys);

    auto backButton = Gtk::GestureClick::create();
    backButton->set_button(BackButton);
    backButton->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    backButton->signal_pressed().connect([gesture = backButton.get()](int, double, double) {
        bool handled = false;
        Detail::Guarded([&] { handled = SystemNavigationManager::GetForCurrentView().RequestBack(); });
        if (handled) gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    });
    _window->add_controller(backButton);
    _controllers.push_back(backButton);
}

void Window::SetContent(std::shared_ptr<FrameworkElement> content)
{
    if (content == _content) return;
    std::shared_ptr<FrameworkElement> previous = std::move(_content);
    _content = std::move(content);
    if (previous) Unload(previous.get());
    if (_content) {
        _window->set_child(_content->Widget());
    } else {
        _window->unset_child();
    }
}

void Window::Activate()
{
    if (_closed) return;
    // Shown the first time at a size the screen cannot hold whole: maximised.
    if (!_window->get_realized()) _fit.Apply(*_window);
    _window->present();
}

void Window::Close()
{
    if (!_closed) _window->close();
}

void Window::UpdateVisible()
{
    // Closing hides the window too; nobody listens for that any more.
    if (_closed) return;
    bool visible = _window->get_visible();
    if (visible) {
        if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(_window->gobj()));
            surface && GDK_IS_TOPLEVEL(surface)) {
            visible = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) == 0;
        }
    }
    if (visible == _visible) return;
    _visible = visible;
    Detail::Guarded([&] {
        VisibilityChangedEventArgs args{visible};
        VisibilityChanged.Raise(*this, args);
    });
}

bool Window::OnCloseRequest()
{
    if (_closed) return false;
    _closed = true;
    Detail::Guarded([&] { Unload(_content.get()); });
    Detail::Guarded([&] { Closed.Raise(*this); });
    // GTK destroys the window.
    return false;
}

} // namespace Kelvane::Platform
