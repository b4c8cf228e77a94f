#include "app/Program.h"

#include "app/App.h"

#include <memory>

namespace Kelvane {

int Program::Main()
{
    return Platform::Application::Start([] { return std::make_unique<App>(); });
}

} // namespace Kelvane

int main()
{
    return Kelvane::Program::Main();
}
