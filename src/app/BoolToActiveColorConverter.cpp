#include "app/BoolToActiveColorConverter.h"

#include "platform/canvas/Color.h"
#include "platform/ui/SolidColorBrush.h"

#include <stdexcept>

namespace Kelvane {

std::any BoolToActiveColorConverter::Convert(const std::any& value, std::string_view, const std::any&,
                                             const std::string&)
{
    const bool* flag = std::any_cast<bool>(&value);
    return Platform::SolidColorBrush(flag != nullptr && *flag ? Platform::Colors::Gold : Platform::Colors::White);
}

std::any BoolToActiveColorConverter::ConvertBack(const std::any&, std::string_view, const std::any&,
                                                 const std::string&)
{
    throw std::logic_error("The method or operation is not implemented.");
}

} // namespace Kelvane
