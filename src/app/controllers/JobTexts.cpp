/*
 * Turns job failures, progress reports and job positions into the English sentences shown for
 * download jobs. The functions keep no state and call nothing that changes a job, so they can be
 * called in any order. Failures are sorted by exception type and, for HTTP answers, by status
 * code, while progress texts depend on the import phase. The texts about stalls, errors and
 * cancels branch on the job kind, and the batch wording shares one "x of y" helper.
 */
#include "app/controllers/JobTexts.h"

#include "app/ImportFailedException.h"
#include "app/NumberText.h"
#include "download/HttpStatusException.h"
#include "download/UnconfirmedDownloadException.h"
#include "platform/network/HttpRequestException.h"

#include <clocale>
#include <cstdint>
#include <system_error>

namespace Kelvane {

namespace {

// A byte count in MB, with one decimal.
std::string Megabytes(std::int64_t bytes)
{
    // The cast to double comes before the scaling, so the fraction survives: 1572864 bytes give
    // 1.5.
    return NumberText::Fixed(static_cast<double>(bytes) * (1.0 / 1048576.0), 1);
}

// A whole number with the locale's thousands separator, or a comma where the
// locale has none.
std::string GroupedWholeNumber(std::int64_t value)
{
    const std::lconv* conventions = std::localeconv();
    // Copied into a string at once, because the data behind localeconv may be overwritten by a
    // later localeconv or setlocale call.
    const std::string separator =
        conventions && conventions->thousands_sep && *conventions->thousands_sep ? conventions->thousands_sep : ",";
    const std::string digits = std::to_string(value);
    // A minus sign is copied ahead of the loop and is not counted as a digit.
    const std::size_t first = digits.front() == '-' ? 1 : 0;
    std::string text = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three, except before the
        // first digit: 1234567 gets one at i = 1 and i = 4, giving 1,234,567, and -123456 gives
        // -123,456 with none after the sign.
        if (i > first && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

std::string RegionOfText(int index, int count)
{
    return std::to_string(index) + " of " + std::to_string(count);
}

} // namespace

// Rethrows the stored exception to select the text by its type, so error must not be null. The
// first matching handler wins: std::system_error derives from std::exception and has to stay ahead
// of it, or storage errors would read as failed downloads.
std::string JobTexts::FormatDownloadError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Download::HttpStatusException& e) {
        switch (e.StatusCode()) {
        case 403: return "Download blocked (403 Forbidden). The server refused the request.";
        case 404: return "File not found on server (404). The map may have moved or been renamed.";
        case 429: return "Too many requests (429). Please wait a moment and retry.";
        case 503: return "Server unavailable (503). Please try again later.";
        default:
            // The server's own failure: the user's connection is not at fault.
            if (e.StatusCode() >= 500 && e.StatusCode() <= 599) {
                return "The server failed (HTTP " + std::to_string(e.StatusCode()) + "). Please try again later.";
            }
            // Reached by the codes neither listed above nor in 500 to 599, such as 410.
            return "Download failed (HTTP " + std::to_string(e.StatusCode()) +
                   "). Please check your connection and retry.";
        }
    } catch (const ImportFailedException& e) {
        return std::string("Import failed: ") + e.what();
    } catch (const Download::UnconfirmedDownloadException& e) {
        return e.what();
    } catch (const Platform::HttpRequestException&) {
        return "Download failed. Please check your internet connection and retry.";
    } catch (const std::system_error& e) {
        // The file system's failures (std::filesystem::filesystem_error among them).
        return std::string("Storage error: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("Download failed: ") + e.what();
    } catch (...) {
        return "Download failed: unknown error";
    }
}

std::string JobTexts::DownloadDetail(const Download::DownloadProgress& progress)
{
    // A total of zero or less counts as unknown: 1572864 bytes received then read "1.5 / ? MB".
    const std::string total = progress.TotalBytes > 0 ? Megabytes(progress.TotalBytes) : "?";
    return Megabytes(progress.BytesReceived) + " / " + total + " MB";
}

std::optional<std::string> JobTexts::ImportTitle(const Data::ImportProgress& progress)
{
    switch (progress.Phase) {
    case Data::ImportPhase::Nodes: return "Importing Nodes...";
    case Data::ImportPhase::Ways: return "Importing Ways...";
    case Data::ImportPhase::BuildingIndex: return "Building Index...";
    case Data::ImportPhase::Done: break;
    }
    // Done leaves the switch by its break and so yields no title.
    return std::nullopt;
}

std::string JobTexts::ImportDetail(const Data::ImportProgress& progress)
{
    switch (progress.Phase) {
    case Data::ImportPhase::Nodes:
        return GroupedWholeNumber(progress.NodeCount) + " nodes (" + NumberText::Fixed(progress.Percent, 0) + "%)";
    case Data::ImportPhase::Ways:
        return GroupedWholeNumber(progress.WayCount) + " ways (" + NumberText::Fixed(progress.Percent, 0) + "%)";
    case Data::ImportPhase::BuildingIndex: return NumberText::Fixed(progress.Percent, 0) + "%";
    case Data::ImportPhase::Done: break;
    }
    // The finished import reports both counts and no percentage.
    return "Done: " + GroupedWholeNumber(progress.NodeCount) + " nodes, " + GroupedWholeNumber(progress.WayCount) +
           " ways";
}

std::string JobTexts::StalledStatus(JobKind kind, int index, int count)
{
    if (kind == JobKind::Single) return "Download stalled \u2014 no data received for 10 seconds.";
    return "Stalled on region " + RegionOfText(index, count) + " \u2014 no data for 10 s.";
}

std::string JobTexts::StalledDetail(JobKind kind)
{
    if (kind == JobKind::Single) return "The partial download is kept. Tap Retry to resume.";
    return "The partial download is kept. You can retry manually.";
}

std::string JobTexts::ErrorPrefix(JobKind kind, int index, int count)
{
    if (kind == JobKind::Single) return std::string();
    return "Error on region " + RegionOfText(index, count) + ": ";
}

std::string JobTexts::CancelledAfter(JobKind kind, int done, int count)
{
    // Here done is a number of regions, not the index of the current one: 2 of 5 gives "Cancelled
    // after 2 of 5 regions."
    if (kind == JobKind::Single) return std::string(Cancelled);
    return "Cancelled after " + RegionOfText(done, count) + " regions.";
}

} // namespace Kelvane
