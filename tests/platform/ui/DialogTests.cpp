#include "platform/async/RunUntilComplete.h"
#include "platform/ui/ContentDialog.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/GtkDialogHost.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/ScriptedDialogHost.h"
#include "platform/ui/StackPanel.h"
#include "support/GtkTest.h"
#include "support/WindowManager.h"

#include <stdexcept>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>
// Xlib's macro would stand for ContentDialogResult::None below.
#undef None

namespace Kelvane::Platform {
namespace {

// The confirmation the map manager asks before deleting a map.
MessageDialog DeleteDialog()
{
    MessageDialog dialog("Delete \"Chile\"? This will remove all map data.", "Delete Map");
    dialog.Commands().push_back(UICommand{"Delete"});
    dialog.Commands().push_back(UICommand{"Cancel"});
    dialog.SetDefaultCommandIndex(1);
    dialog.SetCancelCommandIndex(1);
    return dialog;
}

MessageDialog DownloadAllDialog()
{
    MessageDialog dialog("Download 4 regions?", "Download All");
    dialog.Commands().push_back(UICommand{"Download All"});
    dialog.Commands().push_back(UICommand{"Cancel"});
    dialog.SetDefaultCommandIndex(0);
    dialog.SetCancelCommandIndex(1);
    return dialog;
}

struct QualityDialog {
    ContentDialog Dialog;
    std::shared_ptr<RadioButton> Original = std::make_shared<RadioButton>();
    std::shared_ptr<RadioButton> Low = std::make_shared<RadioButton>();

    QualityDialog()
    {
        auto panel = std::make_shared<StackPanel>();
        for (const auto& [button, text] : {std::pair{Original, "Original"}, std::pair{Low, "Low"}}) {
            button->SetContent(text);
            button->SetGroupName("Quality");
            panel->Children().Append(button);
        }
        Original->SetIsChecked(true);
        Dialog.SetTitle("Map Quality");
        Dialog.SetContent(panel);
        Dialog.SetPrimaryButtonText("OK");
        Dialog.SetSecondaryButtonText("Cancel");
    }
};

class DialogTest : public Kelvane::Testing::GtkTest {
protected:
    void TearDown() override
    {
        // A dialog a failed test left open would refuse every later one.
        if (Gtk::Window* open = GtkDialogHost::OpenDialog()) {
            gtk_widget_activate_action(GTK_WIDGET(open->gobj()), "dialog.choose", "i", 0);
        }
        DialogHost::SetCurrent(nullptr);
        GtkTest::TearDown();
    }
};

TEST_F(DialogTest, AScriptedHostAnswersEachDialogInTurnWithEnterEscapeOrALabel)
{
    ScriptedDialogHost host;
    DialogHost::SetCurrent(&host);
    host.PressEnter();
    host.PressEscape();
    host.Choose("Delete");
    host.PressEnter();
    host.PressEscape();

    EXPECT_EQ(RunUntilComplete(DeleteDialog().ShowAsync()).Label, "Cancel");
    EXPECT_EQ(RunUntilComplete(DeleteDialog().ShowAsync()).Label, "Cancel");
    EXPECT_EQ(RunUntilComplete(DeleteDialog().ShowAsync()).Label, "Delete");
    EXPECT_EQ(RunUntilComplete(DownloadAllDialog().ShowAsync()).Label, "Download All");
    // No commands: the one Close, which Escape chooses too.
    EXPECT_EQ(RunUntilComplete(MessageDialog("boom", "Kelvane Error").ShowAsync()).Label, "Close");

    ASSERT_EQ(host.Shown().size(), 5u);
    EXPECT_EQ(host.Shown()[0].Title, "Delete Map");
    EXPECT_EQ(host.Shown()[0].Content, "Delete \"Chile\"? This will remove all map data.");
    EXPECT_EQ(host.Shown()[0].Buttons, (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_EQ(host.Shown()[4].Buttons, std::vector<std::string>{"Close"});

    EXPECT_THROW(RunUntilComplete(DeleteDialog().ShowAsync()), std::logic_error) << "no answer left";
    host.Choose("Re-download");
    EXPECT_THROW(RunUntilComplete(DeleteDialog().ShowAsync()), std::logic_error) << "no such command";
}

TEST_F(DialogTest, AScriptedContentDialogCanChangeItsContentBeforeAnswering)
{
    ScriptedDialogHost host;
    DialogHost::SetCurrent(&host);
    QualityDialog quality;
    host.Answer([&](ContentDialog& dialog) {
        EXPECT_EQ(dialog.Title(), "Map Quality");
        quality.Low->SetIsChecked(true);
        return ContentDialogResult::Primary;
    });
    host.PressEscape();
    host.PressEnter();
    host.PressEnter();
    EXPECT_EQ(RunUntilComplete(quality.Dialog.ShowAsync()), ContentDialogResult::Primary);
    EXPECT_TRUE(quality.Low->IsChecked());
    EXPECT_FALSE(quality.Original->IsChecked()) << "one group";
    EXPECT_EQ(RunUntilComplete(quality.Dialog.ShowAsync()), ContentDialogResult::None);
    EXPECT_EQ(RunUntilComplete(quality.Dialog.ShowAsync()), ContentDialogResult::Primary) << "OK is the default";
    ContentDialog details;
    details.SetTitle("Liechtenstein");
    details.SetCloseButtonText("Close");
    EXPECT_THROW(RunUntilComplete(details.ShowAsync()), std::logic_error) << "Enter has no primary button to press";
    EXPECT_EQ(host.Shown()[0].Buttons, (std::vector<std::string>{"OK", "Cancel"}));
}

// The real dialog, ended as the keys end it: through the shortcut bound to
// the key, on the open dialog's window.
void PressKey(guint keyval)
{
    Gtk::Window* window = GtkDialogHost::OpenDialog();
    ASSERT_NE(window, nullptr);
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window->gobj()));
    bool pressed = false;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !pressed; ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
            GListModel* shortcuts = G_LIST_MODEL(controller);
            for (guint j = 0; j < g_list_model_get_n_items(shortcuts) && !pressed; ++j) {
                auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, j));
                GtkShortcutTrigger* trigger = gtk_shortcut_get_trigger(shortcut);
                if (GTK_IS_KEYVAL_TRIGGER(trigger) &&
                    gtk_keyval_trigger_get_keyval(GTK_KEYVAL_TRIGGER(trigger)) == keyval) {
                    pressed = gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut),
                                                           GTK_SHORTCUT_ACTION_EXCLUSIVE, GTK_WIDGET(window->gobj()),
                                                           nullptr);
                }
                g_object_unref(shortcut);
            }
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    EXPECT_TRUE(pressed) << "no shortcut for key " << keyval;
}

TEST_F(DialogTest, TheModalDialogEndsWithTheDefaultOnEnterAndTheCancelOnEscape)
{
    struct Case {
        MessageDialog Dialog;
        guint Key;
        std::string Expected;
    };
    const Case cases[] = {
        {DeleteDialog(), GDK_KEY_Return, "Cancel"},
        {DeleteDialog(), GDK_KEY_Escape, "Cancel"},
        {DownloadAllDialog(), GDK_KEY_Return, "Download All"},
        {DownloadAllDialog(), GDK_KEY_KP_Enter, "Download All"},
        {DownloadAllDialog(), GDK_KEY_Escape, "Cancel"},
        {MessageDialog("boom", "Kelvane Error"), GDK_KEY_Escape, "Close"},
    };
    for (const Case& c : cases) {
        Task<UICommand> shown = c.Dialog.ShowAsync();
        ASSERT_NE(GtkDialogHost::OpenDialog(), nullptr);
        EXPECT_FALSE(shown.IsCompleted());
        PressKey(c.Key);
        EXPECT_EQ(RunUntilComplete(std::move(shown)).Label, c.Expected) << c.Dialog.Title() << " key " << c.Key;
        EXPECT_EQ(GtkDialogHost::OpenDialog(), nullptr);
    }
}

TEST_F(DialogTest, TheModalDialogShowsOneAtATimeAndEndsByItsButtons)
{
    Task<UICommand> first = DeleteDialog().ShowAsync();
    EXPECT_THROW(RunUntilComplete(MessageDialog("second").ShowAsync()), std::runtime_error);
    // Escape without a cancel command does nothing.
    MessageDialog noCancel("Pick one", "Question");
    noCancel.Commands() = {UICommand{"A"}, UICommand{"B"}};
    gtk_widget_activate_action(GTK_WIDGET(GtkDialogHost::OpenDialog()->gobj()), "dialog.choose", "i", 0);
    EXPECT_EQ(RunUntilComplete(std::move(first)).Label, "Delete");

    Task<UICommand> second = noCancel.ShowAsync();
    PressKey(GDK_KEY_Escape);
    Kelvane::Testing::Drain();
    EXPECT_FALSE(second.IsCompleted());
    gtk_widget_activate_action(GTK_WIDGET(GtkDialogHost::OpenDialog()->gobj()), "dialog.choose", "i", 1);
    EXPECT_EQ(RunUntilComplete(std::move(second)).Label, "B");
}

// Keys typed on the X server's keyboard (XTest) reach the dialog the window
// manager has focused, through whatever widget in it has the focus.
TEST_F(DialogTest, TheKeyboardsEnterChoosesOkWithTheQualityPickedAndEscapeCancels)
{
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) GTEST_SKIP() << "needs an X display";
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";
    using Kelvane::Testing::WindowManager;
    WindowManager openbox;
    const auto type = [display](KeySym key) {
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    };

    QualityDialog quality;
    for (const auto& [key, expected] : {std::pair{XK_Return, ContentDialogResult::Primary},
                                        std::pair{XK_KP_Enter, ContentDialogResult::Primary},
                                        std::pair{XK_Escape, ContentDialogResult::None}}) {
        Task<ContentDialogResult> shown = quality.Dialog.ShowAsync();
        Gtk::Window* window = GtkDialogHost::OpenDialog();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WindowManager::WaitUntil(*window, WindowManager::State::Normal));
        ASSERT_TRUE(Kelvane::Testing::IterateUntil([&] { return window->is_active(); })) << "focused";
        // The focus on a radio button, whose own Enter would not end the dialog.
        quality.Low->Widget().grab_focus();
        quality.Low->SetIsChecked(true);
        type(key);
        ASSERT_TRUE(Kelvane::Testing::IterateUntil([&] { return shown.IsCompleted(); }, std::chrono::seconds(5)))
            << "key " << key << " ended nothing";
        EXPECT_EQ(RunUntilComplete(std::move(shown)), expected) << "key " << key;
        EXPECT_TRUE(quality.Low->IsChecked());
        EXPECT_EQ(GtkDialogHost::OpenDialog(), nullptr);
    }
}

TEST_F(DialogTest, TheModalContentDialogShowsItsContentAndEndsWithNoneOnEscape)
{
    QualityDialog quality;
    Task<ContentDialogResult> shown = quality.Dialog.ShowAsync();
    ASSERT_NE(GtkDialogHost::OpenDialog(), nullptr);
    EXPECT_TRUE(quality.Dialog.Content()->Widget().get_parent() != nullptr);
    quality.Low->SetIsChecked(true);
    gtk_widget_activate_action(GTK_WIDGET(GtkDialogHost::OpenDialog()->gobj()), "dialog.choose", "i", 0);
    EXPECT_EQ(RunUntilComplete(std::move(shown)), ContentDialogResult::Primary);
    EXPECT_EQ(quality.Dialog.Content()->Widget().get_parent(), nullptr) << "the content is handed back";
    EXPECT_TRUE(quality.Low->IsChecked());

    Task<ContentDialogResult> again = quality.Dialog.ShowAsync();
    PressKey(GDK_KEY_Escape);
    EXPECT_EQ(RunUntilComplete(std::move(again)), ContentDialogResult::None);
}

} // namespace
} // namespace Kelvane::Platform
