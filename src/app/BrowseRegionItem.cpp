#include "app/BrowseRegionItem.h"

#include <utility>

namespace Kelvane {

BrowseRegionItem BrowseRegionItem::ForRegion(std::string id, std::string name, bool hasChildren)
{
    BrowseRegionItem item;
    item.Id = std::move(id);
    item.Name = std::move(name);
    item.HasChildren = hasChildren;
    item.IconGlyph = hasChildren ? FolderGlyph : DownloadGlyph;
    return item;
}

BrowseRegionItem BrowseRegionItem::ForError(std::string message)
{
    BrowseRegionItem item;
    item.Name = std::move(message);
    item.IconGlyph = ErrorGlyph;
    return item;
}

} // namespace Kelvane
