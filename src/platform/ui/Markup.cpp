#include "platform/ui/Markup.h"

#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListView.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/Rectangle.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/ToggleSwitch.h"
#include "platform/ui/TranslateTransform.h"
#include "platform/ui/detail/MarkupTypes.h"
#include "platform/ui/detail/WrapPanel.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>

#include <stdexcept>

namespace Kelvane::Platform {

namespace {

[[noreturn]] void Misfit(ElementKind kind, const std::string& name)
{
    throw std::invalid_argument("The element " + name + " is not a " + ElementKindName(kind));
}

// The C++ wrapper of a GTK object of type T; the object stays owned by the builder.
template <class T, class C>
T& WrapAs(GObject* object, GType type, ElementKind kind, const std::string& name)
{
    if (!G_TYPE_CHECK_INSTANCE_TYPE(object, type)) Misfit(kind, name);
    T* wrapper = dynamic_cast<T*>(Glib::wrap(reinterpret_cast<C*>(object)));
    if (!wrapper) Misfit(kind, name);
    return *wrapper;
}

} // namespace

std::shared_ptr<Markup> Markup::LoadFromFile(const std::filesystem::path& path)
{
    Detail::RegisterMarkupTypes();
    auto builder = Gtk::Builder::create();
    try {
        builder->add_from_file(path.string());
    } catch (const Glib::Error& error) {
        throw std::runtime_error("Cannot load the markup " + path.string() + ": " + error.what());
    }
    return std::shared_ptr<Markup>(new Markup(std::move(builder)));
}

std::shared_ptr<Markup> Markup::LoadFromString(std::string_view document)
{
    Detail::RegisterMarkupTypes();
    auto builder = Gtk::Builder::create();
    try {
        builder->add_from_string(std::string(document));
    } catch (const Glib::Error& error) {
        throw std::runtime_error(std::string("Cannot load the markup: ") + error.what());
    }
    return std::shared_ptr<Markup>(new Markup(std::move(builder)));
}

Markup::Markup(Glib::RefPtr<Gtk::Builder> builder) : _builder(std::move(builder)) {}

Markup::~Markup()
{
    // Storyboards hold their transforms: release them first.
    for (auto it = _elements.begin(); it != _elements.end();) {
        it = it->second->Kind() == ElementKind::Storyboard ? _elements.erase(it) : std::next(it);
    }
}

DependencyObject& Markup::Element(ElementKind kind, const std::string& name)
{
    if (const auto found = _elements.find(name); found != _elements.end()) {
        if (found->second->Kind() != kind) Misfit(kind, name);
        return *found->second;
    }
    std::unique_ptr<DependencyObject> element = Make(kind, name);
    DependencyObject& result = *element;
    _elements.emplace(name, std::move(element));
    return result;
}

Gtk::Widget& Markup::Widget(const std::string& name) const
{
    GObject* object = gtk_builder_get_object(_builder->gobj(), name.c_str());
    if (!object || !GTK_IS_WIDGET(object)) throw std::invalid_argument("The markup has no widget " + name);
    return *Glib::wrap(GTK_WIDGET(object));
}

std::unique_ptr<DependencyObject> Markup::Make(ElementKind kind, const std::string& name)
{
    GObject* object = gtk_builder_get_object(_builder->gobj(), name.c_str());
    if (!object) throw std::invalid_argument("The markup has no element " + name);
    switch (kind) {
    case ElementKind::Button:
        return std::make_unique<Button>(WrapAs<Gtk::Button, GtkButton>(object, GTK_TYPE_BUTTON, kind, name));
    case ElementKind::TextBlock:
        return std::make_unique<TextBlock>(WrapAs<Gtk::Label, GtkLabel>(object, GTK_TYPE_LABEL, kind, name));
    case ElementKind::Grid:
        return std::make_unique<Grid>(WrapAs<Gtk::Widget, GtkWidget>(object, GTK_TYPE_WIDGET, kind, name));
    case ElementKind::StackPanel:
        if (G_TYPE_CHECK_INSTANCE_TYPE(object, Detail::WrapPanelType())) {
            return std::make_unique<StackPanel>(WrapAs<Gtk::Widget, GtkWidget>(object, GTK_TYPE_WIDGET, kind, name));
        }
        return std::make_unique<StackPanel>(WrapAs<Gtk::Box, GtkBox>(object, GTK_TYPE_BOX, kind, name));
    case ElementKind::ToggleSwitch:
        return std::make_unique<ToggleSwitch>(WrapAs<Gtk::Switch, GtkSwitch>(object, GTK_TYPE_SWITCH, kind, name));
    case ElementKind::ListView:
        return std::make_unique<ListView>(WrapAs<Gtk::ListBox, GtkListBox>(object, GTK_TYPE_LIST_BOX, kind, name));
    case ElementKind::ProgressBar:
        return std::make_unique<ProgressBar>(
            WrapAs<Gtk::ProgressBar, GtkProgressBar>(object, GTK_TYPE_PROGRESS_BAR, kind, name));
    case ElementKind::Rectangle:
        return std::make_unique<Rectangle>(WrapAs<Gtk::Widget, GtkWidget>(object, GTK_TYPE_WIDGET, kind, name));
    case ElementKind::Border:
        return std::make_unique<Border>(WrapAs<Gtk::Widget, GtkWidget>(object, GTK_TYPE_WIDGET, kind, name));
    case ElementKind::RadioButton:
        return std::make_unique<RadioButton>(
            WrapAs<Gtk::CheckButton, GtkCheckButton>(object, GTK_TYPE_CHECK_BUTTON, kind, name));
    case ElementKind::CanvasControl:
        return std::make_unique<CanvasControl>(
            WrapAs<Gtk::DrawingArea, GtkDrawingArea>(object, GTK_TYPE_DRAWING_AREA, kind, name));
    case ElementKind::TranslateTransform:
        if (!G_TYPE_CHECK_INSTANCE_TYPE(object, Detail::TranslateTransformType())) Misfit(kind, name);
        return std::make_unique<TranslateTransform>(object);
    case ElementKind::Storyboard: {
        if (!G_TYPE_CHECK_INSTANCE_TYPE(object, Detail::StoryboardType())) Misfit(kind, name);
        GObject* target = Detail::ReadStoryboard(object).Target;
        const char* targetName = target ? gtk_buildable_get_buildable_id(GTK_BUILDABLE(target)) : nullptr;
        if (!targetName) throw std::invalid_argument("The storyboard " + name + " has no target");
        auto& transform = static_cast<TranslateTransform&>(Element(ElementKind::TranslateTransform, targetName));
        return std::make_unique<Storyboard>(object, transform);
    }
    }
    Misfit(kind, name);
}

} // namespace Kelvane::Platform
