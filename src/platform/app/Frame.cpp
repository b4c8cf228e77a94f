#include "platform/app/Frame.h"

#include "platform/ui/detail/OwnedWidget.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Kelvane::Platform {

Frame::Frame() : FrameworkElement(*Detail::OwnedWidget<Gtk::Box>(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)))
{
    Widget().set_hexpand(true);
    Widget().set_vexpand(true);
}

bool Frame::Navigate(const std::string& pageType, const std::function<std::shared_ptr<Page>()>& create)
{
    std::shared_ptr<Page> page;
    try {
        page = create();
    } catch (...) {
        NavigationFailedEventArgs args{pageType, std::current_exception(), false};
        NavigationFailed.Raise(*this, args);
        if (!args.Handled) std::rethrow_exception(args.Exception);
        return false;
    }
    auto& box = static_cast<Gtk::Box&>(Widget());
    if (_page) {
        _page->Unload();
        box.remove(_page->Widget());
    }
    _page = std::move(page);
    if (_page) box.append(_page->Widget());
    return true;
}

void Frame::Unload()
{
    if (_page) _page->Unload();
}

std::string Frame::PageTypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace Kelvane::Platform
