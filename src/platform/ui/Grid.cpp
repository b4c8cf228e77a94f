#include "platform/ui/Grid.h"

namespace Kelvane::Platform {

Grid::Grid(Gtk::Widget& widget) : FrameworkElement(widget) {}

} // namespace Kelvane::Platform
