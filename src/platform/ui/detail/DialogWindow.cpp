#include "platform/ui/detail/DialogWindow.h"

#include "platform/async/Dispatcher.h"
#include "platform/ui/detail/Guarded.h"
#include "platform/ui/detail/OwnedWidget.h"

#include <giomm/simpleactiongroup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <glibmm/markup.h>
#include <gtkmm/shortcutcontroller.h>

#include <algorithm>
#include <stdexcept>

namespace Kelvane::Platform::Detail {

namespace {

std::shared_ptr<DialogWindow> open;

// What the title, the buttons and the margins take, and the content's
// height limits.
constexpr int ChromeHeight = 200;
constexpr int MinScrollHeight = 160;
constexpr int DefaultScrollHeight = 480;

} // namespace

std::shared_ptr<DialogWindow> DialogWindow::Show(Settings settings, Gtk::Widget& content,
                                                 std::function<void(int)> done)
{
    if (open) throw std::runtime_error("A dialog is already open.");
    std::shared_ptr<DialogWindow> dialog(new DialogWindow(std::move(settings), content, std::move(done)));
    dialog->Build();
    open = dialog;
    dialog->_window->present();
    return dialog;
}

DialogWindow* DialogWindow::Open() noexcept { return open.get(); }

DialogWindow::DialogWindow(Settings settings, Gtk::Widget& content, std::function<void(int)> done)
    : _settings(std::move(settings)), _done(std::move(done))
{
    g_object_ref_sink(content.gobj());
    _content = Glib::make_refptr_for_instance<Gtk::Widget>(&content);
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::Build()
{
    _window = std::make_unique<Gtk::Window>();
    _window->set_modal(true);
    _window->set_resizable(false);
    _window->set_title(_settings.Title);
    // As wide as a phone's screen, and never wider than the window it belongs to.
    int width = 360;
    if (Gtk::Window* parent = _settings.Parent) {
        _window->set_transient_for(*parent);
        if (parent->get_width() > 0) width = std::min(width, parent->get_width());
    }
    _window->set_default_size(width, -1);
    _window->add_css_class("kelvane-dialog");

    auto* layout = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    layout->set_margin(18);
    if (!_settings.Title.empty()) {
        auto* title = Gtk::make_managed<Gtk::Label>(_settings.Title);
        title->set_xalign(0);
        title->set_wrap(true);
        title->add_css_class("title-3");
        title->set_markup("<b>" + Glib::Markup::escape_text(_settings.Title) + "</b>");
        layout->append(*title);
    }
    _contentArea = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    _contentArea->append(*_content);
    // A long content scrolls inside a dialog that still fits the window.
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    const int parentHeight = _settings.Parent ? _settings.Parent->get_height() : 0;
    scroller->set_max_content_height(parentHeight > 0 ? std::max(MinScrollHeight, parentHeight - ChromeHeight)
                                                      : DefaultScrollHeight);
    scroller->set_child(*_contentArea);
    layout->append(*scroller);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    buttons->set_halign(Gtk::Align::END);
    for (std::size_t i = 0; i < _settings.Buttons.size(); ++i) {
        auto* button = Gtk::make_managed<Gtk::Button>(_settings.Buttons[i]);
        const int index = static_cast<int>(i);
        button->signal_clicked().connect([weak = weak_from_this(), index] {
            if (auto self = weak.lock()) self->End(index);
        });
        if (_settings.DefaultButton == index) {
            button->add_css_class("suggested-action");
            _window->set_default_widget(*button);
        }
        buttons->append(*button);
    }
    layout->append(*buttons);
    _window->set_child(*layout);

    // Enter and Escape go through named actions, so that the keys, and tests,
    // take the same path.
    auto actions = Gio::SimpleActionGroup::create();
    actions->add_action("default", [weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->_settings.DefaultButton) self->End(*self->_settings.DefaultButton);
    });
    actions->add_action("cancel", [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->EndByEscape();
    });
    const auto choose = [weak = weak_from_this()](const Glib::VariantBase& parameter) {
        auto self = weak.lock();
        if (!self) return;
        const int index = Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get();
        if (index >= 0 && static_cast<std::size_t>(index) < self->_settings.Buttons.size()) self->End(index);
    };
    actions->add_action_with_parameter("choose", Glib::VariantType("i"), choose);
    _window->insert_action_group("dialog", actions);

    auto shortcuts = Gtk::ShortcutController::create();
    // Ahead of the focused widget, so that Enter on a focused radio button or
    // another button still chooses the default.
    shortcuts->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    for (guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_ISO_Enter}) {
        shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(key, Gdk::ModifierType{}),
                                                      Gtk::NamedAction::create("dialog.default")));
    }
    shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape, Gdk::ModifierType{}),
                                                  Gtk::NamedAction::create("dialog.cancel")));
    _window->add_controller(shortcuts);

    _window->signal_close_request().connect(
        [weak = weak_from_this()] {
            if (auto self = weak.lock(); self && !self->_ended) self->EndByEscape();
            // The window goes only through End.
            return true;
        },
        false);
}

void DialogWindow::EndByEscape()
{
    if (_settings.CancelButton) {
        End(*_settings.CancelButton);
    } else if (_settings.EscapeResult) {
        End(*_settings.EscapeResult);
    }
}

void DialogWindow::End(int result)
{
    if (_ended) return;
    _ended = true;
    // The caller's content outlives the dialog.
    if (_contentArea) _contentArea->remove(*_content);
    _window->destroy();
    std::shared_ptr<DialogWindow> self = shared_from_this();
    if (open == self) open.reset();
    // The window goes, and the caller hears of it, once the click's emission has unwound.
    Dispatcher::Post([self = std::move(self), done = std::move(_done), result]() mutable {
        self.reset();
        done(result);
    });
}

} // namespace Kelvane::Platform::Detail
