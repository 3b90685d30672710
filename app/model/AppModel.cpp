/*
 * Holds the application's settings and observed desktop state, and carries a change from its
 * setter to the signal, the store and the desktop. At construction readSettings() fills the fields
 * directly; after that a setter hands its field to assignObserved() with an action that writes the
 * value, calls a handler, or both. The macros below generate the setters that differ only in that
 * action. Layout settings are also captured into the active preset. moduleFields() ties a module
 * to its fields and setters, so generic code needs no case per module. Handlers are optional
 * callbacks, tested before they are called.
 */
#include "app/model/AppModel.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/model/settings-store/LegacySettingsMigration.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/platform/settings/SettingsList.h"
#include "app/model/settings-store/SettingsStore.h"

namespace Orvanta {

namespace {

// True for a type for which RawValues<T>::values is a valid expression. storedForm() uses it to
// choose between the raw text and the plain value.
template <typename T>
concept HasRawValues = requires { RawValues<T>::values; };

// The form in which a property's value is written to the settings.
template <typename T>
DefaultsValue storedForm(const T& value) {
  // The branch not taken is discarded at compile time, so a bool or int never has to compile
  // against rawValueString(), nor an enumeration with raw values against the DefaultsValue
  // constructor.
  if constexpr (HasRawValues<T>) {
    return rawValueString(value);
  } else {
    return DefaultsValue(value);
  }
}

// These two overloads are not templates and therefore win over the template above for an exact
// match. They store the interval as its number of minutes, which readSettings() turns back with
// refreshIntervalFromMinutes().
DefaultsValue storedForm(FlightTrackerRefreshInterval interval) { return minutes(interval); }
DefaultsValue storedForm(XFeedRefreshInterval interval) { return minutes(interval); }

// The order is stored as a list of the modules' raw names, first to last. Names rather than
// enumerator numbers mean that a stored order does not depend on where a module stands in the
// enumeration. readSettings() passes the list through sanitizedDesktopModuleOrder() on the way
// back.
DefaultsValue storedForm(const DesktopModuleOrder& order) {
  QStringList identifiers;
  for (auto module : order) identifiers.append(rawValueString(module));
  return identifiers;
}

// Decodes the stored entries one by one, keyed by the day's text. An element that cannot be
// decoded adds nothing here and is reported to readSettingsElements() by returning false; the
// entries decoded before it stay.
CalendarEntries readCalendarEntries(UserDefaults& defaults) {
  CalendarEntries entries;
  readSettingsElements(defaults, QStringLiteral("calendarEntries"), SettingsListShape::keyedObject,
                       [&](const std::string& dayKey, const nlohmann::json& element) {
                         auto entry = decodeCalendarDayEntry(element);
                         if (entry) entries.emplace(QString::fromStdString(dayKey), std::move(*entry));
                         // The move above took the value inside the optional, not the optional
                         // itself, so has_value() still tells whether the element was decoded.
                         return entry.has_value();
                       });
  return entries;
}

}  // namespace

// Setters whose post-set action only writes the value under the property's
// name.
#define ORVANTA_PERSISTED_SETTER(Type, name, setter)                                  \
  void AppModel::setter(Type value) {                                                 \
    assignObserved(*this, name##_, std::move(value), &AppModel::name##Changed,        \
                   [this](const Type&) { persist(QStringLiteral(#name), storedForm(name##_)); }); \
  }

// Setters that write the value and then always lay the desktop out again.
#define ORVANTA_CONFIGURING_SETTER(Type, name, setter)                                \
  void AppModel::setter(Type value) {                                                 \
    assignObserved(*this, name##_, std::move(value), &AppModel::name##Changed, [this](const Type&) { \
      persist(QStringLiteral(#name), storedForm(name##_));                            \
      callConfigurationHandler();                                                     \
    });                                                                               \
  }

// Settings of the desktop arrangement: written, then laid out unless a
// preset is being applied.
#define ORVANTA_LAYOUT_SETTER(Type, name, setter)                                     \
  void AppModel::setter(Type value) {                                                 \
    assignObserved(*this, name##_, std::move(value), &AppModel::name##Changed,        \
                   [this](const Type&) { persistLayoutSetting(QStringLiteral(#name), storedForm(name##_)); }); \
  }

// A module's visibility without steps of its own: a layout setting. Hiding
// it leaves its panels and Rado Redozuz as they are (`setModule` collapses
// an expanded module first).
#define ORVANTA_MODULE_VISIBILITY_SETTER(name, setter)                                \
  void AppModel::setter(bool value) {                                                 \
    assignObserved(*this, name##_, value, &AppModel::name##Changed, [this](bool) {    \
      persistLayoutSetting(QStringLiteral(#name), name##_);                           \
    });                                                                               \
  }

// Observed state that is not persisted and has no post-set action.
#define ORVANTA_PLAIN_SETTER(Type, name, setter) \
  void AppModel::setter(Type value) { assignObserved(*this, name##_, std::move(value), &AppModel::name##Changed); }

// Observed state whose every assignment lays the desktop out again.
#define ORVANTA_PRESENTATION_SETTER(Type, name, setter)                               \
  void AppModel::setter(Type value) {                                                 \
    assignObserved(*this, name##_, std::move(value), &AppModel::name##Changed,        \
                   [this](const Type&) { callConfigurationHandler(); });              \
  }

// Delegates with default services, so both ways of construction run the same start sequence.
AppModel::AppModel(UserDefaults& defaults, QObject* parent) : AppModel(defaults, AppModelServices{}, parent) {}

// Takes the model from empty fields to running services, in a fixed order: initial state,
// migration, defaults, stored values, and only then the parts that connect or start something. The
// key store takes its keychain from services_, not from the parameter, which has been moved from
// by then; this needs services_ to be declared before aiAPIKeyStore_, because members are
// initialised in the order of their declaration.
AppModel::AppModel(UserDefaults& defaults, AppModelServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      aiAPIKeyStore_(AIAPIKeyStore::defaultService(), services_.keychain),
      defaults_(defaults) {
  initializeRuntimeState();
  initializeSettingsState();
  // The status item's resource rows have no registered default: an absent
  // key reads false.
  showsTessarineCPU_ = defaults_.boolValue(QStringLiteral("showsTessarineCPU"));
  showsTessarineMemory_ = defaults_.boolValue(QStringLiteral("showsTessarineMemory"));
  showsTessarineStorage_ = defaults_.boolValue(QStringLiteral("showsTessarineStorage"));

  // Before registration: the migrations test for stored values.
  LegacySettingsMigration::run(defaults_);
  // Has to come before readSettings(): several reads there, such as the weather's latitude or the
  // retention days, name no fallback of their own and depend on what is registered.
  Settings::registerDefaults(defaults_);
  readSettings();
  readKeychainPresence();
  connectAIServices();
  initializeKeepAwake();
  initializeAudioActivity();
  // Started last, when the fields already hold the stored settings.
  startMonitoringTasks();
}

// Maps a module to pointers to its side field, its visibility field and their two setters. The
// enumerator's value is the row's index, so the rows must stand in the order in which
// DesktopModule declares its cases. A new module needs its row at the matching place and a larger
// array; a larger array without the row would compile and leave null member pointers at its end.
// The table is built once, on the first call, and shared by all instances, since member pointers
// name no object.
const AppModel::ModuleFields& AppModel::moduleFields(DesktopModule module) {
  static const std::array<ModuleFields, 28> fields{{
      {&AppModel::clockSide_, &AppModel::showsClockModule_, &AppModel::setClockSide,
       &AppModel::setShowsClockModule},
      {&AppModel::temperatureSide_, &AppModel::showsTemperatureModule_, &AppModel::setTemperatureSide,
       &AppModel::setShowsTemperatureModule},
      {&AppModel::systemMetricsSide_, &AppModel::showsSystemMetricsModule_, &AppModel::setSystemMetricsSide,
       &AppModel::setShowsSystemMetricsModule},
      {&AppModel::calculatorSide_, &AppModel::showsCalculatorModule_, &AppModel::setCalculatorSide,
       &AppModel::setShowsCalculatorModule},
      {&AppModel::audioVisualizerSide_, &AppModel::showsAudioVisualizerModule_, &AppModel::setAudioVisualizerSide,
       &AppModel::setShowsAudioVisualizerModule},
      {&AppModel::audioRecorderSide_, &AppModel::showsAudioRecorderModule_, &AppModel::setAudioRecorderSide,
       &AppModel::setShowsAudioRecorderModule},
      {&AppModel::synthesizerSide_, &AppModel::showsSynthesizerModule_, &AppModel::setSynthesizerSide,
       &AppModel::setShowsSynthesizerModule},
      {&AppModel::djDeckSide_, &AppModel::showsDJDeckModule_, &AppModel::setDJDeckSide,
       &AppModel::setShowsDJDeckModule},
      {&AppModel::videoEditorSide_, &AppModel::showsVideoEditorModule_, &AppModel::setVideoEditorSide,
       &AppModel::setShowsVideoEditorModule},
      {&AppModel::imageEditorSide_, &AppModel::showsImageEditorModule_, &AppModel::setImageEditorSide,
       &AppModel::setShowsImageEditorModule},
      {&AppModel::modelViewerSide_, &AppModel::showsModelViewerModule_, &AppModel::setModelViewerSide,
       &AppModel::setShowsModelViewerModule},
      {&AppModel::rorirEvizarSide_, &AppModel::showsRorirEvizarModule_, &AppModel::setRorirEvizarSide,
       &AppModel::setShowsRorirEvizarModule},
      {&AppModel::divaderaArenaSide_, &AppModel::showsDivaderaArenaModule_, &AppModel::setDivaderaArenaSide,
       &AppModel::setShowsDivaderaArenaModule},
      {&AppModel::radaRozevSide_, &AppModel::showsRadaRozevModule_, &AppModel::setRadaRozevSide,
       &AppModel::setShowsRadaRozevModule},
      {&AppModel::moonLanderSide_, &AppModel::showsMoonLanderModule_, &AppModel::setMoonLanderSide,
       &AppModel::setShowsMoonLanderModule},
      {&AppModel::weatherSide_, &AppModel::showsWeatherModule_, &AppModel::setWeatherSide,
       &AppModel::setShowsWeatherModule},
      {&AppModel::moonSide_, &AppModel::showsMoonModule_, &AppModel::setMoonSide,
       &AppModel::setShowsMoonModule},
      {&AppModel::tidesSide_, &AppModel::showsTidesModule_, &AppModel::setTidesSide,
       &AppModel::setShowsTidesModule},
      {&AppModel::earthquakesSide_, &AppModel::showsEarthquakesModule_, &AppModel::setEarthquakesSide,
       &AppModel::setShowsEarthquakesModule},
      {&AppModel::flightTrackerSide_, &AppModel::showsFlightTrackerModule_, &AppModel::setFlightTrackerSide,
       &AppModel::setShowsFlightTrackerModule},
      {&AppModel::xFeedSide_, &AppModel::showsXFeedModule_, &AppModel::setXFeedSide,
       &AppModel::setShowsXFeedModule},
      {&AppModel::podcastsSide_, &AppModel::showsPodcastsModule_, &AppModel::setPodcastsSide,
       &AppModel::setShowsPodcastsModule},
      {&AppModel::calendarSide_, &AppModel::showsCalendarModule_, &AppModel::setCalendarSide,
       &AppModel::setShowsCalendarModule},
      {&AppModel::notepadSide_, &AppModel::showsNotepadModule_, &AppModel::setNotepadSide,
       &AppModel::setShowsNotepadModule},
      {&AppModel::todoListSide_, &AppModel::showsTodoListModule_, &AppModel::setTodoListSide,
       &AppModel::setShowsTodoListModule},
      {&AppModel::aiChatSide_, &AppModel::showsAIChatModule_, &AppModel::setAIChatSide,
       &AppModel::setShowsAIChatModule},
      {&AppModel::vocabularyStudySide_, &AppModel::showsVocabularyStudyModule_, &AppModel::setVocabularyStudySide,
       &AppModel::setShowsVocabularyStudyModule},
      {&AppModel::documentsSide_, &AppModel::showsDocumentsModule_, &AppModel::setDocumentsSide,
       &AppModel::setShowsDocumentsModule},
  }};
  // The index is not range-checked, so the module has to be one of the declared cases.
  return fields[static_cast<std::size_t>(module)];
}

// Fills the fields from the store by plain assignment: no signal, no write and no handler, unlike
// the setters. It therefore suits the start, before anybody observes the model. Later reads use
// fields set by earlier ones, so some lines cannot be moved freely; these are marked below. The
// property names given to key() must match the keys that the setters write.
void AppModel::readSettings() {
  using namespace Settings;
  const UserDefaults& stored = defaults_;
  auto key = [](const char* name) { return QString::fromUtf8(name); };

  appFontSize_ = readEnum(stored, key("appFontSize"), AppFontSize::standard);

  closedLidByDefault_ = stored.boolValue(key("closedLidByDefault"));
  allowsDisplaySleepByDefault_ = stored.boolValue(key("allowsDisplaySleepByDefault"));
  stopAtHighTemperature_ = stored.boolValue(key("stopAtHighTemperature"));
  highTemperatureThreshold_ = readDouble(stored, key("highTemperatureThreshold"), highTemperatureThresholdRange);
  retentionDays_ = readInteger(stored, key("retentionDays"));

  showsDesktopTemperaturePanel_ = stored.boolValue(key("showsDesktopTemperaturePanel"));
  usesDarkDesktopAppearance_ = stored.boolValue(key("usesDarkDesktopAppearance"));
  // Has to precede the animated wallpaper below, whose reader is given this colour's hue.
  tessarineThemeColor_ = TessarineThemeColor::fromStoredData(stored.data(key("tessarineThemeColor")));
  // Read before the tint style and the animated wallpaper, since both readers are given this flag.
  automaticallyMatchesSystemWallpaperAppearance_ =
      stored.boolValue(key("automaticallyMatchesSystemWallpaperAppearance"));
  desktopWeatherWallpaper_ = readEnum(stored, key("desktopWeatherWallpaper"), DesktopWeatherWallpaperMode::off);
  desktopWallpaperTintStyle_ = readTintStyle(defaults_, automaticallyMatchesSystemWallpaperAppearance_);
  // Anything but the raw name of moduleStacks, a missing text included, means the full screen. The
  // clock's style and format below are read in the same way, with digital and twenty-four hours as
  // the remaining case.
  desktopWallpaperTintScope_ =
      readText(stored, key("desktopWallpaperTintScope")) == rawValueString(DesktopWallpaperTintScope::moduleStacks)
          ? DesktopWallpaperTintScope::moduleStacks
          : DesktopWallpaperTintScope::fullScreen;
  desktopWallpaperTintOpacity_ =
      readDouble(stored, key("desktopWallpaperTintOpacity"), desktopWallpaperTintOpacityRange);
  desktopAnimatedWallpaper_ = readDesktopAnimatedWallpaper(defaults_, automaticallyMatchesSystemWallpaperAppearance_,
                                                          tessarineThemeColor_.wallpaperHue());

  snapsDesktopColumnsToGrid_ = stored.boolValue(key("snapsDesktopColumnsToGrid"));
  desktopDisplayMode_ = readEnum(stored, key("desktopDisplayMode"), DesktopDisplayMode::builtInOnly);
  // Must be known before the loop over the modules, because readSide() takes the corner when it
  // works out a module's side.
  desktopCorner_ = readEnum(stored, key("desktopCorner"), DesktopCorner::topRight);

  const bool placesNotepadOppositeSide = stored.boolValue(key("placesNotepadOppositeSide"));
  // One loop serves all the modules: the member pointers from moduleFields() say which two fields
  // to fill. Writing through them bypasses the setters, so reading the sides neither writes them
  // back nor touches the active preset.
  for (auto module : declaredCases<DesktopModule>()) {
    const auto& fields = moduleFields(module);
    this->*fields.side = readSide(stored, module, desktopCorner_, placesNotepadOppositeSide);
    // Written by its setter, never read back.
    this->*fields.visible =
        module != DesktopModule::rorirEvizar && stored.boolValue(moduleSettingKeys(module).visibilityKey);
  }

  desktopModuleOrder_ = sanitizedDesktopModuleOrder(readTextList(defaults_, key("desktopModuleOrder")));
  menuModuleOrder_ = readTextList(defaults_, key("menuModuleOrder"));
  // Favourites and recents are cleaned separately, each against its own maximum, so a long list of
  // recents cannot push out a favourite.
  moduleDiscovery_ = {
      ModuleDiscoveryPreferences::sanitizedIDs(readTextList(defaults_, key("moduleLauncherFavorites")),
                                               ModuleDiscoveryPreferences::maximumFavorites),
      ModuleDiscoveryPreferences::sanitizedIDs(readTextList(defaults_, key("moduleLauncherRecent")),
                                               ModuleDiscoveryPreferences::maximumRecent),
  };

  clockStyle_ = readText(stored, key("clockStyle")) == rawValueString(DesktopClockStyle::analog)
                    ? DesktopClockStyle::analog
                    : DesktopClockStyle::digital;
  analogClockFace_ = readEnum(stored, key("analogClockFace"), DesktopAnalogClockFace::classic);
  clockFontDesign_ = readEnum(stored, key("clockFontDesign"), DesktopClockFontDesign::rounded);
  clockFontWeight_ = readEnum(stored, key("clockFontWeight"), DesktopClockFontWeight::ultraLight);
  clockFormat_ = readText(stored, key("clockFormat")) == rawValueString(DesktopClockFormat::twelveHour)
                     ? DesktopClockFormat::twelveHour
                     : DesktopClockFormat::twentyFourHour;
  // The system's current zone is handed to the clean-up along with the stored list, so the result
  // can differ between machines that have the same stored zones.
  clockTimeZoneIdentifiers_ = DesktopClockTimeZones::sanitizedIdentifiers(
      readTextList(defaults_, key("clockTimeZoneIdentifiers")), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
  showsTimeZoneConverter_ = stored.boolValue(key("showsTimeZoneConverter"));

  djScratchSensitivity_ = readDouble(stored, key("djScratchSensitivity"), djScratchSensitivityRange);
  audioVisualizerPreset_ = readEnum(stored, key("audioVisualizerPreset"), AudioVisualizerPreset::columns);
  audioVisualizerColorMode_ = readEnum(stored, key("audioVisualizerColorMode"), AudioVisualizerColorMode::grayscale);
  audioVisualizerIsDetached_ = stored.boolValue(key("audioVisualizerIsDetached"));

  weatherLocationName_ = readText(stored, key("weatherLocationName"), defaultWeatherLocationName());
  weatherLatitude_ = stored.doubleValue(key("weatherLatitude"));
  weatherLongitude_ = stored.doubleValue(key("weatherLongitude"));
  weatherTimeZoneIdentifier_ =
      readText(stored, key("weatherTimeZoneIdentifier"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
  weatherCountryCode_ = readText(stored, key("weatherCountryCode"));
  weatherForecastDays_ = readInteger(stored, key("weatherForecastDays"), weatherForecastDaysRange);

  calendarEntries_ = readCalendarEntries(defaults_);
  syncsCalendarEntriesToApple_ = stored.boolValue(key("syncsCalendarEntriesToApple"));
  selectedAppleCalendarIdentifier_ = readText(stored, key("selectedAppleCalendarIdentifier"));

  earthquakeDisplayCount_ = readInteger(stored, key("earthquakeDisplayCount"), earthquakeDisplayCountRange);
  flightTrackerIdentifier_ = readText(stored, key("flightTrackerIdentifier"));
  // Counterpart of the storedForm() overload for this type: the store holds minutes, the field
  // holds the enumerator.
  flightTrackerRefreshInterval_ =
      refreshIntervalFromMinutes<FlightTrackerRefreshInterval>(stored.integer(key("flightTrackerRefreshInterval")));

  // The hashtag and the mention are read together as one selection and then split over two fields,
  // which have separate setters.
  const auto xFeed = readXFeedSelection(stored);
  xFeedHashtag_ = xFeed.hashtag;
  xFeedMentionUsername_ = xFeed.mentionUsername;
  xFeedDisplayCount_ = readInteger(stored, key("xFeedDisplayCount"), xFeedDisplayCountRange);
  xFeedRefreshInterval_ = refreshIntervalFromMinutes<XFeedRefreshInterval>(stored.integer(key("xFeedRefreshInterval")));

  vocabularyDifficulty_ = readEnum(stored, key("vocabularyDifficulty"), VocabularyDifficulty::intermediate);

  aiChatIsDetached_ = stored.boolValue(key("aiChatIsDetached"));
  aiChatStackHeight_ = readDouble(stored, key("aiChatStackHeight"), aiChatStackHeightRange);
  pinsAIChatInputToStackBottom_ = stored.boolValue(key("pinsAIChatInputToStackBottom"));
  usesPersonalAIKeys_ = stored.boolValue(key("usesPersonalAIKeys"));
  aiProvider_ = readEnum(stored, key("aiProvider"), AIProvider::openAI);
  aiRealtimeVoiceSelection_ = readRealtimeVoiceSelection(defaults_);
  automaticallyEndsIdleVoiceMode_ = stored.boolValue(key("automaticallyEndsIdleVoiceMode"));
  openAIModel_ = readOpenAIModel(stored);
  anthropicModel_ = readText(stored, key("anthropicModel"), QStringLiteral("claude-sonnet-5"));
  xAIModel_ = readText(stored, key("xAIModel"), QStringLiteral("grok-4.5"));
  openAIReasoningLevel_ = readEnum(stored, key("openAIReasoningLevel"), AIReasoningLevel::medium);
  anthropicReasoningLevel_ = readEnum(stored, key("anthropicReasoningLevel"), AIReasoningLevel::high);
  xAIReasoningLevel_ = readEnum(stored, key("xAIReasoningLevel"), AIReasoningLevel::high);
  tessarineOpenAIReasoningLevel_ = readEnum(stored, key("tessarineOpenAIReasoningLevel"), AIReasoningLevel::low);
  tessarineAnthropicReasoningLevel_ = readEnum(stored, key("tessarineAnthropicReasoningLevel"), AIReasoningLevel::low);
  tessarineXAIReasoningLevel_ = readEnum(stored, key("tessarineXAIReasoningLevel"), AIReasoningLevel::low);
  keepsAILocalHistory_ = stored.boolValue(key("keepsAILocalHistory"));
  moduleCreatorReasoningLevel_ = readEnum(stored, key("moduleCreatorReasoningLevel"), AIReasoningLevel::low);

  desktopNote_ = readText(stored, key("desktopNote"));
  for (auto& item : readSettingsList(defaults_, key("todoItems"), &decodeDesktopTodoItem)) {
    todoItems_.append(std::move(item));
  }

  restoreFeedCaches();

  activeDesktopPresetIndex_ = readInteger(stored, key("activeDesktopPresetIndex"), desktopPresetIndexRange);
  externalDesktopPresetIndex_ = readInteger(stored, key("externalDesktopPresetIndex"), desktopPresetIndexRange);
  desktopPresetNames_ = readDesktopPresetNames(defaults_);
  // Called after the arrangement's fields, the two preset indexes and the names have been filled.
  loadDesktopLayoutPresets();
}

// The single place in this code where a value goes to the store. It emits nothing and lays nothing
// out; callers add those steps themselves.
void AppModel::persist(const QString& key, DefaultsValue value) { defaults_.set(key, std::move(value)); }

// Asks the owner of the desktop to lay it out again. Until a handler is set the call does nothing,
// so a setter may be used before the desktop exists.
void AppModel::callConfigurationHandler() {
  if (desktopMonitorConfigurationHandler) desktopMonitorConfigurationHandler();
}

// Setters of layout settings come through here. While isApplyingDesktopPreset is set they still
// store their values, but the desktop is not laid out after each of them, so whoever sets the flag
// has to ask for the layout once at the end.
void AppModel::callConfigurationHandlerUnlessApplyingPreset() {
  if (!isApplyingDesktopPreset) callConfigurationHandler();
}

// The style, opacity and scope travel together, whichever of them changed. The three setters call
// this after their field is assigned, so the handler receives the new value beside the two current
// ones.
void AppModel::callTintHandler() {
  if (desktopWallpaperTintHandler) {
    desktopWallpaperTintHandler(desktopWallpaperTintStyle_, desktopWallpaperTintOpacity_, desktopWallpaperTintScope_);
  }
}

// Common action of the layout settings. The value is written and the arrangement captured into the
// active preset before the desktop is laid out, so a handler that looks at either finds the new
// state. The first two steps also run while a preset is being applied; only the layout is held
// back.
void AppModel::persistLayoutSetting(const QString& key, DefaultsValue value) {
  persist(key, std::move(value));
  captureActiveDesktopPreset();
  callConfigurationHandlerUnlessApplyingPreset();
}

// Shared by the setters that expand or detach a module. `storage` refers to the field itself, so
// inside the action it already has the new value. The action also refers to the caller's key
// without copying it, which holds only because it runs before this call returns; it must not be
// kept for later.
void AppModel::assignExpansion(bool& storage, bool value, void (AppModel::*changed)(), DesktopModule module,
                               const QString& key) {
  assignObserved(*this, storage, value, changed, [this, &storage, module, &key](bool) {
    // A module launched from the menu stops counting as launched once it is collapsed. Another
    // module's launch is left alone, as is this one's when it is being expanded.
    if (!storage && menuLaunchedModule_ == module) setMenuLaunchedModule(std::nullopt);
    // Callers without a key keep the state for the session only; the visualizer and the chat pass
    // one and are stored.
    if (!key.isEmpty()) persist(key, storage);
    callConfigurationHandler();
  });
}

// Assigns first and corrects afterwards. With limits 1 and 10, a value of 50 is put into the
// field, the action finds it out of range and calls the property's own setter with 10; that second
// pass is within range, writes 10 and, if asked, lays the desktop out. The first pass then returns
// without a write, so 50 never reaches the store. Observers can see a change for both assignments.
// lower must not exceed upper, as std::clamp() requires.
void AppModel::assignClamped(int& storage, int value, void (AppModel::*changed)(), void (AppModel::*setter)(int),
                             const QString& key, int lower, int upper, bool callsConfigurationHandler) {
  assignObserved(*this, storage, value, changed, [=, this, &storage](int) {
    const int clampedValue = std::clamp(storage, lower, upper);
    if (clampedValue != storage) {
      (this->*setter)(clampedValue);
      // Needed after the nested call, which has already done the write and the layout for the
      // corrected value.
      return;
    }
    persist(key, storage);
    if (callsConfigurationHandler) callConfigurationHandler();
  });
}

DesktopSide AppModel::side(DesktopModule module) const { return this->*moduleFields(module).side; }

// Goes through the property's own setter instead of the field, so the side is also signalled,
// written, captured into the preset and laid out. side() and isModuleVisible() read the same
// table.
void AppModel::setSide(DesktopSide side, DesktopModule module) { (this->*moduleFields(module).setSide)(side); }

bool AppModel::isModuleVisible(DesktopModule module) const { return this->*moduleFields(module).visible; }

// Clearing the module through its setter also lays the desktop out again.
void AppModel::exitFullDesktop() { setFullDesktopModule(std::nullopt); }

// Changes the chat's height and stores it only on request. A caller can send many heights with
// persistHeight off and finish with the same height and persistHeight on: the field then already
// matches and no layout follows, but the stored number differs and is written. Both decisions are
// made on the clamped height, so a request beyond the limit that is already reached changes
// nothing.
void AppModel::setAIChatStackHeight(double height, bool persistHeight) {
  const double clampedHeight = Settings::clamped(height, Settings::aiChatStackHeightRange);
  if (aiChatStackHeight_ != clampedHeight) {
    // The overload with one argument only assigns and signals; it neither clamps nor lays out,
    // which is why both are done here.
    setAIChatStackHeight(clampedHeight);
    callConfigurationHandler();
  }
  const QString key = QStringLiteral("aiChatStackHeight");
  const auto* stored = defaults_.storedObject(key);
  // A missing record, or one that does not hold a double, counts as different and is written over.
  const bool storedMatches = stored != nullptr && stored->asDouble() != nullptr && *stored->asDouble() == clampedHeight;
  if (persistHeight && !storedMatches) persist(key, clampedHeight);
}

// The collections change in place, as modifyObserved() does it but without
// its copy of the previous value: only the count before is kept.
bool AppModel::modifyCalendarEntries(const std::function<bool(CalendarEntries&)>& mutate) {
  // `mutate` works on the live map, not on a copy, and its result says whether the change was
  // completed. After false nothing is written, so the store keeps the former entries while the map
  // keeps whatever was done to it.
  const bool completed = mutate(calendarEntries_);
  if (completed) persistCalendarEntries();
  // Emitted even after false, because a change that stopped halfway may already have altered the
  // entries that observers show.
  emit calendarEntriesChanged();
  return completed;
}

bool AppModel::modifyTodoItems(const std::function<bool(DesktopTodoItems&)>& mutate) {
  // Has to be taken before `mutate` runs, since the list is changed in place and no earlier copy
  // exists to compare with.
  const qsizetype previousCount = todoItems_.size();
  const bool completed = mutate(todoItems_);
  if (completed) {
    if (auto data = encodedData(encodeJSON(todoItems_))) persist(QStringLiteral("todoItems"), *data);
    // Only a different number of items asks for a new layout: ticking off one of five leaves five
    // and skips it, deleting one leaves four and runs it. Replacing one item by another also keeps
    // the count.
    if (previousCount != todoItems_.size()) callConfigurationHandler();
  }
  // As with the calendar, observers are told even when the change was not completed. The signal
  // comes after the write and the layout.
  emit todoItemsChanged();
  return completed;
}

// Text size, keep-awake defaults, resource rows.

ORVANTA_CONFIGURING_SETTER(AppFontSize, appFontSize, setAppFontSize)
ORVANTA_PERSISTED_SETTER(bool, closedLidByDefault, setClosedLidByDefault)
ORVANTA_PERSISTED_SETTER(bool, allowsDisplaySleepByDefault, setAllowsDisplaySleepByDefault)
ORVANTA_PERSISTED_SETTER(bool, stopAtHighTemperature, setStopAtHighTemperature)
ORVANTA_PERSISTED_SETTER(int, retentionDays, setRetentionDays)
ORVANTA_LAYOUT_SETTER(bool, showsTessarineCPU, setShowsTessarineCPU)
ORVANTA_LAYOUT_SETTER(bool, showsTessarineMemory, setShowsTessarineMemory)
ORVANTA_LAYOUT_SETTER(bool, showsTessarineStorage, setShowsTessarineStorage)

void AppModel::setHighTemperatureThreshold(double value) {
  // A value out of range is assigned and then corrected by a nested call. When that call returns,
  // the field already holds the clamped value, so the write that follows stores the corrected
  // number and not the one passed in.
  assignObserved(*this, highTemperatureThreshold_, value, &AppModel::highTemperatureThresholdChanged, [this](double) {
    const double clampedValue = Settings::clamped(highTemperatureThreshold_, Settings::highTemperatureThresholdRange);
    if (!(clampedValue == highTemperatureThreshold_)) setHighTemperatureThreshold(clampedValue);
    persist(QStringLiteral("highTemperatureThreshold"), highTemperatureThreshold_);
  });
}

// Appearance and displays.

// showsDesktopTemperaturePanel: AppModelModuleStops.cpp.

void AppModel::setUsesDarkDesktopAppearance(bool value) {
  // Reached directly and through setDesktopWallpaperTintStyle(), which sets the matching
  // appearance. The wallpaper handler is given the unchanged wallpaper so that it is drawn again;
  // no new layout is asked for here.
  assignObserved(*this, usesDarkDesktopAppearance_, value, &AppModel::usesDarkDesktopAppearanceChanged, [this](bool) {
    persist(QStringLiteral("usesDarkDesktopAppearance"), usesDarkDesktopAppearance_);
    // The animated wallpaper draws differently on a dark desktop.
    if (desktopAnimatedWallpaperHandler) desktopAnimatedWallpaperHandler(desktopAnimatedWallpaper_);
  });
}

void AppModel::setTessarineThemeColor(TessarineThemeColor value) {
  assignObserved(*this, tessarineThemeColor_, value, &AppModel::tessarineThemeColorChanged,
                 [this](const TessarineThemeColor&) {
                   // A colour that cannot be encoded leaves an empty record, which reads as the default.
                   persist(QStringLiteral("tessarineThemeColor"),
                           encodedData(encodeJSON(tessarineThemeColor_)).value_or(QByteArray()));
                   // Runs after the colour has been stored, and keeps the animated wallpaper on
                   // the theme's hue, as the reading at the start does.
                   applyThemeHueToAnimatedWallpaper();
                 });
}

void AppModel::setAutomaticallyMatchesSystemWallpaperAppearance(bool value) {
  // Turning the matching on also turns a wallpaper tint off. That goes through the tint's setter,
  // so the tint is stored and its handler called before the matching handler starts. Turning the
  // matching off does not bring the former tint back; the handler is called in both cases with the
  // new flag.
  assignObserved(*this, automaticallyMatchesSystemWallpaperAppearance_, value,
                 &AppModel::automaticallyMatchesSystemWallpaperAppearanceChanged, [this](bool) {
                   const bool matches = automaticallyMatchesSystemWallpaperAppearance_;
                   persist(QStringLiteral("automaticallyMatchesSystemWallpaperAppearance"), matches);
                   // The test spares a second write and a second call of the tint handler when the
                   // tint is off already.
                   if (matches && desktopWallpaperTintStyle_ != DesktopWallpaperTintStyle::off) {
                     setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::off);
                   }
                   if (automaticWallpaperAppearanceHandler) automaticWallpaperAppearanceHandler(matches);
                 });
}

void AppModel::setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode value) {
  // The tint is set up only on entering full screen, which is what the previous mode is compared
  // for. Assigning fullScreen again keeps a tint that the user has changed since. Leaving the mode
  // resets none of the three tint values here.
  assignObserved(*this, desktopWeatherWallpaper_, value, &AppModel::desktopWeatherWallpaperChanged,
                 [this](DesktopWeatherWallpaperMode previous) {
                   persist(QStringLiteral("desktopWeatherWallpaper"), storedForm(desktopWeatherWallpaper_));
                   if (desktopWeatherWallpaper_ == DesktopWeatherWallpaperMode::fullScreen &&
                       previous != DesktopWeatherWallpaperMode::fullScreen) {
                     // A full-screen weather picture needs the tint to stay readable.
                     setDesktopWallpaperTintStyle(usesDarkDesktopAppearance_ ? DesktopWallpaperTintStyle::dark
                                                                             : DesktopWallpaperTintStyle::white);
                     // This and the neighbouring tint calls are ordinary setters: each stores its
                     // value and reports to the tint handler, so that handler runs for each of
                     // them before the weather handler does. The style was chosen from the current
                     // appearance, so its setter leaves dark dark and light light.
                     setDesktopWallpaperTintScope(DesktopWallpaperTintScope::fullScreen);
                     setDesktopWallpaperTintOpacity(0.22);
                   }
                   if (desktopWeatherWallpaperHandler) desktopWeatherWallpaperHandler();
                 });
}

void AppModel::setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle value) {
  // The style and the appearance are linked in one direction: a dark tint switches the desktop to
  // dark and a white one to light, while switching the tint off leaves the appearance as it is.
  // The appearance changes before the tint handler is called, so the handler finds the two in
  // agreement.
  assignObserved(*this, desktopWallpaperTintStyle_, value, &AppModel::desktopWallpaperTintStyleChanged,
                 [this](DesktopWallpaperTintStyle) {
                   persist(QStringLiteral("desktopWallpaperTintStyle"), storedForm(desktopWallpaperTintStyle_));
                   if (desktopWallpaperTintStyle_ == DesktopWallpaperTintStyle::dark) {
                     setUsesDarkDesktopAppearance(true);
                   } else if (desktopWallpaperTintStyle_ == DesktopWallpaperTintStyle::white) {
                     setUsesDarkDesktopAppearance(false);
                   }
                   callTintHandler();
                 });
}

void AppModel::setDesktopWallpaperTintScope(DesktopWallpaperTintScope value) {
  assignObserved(*this, desktopWallpaperTintScope_, value, &AppModel::desktopWallpaperTintScopeChanged,
                 [this](DesktopWallpaperTintScope) {
                   persist(QStringLiteral("desktopWallpaperTintScope"), storedForm(desktopWallpaperTintScope_));
                   callTintHandler();
                 });
}

void AppModel::setDesktopWallpaperTintOpacity(double value) {
  assignObserved(*this, desktopWallpaperTintOpacity_, value, &AppModel::desktopWallpaperTintOpacityChanged,
                 [this](double) {
                   // The same correction by a nested call as for the temperature threshold, but
                   // here the outer pass returns afterwards. The nested pass has stored the
                   // clamped opacity and called the handler already, so neither happens twice.
                   const double clampedValue =
                       Settings::clamped(desktopWallpaperTintOpacity_, Settings::desktopWallpaperTintOpacityRange);
                   if (!(clampedValue == desktopWallpaperTintOpacity_)) {
                     setDesktopWallpaperTintOpacity(clampedValue);
                     return;
                   }
                   persist(QStringLiteral("desktopWallpaperTintOpacity"), desktopWallpaperTintOpacity_);
                   callTintHandler();
                 });
}

void AppModel::setSnapsDesktopColumnsToGrid(bool value) {
  // Has a handler of its own that takes just the flag, so no full layout is requested and the
  // active preset is not captured.
  assignObserved(*this, snapsDesktopColumnsToGrid_, value, &AppModel::snapsDesktopColumnsToGridChanged, [this](bool) {
    persist(QStringLiteral("snapsDesktopColumnsToGrid"), snapsDesktopColumnsToGrid_);
    if (desktopMonitorGridSnappingHandler) desktopMonitorGridSnappingHandler(snapsDesktopColumnsToGrid_);
  });
}

// Not a layout setting: the choice of displays is kept outside the presets, and the desktop is
// laid out even while a preset is being applied.
ORVANTA_CONFIGURING_SETTER(DesktopDisplayMode, desktopDisplayMode, setDesktopDisplayMode)

void AppModel::setDesktopCorner(DesktopCorner value) {
  // Only the position handler is told. The setter leaves the modules' sides alone, although
  // readSettings() uses the corner to work them out at the start.
  assignObserved(*this, desktopCorner_, value, &AppModel::desktopCornerChanged, [this](DesktopCorner) {
    persist(QStringLiteral("desktopCorner"), storedForm(desktopCorner_));
    if (desktopMonitorPositionHandler) desktopMonitorPositionHandler(desktopCorner_);
  });
}

// These three setters signal without writing, while readSettings() loads all three values from the
// store. Code that wants a change of index or name kept has to persist it itself.
ORVANTA_PLAIN_SETTER(int, activeDesktopPresetIndex, setActiveDesktopPresetIndex)
ORVANTA_PLAIN_SETTER(int, externalDesktopPresetIndex, setExternalDesktopPresetIndex)
ORVANTA_PLAIN_SETTER(QStringList, desktopPresetNames, setDesktopPresetNames)

// Module sides and visibility.

ORVANTA_LAYOUT_SETTER(DesktopSide, clockSide, setClockSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, temperatureSide, setTemperatureSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, systemMetricsSide, setSystemMetricsSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, calculatorSide, setCalculatorSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, audioVisualizerSide, setAudioVisualizerSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, audioRecorderSide, setAudioRecorderSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, synthesizerSide, setSynthesizerSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, djDeckSide, setDJDeckSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, videoEditorSide, setVideoEditorSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, imageEditorSide, setImageEditorSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, modelViewerSide, setModelViewerSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, rorirEvizarSide, setRorirEvizarSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, divaderaArenaSide, setDivaderaArenaSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, radaRozevSide, setRadaRozevSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, moonLanderSide, setMoonLanderSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, weatherSide, setWeatherSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, moonSide, setMoonSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, tidesSide, setTidesSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, earthquakesSide, setEarthquakesSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, flightTrackerSide, setFlightTrackerSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, xFeedSide, setXFeedSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, podcastsSide, setPodcastsSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, calendarSide, setCalendarSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, notepadSide, setNotepadSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, todoListSide, setTodoListSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, aiChatSide, setAIChatSide)
ORVANTA_LAYOUT_SETTER(DesktopSide, vocabularyStudySide, setVocabularyStudySide)
ORVANTA_LAYOUT_SETTER(DesktopSide, documentsSide, setDocumentsSide)

ORVANTA_MODULE_VISIBILITY_SETTER(showsClockModule, setShowsClockModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsTemperatureModule, setShowsTemperatureModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsSystemMetricsModule, setShowsSystemMetricsModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsCalculatorModule, setShowsCalculatorModule)
// showsAudioVisualizerModule, showsAudioRecorderModule: AppModelModuleStops.cpp.
ORVANTA_MODULE_VISIBILITY_SETTER(showsImageEditorModule, setShowsImageEditorModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsModelViewerModule, setShowsModelViewerModule)
ORVANTA_LAYOUT_SETTER(bool, showsRorirEvizarModule, setShowsRorirEvizarModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsDivaderaArenaModule, setShowsDivaderaArenaModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsRadaRozevModule, setShowsRadaRozevModule)
// showsMoonLanderModule: AppModelLander.cpp.
ORVANTA_MODULE_VISIBILITY_SETTER(showsWeatherModule, setShowsWeatherModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsMoonModule, setShowsMoonModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsTidesModule, setShowsTidesModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsEarthquakesModule, setShowsEarthquakesModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsFlightTrackerModule, setShowsFlightTrackerModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsXFeedModule, setShowsXFeedModule)
// showsPodcastsModule: AppModelModuleStops.cpp.
ORVANTA_MODULE_VISIBILITY_SETTER(showsCalendarModule, setShowsCalendarModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsNotepadModule, setShowsNotepadModule)
ORVANTA_MODULE_VISIBILITY_SETTER(showsTodoListModule, setShowsTodoListModule)
// showsAIChatModule: AppModelSettings.cpp.
// showsVocabularyStudyModule: AppModelModuleStops.cpp.
ORVANTA_MODULE_VISIBILITY_SETTER(showsDocumentsModule, setShowsDocumentsModule)

void AppModel::closeHiddenModule(DesktopModule module, bool leavesFullDesktop) {
  // Meant to be called after the visibility has been assigned, as it reads the new state from the
  // field. For a module that is still shown it does nothing, so a setter may call it for both
  // values.
  if (isModuleVisible(module)) return;
  // Either state is enough: a module can be expanded without having been launched from the menu.
  // Full screen is tested separately below, and is left only if the caller asked for it and this
  // very module occupies it.
  if (isModuleExpanded(module) || menuLaunchedModule_ == module) collapseModule(module);
  if (leavesFullDesktop && fullDesktopModule_ == module) exitFullDesktop();
}

// showsSynthesizerModule, showsDJDeckModule, showsVideoEditorModule: AppModelModuleStops.cpp.

// Orders, launcher, presentation.

ORVANTA_LAYOUT_SETTER(DesktopModuleOrder, desktopModuleOrder, setDesktopModuleOrder)
ORVANTA_PERSISTED_SETTER(QStringList, menuModuleOrder, setMenuModuleOrder)

void AppModel::setModuleDiscovery(ModuleDiscoveryPreferences value) {
  // Both lists arrive in one value and are signalled as one property, but are stored under two
  // keys. Launching a module that only alters the recents therefore leaves the favourites' record
  // untouched. The comparison needs the previous value, since the field already holds the new one.
  assignObserved(*this, moduleDiscovery_, std::move(value), &AppModel::moduleDiscoveryChanged,
                 [this](const ModuleDiscoveryPreferences& previous) {
                   // Only a list that changed is written.
                   if (!settingsEqual(moduleDiscovery_.favorites, previous.favorites)) {
                     persist(QStringLiteral("moduleLauncherFavorites"), moduleDiscovery_.favorites);
                   }
                   if (!settingsEqual(moduleDiscovery_.recent, previous.recent)) {
                     persist(QStringLiteral("moduleLauncherRecent"), moduleDiscovery_.recent);
                   }
                 });
}

// State of the current session: the generated setter lays the desktop out but stores nothing, so a
// full-screen or expanded module is not restored from the settings at the next start.
ORVANTA_PRESENTATION_SETTER(OptionalDesktopModule, fullDesktopModule, setFullDesktopModule)
ORVANTA_PRESENTATION_SETTER(OptionalDesktopModule, expandedDesktopModule, setExpandedDesktopModule)
// menuLaunchedModule: AppModelModuleStops.cpp.
ORVANTA_PRESENTATION_SETTER(bool, isReorderingDesktopModules, setIsReorderingDesktopModules)

// Clock.

ORVANTA_LAYOUT_SETTER(DesktopClockStyle, clockStyle, setClockStyle)
ORVANTA_LAYOUT_SETTER(DesktopAnalogClockFace, analogClockFace, setAnalogClockFace)
ORVANTA_LAYOUT_SETTER(DesktopClockFontDesign, clockFontDesign, setClockFontDesign)
ORVANTA_LAYOUT_SETTER(DesktopClockFontWeight, clockFontWeight, setClockFontWeight)
ORVANTA_LAYOUT_SETTER(DesktopClockFormat, clockFormat, setClockFormat)
ORVANTA_CONFIGURING_SETTER(QStringList, clockTimeZoneIdentifiers, setClockTimeZoneIdentifiers)

void AppModel::setShowsTimeZoneConverter(bool value) {
  // Switching the converter off also ends its use: it is made inactive and its offset goes back to
  // 0, so that it starts afresh when shown again. Switching it on changes neither.
  assignObserved(*this, showsTimeZoneConverter_, value, &AppModel::showsTimeZoneConverterChanged, [this](bool) {
    persist(QStringLiteral("showsTimeZoneConverter"), showsTimeZoneConverter_);
    if (!showsTimeZoneConverter_) {
      // This setter asks for a layout of its own, and the one at the end of the action follows
      // regardless, as it is also needed when the converter is switched on.
      setIsTimeZoneConverterActive(false);
      setTimeZoneConverterOffsetMinutes(0);
    }
    callConfigurationHandler();
  });
}

// Starting or ending the converter lays the desktop out; the anchor date and the offset that
// follow only signal, so moving the offset does not rearrange the desktop at each step.
ORVANTA_PRESENTATION_SETTER(bool, isTimeZoneConverterActive, setIsTimeZoneConverterActive)
ORVANTA_PLAIN_SETTER(OptionalDateTime, timeZoneConverterAnchorDate, setTimeZoneConverterAnchorDate)
ORVANTA_PLAIN_SETTER(double, timeZoneConverterOffsetMinutes, setTimeZoneConverterOffsetMinutes)

// Audio modules.

void AppModel::setSynthesizerIsExpanded(bool value) {
  // No key is passed, so the expansion is not stored and ends with the session. The DJ deck and
  // the video editor below do the same.
  assignExpansion(synthesizerIsExpanded_, value, &AppModel::synthesizerIsExpandedChanged, DesktopModule::synthesizer);
}

void AppModel::setDJDeckIsExpanded(bool value) {
  assignExpansion(djDeckIsExpanded_, value, &AppModel::djDeckIsExpandedChanged, DesktopModule::djDeck);
}

void AppModel::setVideoEditorIsExpanded(bool value) {
  assignExpansion(videoEditorIsExpanded_, value, &AppModel::videoEditorIsExpandedChanged, DesktopModule::videoEditor);
}

void AppModel::setAudioVisualizerIsDetached(bool value) {
  // With a key the detached state is stored, and readSettings() brings it back at the next start.
  // Attaching the visualizer again also clears its launch from the menu.
  assignExpansion(audioVisualizerIsDetached_, value, &AppModel::audioVisualizerIsDetachedChanged,
                  DesktopModule::audioVisualizer, QStringLiteral("audioVisualizerIsDetached"));
}

// Stored without a new layout, unlike the layout settings. Being persisted directly, these values
// are not captured into the desktop presets here either.
ORVANTA_PERSISTED_SETTER(double, djScratchSensitivity, setDJScratchSensitivity)
ORVANTA_PERSISTED_SETTER(AudioVisualizerPreset, audioVisualizerPreset, setAudioVisualizerPreset)
ORVANTA_PERSISTED_SETTER(AudioVisualizerColorMode, audioVisualizerColorMode, setAudioVisualizerColorMode)

// Weather and calendar.

ORVANTA_PLAIN_SETTER(QString, weatherLocationName, setWeatherLocationName)
ORVANTA_PLAIN_SETTER(double, weatherLatitude, setWeatherLatitude)
ORVANTA_PLAIN_SETTER(double, weatherLongitude, setWeatherLongitude)
ORVANTA_PLAIN_SETTER(QString, weatherTimeZoneIdentifier, setWeatherTimeZoneIdentifier)
ORVANTA_PLAIN_SETTER(QString, weatherCountryCode, setWeatherCountryCode)
ORVANTA_CONFIGURING_SETTER(int, weatherForecastDays, setWeatherForecastDays)

void AppModel::persistCalendarEntries() {
  // An entry that cannot be encoded leaves the stored entries as they were.
  if (auto data = encodedData(encodeJSON(calendarEntries_))) persist(QStringLiteral("calendarEntries"), *data);
}

// Replaces the whole map. For a change to single entries modifyCalendarEntries() does the same
// write and signal without a copy of the previous map.
void AppModel::setCalendarEntries(CalendarEntries value) {
  assignObserved(*this, calendarEntries_, std::move(value), &AppModel::calendarEntriesChanged,
                 [this](const CalendarEntries&) { persistCalendarEntries(); });
}

// Only signals: the flag is read from the store at the start, but this setter does not write it,
// so keeping a change is up to the code that makes it.
ORVANTA_PLAIN_SETTER(bool, syncsCalendarEntriesToApple, setSyncsCalendarEntriesToApple)
ORVANTA_PERSISTED_SETTER(QString, selectedAppleCalendarIdentifier, setSelectedAppleCalendarIdentifier)

// Information modules.

void AppModel::setEarthquakeDisplayCount(int value) {
  // The final true asks for a layout once the count has been stored.
  assignClamped(earthquakeDisplayCount_, value, &AppModel::earthquakeDisplayCountChanged,
                &AppModel::setEarthquakeDisplayCount, QStringLiteral("earthquakeDisplayCount"),
                Settings::earthquakeDisplayCountRange.lower, Settings::earthquakeDisplayCountRange.upper, true);
}

void AppModel::setXFeedDisplayCount(int value) {
  // The final false means that a new count is stored and signalled but does not lay the desktop
  // out.
  assignClamped(xFeedDisplayCount_, value, &AppModel::xFeedDisplayCountChanged, &AppModel::setXFeedDisplayCount,
                QStringLiteral("xFeedDisplayCount"), Settings::xFeedDisplayCountRange.lower,
                Settings::xFeedDisplayCountRange.upper, false);
}

// The two refresh intervals in this group are stored as minutes, because storedForm() resolves to
// their own overloads. The hashtag and the mention ask for a new layout as well; the tracked
// flight and the intervals do not.
ORVANTA_PERSISTED_SETTER(QString, flightTrackerIdentifier, setFlightTrackerIdentifier)
ORVANTA_PERSISTED_SETTER(FlightTrackerRefreshInterval, flightTrackerRefreshInterval, setFlightTrackerRefreshInterval)
ORVANTA_CONFIGURING_SETTER(QString, xFeedHashtag, setXFeedHashtag)
ORVANTA_CONFIGURING_SETTER(QString, xFeedMentionUsername, setXFeedMentionUsername)
ORVANTA_PERSISTED_SETTER(XFeedRefreshInterval, xFeedRefreshInterval, setXFeedRefreshInterval)
// vocabularyDifficulty: AppModelModuleStops.cpp.

// Assistant.

void AppModel::setAIChatIsDetached(bool value) {
  // The same path as the visualizer's: stored under its key, laid out each time, and cleared as
  // the menu's launched module when attached again.
  assignExpansion(aiChatIsDetached_, value, &AppModel::aiChatIsDetachedChanged, DesktopModule::aiChat,
                  QStringLiteral("aiChatIsDetached"));
}

// The plain half of the height's two setters. It accepts the number as it is and stores nothing;
// the overload with persistHeight does the clamping, the layout and the write around it.
ORVANTA_PLAIN_SETTER(double, aiChatStackHeight, setAIChatStackHeight)

void AppModel::setPinsAIChatInputToStackBottom(bool value) {
  assignObserved(*this, pinsAIChatInputToStackBottom_, value, &AppModel::pinsAIChatInputToStackBottomChanged,
                 [this](bool previous) {
                   // Assigning the value that is already set ends here, without a write or a
                   // layout.
                   if (previous == pinsAIChatInputToStackBottom_) return;
                   persist(QStringLiteral("pinsAIChatInputToStackBottom"), pinsAIChatInputToStackBottom_);
                   callConfigurationHandler();
                 });
}

// The macros build the key from the property's name, so renaming a property here also renames its
// record: a value stored under the former name would no longer be found. readSettings() spells the
// same names by hand and has to change with them.
ORVANTA_PERSISTED_SETTER(bool, usesPersonalAIKeys, setUsesPersonalAIKeys)
ORVANTA_PERSISTED_SETTER(AIProvider, aiProvider, setAIProvider)

void AppModel::setAIRealtimeVoiceSelection(AIRealtimeVoiceSelection value) {
  assignObserved(*this, aiRealtimeVoiceSelection_, value, &AppModel::aiRealtimeVoiceSelectionChanged,
                 [this](AIRealtimeVoiceSelection) {
                   // The key differs from the property's name, so this setter is written out: the
                   // macro would have stored the selection as aiRealtimeVoiceSelection.
                   persist(QStringLiteral("aiManagedVoiceSelection"), storedForm(aiRealtimeVoiceSelection_));
                 });
}

// Each provider keeps its own model and reasoning levels, so changing aiProvider overwrites none
// of them and switching back finds the earlier choice. The Tessarine levels are separate
// properties from the providers' general ones.
ORVANTA_PERSISTED_SETTER(QString, openAIModel, setOpenAIModel)
ORVANTA_PERSISTED_SETTER(QString, anthropicModel, setAnthropicModel)
ORVANTA_PERSISTED_SETTER(QString, xAIModel, setXAIModel)
ORVANTA_PERSISTED_SETTER(AIReasoningLevel, openAIReasoningLevel, setOpenAIReasoningLevel)
ORVANTA_PERSISTED_SETTER(AIReasoningLevel, anthropicReasoningLevel, setAnthropicReasoningLevel)
ORVANTA_PERSISTED_SETTER(AIReasoningLevel, xAIReasoningLevel, setXAIReasoningLevel)
ORVANTA_PERSISTED_SETTER(AIReasoningLevel, tessarineOpenAIReasoningLevel, setTessarineOpenAIReasoningLevel)
ORVANTA_PERSISTED_SETTER(AIReasoningLevel, tessarineAnthropicReasoningLevel, setTessarineAnthropicReasoningLevel)
ORVANTA_PERSISTED_SETTER(AIReasoningLevel, tessarineXAIReasoningLevel, setTessarineXAIReasoningLevel)
ORVANTA_PERSISTED_SETTER(AIReasoningLevel, moduleCreatorReasoningLevel, setModuleCreatorReasoningLevel)
// automaticallyEndsIdleVoiceMode and keepsAILocalHistory: AppModelAI.cpp.

// Notepad and todo list.

// desktopNote: AppModelNote.cpp.

void AppModel::todoItemsDidChange(const DesktopTodoItems& previous) {
  // An item that cannot be encoded leaves the stored list as it was.
  if (auto data = encodedData(encodeJSON(todoItems_))) persist(QStringLiteral("todoItems"), *data);
  // Editing an item keeps the list's height; adding or removing one does not.
  if (previous.size() != todoItems_.size()) callConfigurationHandler();
}

void AppModel::setTodoItems(DesktopTodoItems value) {
  // Passes the list as it was before the assignment, whose size decides whether the layout is
  // needed. modifyTodoItems() makes the same decision from a count alone, so a change to the rule
  // belongs in both places.
  assignObserved(*this, todoItems_, std::move(value), &AppModel::todoItemsChanged,
                 [this](const DesktopTodoItems& previous) { todoItemsDidChange(previous); });
}

}  // namespace Orvanta
