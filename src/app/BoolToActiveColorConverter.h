#pragma once

#include "platform/ui/IValueConverter.h"

namespace Kelvane {

// The active installed map's colour: a Gold brush for the boolean true, a
// White one for anything else (false, nothing, a value of another type).
class BoolToActiveColorConverter final : public Platform::IValueConverter {
public:
    BoolToActiveColorConverter() = default;

    // A new Platform::SolidColorBrush.
    std::any Convert(const std::any& value, std::string_view targetType, const std::any& parameter,
                     const std::string& language) override;
    // Throws std::logic_error: the bindings are one-way.
    std::any ConvertBack(const std::any& value, std::string_view targetType, const std::any& parameter,
                         const std::string& language) override;
};

} // namespace Kelvane
