#pragma once
// The format of the application's settings suite: the defaults registered
// at launch (in registration order, with their value kinds), the keys of the
// per-module placement families, and the reading rules that turn whatever is
// stored into a setting's value. No reading fails: wrong kinds, unknown raw
// values, out-of-range numbers and undecodable data give the fallbacks.
// Thread: main thread only (the store is).
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/platform/settings/SettingsRanges.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/assistant/providers/AIRealtimeVoiceSelection.h"
#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/common/DesktopModule.h"
#include "app/common/DesktopTypes.h"

namespace Orvanta::Settings {

enum class ValueKind { boolean, integer, floatingPoint, text, textList, json, enumeration };

struct RegisteredDefault {
  QString key;
  ValueKind kind;
  DefaultsValue value;
};

// The registered defaults, in registration order. The clock's one zone is
// the system's current zone and the weather place name is localized, both
// as of the call.
std::vector<RegisteredDefault> registeredDefaults();

// "Tokyo, Japan", localized: the registered place name and the fallback
// for a stored name that is not text.
QString defaultWeatherLocationName();

// Registers them in the store's registration domain; nothing is written.
void registerDefaults(UserDefaults& defaults);

// Where a module stands when its side key holds no side.
enum class DefaultSide { cornerSide, oppositeSide, notepadRule };

struct ModuleSettingKeys {
  DesktopModule module;
  QString visibilityKey;  // "shows" + name + "Module"
  QString sideKey;        // name + "Side"
  DefaultSide defaultSide;
};

// One entry per kind, in declaration order (rorirEvizar included).
const std::array<ModuleSettingKeys, 28>& moduleSettingKeys();
const ModuleSettingKeys& moduleSettingKeys(DesktopModule module);

// The side of the corner's half, its opposite, or for the notepad the
// opposite side when "placesNotepadOppositeSide" is true.
DesktopSide defaultSide(DefaultSide rule, DesktopCorner corner, bool placesNotepadOppositeSide);

inline constexpr DoubleRange highTemperatureThresholdRange{35, 50, 45};
inline constexpr DoubleRange desktopWallpaperTintOpacityRange{0.05, 0.8, std::nullopt};
inline constexpr DoubleRange djScratchSensitivityRange{0.35, 1.4, std::nullopt};
inline constexpr DoubleRange aiChatStackHeightRange{200, 900, 252};
inline constexpr IntegerRange desktopPresetIndexRange{0, 2};
inline constexpr IntegerRange weatherForecastDaysRange{2, 5};
inline constexpr IntegerRange earthquakeDisplayCountRange{2, 8};
inline constexpr IntegerRange xFeedDisplayCountRange{2, 6};

inline constexpr int desktopPresetCount = 3;
inline constexpr int desktopPresetNameLength = 24;  // user-perceived characters


// Kind readings with their fallbacks.
double readDouble(const UserDefaults& defaults, const QString& key, const DoubleRange& range);
int readInteger(const UserDefaults& defaults, const QString& key, IntegerRange range);
int readInteger(const UserDefaults& defaults, const QString& key);
// The stored string, or the fallback when absent or not a string.
QString readText(const UserDefaults& defaults, const QString& key, const QString& fallback = {});
// The strings of the stored array (readSettingsTextList: other elements are
// set aside), or empty when absent.
QStringList readTextList(UserDefaults& defaults, const QString& key);

template <typename E>
E readEnum(const UserDefaults& defaults, const QString& key, E fallback) {
  const auto text = defaults.string(key);
  if (!text) return fallback;
  return fromRawValue<E>(*text).value_or(fallback);
}

// Rules of single keys.
// Exactly three names: the first three stored, each cut to 24 characters.
QStringList readDesktopPresetNames(UserDefaults& defaults);
QString cutDesktopPresetName(const QString& name);
// The side stored under the module's side key, else its default side.
DesktopSide readSide(const UserDefaults& defaults, DesktopModule module, DesktopCorner corner,
                     bool placesNotepadOppositeSide);
// Retired identifiers read as their successors; the store is not changed.
QString readOpenAIModel(const UserDefaults& defaults);
// Rewrites a stored "gpt-realtime-mini" as "gpt-realtime-2.1-mini".
AIRealtimeVoiceSelection readRealtimeVoiceSelection(UserDefaults& defaults);
// "off" under automatic wallpaper appearance, overwriting any other stored
// value with "off".
DesktopWallpaperTintStyle readTintStyle(UserDefaults& defaults, bool automaticallyMatchesSystemWallpaperAppearance);

struct XFeedSelectionSettings {
  QString hashtag;
  QString mentionUsername;
};
// Absent keys are derived from the retired "xFeedKind" and "xFeedSearchTerm".
XFeedSelectionSettings readXFeedSelection(const UserDefaults& defaults);

// The stored animated wallpaper, or the default when nothing readable is
// stored; with the key absent, the wallpaper recommendation shown and
// automatic appearance on, the default runs the fractal terrain. Its hue is
// then `themeHue`. A stored value that does not read stays (a built-in
// picture leaves any stored configuration alone) and a copy of it is kept
// aside once, so the next change of the wallpaper, which replaces it, loses
// nothing.
DesktopAnimatedWallpaperConfiguration readDesktopAnimatedWallpaper(UserDefaults& defaults,
                                                                   bool automaticallyMatchesSystemWallpaperAppearance,
                                                                   double themeHue);

// The format version stored beside the tracked flight's cache; a cache of
// another version is removed.
inline constexpr std::int64_t currentTrackedFlightCacheVersion = 2;
void discardStaleTrackedFlightCache(UserDefaults& defaults);

}  // namespace Orvanta::Settings
