#pragma once

#include <any>
#include <string>
#include <string_view>

namespace Kelvane::Platform {

// Turns a bound value into what an element's property takes (a brush, a font
// weight...) and, for two-way bindings, back. The target type is named by
// the property's type name; converters may ignore it, the parameter and the
// language.
class IValueConverter {
public:
    virtual ~IValueConverter() = default;

    virtual std::any Convert(const std::any& value, std::string_view targetType, const std::any& parameter,
                             const std::string& language) = 0;
    virtual std::any ConvertBack(const std::any& value, std::string_view targetType, const std::any& parameter,
                                 const std::string& language) = 0;

protected:
    IValueConverter() = default;
    IValueConverter(const IValueConverter&) = default;
    IValueConverter& operator=(const IValueConverter&) = default;
};

} // namespace Kelvane::Platform
