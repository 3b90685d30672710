/*
 * Supplies the values the settings suite falls back on and turns stored values into typed
 * settings. registerDefaults hands the table of defaults to the store, and the read functions then
 * look up single keys, each with its own rule for values that are missing or do not fit. Module
 * placement goes through a second table, indexed by module kind, which names the keys and the rule
 * for the default side. Nothing is cached between calls except that constant table. Most readers
 * leave the store alone, but those taking a non-const store may write to it while reading.
 */
#include "app/model/settings-store/SettingsStore.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/platform/text/GraphemeText.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/settings/SettingsList.h"
#include "app/model/settings-store/TessarineThemeColor.h"

namespace Orvanta::Settings {

namespace {

RegisteredDefault flag(const char* key, bool value) { return {QString::fromUtf8(key), ValueKind::boolean, value}; }
RegisteredDefault integer(const char* key, int value) { return {QString::fromUtf8(key), ValueKind::integer, value}; }
// The value is given as a double, so whole numbers in the table are written 45.0 or 252.0 to show
// the kind they are stored as.
RegisteredDefault number(const char* key, double value) {
  return {QString::fromUtf8(key), ValueKind::floatingPoint, value};
}
RegisteredDefault text(const char* key, QString value) {
  return {QString::fromUtf8(key), ValueKind::text, std::move(value)};
}
RegisteredDefault textList(const char* key, const QStringList& value) {
  return {QString::fromUtf8(key), ValueKind::textList, value};
}
// The raw value is plain text that nothing checks here. It has to be spelled exactly as
// fromRawValue expects, because readEnum treats an unknown spelling like a missing one and takes
// its caller's fallback.
RegisteredDefault enumeration(const char* key, const char* rawValue) {
  return {QString::fromUtf8(key), ValueKind::enumeration, rawValue};
}

// Encodes a default-constructed TessarineThemeColor, so the registered colour follows that type's
// own initial values and is not repeated here.
QByteArray defaultThemeColorData() {
  // Three finite numbers always encode.
  return encodedData(encodeJSON(TessarineThemeColor{})).value_or(QByteArray());
}

}  // namespace

// Qt finds the translation by this context and source text together; if either is changed without
// the translation files, the English text is returned.
QString defaultWeatherLocationName() { return QCoreApplication::translate("Orvanta::AppModel", "Tokyo, Japan"); }

std::vector<RegisteredDefault> registeredDefaults() {
  const QString currentTimeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  return {
      flag("closedLidByDefault", true),
      flag("allowsDisplaySleepByDefault", true),
      flag("stopAtHighTemperature", true),
      number("highTemperatureThreshold", 45.0),
      integer("retentionDays", 30),
      flag("showsDesktopTemperaturePanel", true),
      flag("usesDarkDesktopAppearance", false),
      {QStringLiteral("tessarineThemeColor"), ValueKind::json, defaultThemeColorData()},
      flag("automaticallyMatchesSystemWallpaperAppearance", true),
      enumeration("desktopWallpaperTintStyle", "off"),
      enumeration("desktopWallpaperTintScope", "fullScreen"),
      number("desktopWallpaperTintOpacity", 0.22),
      flag("snapsDesktopColumnsToGrid", true),
      enumeration("desktopDisplayMode", "builtInOnly"),
      integer("activeDesktopPresetIndex", 0),
      integer("externalDesktopPresetIndex", 1),
      textList("desktopPresetNames", {QString(), QString(), QString()}),
      enumeration("desktopCorner", "topRight"),
      flag("showsClockModule", true),
      enumeration("clockStyle", "digital"),
      enumeration("analogClockFace", "classic"),
      enumeration("clockFontDesign", "rounded"),
      enumeration("clockFontWeight", "ultraLight"),
      enumeration("clockFormat", "twentyFourHour"),
      textList("clockTimeZoneIdentifiers", {currentTimeZone}),
      flag("showsTimeZoneConverter", false),
      flag("showsTemperatureModule", true),
      flag("showsSystemMetricsModule", true),
      flag("showsCalculatorModule", false),
      flag("showsAudioVisualizerModule", false),
      flag("showsAudioRecorderModule", false),
      flag("showsSynthesizerModule", false),
      flag("showsDJDeckModule", false),
      flag("showsVideoEditorModule", false),
      number("djScratchSensitivity", 0.7),
      enumeration("audioVisualizerPreset", "columns"),
      enumeration("audioVisualizerColorMode", "grayscale"),
      flag("audioVisualizerIsDetached", false),
      flag("showsWeatherModule", true),
      text("weatherLocationName", defaultWeatherLocationName()),
      number("weatherLatitude", 35.6762),
      number("weatherLongitude", 139.6503),
      text("weatherTimeZoneIdentifier", QStringLiteral("Asia/Tokyo")),
      text("weatherCountryCode", QString()),
      integer("weatherForecastDays", 2),
      flag("showsCalendarModule", true),
      flag("syncsCalendarEntriesToApple", false),
      text("selectedAppleCalendarIdentifier", QString()),
      flag("showsMoonModule", false),
      flag("showsTidesModule", false),
      flag("showsEarthquakesModule", false),
      integer("earthquakeDisplayCount", 4),
      flag("showsFlightTrackerModule", false),
      text("flightTrackerIdentifier", QString()),
      integer("flightTrackerRefreshInterval", 0),
      flag("showsXFeedModule", false),
      flag("showsPodcastsModule", false),
      text("xFeedKind", QStringLiteral("hashtag")),
      text("xFeedSearchTerm", QString()),
      integer("xFeedDisplayCount", 4),
      integer("xFeedRefreshInterval", 0),
      flag("showsNotepadModule", false),
      flag("showsTodoListModule", false),
      flag("showsAIChatModule", true),
      flag("showsDocumentsModule", false),
      flag("showsVocabularyStudyModule", false),
      enumeration("vocabularyDifficulty", "intermediate"),
      flag("aiChatIsDetached", false),
      number("aiChatStackHeight", 252.0),
      flag("pinsAIChatInputToStackBottom", false),
      flag("usesPersonalAIKeys", true),
      enumeration("aiProvider", "openAI"),
      text("aiManagedVoiceSelection", QStringLiteral("gpt-realtime-2.1-mini")),
      flag("automaticallyEndsIdleVoiceMode", true),
      text("openAIModel", QStringLiteral("gpt-6.1-sol")),
      text("anthropicModel", QStringLiteral("claude-sonnet-5")),
      text("xAIModel", QStringLiteral("grok-4.5")),
      enumeration("openAIReasoningLevel", "medium"),
      enumeration("anthropicReasoningLevel", "high"),
      enumeration("xAIReasoningLevel", "high"),
      enumeration("tessarineOpenAIReasoningLevel", "low"),
      enumeration("tessarineAnthropicReasoningLevel", "low"),
      enumeration("tessarineXAIReasoningLevel", "low"),
      flag("keepsAILocalHistory", true),
      textList("desktopModuleOrder", {}),
      flag("placesNotepadOppositeSide", true),
      text("desktopNote", QString()),
  };
}

void registerDefaults(UserDefaults& defaults) {
  std::vector<std::pair<QString, DefaultsValue>> values;
  // The loop owns the temporary list until it ends, so keys and values can be moved out of it. The
  // kind is dropped here: the store receives only key and value.
  for (auto& entry : registeredDefaults()) values.emplace_back(std::move(entry.key), std::move(entry.value));
  defaults.registerDefaults(values);
}

// The rows must follow the declaration order of DesktopModule, because the lookup by module uses
// the enumerator's value as the index and does not compare it with the row's own module field.
const std::array<ModuleSettingKeys, 28>& moduleSettingKeys() {
  using enum DesktopModule;
  using enum DefaultSide;
  // Built on the first call and kept for the life of the program, so references to its rows stay
  // valid. The size catches only surplus rows: a 29th would not compile, while a forgotten one
  // would leave a last row with empty keys.
  static const std::array<ModuleSettingKeys, 28> keys{{
      {clock, QStringLiteral("showsClockModule"), QStringLiteral("clockSide"), cornerSide},
      {temperature, QStringLiteral("showsTemperatureModule"), QStringLiteral("temperatureSide"), cornerSide},
      {systemMetrics, QStringLiteral("showsSystemMetricsModule"), QStringLiteral("systemMetricsSide"), cornerSide},
      {calculator, QStringLiteral("showsCalculatorModule"), QStringLiteral("calculatorSide"), oppositeSide},
      {audioVisualizer, QStringLiteral("showsAudioVisualizerModule"), QStringLiteral("audioVisualizerSide"),
       cornerSide},
      {audioRecorder, QStringLiteral("showsAudioRecorderModule"), QStringLiteral("audioRecorderSide"), oppositeSide},
      {synthesizer, QStringLiteral("showsSynthesizerModule"), QStringLiteral("synthesizerSide"), oppositeSide},
      {djDeck, QStringLiteral("showsDJDeckModule"), QStringLiteral("djDeckSide"), oppositeSide},
      {videoEditor, QStringLiteral("showsVideoEditorModule"), QStringLiteral("videoEditorSide"), oppositeSide},
      {imageEditor, QStringLiteral("showsImageEditorModule"), QStringLiteral("imageEditorSide"), oppositeSide},
      {modelViewer, QStringLiteral("showsModelViewerModule"), QStringLiteral("modelViewerSide"), oppositeSide},
      {rorirEvizar, QStringLiteral("showsRorirEvizarModule"), QStringLiteral("rorirEvizarSide"), oppositeSide},
      {divaderaArena, QStringLiteral("showsDivaderaArenaModule"), QStringLiteral("divaderaArenaSide"), oppositeSide},
      {radaRozev, QStringLiteral("showsRadaRozevModule"), QStringLiteral("radaRozevSide"), oppositeSide},
      {moonLander, QStringLiteral("showsMoonLanderModule"), QStringLiteral("moonLanderSide"), oppositeSide},
      {weather, QStringLiteral("showsWeatherModule"), QStringLiteral("weatherSide"), cornerSide},
      {moon, QStringLiteral("showsMoonModule"), QStringLiteral("moonSide"), cornerSide},
      {tides, QStringLiteral("showsTidesModule"), QStringLiteral("tidesSide"), cornerSide},
      {earthquakes, QStringLiteral("showsEarthquakesModule"), QStringLiteral("earthquakesSide"), oppositeSide},
      {flightTracker, QStringLiteral("showsFlightTrackerModule"), QStringLiteral("flightTrackerSide"), oppositeSide},
      {xFeed, QStringLiteral("showsXFeedModule"), QStringLiteral("xFeedSide"), oppositeSide},
      {podcasts, QStringLiteral("showsPodcastsModule"), QStringLiteral("podcastsSide"), oppositeSide},
      {calendar, QStringLiteral("showsCalendarModule"), QStringLiteral("calendarSide"), cornerSide},
      {notepad, QStringLiteral("showsNotepadModule"), QStringLiteral("notepadSide"), notepadRule},
      {todoList, QStringLiteral("showsTodoListModule"), QStringLiteral("todoListSide"), oppositeSide},
      {aiChat, QStringLiteral("showsAIChatModule"), QStringLiteral("aiChatSide"), cornerSide},
      {vocabularyStudy, QStringLiteral("showsVocabularyStudyModule"), QStringLiteral("vocabularyStudySide"),
       oppositeSide},
      {documents, QStringLiteral("showsDocumentsModule"), QStringLiteral("documentsSide"), oppositeSide},
  }};
  return keys;
}

const ModuleSettingKeys& moduleSettingKeys(DesktopModule module) {
  // The index is not range-checked, so a new module kind needs its row, at the matching position,
  // and a larger array size before it is passed here.
  return moduleSettingKeys()[static_cast<std::size_t>(module)];
}

// The corner's side is the base for all three rules. With the flag true the notepad resolves like
// oppositeSide, with it false like cornerSide; the other two rules ignore the flag.
DesktopSide defaultSide(DefaultSide rule, DesktopCorner corner, bool placesNotepadOppositeSide) {
  const DesktopSide cornerSide = side(corner);
  switch (rule) {
    case DefaultSide::cornerSide: return cornerSide;
    case DefaultSide::oppositeSide: return opposite(cornerSide);
    case DefaultSide::notepadRule: return placesNotepadOppositeSide ? opposite(cornerSide) : cornerSide;
  }
  // Reached only by a value outside the three enumerators. The switch has no default label, so a
  // compiler can warn when a new rule is left unhandled.
  return cornerSide;
}

double readDouble(const UserDefaults& defaults, const QString& key, const DoubleRange& range) {
  return clamped(defaults.doubleValue(key), range);
}

// The store returns a wider integer than int; the range is applied to that wide value, before
// anything could be lost by narrowing.
int readInteger(const UserDefaults& defaults, const QString& key, IntegerRange range) {
  return clamped(defaults.integer(key), range);
}

// For keys without a range of their own: only the conversion from the store's wide integer to int
// is guarded.
int readInteger(const UserDefaults& defaults, const QString& key) { return saturatedInt(defaults.integer(key)); }

// A stored empty string is a value like any other and is returned as it is; the fallback does not
// replace it.
QString readText(const UserDefaults& defaults, const QString& key, const QString& fallback) {
  return defaults.string(key).value_or(fallback);
}

QStringList readTextList(UserDefaults& defaults, const QString& key) { return readSettingsTextList(defaults, key); }

// Cuts between user-perceived characters, so an emoji or a letter built from several code points
// counts as one of the 24 and is not split.
QString cutDesktopPresetName(const QString& name) { return graphemePrefix(name, desktopPresetNameLength); }

QStringList readDesktopPresetNames(UserDefaults& defaults) {
  // A name that does not read leaves its preset unnamed, the others in place.
  const QStringList stored = readSettingsTextList(defaults, QStringLiteral("desktopPresetNames"), QString());
  // The result has one name per preset, whatever the stored length. A stored list holding only
  // "Work" gives "Work" and two empty names; of five stored names the last two are ignored.
  QStringList names;
  for (int index = 0; index < desktopPresetCount; ++index) {
    names.append(index < stored.size() ? cutDesktopPresetName(stored[index]) : QString());
  }
  return names;
}

// No side key is among the registered defaults, so a module whose side was never stored takes the
// computed one. It therefore changes sides when the corner moves to the other half, while a module
// with a stored side stays put.
DesktopSide readSide(const UserDefaults& defaults, DesktopModule module, DesktopCorner corner,
                     bool placesNotepadOppositeSide) {
  const auto& keys = moduleSettingKeys(module);
  return readEnum(defaults, keys.sideKey, defaultSide(keys.defaultSide, corner, placesNotepadOppositeSide));
}

// Each match returns at once, so an identifier is replaced by one step only. The last part of the
// name does not carry over: "gpt-5.6-sol" becomes "gpt-6-astra", while "gpt-5.6-bexal" becomes
// "gpt-6-sol". Identifiers not listed pass through unchecked.
QString readOpenAIModel(const UserDefaults& defaults) {
  const QString model = readText(defaults, QStringLiteral("openAIModel"), QStringLiteral("gpt-6.1-sol"));
  if (model == u"gpt-5.6-sol") return QStringLiteral("gpt-6-astra");
  if (model == u"gpt-5.6-bexal") return QStringLiteral("gpt-6-sol");
  if (model == u"gpt-5.6-ivra") return QStringLiteral("gpt-6-ivra");
  return model;
}

AIRealtimeVoiceSelection readRealtimeVoiceSelection(UserDefaults& defaults) {
  const QString key = QStringLiteral("aiManagedVoiceSelection");
  const auto stored = defaults.string(key);
  // `stored` keeps the old text after this write, which does no harm: it matches neither
  // comparison below and ends at openAI, the selection just written.
  if (stored == u"gpt-realtime-mini") defaults.set(key, rawValueString(AIRealtimeVoiceSelection::openAI));
  if (stored == u"grok-voice-latest") return AIRealtimeVoiceSelection::xAI;
  if (stored == u"gpt-live-1") return AIRealtimeVoiceSelection::openAILive;
  // Also the answer for an absent value, since an empty optional equals no text, and for an
  // unknown one, which stays in the store unchanged.
  return AIRealtimeVoiceSelection::openAI;
}

// Because the automatic case overwrites the stored style, turning automatic appearance off later
// does not bring the earlier style back: the next read finds "off".
DesktopWallpaperTintStyle readTintStyle(UserDefaults& defaults, bool automaticallyMatchesSystemWallpaperAppearance) {
  const QString key = QStringLiteral("desktopWallpaperTintStyle");
  if (!automaticallyMatchesSystemWallpaperAppearance) {
    return readEnum(defaults, key, DesktopWallpaperTintStyle::off);
  }
  const QString off = rawValueString(DesktopWallpaperTintStyle::off);
  const auto* stored = defaults.storedObject(key);
  // Writes only when something other than "off" is really stored. With nothing stored there is
  // nothing to correct, and a stored "off" is not written again; a value that is not a string has
  // a null asString and is replaced.
  if (stored != nullptr && !(stored->asString() != nullptr && *stored->asString() == off)) defaults.set(key, off);
  return DesktopWallpaperTintStyle::off;
}

// The retired pair held one term and its kind, so the term goes to one field and the other stays
// empty: kind "mentions" with term "qt" gives an empty hashtag and the user name "qt". Any other
// kind counts as a hashtag. The two newer keys win when present, and they must stay out of
// registeredDefaults, where a registered value would hide the retired term.
XFeedSelectionSettings readXFeedSelection(const UserDefaults& defaults) {
  const bool mentions = readText(defaults, QStringLiteral("xFeedKind")) == u"mentions";
  const QString searchTerm = readText(defaults, QStringLiteral("xFeedSearchTerm"));
  return {
      readText(defaults, QStringLiteral("xFeedHashtag"), mentions ? QString() : searchTerm),
      readText(defaults, QStringLiteral("xFeedMentionUsername"), mentions ? searchTerm : QString()),
  };
}

// Works in three stages: choose the default or the recommended wallpaper when the key is absent,
// otherwise decode the stored value, then set the hue in either case. The store is written only to
// keep a copy of an unreadable value.
DesktopAnimatedWallpaperConfiguration readDesktopAnimatedWallpaper(UserDefaults& defaults,
                                                                   bool automaticallyMatchesSystemWallpaperAppearance,
                                                                   double themeHue) {
  const QString key = QStringLiteral("desktopAnimatedWallpaper");
  DesktopAnimatedWallpaperConfiguration configuration;
  if (!defaults.object(key)) {
    if (automaticallyMatchesSystemWallpaperAppearance &&
        defaults.boolValue(QStringLiteral("tessarineHasShownWallpaperRecommendation"))) {
      configuration.isEnabled = true;
      configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
    }
  } else {
    // Stays empty if any of three steps fails: the value is not data, the data is not JSON, or the
    // JSON is not a configuration. All three then share the handling below.
    std::optional<DesktopAnimatedWallpaperConfiguration> read;
    if (const auto data = defaults.data(key)) {
      if (const auto json = decodedJSON(*data)) {
        if (auto stored = decodeDesktopAnimatedWallpaperConfiguration(*json)) read = std::move(*stored);
      }
    }
    if (read) {
      configuration = std::move(*read);
    } else if (const DefaultsValue* unread = defaults.storedObject(key)) {
      // Once: a later start finds the same value aside already.
      const DefaultsValue* kept = defaults.storedObject(key + QStringLiteral(".corrupt"));
      // Compares whole values, so a different unreadable value stored later is kept aside in its
      // turn, while the same one is not copied at every start.
      if (kept == nullptr || !(*kept == *unread)) {
        defaults.keepAside(key, QStringLiteral("The animated wallpaper's settings cannot be read."));
      }
    }
  }
  // Set after all branches, so a hue inside the stored configuration has no effect, and before
  // normalize, which has to see the theme's value.
  configuration.hue = themeHue;
  // Keeps a hue that is not a number out of the setting.
  configuration.normalize();
  return configuration;
}

// Tests for inequality, so a cache from a newer version goes as well: 1 and 3 both remove it, 2
// keeps it. The version entry itself is not updated here; code that stores a new cache must also
// store the current version, or the next call removes that cache.
void discardStaleTrackedFlightCache(UserDefaults& defaults) {
  if (defaults.integer(QStringLiteral("cachedTrackedFlightVersion")) != currentTrackedFlightCacheVersion) {
    defaults.removeObject(QStringLiteral("cachedTrackedFlight"));
  }
}

}  // namespace Orvanta::Settings
