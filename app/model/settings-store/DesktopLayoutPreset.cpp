/*
 * Edits desktop layout presets and converts them to and from JSON. Decoding reads three required
 * arrays in turn, the visible modules, the sides and the order, and stops at the first error, so a
 * caller gets a complete preset or none. Moving a module, sanitizing a preset and decoding one
 * share a single order sanitiser that works on identifier strings.
 */
#include "app/model/settings-store/DesktopLayoutPreset.h"

#include <algorithm>
#include <string>

namespace Orvanta {

using KestrelwoodCore::DecodingError;

namespace {

constexpr std::string_view legacyAudioClipEditor = "audioClipEditor";

template <typename E>
std::string rawText(E value) {
  return std::string(rawValue(value));
}

// An identifier that names no kind (a module of a newer or older build) reads
// as nothing: the caller drops it and keeps the rest of the preset.
std::expected<std::optional<DesktopModule>, DecodingError> decodeModule(const nlohmann::json& value,
                                                                        std::string_view key) {
  if (!value.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a string"));
  const auto& text = value.get_ref<const std::string&>();
  // The retired editor's name becomes the video editor, so a preset that lists only the old name
  // still shows its replacement.
  if (text == legacyAudioClipEditor) return DesktopModule::videoEditor;
  return fromRawValue<DesktopModule>(std::string_view(text));
}

std::expected<DesktopSide, DecodingError> decodeSide(const nlohmann::json& value, std::string_view key) {
  if (!value.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a string"));
  const auto& text = value.get_ref<const std::string&>();
  if (auto side = fromRawValue<DesktopSide>(std::string_view(text))) return *side;
  // Unlike an unknown module, an unknown side is an error and fails the whole preset.
  return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Unknown side: " + text));
}

std::expected<const nlohmann::json*, DecodingError> requiredArray(const KestrelwoodCore::KeyedDecoder& decoder,
                                                                 std::string_view key) {
  const auto* value = decoder.find(key);
  // An explicit null counts as a missing key, not as a wrong type. On success the caller gets a
  // borrowed pointer, so the decoded JSON must outlive its use.
  if (value == nullptr || value->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  if (!value->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "an array"));
  return value;
}

std::expected<DesktopModuleOrder, DecodingError> decodeModules(const nlohmann::json& array, std::string_view key) {
  DesktopModuleOrder modules;
  for (const auto& element : array) {
    auto module = decodeModule(element, key);
    // Two levels are told apart here: an error means a wrong type and ends the list, while an
    // empty optional means an unknown identifier and is skipped.
    if (!module) return std::unexpected(module.error());
    if (*module) modules.append(**module);
  }
  return modules;
}

}  // namespace

// Goes through raw strings to reach the same sanitiser the decoder calls, so edited and decoded
// orders follow one set of rules.
DesktopModuleOrder sanitizedDesktopModuleOrder(const DesktopModuleOrder& order) {
  QStringList identifiers;
  for (auto module : order) identifiers.append(rawValueString(module));
  return sanitizedDesktopModuleOrder(identifiers);
}

qsizetype placementIndex(const DesktopModuleOrder& order, std::optional<DesktopModule> before, DesktopSide side,
                         const std::function<DesktopSide(DesktopModule)>& sideOf) {
  if (before) {
    // A `before` that is not in the order is no error; the search by side below takes over.
    if (const auto index = order.indexOf(*before); index >= 0) return index;
  }
  // Searches from the end, so the index returned is already one past the match. For sides left,
  // right, left, right and a wanted side of left, the result is 3, between the last two modules.
  for (auto index = order.size(); index > 0; --index) {
    if (sideOf(order[index - 1]) == side) return index;
  }
  return order.size();
}

// Touches only the visible set. A hidden module keeps its side and its place in the order, so
// showing it again puts it back where it was.
void DesktopLayoutPreset::setVisible(DesktopModule module, bool visible) {
  if (visible) {
    visibleModules.insert(module);
  } else {
    visibleModules.erase(module);
  }
}

DesktopSide DesktopLayoutPreset::side(DesktopModule module) const {
  const auto entry = moduleSides.find(module);
  return entry == moduleSides.end() ? DesktopSide::right : entry->second;
}

DesktopLayoutPreset DesktopLayoutPreset::sanitized() const {
  DesktopLayoutPreset result;
  // Stored sides stay, the retired game's too: an older build reading the
  // preset back finds its side where the user left it.
  result.moduleSides = moduleSides;
  // Visibility is rebuilt from the listed kinds, so a visible module outside that list drops out.
  // try_emplace fills in a side only where none is recorded and leaves the others alone.
  for (auto module : desktopModuleAllCases()) {
    if (isVisible(module)) result.visibleModules.insert(module);
    result.moduleSides.try_emplace(module, DesktopSide::right);
  }
  result.moduleOrder = sanitizedDesktopModuleOrder(moduleOrder);
  return result;
}

void DesktopLayoutPreset::move(DesktopModule module, std::optional<DesktopModule> before, DesktopSide side) {
  auto order = sanitizedDesktopModuleOrder(moduleOrder);
  // Taken out before placing, because placementIndex expects an order without it. Passing the
  // module itself as `before` therefore finds nothing and falls back to the search by side.
  order.removeAll(module);
  moduleSides[module] = side;
  order.insert(placementIndex(order, before, side, [this](DesktopModule other) { return this->side(other); }), module);
  moduleOrder = std::move(order);
}

nlohmann::ordered_json encodeJSON(const DesktopLayoutPreset& preset) {
  nlohmann::ordered_json visible = nlohmann::ordered_json::array();
  for (auto module : preset.visibleModules) visible.push_back(rawText(module));
  nlohmann::ordered_json sides = nlohmann::ordered_json::array();
  // Each module is followed directly by its side, so three entries make six elements. The decoder
  // depends on this pairing.
  for (const auto& [module, side] : preset.moduleSides) {
    sides.push_back(rawText(module));
    sides.push_back(rawText(side));
  }
  nlohmann::ordered_json order = nlohmann::ordered_json::array();
  for (auto module : preset.moduleOrder) order.push_back(rawText(module));

  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // ordered_json keeps insertion order, so the keys are written in this sequence.
  object["visibleModules"] = std::move(visible);
  object["moduleSides"] = std::move(sides);
  object["moduleOrder"] = std::move(order);
  return object;
}

std::expected<DesktopLayoutPreset, DecodingError> decodeDesktopLayoutPreset(const nlohmann::json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());

  DesktopLayoutPreset preset;
  auto visibleArray = requiredArray(*decoder, "visibleModules");
  if (!visibleArray) return std::unexpected(visibleArray.error());
  auto visible = decodeModules(**visibleArray, "visibleModules");
  if (!visible) return std::unexpected(visible.error());
  // The set absorbs repeats, including the one that arises when the retired editor and the video
  // editor are both listed.
  preset.visibleModules.insert(visible->begin(), visible->end());

  auto sidesArray = requiredArray(*decoder, "moduleSides");
  if (!sidesArray) return std::unexpected(sidesArray.error());
  const auto& sides = **sidesArray;
  // Even positions hold modules and the positions after them their sides. The check also keeps the
  // read at index + 1 below within the array.
  if (sides.size() % 2 != 0) {
    return std::unexpected(KestrelwoodCore::dataCorrupted(
        "moduleSides", "Expected collection of key-value pairs; encountered odd length array instead."));
  }
  // Held back until the whole list is read, since the retired editor's pair may come before or
  // after the video editor's own.
  std::optional<DesktopSide> legacySide;
  for (std::size_t index = 0; index < sides.size(); index += 2) {
    if (!sides[index].is_string()) return std::unexpected(KestrelwoodCore::typeMismatch("moduleSides", "a string"));
    // Decoded before the module is looked up, so an unknown side fails the preset even beside a
    // module that would have been dropped.
    auto side = decodeSide(sides[index + 1], "moduleSides");
    if (!side) return std::unexpected(side.error());
    const auto& identifier = sides[index].get_ref<const std::string&>();
    // A repeated module keeps its last side.
    if (identifier == legacyAudioClipEditor) {
      legacySide = *side;
    } else if (auto module = fromRawValue<DesktopModule>(std::string_view(identifier))) {
      preset.moduleSides[*module] = *side;
    }
  }
  // The retired editor's side carries over unless the video editor has its
  // own, which only the retired editor's visibility overrides.
  if (legacySide) {
    // Searches the raw strings, because the decoded set has already turned the retired name into
    // videoEditor and can no longer tell the two apart.
    const auto listed = [&](std::string_view identifier) {
      const auto& strings = **visibleArray;
      return std::any_of(strings.begin(), strings.end(), [&](const nlohmann::json& element) {
        return element.is_string() && element.get_ref<const std::string&>() == identifier;
      });
    };
    // Take right for the retired editor and left for the video editor. If only the retired one is
    // listed as visible, the result is right; if both are listed, it stays left. With no side
    // stored for the video editor, the result is right whatever is listed.
    if (!preset.moduleSides.contains(DesktopModule::videoEditor) ||
        (listed(legacyAudioClipEditor) && !listed(rawValue(DesktopModule::videoEditor)))) {
      preset.moduleSides[DesktopModule::videoEditor] = *legacySide;
    }
  }

  auto orderArray = requiredArray(*decoder, "moduleOrder");
  if (!orderArray) return std::unexpected(orderArray.error());
  // The stored strings go through the order sanitiser as they stand, so that
  // a retired editor listed beside the video editor yields its place.
  QStringList identifiers;
  for (const auto& element : **orderArray) {
    if (!element.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch("moduleOrder", "a string"));
    identifiers.append(QString::fromStdString(element.get_ref<const std::string&>()));
  }
  preset.moduleOrder = sanitizedDesktopModuleOrder(identifiers);
  return preset;
}

nlohmann::ordered_json encodeJSON(const DesktopLayoutPresets& presets) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& preset : presets) array.push_back(encodeJSON(preset));
  return array;
}

std::expected<DesktopLayoutPresets, DecodingError> decodeDesktopLayoutPresets(const nlohmann::json& value) {
  if (!value.is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("", "an array"));
  DesktopLayoutPresets presets;
  for (const auto& element : value) {
    // Presets keep their array order, so a slot's position survives a round trip. An empty array
    // gives an empty list.
    auto preset = decodeDesktopLayoutPreset(element);
    if (!preset) return std::unexpected(preset.error());
    presets.append(std::move(*preset));
  }
  return presets;
}

}  // namespace Orvanta
