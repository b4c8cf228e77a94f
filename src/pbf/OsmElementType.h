#pragma once

namespace Kelvane::Pbf {

// The class of a stored way; the integer is the ways table's type column.
// Park covers every green or land-use area.
enum class OsmElementType { Road = 0, Water = 1, Park = 2, Building = 3 };

} // namespace Kelvane::Pbf
