#pragma once

#include <gtkmm/box.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Platform::Detail {

// A modal window with a title, a content widget and a row of buttons, which
// ends once: with the index of a button, by Enter (the default button), by
// Escape or the window's close (the cancel button). Without a cancel button
// Escape does nothing and the window cannot be closed but by a button.
class DialogWindow : public std::enable_shared_from_this<DialogWindow> {
public:
    struct Settings {
        // The window it belongs to and fits within, when there is one.
        Gtk::Window* Parent = nullptr;
        std::string Title;
        std::vector<std::string> Buttons;
        std::optional<int> DefaultButton;
        std::optional<int> CancelButton;
        // Escape and the window's close end it with this when there is no cancel button.
        std::optional<int> EscapeResult;
    };

    // `content` is shown above the buttons until the dialog ends; `done` then
    // gets the result, from the main loop after the window has gone.
    static std::shared_ptr<DialogWindow> Show(Settings settings, Gtk::Widget& content, std::function<void(int)> done);

    static DialogWindow* Open() noexcept;
    Gtk::Window& Window() const noexcept { return *_window; }

    void End(int result);

    ~DialogWindow();

private:
    DialogWindow(Settings settings, Gtk::Widget& content, std::function<void(int)> done);
    void Build();
    void EndByEscape();

    Settings _settings;
    std::unique_ptr<Gtk::Window> _window;
    Glib::RefPtr<Gtk::Widget> _content;
    Gtk::Box* _contentArea = nullptr;
    std::function<void(int)> _done;
    bool _ended = false;
};

} // namespace Kelvane::Platform::Detail
