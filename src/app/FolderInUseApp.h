#pragma once

#include "platform/app/Application.h"
#include "platform/app/LaunchActivatedEventArgs.h"
#include "platform/async/FireAndForget.h"

#include <filesystem>
#include <string_view>

namespace Kelvane {

// The application of a process that found its data folder in use by another
// process: it says so and ends with status 1 once the dialog is closed,
// writing nothing into the folder. A start on the session bus of the running
// process never gets this far: the bus hands it to that process, as any
// second start.
class FolderInUseApp final : public Platform::Application {
public:
    static constexpr std::string_view Message = "Kelvane is already running with this data folder.";

    explicit FolderInUseApp(std::filesystem::path folder, bool unique = true);

protected:
    void OnLaunched(Platform::LaunchActivatedEventArgs& args) override;

private:
    Platform::FireAndForget ShowAndExit();

    std::filesystem::path _folder;
    bool _shown = false;
};

} // namespace Kelvane
