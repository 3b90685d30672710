/*
 * Computes new desktop layouts by editing a copy of the one given, so a refused request leaves the
 * caller's layout as it was. DesktopLayoutPreset does the showing and moving; the functions here
 * decide whether a change is due and in which order the moves happen.
 */
#include "app/model/ModulePlacement.h"

namespace Orvanta {

std::string_view message(DesktopColumnArrangementError error) {
  switch (error) {
    case DesktopColumnArrangementError::modulesDifferFromVisible:
      return "The columns must hold exactly the modules shown on the desktop.";
    case DesktopColumnArrangementError::repeatedModule: return "The columns hold a module more than once.";
  }
  return {};
}

std::optional<DesktopLayoutPreset> placingModule(const DesktopLayoutPreset& layout, DesktopModule module,
                                                 DesktopSide side) {
  if (module == DesktopModule::rorirEvizar) return std::nullopt;
  // A hidden module already assigned to this side still passes, because it has to be made visible.
  if (layout.isVisible(module) && layout.side(module) == side) return std::nullopt;
  auto placed = layout;
  placed.setVisible(module, true);
  placed.move(module, std::nullopt, side);
  return placed;
}

std::expected<DesktopLayoutPreset, DesktopColumnArrangementError> arrangingColumns(
    const DesktopLayoutPreset& layout, const DesktopColumnArrangement& columns) {
  DesktopModuleSet named;
  std::size_t length = 0;
  for (const auto& [side, column] : columns) {
    named.insert(column.begin(), column.end());
    length += static_cast<std::size_t>(column.size());
  }
  // The set drops repeats, so the count is compared separately: with clock and moon visible,
  // [clock, moon] and [moon] name the right set but hold 3 entries against 2. A repeat that also
  // leaves a module out is reported as a difference first.
  if (named != layout.visibleModules) return std::unexpected(DesktopColumnArrangementError::modulesDifferFromVisible);
  if (length != named.size()) return std::unexpected(DesktopColumnArrangementError::repeatedModule);

  auto arranged = layout;
  for (auto side : {DesktopSide::left, DesktopSide::right}) {
    const auto column = columns.find(side);
    if (column == columns.end()) continue;
    // From the bottom up, each module goes just above the one placed before it.
    std::optional<DesktopModule> below;
    // For [clock, moon, tides], tides goes to the end of the side, moon above it and clock above
    // moon.
    for (auto module = column->second.crbegin(); module != column->second.crend(); ++module) {
      arranged.move(*module, below, side);
      below = *module;
    }
  }
  return arranged;
}

DesktopLayoutPreset showingModules(DesktopLayoutPreset base, const DesktopModuleSet& modules) {
  for (auto module : desktopModuleAllCases()) base.setVisible(module, modules.contains(module));
  return base;
}

}  // namespace Orvanta
