/*
 * Gives GoogleTest PrintTo overloads for modules, sides and presets. They stand in the namespace
 * of those types because GoogleTest finds them by argument-dependent lookup.
 */
#pragma once
// Readable failure output for the layout types.
#include <ostream>

#include "app/model/settings-store/DesktopLayoutPreset.h"

namespace Orvanta {

inline void PrintTo(DesktopModule module, std::ostream* out) { *out << rawValue(module); }
inline void PrintTo(DesktopSide side, std::ostream* out) { *out << rawValue(side); }

inline void PrintTo(const DesktopLayoutPreset& preset, std::ostream* out) {
  *out << "{visible:";
  for (auto module : preset.visibleModules) *out << ' ' << rawValue(module);
  *out << "; left:";
  // Only left entries are listed; a module not named here is on the right or has no entry.
  for (const auto& [module, side] : preset.moduleSides) {
    if (side == DesktopSide::left) *out << ' ' << rawValue(module);
  }
  *out << "; order:";
  for (auto module : preset.moduleOrder) *out << ' ' << rawValue(module);
  *out << '}';
}

}  // namespace Orvanta
