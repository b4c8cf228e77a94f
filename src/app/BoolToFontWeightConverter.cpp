#include "app/BoolToFontWeightConverter.h"

#include "platform/canvas/FontWeight.h"

#include <stdexcept>

namespace Kelvane {

std::any BoolToFontWeightConverter::Convert(const std::any& value, std::string_view, const std::any&,
                                            const std::string&)
{
    const bool* flag = std::any_cast<bool>(&value);
    return flag != nullptr && *flag ? Platform::FontWeights::Bold : Platform::FontWeights::Normal;
}

std::any BoolToFontWeightConverter::ConvertBack(const std::any&, std::string_view, const std::any&,
                                                const std::string&)
{
    throw std::logic_error("The method or operation is not implemented.");
}

} // namespace Kelvane
