#include "app/FolderInUseApp.h"

#include "platform/ui/MessageDialog.h"

#include <cstdio>
#include <string>

namespace Kelvane {

FolderInUseApp::FolderInUseApp(std::filesystem::path folder, bool unique)
    : Platform::Application(unique), _folder(std::move(folder))
{
}

void FolderInUseApp::OnLaunched(Platform::LaunchActivatedEventArgs&)
{
    // A start handed over while the dialog is up asks nothing new.
    if (_shown) return;
    _shown = true;
    // For a start from a terminal, and for whoever reads the session's log.
    std::fprintf(stderr, "Kelvane: %.*s (%s)\n", static_cast<int>(Message.size()), Message.data(), _folder.c_str());
    ShowAndExit();
}

Platform::FireAndForget FolderInUseApp::ShowAndExit()
{
    try {
        Platform::MessageDialog dialog{std::string(Message), "Kelvane"};
        Platform::Task<Platform::UICommand> shown = dialog.ShowAsync();
        co_await shown;
    } catch (...) {
        // Said on stderr all the same.
    }
    Exit(1);
}

} // namespace Kelvane
