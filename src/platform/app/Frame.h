#pragma once

#include "platform/app/NavigationFailedEventArgs.h"
#include "platform/app/Page.h"
#include "platform/events/Event.h"
#include "platform/ui/FrameworkElement.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace Kelvane::Platform {

// Shows one page at a time.
class Frame final : public FrameworkElement {
public:
    static constexpr ElementKind StaticKind = ElementKind::Grid;

    Frame();

    ElementKind Kind() const noexcept override { return StaticKind; }

    // Makes a TPage and shows it. A page constructor that throws raises
    // NavigationFailed; unhandled, the failure is rethrown. Answers whether
    // the page is shown. The parameter is handed to nobody (pages take none).
    template <class TPage>
    bool Navigate(const std::any& parameter = {})
    {
        (void)parameter;
        return Navigate(PageTypeName(typeid(TPage)), [] { return std::make_shared<TPage>(); });
    }
    bool Navigate(const std::string& pageType, const std::function<std::shared_ptr<Page>()>& create);

    // None before the first navigation.
    const std::shared_ptr<Page>& Content() const noexcept { return _page; }

    // Unloads the page (the window calls it).
    void Unload();

    Event<Frame&, NavigationFailedEventArgs&> NavigationFailed;

private:
    static std::string PageTypeName(const std::type_info& type);

    std::shared_ptr<Page> _page;
};

} // namespace Kelvane::Platform
