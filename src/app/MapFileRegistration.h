#pragma once

#include <functional>
#include <string>

namespace Kelvane {

// Brings the installed-map records in line with the map files at start-up.
class MapFileRegistration {
public:
    MapFileRegistration() = delete;

    // For every "<map id>.osm.db" directly in the Maps folder, in listing
    // order: a map without a name record gets one (its id's words
    // capitalised) and, when no active map is stored, becomes the active map
    // through setActiveMapId; then the regions stored in the file are
    // recorded as installed and held by that map. A file that fails is left
    // with what was done for it; a file whose name is not an encoded id is
    // not a map of ours and is passed over. The two region records are
    // saved at the end. Failures to list the folder or to save are thrown.
    static void RegisterUnlistedMapFiles(const std::function<void(const std::string&)>& setActiveMapId);
};

} // namespace Kelvane
