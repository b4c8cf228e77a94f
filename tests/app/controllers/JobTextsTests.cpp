/*
 * Checks the texts shown for failures that no HTTP status explains: a full disk, unreadable data
 * and a failed import, each handed over as a stored exception.
 */
#include "app/ImportFailedException.h"
#include "app/controllers/JobTexts.h"
#include "platform/sqlite/SqliteException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Kelvane {
namespace {

TEST(JobTextsTest, FailuresThatAreNotTheServersHaveTheirOwnTexts)
{
    const struct {
        std::exception_ptr Failure;
        std::string Text;
    } cases[] = {
        {std::make_exception_ptr(std::filesystem::filesystem_error(
             "cannot write", "/x", std::make_error_code(std::errc::no_space_on_device))),
         "Storage error: "},
        {std::make_exception_ptr(std::runtime_error("Blob contains no data")),
         "Download failed: Blob contains no data"},
        {std::make_exception_ptr(ImportFailedException(
             std::make_exception_ptr(Platform::SqliteException(SQLITE_FULL, "database or disk is full")))),
         "Import failed: database or disk is full"},
    };
    for (const auto& c : cases) {
        // The formatter has to rethrow the pointer to learn the type, and for an import failure
        // look at the exception wrapped inside.
        const std::string text = JobTexts::FormatDownloadError(c.Failure);
        // Compares just the beginning, since the standard library words the rest of a filesystem
        // error as it likes.
        EXPECT_TRUE(text.starts_with(c.Text)) << text;
    }
}

} // namespace
} // namespace Kelvane
