#include "PageTestSupport.h"

#include "app/App.h"
#include "platform/async/FailureHooks.h"
#include "support/TemporaryAssets.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <stdexcept>

namespace Kelvane::Testing {
namespace {

// A whole start of the program: the application's lines, then the page's.
TEST(AppTests, AStartLogsTheApplicationThenThePage)
{
    EnsureGtk();
    ScopedHome home;
    home.Store()->SetString("download_server", "http://127.0.0.1:9/");
    WriteMapFile(Platform::GetDatabasePath("liechtenstein"), {}, {{47.14, 9.52}});
    // Close the window once the page has started.
    const guint watch = g_timeout_add(
        20,
        [](gpointer) -> gboolean {
            if (!LogHas("Startup complete.")) return G_SOURCE_CONTINUE;
            Platform::Window::Current().Close();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    const int status = Platform::Application::Start([] { return std::make_unique<App>(); });
    (void)watch;
    EXPECT_EQ(status, 0);
    const std::vector<std::string> expected{
        "App constructor",  "SQLite initialized", "App constructor done", "OnLaunched",
        "Navigating to MainPage", "MainPage navigated", "Window activated",   "Opening DB...",
        "Checking data...", "Creating renderer...", "Showing map...",      "Startup complete.",
    };
    EXPECT_EQ(LogMessages(), expected);
    // The two line forms.
    const std::string log = ReadBytes(StartupLog::Path());
    EXPECT_EQ(log.substr(4, 1) + log.substr(7, 1) + log.substr(13, 1) + log.substr(16, 1), "--::");
    EXPECT_NE(log.find(".", log.find("Window activated")), std::string::npos);
    EXPECT_NE(log.find("\r\n"), std::string::npos);
}

// A page that cannot be made (its markup is missing) becomes the
// navigation error, which the application logs and shows and survives; the
// window is shown all the same, so that closing it ends the program.
TEST(AppTests, APageThatFailsToLoadIsReportedAndTheApplicationGoesOn)
{
    EnsureGtk();
    ScopedHome home;
    const TemporaryAssets assets;
    Platform::ScriptedDialogHost dialogs;
    dialogs.Choose("Close");
    Platform::DialogHost::SetCurrent(&dialogs);
    g_timeout_add(
        20,
        [](gpointer) -> gboolean {
            const auto messages = LogMessages();
            if (messages.empty() || !messages.back().starts_with("UNHANDLED EXCEPTION: ")) return G_SOURCE_CONTINUE;
            EXPECT_TRUE(Platform::Window::Current().Visible());
            Platform::Window::Current().Close();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    const int status = Platform::Application::Start([] { return std::make_unique<App>(); });
    Platform::DialogHost::SetCurrent(nullptr);
    EXPECT_EQ(status, 0);
    const auto messages = LogMessages();
    // The page's own error follows: which file and what went wrong.
    const std::string error = "std::runtime_error: Failed to load Page Kelvane::MainPage: std::runtime_error: "
                              "Cannot read the page markup " + (assets.Path() / "MainPage.ui").string();
    const std::vector<std::string> expected{"OnLaunched", "Navigating to MainPage", "UNHANDLED EXCEPTION: " + error};
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 3, messages.end()), expected);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Title, "Kelvane Error");
    EXPECT_EQ(dialogs.Shown()[0].Content, error);
}

// The application object alone, its dialogs scripted.
class AppErrorTests : public ::testing::Test {
protected:
    AppErrorTests() { Platform::DialogHost::SetCurrent(&_dialogs); }
    ~AppErrorTests() override
    {
        Drain();
        Platform::DialogHost::SetCurrent(nullptr);
    }

    ScopedHome _home;
    Platform::ScriptedDialogHost _dialogs;
    App _app;
};

TEST_F(AppErrorTests, AnUnhandledErrorIsLoggedShownAndHandled)
{
    _dialogs.Choose("Close");
    _dialogs.Choose("Close");
    _app.ReportUnhandledError(std::make_exception_ptr(std::runtime_error("broken map")));
    _app.ReportUnhandledError(nullptr);
    Drain();
    const auto messages = LogMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "UNHANDLED EXCEPTION: std::runtime_error: broken map");
    EXPECT_EQ(messages.back(), "UNHANDLED EXCEPTION: ");
    ASSERT_EQ(_dialogs.Shown().size(), 2u);
    EXPECT_EQ(_dialogs.Shown()[0].Title, "Kelvane Error");
    EXPECT_EQ(_dialogs.Shown()[0].Content, "std::runtime_error: broken map");
    EXPECT_EQ(_dialogs.Shown()[1].Content, "Unknown error");
}

TEST_F(AppErrorTests, ADialogThatCannotBeShownIsIgnored)
{
    // No scripted answer: the dialog fails to show, and the error is still logged.
    _app.ReportUnhandledError(std::make_exception_ptr(std::logic_error("twice")));
    Drain();
    EXPECT_EQ(LogMessages().back(), "UNHANDLED EXCEPTION: std::logic_error: twice");
}

TEST_F(AppErrorTests, AnUnobservedFailureIsOnlyLogged)
{
    Platform::FailureHooks::ReportUnobservedFailure(std::make_exception_ptr(std::runtime_error("dropped")));
    Drain();
    EXPECT_EQ(LogMessages().back(), "UNOBSERVED TASK EXCEPTION: std::runtime_error: dropped");
    EXPECT_TRUE(_dialogs.Shown().empty());
}

} // namespace
} // namespace Kelvane::Testing
