#pragma once

#include <glibmm/wrap.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace Kelvane::Platform::Detail {

// A widget made in code for a wrapper: the C object is sunk and owned by the
// returned pointer; its C++ wrapper lives as long as the C object.
template <class T>
Glib::RefPtr<T> OwnedWidget(GtkWidget* widget)
{
    g_object_ref_sink(widget);
    T* wrapper = dynamic_cast<T*>(Glib::wrap(widget));
    return Glib::make_refptr_for_instance<T>(wrapper);
}

} // namespace Kelvane::Platform::Detail
