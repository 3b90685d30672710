#pragma once
// The placement rules of the desktop dashboard over one display's layout:
// placing a module on a side, taking both columns after the user reordered
// them, and showing exactly a given set of modules. Each returns the new
// layout; the model decides where it goes (the live settings or the external
// preset). Pure; any thread.
// Failures: a column arrangement that does not name exactly the visible
// modules, each once, is refused with a DesktopColumnArrangementError.
#include <expected>
#include <map>
#include <optional>
#include <string_view>

#include "app/model/settings-store/DesktopLayoutPreset.h"

namespace Orvanta {

// Both columns of a display, top to bottom; an absent side is an empty column.
using DesktopColumnArrangement = std::map<DesktopSide, DesktopModuleOrder>;

enum class DesktopColumnArrangementError { modulesDifferFromVisible, repeatedModule };

std::string_view message(DesktopColumnArrangementError error);

// `module` shown and moved to `side`, after the last module of that side;
// none when it is already shown there, and none for rorirEvizar, which is
// never offered.
std::optional<DesktopLayoutPreset> placingModule(const DesktopLayoutPreset& layout, DesktopModule module,
                                                 DesktopSide side);

// Each column made contiguous in the order, top to bottom as given, and its
// modules given its side; hidden modules keep their places.
std::expected<DesktopLayoutPreset, DesktopColumnArrangementError> arrangingColumns(
    const DesktopLayoutPreset& layout, const DesktopColumnArrangement& columns);

// Exactly the offered kinds in `modules` visible; sides and order as in
// `base`.
DesktopLayoutPreset showingModules(DesktopLayoutPreset base, const DesktopModuleSet& modules);

}  // namespace Orvanta
