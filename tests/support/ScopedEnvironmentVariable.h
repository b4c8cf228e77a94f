#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace Kelvane::Testing {

// An environment variable for as long as this lives: left as it is or set
// to the value given (null unsets it); its old value, or its absence, comes
// back afterwards.
class ScopedEnvironmentVariable {
public:
    explicit ScopedEnvironmentVariable(std::string name) : _name(std::move(name))
    {
        if (const char* old = std::getenv(_name.c_str())) _saved = old;
    }
    ScopedEnvironmentVariable(std::string name, const char* value) : ScopedEnvironmentVariable(std::move(name))
    {
        Set(value);
    }
    ~ScopedEnvironmentVariable() { Set(_saved ? _saved->c_str() : nullptr); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void Set(const char* value) const
    {
        if (value) {
            ::setenv(_name.c_str(), value, 1);
        } else {
            ::unsetenv(_name.c_str());
        }
    }

private:
    std::string _name;
    std::optional<std::string> _saved;
};

} // namespace Kelvane::Testing
