#pragma once
// A desktop layout preset: which built-in modules are shown, the side of each
// and the one order of both stacks. The settings keep the preset slots as one
// JSON array under "desktopLayoutPresets". Pure values; any thread.
// Failures: decoding returns a DecodingError (an unknown side, a side list of
// odd length, a missing key, a wrong type); an identifier that names no module
// is dropped and the rest is kept. Encoding cannot fail.
#include <QList>

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "app/common/DesktopModule.h"
#include "app/common/DesktopTypes.h"
#include "core/JSONCoding.h"

namespace Orvanta {

// The screen a request comes from. Only in the separate display mode does
// the external display have a layout of its own.
enum class DesktopDisplayContext { primary, external };

template <>
struct RawValues<DesktopDisplayContext> {
  static constexpr std::array<std::string_view, 2> values{"primary", "external"};
};

using DesktopModuleSet = std::set<DesktopModule>;

// The order sanitiser over module kinds (rorirEvizar and repeats dropped,
// missing offered kinds appended in declaration order).
DesktopModuleOrder sanitizedDesktopModuleOrder(const DesktopModuleOrder& order);

// Where `module` goes in `order`, which no longer holds it: just before
// `before` when that is in the order; otherwise just after the last module
// whose side (`sideOf`) is `side`; otherwise at the end.
qsizetype placementIndex(const DesktopModuleOrder& order, std::optional<DesktopModule> before, DesktopSide side,
                         const std::function<DesktopSide(DesktopModule)>& sideOf);

struct DesktopLayoutPreset {
  DesktopModuleSet visibleModules;
  // A module without an entry stands on the right.
  std::map<DesktopModule, DesktopSide> moduleSides;
  DesktopModuleOrder moduleOrder;

  bool isVisible(DesktopModule module) const { return visibleModules.contains(module); }
  void setVisible(DesktopModule module, bool visible);
  DesktopSide side(DesktopModule module) const;

  // Only offered kinds in the visible set and the side map, a side for every
  // offered kind (right where none is recorded), and a sanitised order.
  DesktopLayoutPreset sanitized() const;

  // Sanitises the order, takes `module` out of it, records `side` for it and
  // puts it back at placementIndex().
  void move(DesktopModule module, std::optional<DesktopModule> before, DesktopSide side);

  friend bool operator==(const DesktopLayoutPreset&, const DesktopLayoutPreset&) = default;
};

using DesktopLayoutPresets = QList<DesktopLayoutPreset>;

// Keys visibleModules, moduleSides, moduleOrder. Modules and sides are their
// raw values; the side map is one flat array alternating module and side.
// Sets and maps are written in declaration order of the modules.
nlohmann::ordered_json encodeJSON(const DesktopLayoutPreset& preset);
// "audioClipEditor" reads as videoEditor; rorirEvizar still reads; unknown
// identifiers (and their side pairs) are dropped.
std::expected<DesktopLayoutPreset, KestrelwoodCore::DecodingError> decodeDesktopLayoutPreset(
    const nlohmann::json& value);

// Any preset that fails to decode fails the whole list.
nlohmann::ordered_json encodeJSON(const DesktopLayoutPresets& presets);
std::expected<DesktopLayoutPresets, KestrelwoodCore::DecodingError> decodeDesktopLayoutPresets(
    const nlohmann::json& value);

}  // namespace Orvanta
