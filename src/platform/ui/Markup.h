#pragma once

#include "platform/ui/DependencyObject.h"
#include "platform/ui/ElementKind.h"

#include <gtkmm/builder.h>
#include <gtkmm/widget.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Kelvane::Platform {

// A loaded GtkBuilder document whose object ids are element names, and the
// element wrappers made over its objects. A page binds each of its elements
// by name (Get); a list's row template loads one small markup per row. Besides GTK's own classes a document may use
// "KelvaneTranslateTransform" and "KelvaneStoryboard" (see those wrappers).
//
// What each kind needs in the document: Button a GtkButton, TextBlock a
// GtkLabel, StackPanel a GtkBox, ToggleSwitch a GtkSwitch, ListView a
// GtkListBox, ProgressBar a GtkProgressBar, RadioButton a GtkCheckButton,
// CanvasControl a GtkDrawingArea; Grid, Rectangle and Border any widget.
class Markup {
public:
    // Throw std::runtime_error with GTK's message when the document does not load.
    static std::shared_ptr<Markup> LoadFromFile(const std::filesystem::path& path);
    static std::shared_ptr<Markup> LoadFromString(std::string_view document);

    Markup(const Markup&) = delete;
    Markup& operator=(const Markup&) = delete;
    ~Markup();

    // The wrapper of kind `kind` over the object `name`: made at the first
    // request and owned by the markup; the same wrapper afterwards. Throws
    // std::invalid_argument when there is no such object, when it does not fit
    // the kind, or when the name was asked for before as another kind.
    DependencyObject& Element(ElementKind kind, const std::string& name);

    template <class T>
    T& Get(const std::string& name)
    {
        return static_cast<T&>(Element(T::StaticKind, name));
    }

    // A widget of the document (e.g. the page's root); throws
    // std::invalid_argument when there is none of that name.
    Gtk::Widget& Widget(const std::string& name) const;

    const Glib::RefPtr<Gtk::Builder>& Builder() const noexcept { return _builder; }

private:
    explicit Markup(Glib::RefPtr<Gtk::Builder> builder);
    std::unique_ptr<DependencyObject> Make(ElementKind kind, const std::string& name);

    Glib::RefPtr<Gtk::Builder> _builder;
    std::map<std::string, std::unique_ptr<DependencyObject>> _elements;
};

} // namespace Kelvane::Platform
