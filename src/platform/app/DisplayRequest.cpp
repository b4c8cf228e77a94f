#include "platform/app/DisplayRequest.h"

#include "platform/app/Application.h"
#include "platform/app/Window.h"

#include <gtk/gtk.h>

#include <stdexcept>

namespace Kelvane::Platform {

namespace {

int activeCount = 0;
// The inhibition and the application that holds it.
guint cookie = 0;
GtkApplication* inhibitor = nullptr;

void Inhibit()
{
    if (!Application::HasCurrent()) return;
    GtkApplication* application = Application::Current().GtkApplication().gobj();
    if (!g_application_get_is_registered(G_APPLICATION(application))) return;
    GtkWindow* window = Window::HasCurrent() ? Window::Current().GtkWindow().gobj() : nullptr;
    const auto flags = static_cast<GtkApplicationInhibitFlags>(GTK_APPLICATION_INHIBIT_IDLE |
                                                               GTK_APPLICATION_INHIBIT_SUSPEND);
    cookie = gtk_application_inhibit(application, window, flags, "Keeping the map on screen");
    if (cookie != 0) inhibitor = GTK_APPLICATION(g_object_ref(application));
}

void Uninhibit()
{
    if (cookie != 0 && inhibitor) gtk_application_uninhibit(inhibitor, cookie);
    if (inhibitor) g_object_unref(inhibitor);
    cookie = 0;
    inhibitor = nullptr;
}

} // namespace

DisplayRequest::~DisplayRequest()
{
    while (_active > 0) RequestRelease();
}

void DisplayRequest::RequestActive()
{
    ++_active;
    // A failed inhibition is retried by the next first request.
    if (++activeCount == 1 || cookie == 0) {
        Uninhibit();
        Inhibit();
    }
}

void DisplayRequest::RequestRelease()
{
    if (_active == 0) throw std::logic_error("The display request is not active.");
    --_active;
    if (--activeCount == 0) Uninhibit();
}

int DisplayRequest::ActiveCount() noexcept { return activeCount; }

bool DisplayRequest::IsInhibiting() noexcept { return cookie != 0; }

} // namespace Kelvane::Platform
