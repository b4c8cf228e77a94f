#pragma once

#include "platform/ui/IValueConverter.h"

namespace Kelvane {

// The active installed map's weight: Bold for the boolean true, Normal for
// anything else.
class BoolToFontWeightConverter final : public Platform::IValueConverter {
public:
    BoolToFontWeightConverter() = default;

    // A Platform::FontWeight.
    std::any Convert(const std::any& value, std::string_view targetType, const std::any& parameter,
                     const std::string& language) override;
    // Throws std::logic_error: the bindings are one-way.
    std::any ConvertBack(const std::any& value, std::string_view targetType, const std::any& parameter,
                         const std::string& language) override;
};

} // namespace Kelvane
