#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace Kelvane {

// A job whose extract was there but whose import failed: the job's texts say
// so, not that the download failed. The importer's own failure is the cause,
// and its message is this one's.
class ImportFailedException : public std::runtime_error {
public:
    explicit ImportFailedException(std::exception_ptr cause) : std::runtime_error(MessageOf(cause)), _cause(cause) {}

    const std::exception_ptr& Cause() const noexcept { return _cause; }

private:
    static std::string MessageOf(const std::exception_ptr& cause)
    {
        try {
            std::rethrow_exception(cause);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown error";
        }
    }

    std::exception_ptr _cause;
};

} // namespace Kelvane
