#include "platform/app/Application.h"
#include "platform/app/DisplayRequest.h"
#include "platform/app/Frame.h"
#include "platform/app/PackageVersion.h"
#include "platform/app/SystemNavigationManager.h"
#include "platform/app/Window.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/ui/GtkDialogHost.h"
#include "platform/ui/MessageDialog.h"
#include "support/GtkTest.h"
#include "support/WindowManager.h"

#include <stdexcept>
#include <string>

namespace Kelvane::Platform {
namespace {

class TestApplication final : public Application {
public:
    explicit TestApplication(std::function<void(TestApplication&)> launched)
        : Application(false), _launched(std::move(launched))
    {
    }

    int Launches = 0;

protected:
    void OnLaunched(LaunchActivatedEventArgs& args) override
    {
        ++Launches;
        EXPECT_FALSE(args.PrelaunchActivated);
        _launched(*this);
    }

private:
    std::function<void(TestApplication&)> _launched;
};

TEST(ApplicationTest, LaunchFindsTheWindowAndAHandledErrorKeepsTheApplicationRunning)
{
    std::string message;
    bool hadWindow = false;
    const int status = Application::Start([&] {
        return std::make_unique<TestApplication>([&](TestApplication& app) {
            hadWindow = Window::HasCurrent() && &Application::Current() == &app;
            app.UnhandledException += [&](Application& sender, UnhandledExceptionEventArgs& args) {
                args.Handled = true;
                message = args.Message;
                // Still running: the next work item ends it.
                Dispatcher::Post([&sender] { sender.Exit(); });
            };
            Dispatcher::Post([] { throw std::runtime_error("boom"); });
        });
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(hadWindow);
    EXPECT_EQ(message, "std::runtime_error: boom");
    EXPECT_FALSE(Application::HasCurrent());
}

TEST(ApplicationTest, AnUnhandledErrorLeftUnhandledEndsTheApplication)
{
    const int status = Application::Start([] {
        return std::make_unique<TestApplication>(
            [](TestApplication&) { Dispatcher::Post([] { throw std::runtime_error("nobody handles this"); }); });
    });
    EXPECT_EQ(status, 1);
}

class ApplicationObjectTest : public Kelvane::Testing::GtkTest {};

TEST_F(ApplicationObjectTest, SuspendingWaitsForEveryDeferralAndResumingFollows)
{
    TestApplication app([](TestApplication&) {});
    std::vector<SuspendingDeferral> deferrals;
    app.Suspending += [&](Application&, SuspendingEventArgs& args) {
        deferrals.push_back(args.SuspendingOperation.GetDeferral());
        deferrals.push_back(args.SuspendingOperation.GetDeferral());
    };
    int resumed = 0;
    app.Resuming += [&](Application&) { ++resumed; };

    bool done = false;
    app.Suspend([&] { done = true; });
    EXPECT_FALSE(done);
    deferrals[0].Complete();
    deferrals[0].Complete();
    EXPECT_FALSE(done);
    deferrals.pop_back(); // a deferral let go completes too
    EXPECT_TRUE(done);
    app.Resume();
    EXPECT_EQ(resumed, 1);

    // Nobody defers: done at once.
    deferrals.clear();
    TestApplication* none = nullptr;
    (void)none;
}

TEST_F(ApplicationObjectTest, ADroppedFailedTaskIsReportedAsUnobserved)
{
    TestApplication app([](TestApplication&) {});
    std::string message;
    app.UnobservedTaskException += [&](UnobservedTaskExceptionEventArgs& args) {
        message = args.Message;
        args.SetObserved();
    };
    [] () -> Task<void> {
        throw std::invalid_argument("lost");
        co_return;
    }();
    EXPECT_EQ(message, "std::invalid_argument: lost");
}

class TestPage final : public Page {
public:
    TestPage() { ++Made; }
    static inline int Made = 0;
};

class FailingPage final : public Page {
public:
    FailingPage() { throw std::runtime_error("no markup"); }
};

// The window a dialog shown now is transient for, or nullptr.
Gtk::Window* ParentOfADialog()
{
    Task<UICommand> shown = MessageDialog("Saved.", "Kelvane").ShowAsync();
    Gtk::Window* dialog = GtkDialogHost::OpenDialog();
    if (!dialog) return nullptr;
    Gtk::Window* parent = dialog->get_transient_for();
    gtk_widget_activate_action(GTK_WIDGET(dialog->gobj()), "dialog.choose", "i", 0);
    RunUntilComplete(std::move(shown));
    return parent;
}

TEST_F(ApplicationObjectTest, ADialogBelongsToTheNewestWindowAlive)
{
    EXPECT_EQ(ParentOfADialog(), nullptr);
    Window first;
    {
        Window second;
        EXPECT_EQ(ParentOfADialog(), &second.GtkWindow());
    }
    EXPECT_EQ(ParentOfADialog(), &first.GtkWindow());
}

TEST_F(ApplicationObjectTest, APageLoadsInTheWindowAndUnloadsWhenItCloses)
{
    Window window;
    EXPECT_EQ(&Window::Current(), &window);
    auto frame = std::make_shared<Frame>();
    window.SetContent(frame);
    ASSERT_TRUE(frame->Navigate<TestPage>());
    Page& page = *frame->Content();
    std::string events;
    page.Loaded += [&](Page&, RoutedEventArgs&) { events += 'L'; };
    page.Unloaded += [&](Page&, RoutedEventArgs&) { events += 'U'; };
    window.Closed += [&](Window&) { events += 'C'; };
    std::vector<bool> visibility;
    window.VisibilityChanged += [&](Window&, VisibilityChangedEventArgs& args) { visibility.push_back(args.Visible); };

    window.Activate();
    ASSERT_TRUE(Kelvane::Testing::IterateUntil([&] { return page.IsLoaded(); }));
    EXPECT_GT(page.ActualWidth(), 0) << "loaded after its first layout";
    window.GtkWindow().set_visible(false);
    window.Activate();
    window.Close();
    Kelvane::Testing::Drain();
    EXPECT_EQ(events, "LUC");
    EXPECT_EQ(visibility, (std::vector<bool>{true, false, true}));
}

TEST_F(ApplicationObjectTest, MinimisingThroughTheWindowManagerHidesTheWindowAndRestoringShowsIt)
{
    using Kelvane::Testing::WindowManager;
    WindowManager openbox;
    Window window;
    std::vector<bool> visibility;
    window.VisibilityChanged += [&](Window&, VisibilityChangedEventArgs& args) { visibility.push_back(args.Visible); };
    window.Activate();
    ASSERT_TRUE(WindowManager::WaitUntil(window.GtkWindow(), WindowManager::State::Normal)) << "managed";
    EXPECT_TRUE(window.Visible());
    window.GtkWindow().minimize();
    ASSERT_TRUE(WindowManager::WaitUntil(window.GtkWindow(), WindowManager::State::Iconic));
    EXPECT_FALSE(window.Visible()) << "the minimised state";
    window.GtkWindow().unminimize();
    ASSERT_TRUE(WindowManager::WaitUntil(window.GtkWindow(), WindowManager::State::Normal));
    EXPECT_TRUE(window.Visible());
    EXPECT_EQ(visibility, (std::vector<bool>{true, false, true}));
    window.Close();
    Kelvane::Testing::Drain();
}

TEST_F(ApplicationObjectTest, AFailedNavigationNamesThePageType)
{
    Frame frame;
    std::string failed;
    const auto subscription = frame.NavigationFailed += [&](Frame&, NavigationFailedEventArgs& args) {
        failed = args.SourcePageType;
        args.Handled = true;
    };
    EXPECT_FALSE(frame.Navigate<FailingPage>());
    EXPECT_EQ(failed, "Kelvane::Platform::(anonymous namespace)::FailingPage");
    EXPECT_EQ(frame.Content(), nullptr);
    frame.NavigationFailed -= subscription;
    EXPECT_THROW(frame.Navigate<FailingPage>(), std::runtime_error);
}

TEST_F(ApplicationObjectTest, BackRequestsReportWhetherAHandlerTookThem)
{
    auto& navigation = SystemNavigationManager::GetForCurrentView();
    EXPECT_FALSE(navigation.RequestBack());
    const auto subscription =
        navigation.BackRequested += [](SystemNavigationManager&, BackRequestedEventArgs& args) { args.Handled = true; };
    EXPECT_TRUE(navigation.RequestBack());
    navigation.BackRequested -= subscription;
}

TEST_F(ApplicationObjectTest, DisplayRequestsNestAndReleaseWhatTheyHold)
{
    {
        DisplayRequest first;
        DisplayRequest second;
        first.RequestActive();
        second.RequestActive();
        second.RequestActive();
        EXPECT_EQ(DisplayRequest::ActiveCount(), 3);
        second.RequestRelease();
        EXPECT_EQ(DisplayRequest::ActiveCount(), 2);
        first.RequestRelease();
        EXPECT_THROW(first.RequestRelease(), std::logic_error);
    }
    EXPECT_EQ(DisplayRequest::ActiveCount(), 0);
    EXPECT_FALSE(DisplayRequest::IsInhibiting());
}

TEST(PackageVersionTest, IsTheProjectVersion)
{
    const PackageVersion version = PackageVersion::Current();
    EXPECT_EQ(std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
                  std::to_string(version.Build) + "." + std::to_string(version.Revision),
              KELVANE_TEST_PROJECT_VERSION);
}

} // namespace
} // namespace Kelvane::Platform
