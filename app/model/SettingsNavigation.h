#pragma once
// Requests that ask the settings window to show a place: one of its pages,
// or one module's section. The window takes a request and sets it back to
// none. Plain values; any thread.
#include <QUuid>

#include <optional>

#include "app/platform/settings/RawValueEnum.h"
#include "app/common/DesktopModule.h"

namespace Orvanta {

// A page of the settings window; stored and matched by its raw value (the
// case name).
enum class SettingsSearchDestination { app, layout, thermal, documentation, store };

template <>
struct RawValues<SettingsSearchDestination> {
  static constexpr std::array<std::string_view, 5> values{"app", "layout", "thermal", "documentation", "store"};
};

// A request to show `module`'s section. Each request carries its own id, so
// asking twice for the same module is two different values and the window
// scrolls again.
struct ModuleSettingsRequest {
  QUuid id;
  DesktopModule module = DesktopModule::clock;

  static ModuleSettingsRequest make(DesktopModule module);

  bool operator==(const ModuleSettingsRequest&) const = default;
};

using OptionalModuleSettingsRequest = std::optional<ModuleSettingsRequest>;
using OptionalSettingsSearchDestination = std::optional<SettingsSearchDestination>;

}  // namespace Orvanta
