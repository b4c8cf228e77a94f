#pragma once

namespace Kelvane::Data {

enum class ImportPhase { Nodes = 0, Ways = 1, BuildingIndex = 2, Done = 3 };

} // namespace Kelvane::Data
