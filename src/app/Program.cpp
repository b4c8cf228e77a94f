#include "app/Program.h"

#include "app/App.h"
#include "app/FolderInUseApp.h"
#include "platform/storage/DataFolderLock.h"
#include "platform/storage/LocalFolder.h"

#include <memory>
#include <optional>

namespace Kelvane {

int Program::Main()
{
    // Two processes on one data folder would each change the maps and
    // settings under the other's view: the lock comes before anything
    // writes into the folder.
    std::optional<std::filesystem::path> folder;
    try {
        folder = Platform::LocalFolder::Path();
    } catch (...) {
        // Without a home folder the application reports it once it runs.
    }
    std::optional<Platform::DataFolderLock> lock;
    if (folder) lock.emplace(*folder);
    if (lock && lock->IsHeldElsewhere()) {
        return Platform::Application::Start([&] { return std::make_unique<FolderInUseApp>(*folder); });
    }
    return Platform::Application::Start([] { return std::make_unique<App>(); });
}

} // namespace Kelvane

int main()
{
    return Kelvane::Program::Main();
}
