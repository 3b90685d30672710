#pragma once
// The application's root model. It reads every setting once at construction
// from the given settings suite (after the one-time migrations and the
// registration of the defaults), keeps each as an observable property, and
// writes a setting back whenever it is assigned (ObservableProperty.h gives
// the assignment rule). Settings that reach the desktop call the handler
// fields below, which the application delegate installs; a missing handler
// is skipped.
//
// Owner: the application, for the life of the process; the settings suite
// is the application's and must outlive the model.
// Thread: main thread only, for every read, assignment and handler call.
// Failures: construction never fails; unreadable settings take their
// fallbacks. Writing to the suite reports nothing here (the suite logs it).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/assistant/providers/AIAPIKeyStore.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/providers/AIRealtimeVoiceSelection.h"
#include "app/assistant/hosted/DocumentAIConnection.h"
#include "app/assistant/providers/PersonalAIConnection.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/platform/reminders/ReminderNotificationScheduling.h"
#include "app/interfaces/system/CalendarSyncServicing.h"
#include "app/model/settings-store/AppFontSize.h"
#include "app/model/AppModelServices.h"
#include "app/model/settings-store/AudioVisualizerTypes.h"
#include "app/interfaces/system/CalculatorState.h"
#include "app/interfaces/system/CalendarDayEntry.h"
#include "app/interfaces/system/ClockSettingsTypes.h"
#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "app/common/DesktopModule.h"
#include "app/interfaces/info/DesktopTodoItem.h"
#include "app/common/DesktopTypes.h"
#include "app/model/settings-store/FeedSettingsTypes.h"
#include "app/model/settings-store/ModuleDiscoveryPreferences.h"
#include "app/model/ModuleMenu.h"
#include "app/model/ModulePlacement.h"
#include "app/model/MonitoringTasks.h"
#include "app/model/ObservableProperty.h"
#include "app/model/SettingsNavigation.h"
#include "app/model/TessarineResourceUsage.h"
#include "app/model/settings-store/TessarineThemeColor.h"
#include "app/interfaces/info/VocabularyDifficulty.h"
#include "core/Session.h"
#include "core/TemperatureTrend.h"
#include "app/model/settings-store/WeatherLocation.h"
// Keep-awake.
#include "app/platform/clocks/Clock.h"
#include "app/platform/desktop/SystemPowerEvents.h"
#include "app/model/CrashWatchdog.h"
#include "core/SessionThermalSafety.h"
// Information caches, wallpaper pictures, the lander.
#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/interfaces/games/MoonLanderSessionControlling.h"
#include "app/interfaces/info/LocationBoundRecords.h"
#include "app/interfaces/info/TrackedFlight.h"
#include "app/interfaces/info/WeatherForecast.h"
#include "app/interfaces/info/XPostFeed.h"
#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/interfaces/info/FlightTrackerFetching.h"
#include "app/interfaces/info/XPostFetching.h"
#include "app/model/DesktopWallpaperServicing.h"
#include "app/interfaces/synth/SynthInstrumentDesigning.h"
// DJ mixer, recording and the restart workspace.
#include "app/assistant/providers/AIAppControl.h"
#include "app/interfaces/audio/DJDeckTypes.h"
#include "app/model/AppUpdateRestartState.h"

namespace Orvanta {

using OptionalDesktopModule = std::optional<DesktopModule>;
using OptionalDesktopSide = std::optional<DesktopSide>;
using OptionalDateTime = std::optional<QDateTime>;
// Runtime state types.
using CoreDate = KestrelwoodCore::Date;
using OptionalSession = std::optional<KestrelwoodCore::Session>;
using TemperatureSamples = std::vector<KestrelwoodCore::TemperatureSample>;
using OptionalTemperatureSample = std::optional<KestrelwoodCore::TemperatureSample>;
using OptionalSystemMetrics = std::optional<KestrelwoodCore::SystemMetrics>;
// Settings navigation and live state.
using DJChannelVolumes = std::vector<double>;
// The vocabulary study's AI connection; an empty key means the hosted service.
struct VocabularyStudyConnection {
  AIProvider provider = AIProvider::openAI;
  QString model;
  QString apiKey;

  friend bool operator==(const VocabularyStudyConnection&, const VocabularyStudyConnection&) = default;
};
using OptionalPoints = std::optional<double>;
using OptionalDJDeckSnareAlignment = std::optional<DJDeckSnareAlignment>;

class ModuleCreatorDesktopControlling;

class AppModel : public QObject {
  Q_OBJECT

  // Text size.
  ORVANTA_OBSERVABLE(AppFontSize, appFontSize, setAppFontSize)

  // Keep-awake defaults and history retention.
  ORVANTA_OBSERVABLE(bool, closedLidByDefault, setClosedLidByDefault)
  ORVANTA_OBSERVABLE(bool, allowsDisplaySleepByDefault, setAllowsDisplaySleepByDefault)
  ORVANTA_OBSERVABLE(bool, stopAtHighTemperature, setStopAtHighTemperature)
  ORVANTA_OBSERVABLE(double, highTemperatureThreshold, setHighTemperatureThreshold)
  ORVANTA_OBSERVABLE(int, retentionDays, setRetentionDays)

  // The application's own resource rows of the status item.
  ORVANTA_OBSERVABLE(bool, showsTessarineCPU, setShowsTessarineCPU)
  ORVANTA_OBSERVABLE(bool, showsTessarineMemory, setShowsTessarineMemory)
  ORVANTA_OBSERVABLE(bool, showsTessarineStorage, setShowsTessarineStorage)

  // Appearance and displays.
  ORVANTA_OBSERVABLE(bool, showsDesktopTemperaturePanel, setShowsDesktopTemperaturePanel)
  ORVANTA_OBSERVABLE(bool, usesDarkDesktopAppearance, setUsesDarkDesktopAppearance)
  // Whether what shows behind the columns is dark, where nothing else paints
  // the desktop's picture there (no compositor): read by the delegate from
  // the backdrop's picture or the root window. None when not known. Not
  // stored.
  ORVANTA_OBSERVABLE(std::optional<bool>, desktopBackdropIsDark, setDesktopBackdropIsDark)
 public:
  // The palette for what the columns draw straight on the desktop (their
  // header, the stack lane): the backdrop's shade where it is known, the
  // appearance setting otherwise. Changes with either signal.
  bool desktopChromeIsOnDark() const { return desktopBackdropIsDark_.value_or(usesDarkDesktopAppearance_); }
  ORVANTA_OBSERVABLE(TessarineThemeColor, tessarineThemeColor, setTessarineThemeColor)
  ORVANTA_OBSERVABLE(bool, automaticallyMatchesSystemWallpaperAppearance,
                     setAutomaticallyMatchesSystemWallpaperAppearance)
  ORVANTA_OBSERVABLE(DesktopWeatherWallpaperMode, desktopWeatherWallpaper, setDesktopWeatherWallpaper)
  ORVANTA_OBSERVABLE(DesktopWallpaperTintStyle, desktopWallpaperTintStyle, setDesktopWallpaperTintStyle)
  ORVANTA_OBSERVABLE(DesktopWallpaperTintScope, desktopWallpaperTintScope, setDesktopWallpaperTintScope)
  ORVANTA_OBSERVABLE(double, desktopWallpaperTintOpacity, setDesktopWallpaperTintOpacity)
  ORVANTA_OBSERVABLE(bool, snapsDesktopColumnsToGrid, setSnapsDesktopColumnsToGrid)
  ORVANTA_OBSERVABLE(DesktopDisplayMode, desktopDisplayMode, setDesktopDisplayMode)
  ORVANTA_OBSERVABLE(DesktopCorner, desktopCorner, setDesktopCorner)

  // Layout preset slots (observed; written by the preset operations).
  ORVANTA_OBSERVABLE(int, activeDesktopPresetIndex, setActiveDesktopPresetIndex)
  ORVANTA_OBSERVABLE(int, externalDesktopPresetIndex, setExternalDesktopPresetIndex)
  ORVANTA_OBSERVABLE(QStringList, desktopPresetNames, setDesktopPresetNames)

  // Module sides, one per kind.
  ORVANTA_OBSERVABLE(DesktopSide, clockSide, setClockSide)
  ORVANTA_OBSERVABLE(DesktopSide, temperatureSide, setTemperatureSide)
  ORVANTA_OBSERVABLE(DesktopSide, systemMetricsSide, setSystemMetricsSide)
  ORVANTA_OBSERVABLE(DesktopSide, calculatorSide, setCalculatorSide)
  ORVANTA_OBSERVABLE(DesktopSide, audioVisualizerSide, setAudioVisualizerSide)
  ORVANTA_OBSERVABLE(DesktopSide, audioRecorderSide, setAudioRecorderSide)
  ORVANTA_OBSERVABLE(DesktopSide, synthesizerSide, setSynthesizerSide)
  ORVANTA_OBSERVABLE(DesktopSide, djDeckSide, setDJDeckSide)
  ORVANTA_OBSERVABLE(DesktopSide, videoEditorSide, setVideoEditorSide)
  ORVANTA_OBSERVABLE(DesktopSide, imageEditorSide, setImageEditorSide)
  ORVANTA_OBSERVABLE(DesktopSide, modelViewerSide, setModelViewerSide)
  ORVANTA_OBSERVABLE(DesktopSide, rorirEvizarSide, setRorirEvizarSide)
  ORVANTA_OBSERVABLE(DesktopSide, divaderaArenaSide, setDivaderaArenaSide)
  ORVANTA_OBSERVABLE(DesktopSide, radaRozevSide, setRadaRozevSide)
  ORVANTA_OBSERVABLE(DesktopSide, moonLanderSide, setMoonLanderSide)
  ORVANTA_OBSERVABLE(DesktopSide, weatherSide, setWeatherSide)
  ORVANTA_OBSERVABLE(DesktopSide, moonSide, setMoonSide)
  ORVANTA_OBSERVABLE(DesktopSide, tidesSide, setTidesSide)
  ORVANTA_OBSERVABLE(DesktopSide, earthquakesSide, setEarthquakesSide)
  ORVANTA_OBSERVABLE(DesktopSide, flightTrackerSide, setFlightTrackerSide)
  ORVANTA_OBSERVABLE(DesktopSide, xFeedSide, setXFeedSide)
  ORVANTA_OBSERVABLE(DesktopSide, podcastsSide, setPodcastsSide)
  ORVANTA_OBSERVABLE(DesktopSide, calendarSide, setCalendarSide)
  ORVANTA_OBSERVABLE(DesktopSide, notepadSide, setNotepadSide)
  ORVANTA_OBSERVABLE(DesktopSide, todoListSide, setTodoListSide)
  ORVANTA_OBSERVABLE(DesktopSide, aiChatSide, setAIChatSide)
  ORVANTA_OBSERVABLE(DesktopSide, vocabularyStudySide, setVocabularyStudySide)
  ORVANTA_OBSERVABLE(DesktopSide, documentsSide, setDocumentsSide)

  // Module visibility, one per kind. showsRorirEvizarModule is written but
  // never read back: it is false at every launch.
  ORVANTA_OBSERVABLE(bool, showsClockModule, setShowsClockModule)
  ORVANTA_OBSERVABLE(bool, showsTemperatureModule, setShowsTemperatureModule)
  ORVANTA_OBSERVABLE(bool, showsSystemMetricsModule, setShowsSystemMetricsModule)
  ORVANTA_OBSERVABLE(bool, showsCalculatorModule, setShowsCalculatorModule)
  ORVANTA_OBSERVABLE(bool, showsAudioVisualizerModule, setShowsAudioVisualizerModule)
  ORVANTA_OBSERVABLE(bool, showsAudioRecorderModule, setShowsAudioRecorderModule)
  ORVANTA_OBSERVABLE(bool, showsSynthesizerModule, setShowsSynthesizerModule)
  ORVANTA_OBSERVABLE(bool, showsDJDeckModule, setShowsDJDeckModule)
  ORVANTA_OBSERVABLE(bool, showsVideoEditorModule, setShowsVideoEditorModule)
  ORVANTA_OBSERVABLE(bool, showsImageEditorModule, setShowsImageEditorModule)
  ORVANTA_OBSERVABLE(bool, showsModelViewerModule, setShowsModelViewerModule)
  ORVANTA_OBSERVABLE(bool, showsRorirEvizarModule, setShowsRorirEvizarModule)
  ORVANTA_OBSERVABLE(bool, showsDivaderaArenaModule, setShowsDivaderaArenaModule)
  ORVANTA_OBSERVABLE(bool, showsRadaRozevModule, setShowsRadaRozevModule)
  ORVANTA_OBSERVABLE(bool, showsMoonLanderModule, setShowsMoonLanderModule)
  ORVANTA_OBSERVABLE(bool, showsWeatherModule, setShowsWeatherModule)
  ORVANTA_OBSERVABLE(bool, showsMoonModule, setShowsMoonModule)
  ORVANTA_OBSERVABLE(bool, showsTidesModule, setShowsTidesModule)
  ORVANTA_OBSERVABLE(bool, showsEarthquakesModule, setShowsEarthquakesModule)
  ORVANTA_OBSERVABLE(bool, showsFlightTrackerModule, setShowsFlightTrackerModule)
  ORVANTA_OBSERVABLE(bool, showsXFeedModule, setShowsXFeedModule)
  ORVANTA_OBSERVABLE(bool, showsPodcastsModule, setShowsPodcastsModule)
  ORVANTA_OBSERVABLE(bool, showsCalendarModule, setShowsCalendarModule)
  ORVANTA_OBSERVABLE(bool, showsNotepadModule, setShowsNotepadModule)
  ORVANTA_OBSERVABLE(bool, showsTodoListModule, setShowsTodoListModule)
  ORVANTA_OBSERVABLE(bool, showsAIChatModule, setShowsAIChatModule)
  ORVANTA_OBSERVABLE(bool, showsVocabularyStudyModule, setShowsVocabularyStudyModule)
  ORVANTA_OBSERVABLE(bool, showsDocumentsModule, setShowsDocumentsModule)

  // Module order, menu order and the launcher's memory. The orders are
  // stored exactly as assigned; they are sanitised where they are read.
  ORVANTA_OBSERVABLE(DesktopModuleOrder, desktopModuleOrder, setDesktopModuleOrder)
  ORVANTA_OBSERVABLE(QStringList, menuModuleOrder, setMenuModuleOrder)
  ORVANTA_OBSERVABLE(ModuleDiscoveryPreferences, moduleDiscovery, setModuleDiscovery)

  // Presentation state (not persisted).
  ORVANTA_OBSERVABLE(OptionalDesktopModule, fullDesktopModule, setFullDesktopModule)
  ORVANTA_OBSERVABLE(OptionalDesktopModule, expandedDesktopModule, setExpandedDesktopModule)
  ORVANTA_OBSERVABLE(OptionalDesktopModule, menuLaunchedModule, setMenuLaunchedModule)
  ORVANTA_OBSERVABLE(bool, isReorderingDesktopModules, setIsReorderingDesktopModules)

  // Clock and its time-zone converter (the converter state is not persisted).
  ORVANTA_OBSERVABLE(DesktopClockStyle, clockStyle, setClockStyle)
  ORVANTA_OBSERVABLE(DesktopAnalogClockFace, analogClockFace, setAnalogClockFace)
  ORVANTA_OBSERVABLE(DesktopClockFontDesign, clockFontDesign, setClockFontDesign)
  ORVANTA_OBSERVABLE(DesktopClockFontWeight, clockFontWeight, setClockFontWeight)
  ORVANTA_OBSERVABLE(DesktopClockFormat, clockFormat, setClockFormat)
  ORVANTA_OBSERVABLE(QStringList, clockTimeZoneIdentifiers, setClockTimeZoneIdentifiers)
  ORVANTA_OBSERVABLE(bool, showsTimeZoneConverter, setShowsTimeZoneConverter)
  ORVANTA_OBSERVABLE(bool, isTimeZoneConverterActive, setIsTimeZoneConverterActive)
  ORVANTA_OBSERVABLE(OptionalDateTime, timeZoneConverterAnchorDate, setTimeZoneConverterAnchorDate)
  ORVANTA_OBSERVABLE(double, timeZoneConverterOffsetMinutes, setTimeZoneConverterOffsetMinutes)

  // The calculator module's state (AppModelClock.cpp); never persisted.
  ORVANTA_OBSERVABLE(CalculatorState, calculator, setCalculator)

  // Audio modules (the expansion flags of the synthesizer, the DJ deck and
  // the media editor are not persisted).
  ORVANTA_OBSERVABLE(bool, synthesizerIsExpanded, setSynthesizerIsExpanded)
  ORVANTA_OBSERVABLE(bool, djDeckIsExpanded, setDJDeckIsExpanded)
  ORVANTA_OBSERVABLE(bool, videoEditorIsExpanded, setVideoEditorIsExpanded)
  ORVANTA_OBSERVABLE(double, djScratchSensitivity, setDJScratchSensitivity)
  ORVANTA_OBSERVABLE(AudioVisualizerPreset, audioVisualizerPreset, setAudioVisualizerPreset)
  ORVANTA_OBSERVABLE(AudioVisualizerColorMode, audioVisualizerColorMode, setAudioVisualizerColorMode)
  ORVANTA_OBSERVABLE(bool, audioVisualizerIsDetached, setAudioVisualizerIsDetached)

  // Weather. The location's setters only store; the location update writes
  // the five keys as a whole.
  ORVANTA_OBSERVABLE(QString, weatherLocationName, setWeatherLocationName)
  ORVANTA_OBSERVABLE(double, weatherLatitude, setWeatherLatitude)
  ORVANTA_OBSERVABLE(double, weatherLongitude, setWeatherLongitude)
  ORVANTA_OBSERVABLE(QString, weatherTimeZoneIdentifier, setWeatherTimeZoneIdentifier)
  ORVANTA_OBSERVABLE(QString, weatherCountryCode, setWeatherCountryCode)
  ORVANTA_OBSERVABLE(int, weatherForecastDays, setWeatherForecastDays)

  // Calendar. The mirror switch's setter only stores; the sync operation
  // writes its key.
  ORVANTA_OBSERVABLE(CalendarEntries, calendarEntries, setCalendarEntries)
  ORVANTA_OBSERVABLE(bool, syncsCalendarEntriesToApple, setSyncsCalendarEntriesToApple)
  ORVANTA_OBSERVABLE(QString, selectedAppleCalendarIdentifier, setSelectedAppleCalendarIdentifier)

  // Information modules.
  ORVANTA_OBSERVABLE(int, earthquakeDisplayCount, setEarthquakeDisplayCount)
  ORVANTA_OBSERVABLE(QString, flightTrackerIdentifier, setFlightTrackerIdentifier)
  ORVANTA_OBSERVABLE(FlightTrackerRefreshInterval, flightTrackerRefreshInterval, setFlightTrackerRefreshInterval)
  ORVANTA_OBSERVABLE(QString, xFeedHashtag, setXFeedHashtag)
  ORVANTA_OBSERVABLE(QString, xFeedMentionUsername, setXFeedMentionUsername)
  ORVANTA_OBSERVABLE(int, xFeedDisplayCount, setXFeedDisplayCount)
  ORVANTA_OBSERVABLE(XFeedRefreshInterval, xFeedRefreshInterval, setXFeedRefreshInterval)
  ORVANTA_OBSERVABLE(VocabularyDifficulty, vocabularyDifficulty, setVocabularyDifficulty)

  // Assistant. aiChatStackHeight's one-argument setter only stores; the
  // two-argument one clamps and persists.
  ORVANTA_OBSERVABLE(bool, aiChatIsDetached, setAIChatIsDetached)
  ORVANTA_OBSERVABLE(double, aiChatStackHeight, setAIChatStackHeight)
  ORVANTA_OBSERVABLE(bool, pinsAIChatInputToStackBottom, setPinsAIChatInputToStackBottom)
  ORVANTA_OBSERVABLE(bool, usesPersonalAIKeys, setUsesPersonalAIKeys)
  ORVANTA_OBSERVABLE(AIProvider, aiProvider, setAIProvider)
  ORVANTA_OBSERVABLE(AIRealtimeVoiceSelection, aiRealtimeVoiceSelection, setAIRealtimeVoiceSelection)
  ORVANTA_OBSERVABLE(bool, automaticallyEndsIdleVoiceMode, setAutomaticallyEndsIdleVoiceMode)
  ORVANTA_OBSERVABLE(QString, openAIModel, setOpenAIModel)
  ORVANTA_OBSERVABLE(QString, anthropicModel, setAnthropicModel)
  ORVANTA_OBSERVABLE(QString, xAIModel, setXAIModel)
  ORVANTA_OBSERVABLE(AIReasoningLevel, openAIReasoningLevel, setOpenAIReasoningLevel)
  ORVANTA_OBSERVABLE(AIReasoningLevel, anthropicReasoningLevel, setAnthropicReasoningLevel)
  ORVANTA_OBSERVABLE(AIReasoningLevel, xAIReasoningLevel, setXAIReasoningLevel)
  ORVANTA_OBSERVABLE(AIReasoningLevel, tessarineOpenAIReasoningLevel, setTessarineOpenAIReasoningLevel)
  ORVANTA_OBSERVABLE(AIReasoningLevel, tessarineAnthropicReasoningLevel, setTessarineAnthropicReasoningLevel)
  ORVANTA_OBSERVABLE(AIReasoningLevel, tessarineXAIReasoningLevel, setTessarineXAIReasoningLevel)
  ORVANTA_OBSERVABLE(bool, keepsAILocalHistory, setKeepsAILocalHistory)
  // Read at launch and written on every assignment; the module creator's
  // requests read it.
  ORVANTA_OBSERVABLE(AIReasoningLevel, moduleCreatorReasoningLevel, setModuleCreatorReasoningLevel)

  // Notepad and todo list.
  ORVANTA_OBSERVABLE(QString, desktopNote, setDesktopNote)
  ORVANTA_OBSERVABLE(DesktopTodoItems, todoItems, setTodoItems)

  // Module menu and launcher, weather location, clock zones (AppModelMenus.cpp).
  // Each increment asks the status item's launcher to focus its search field.
  ORVANTA_OBSERVABLE(int, moduleLauncherFocusRequest, setModuleLauncherFocusRequest)
  ORVANTA_OBSERVABLE(OptionalText, weatherLocationFeedback, setWeatherLocationFeedback)
  ORVANTA_OBSERVABLE(bool, isUpdatingWeatherLocation, setIsUpdatingWeatherLocation)

 public:
  // Installed by the owners of the created-module library and the desktop
  // search; not owned.
  ModuleMenuSources moduleMenuSources;
  // Every module of the menu, built-in and created, in the user's menu order.
  QStringList menuModuleIdentifiers() const;
  // Seeds an empty menu order (shown modules first), then keeps it in step
  // with the modules that exist; stored only when it changes.
  void normalizeMenuModuleOrder();
  std::optional<ModuleLauncherSection> launcherSection(const QString& moduleID) const;
  QStringList launcherModuleIdentifiers(ModuleLauncherSection section) const;
  // Built-in matches, then the created modules whose name or summary holds
  // the trimmed text.
  QStringList moduleSearchResults(const QString& text) const;
  void toggleModuleFavorite(const QString& moduleID);
  void recordRecentModule(const QString& moduleID);
  // Applies `change` to the launcher's memory when `moduleID` names a module
  // of the menu; ignores it otherwise.
  void updateModuleDiscovery(const QString& moduleID,
                             const std::function<void(ModuleDiscoveryPreferences&)>& change);
  // Counts a focus request and presents the search; false when no
  // presentation handler is installed.
  bool requestModuleSearch();

  // Not owned; absent until the application installs them, and a lookup
  // without its service fails with a message.
  WeatherLocationSearching* weatherClient = nullptr;
  WeatherLocationRequesting* locationProvider = nullptr;
  // Makes the place the weather location, saves it, lays the desktop out and
  // confirms in the feedback; a place without valid coordinates changes
  // nothing.
  std::expected<void, WeatherLocationError> applyWeatherLocation(const WeatherLocation& location);
  // Resolve a place and apply it; true when one was applied. Refused at
  // once while another lookup runs; failures go to the feedback. A request
  // cancelled through `cancellation` applies nothing and reports nothing.
  QCoro::Task<bool> searchWeatherLocation(QString query, std::stop_token cancellation = {});
  QCoro::Task<bool> useCurrentWeatherLocation(std::stop_token cancellation = {});

  // The world-clock list, one to four zones; requests outside those limits,
  // out-of-range indexes and unknown zones are ignored.
  void addClockTimeZone();
  void removeClockTimeZone(int index);
  void setClockTimeZone(const QString& identifier, int index);
  // Switches the converter on (anchored at now, rounded to the half hour in
  // the first clock's zone, offset 0) or off (offset 0, no anchor).
  void toggleTimeZoneConverter();
  // One key press on the calculator: `change` edits a copy, which is then
  // assigned as one observed change.
  void modifyCalculator(const std::function<void(CalculatorState&)>& change);

 private:
  ModuleMenuCatalog moduleMenuCatalog() const;
  // Marks the model busy, runs the lookup `lookUp` starts, applies or reports.
  QCoro::Task<bool> resolveWeatherLocation(std::function<QCoro::Task<WeatherLocationLookup>()> lookUp,
                                           std::stop_token cancellation);

  // AI selection, key presence and connections (AppModelAI.cpp); runtime
  // state (AppModelRuntime.cpp); owned services (AppModelServices.cpp).
  // Which providers have a usable key stored, and which stored key could not
  // be read: the model's view of the key store, kept by the key operations.
  ORVANTA_OBSERVABLE(AIProviderSet, configuredAIProviders, setConfiguredAIProviders)
  ORVANTA_OBSERVABLE(AIProviderSet, unreadableAIProviders, setUnreadableAIProviders)
  ORVANTA_OBSERVABLE(bool, hasXAPIToken, setHasXAPIToken)
  ORVANTA_OBSERVABLE(bool, hasAviationstackAPIKey, setHasAviationstackAPIKey)
  // Not persisted. A session starting or ending lays the desktop out; the
  // samples recompute the trend; a new error message is counted once.
  ORVANTA_OBSERVABLE(OptionalSession, session, setSession)
  // While the power service is asked for a new session's assertions.
  ORVANTA_OBSERVABLE(bool, isStartingKeepAwakeSession, setIsStartingKeepAwakeSession)
  // While the power service is asked to release a session's assertions.
  ORVANTA_OBSERVABLE(bool, isEndingKeepAwakeSession, setIsEndingKeepAwakeSession)
  ORVANTA_OBSERVABLE(CoreDate, now, setNow)
  ORVANTA_OBSERVABLE(TemperatureSamples, samples, setSamples)
  ORVANTA_OBSERVABLE(KestrelwoodCore::TemperatureTrend, temperatureTrend, setTemperatureTrend)
  ORVANTA_OBSERVABLE(OptionalTemperatureSample, latestSample, setLatestSample)
  ORVANTA_OBSERVABLE(KestrelwoodCore::ChipTemperatureReading, latestChipTemperatures, setLatestChipTemperatures)
  ORVANTA_OBSERVABLE(OptionalText, errorMessage, setErrorMessage)
  ORVANTA_OBSERVABLE(OptionalText, safetyMessage, setSafetyMessage)
  ORVANTA_OBSERVABLE(OptionalSystemMetrics, systemMetrics, setSystemMetrics)
  ORVANTA_OBSERVABLE(TessarineResourceUsage, tessarineResourceUsage, setTessarineResourceUsage)

 public:
  // As the one-argument constructor, over the given services; the
  // one-argument form has none (no keyring, no voice, no chat session).
  AppModel(UserDefaults& defaults, AppModelServices services, QObject* parent = nullptr);

  // A provider is served by the user's own key when usesPersonalAIKeys is on
  // and the provider is configured or unreadable; otherwise by the hosted
  // service.
  bool usesPersonalAIKey(AIProvider provider) const;
  // The provider the assistant can use: aiProvider with its key, else openAI
  // through an enabled hosted service, else none.
  std::optional<AIProvider> effectiveAIProvider() const;
  // The model id of aiProvider, and of any provider: the stored one for a
  // personal key, the hosted service's fixed one otherwise.
  QString selectedAIModel() const;
  QString aiModel(AIProvider provider) const;
  // Stores the model of aiProvider; ignored while the hosted service serves it.
  void setSelectedAIModel(const QString& model);
  // The personal or hosted level of aiProvider, by the personal-key rule.
  AIReasoningLevel selectedReasoningLevel() const;
  // The level the user chose for `provider`, for its own key or the hosted service as it is set.
  AIReasoningLevel reasoningLevel(AIProvider provider) const;
  // Ignored for a level the provider does not accept.
  void setSelectedReasoningLevel(AIReasoningLevel level);

  // Save or delete a personal key and keep both provider sets current; on
  // failure the sets stay. Deleting the key of the realtime voice's provider
  // stops the voice first. The sets change once the keyring has completed
  // the write, and a refresh still reading then keeps that provider's state.
  QCoro::Task<std::expected<void, AIKeyError>> savePersonalAIKeyAsync(QString key, AIProvider provider);
  QCoro::Task<std::expected<void, AIAPIKeyStoreError>> deletePersonalAIKeyAsync(AIProvider provider);
  // Reads every provider's key once to fill both sets, which change when the
  // last read has completed; a later refresh makes an earlier one's result
  // stale. An unreachable keyring counts as no key stored.
  void refreshAIProviderKeys();

  // The connection for a request to `provider` with the user's key; none
  // when the hosted service serves it. A stored key that is missing or empty
  // fails with missingAPIKey; a keyring failure is passed on. The key read
  // is awaited: a model gone meanwhile answers missingAPIKey, as do the
  // three below.
  QCoro::Task<std::expected<std::optional<PersonalAIConnection>, AIKeyError>> personalAIConnectionAsync(
      AIProvider provider);
  // Where a module-creator draft goes for aiProvider, with the model and the
  // creator's level (low where the provider does not accept it).
  QCoro::Task<std::expected<AIRequestRoute, AIKeyError>> moduleCreatorDraftRouteAsync();
  // The documents assistant's connection; every failure is missingAPIKey.
  QCoro::Task<std::expected<DocumentAIConnection, AIChatError>> documentAIConnectionAsync(bool forInitialAnalysis);
  // Hands automaticallyEndsIdleVoiceMode to the realtime voice (180 s or no
  // timeout) without persisting it.
  void applyIdleVoiceTimeout();

  const AIAPIKeyStore& aiAPIKeyStore() const { return aiAPIKeyStore_; }
  static KeychainItem xAPITokenStore();
  static KeychainItem aviationstackAPIKeyStore();

  // Replaces a chip reading that is no longer fresh at `now` by an empty one
  // dated `now`; an empty reading stays.
  void expireStaleChipTemperatures(CoreDate now);

  // Owned and shared services; null where the model was given none.
  KestrelwoodCore::TemperatureReading* sensor() const { return services_.sensor.get(); }
  KestrelwoodCore::PowerControlling* powerController() const { return services_.powerController.get(); }
  KestrelwoodCore::SystemMetricsReader* systemMetricsReader() const { return services_.systemMetricsReader.get(); }
  std::chrono::duration<double> powerRestorationRetryInterval() const {
    return services_.powerRestorationRetryInterval;
  }
  const TessarineBillingClient& billingClient() const { return services_.billingClient; }
  UsageRecording* usageRecorder() const { return services_.usageRecorder.get(); }
  // The keyring the model's services share (none in a test without one).
  std::shared_ptr<KeychainStore> keychain() const { return services_.keychain; }
  AIChatSessionControlling* aiChatSession() const { return services_.aiChatSession.get(); }
  AIChatDictationControlling* aiChatDictation() const { return services_.workServices.aiChatDictation.get(); }
  XAIRealtimeVoiceControlling* xAIRealtimeVoice() const { return services_.xAIRealtimeVoice.get(); }
  SynthesizerControlling* synthesizer() const { return services_.synthesizer.get(); }
  // Made on its first read (its factory reads the projects), also a const one.
  VideoEditorControlling* videoEditor() const;
  // The editor only if it was made: a question an editor not made yet can
  // answer asks this and makes nothing.
  VideoEditorControlling* madeVideoEditor() const { return services_.videoEditor.get(); }
  // An editor is made or can be made (none in a program without one).
  bool hasVideoEditor() const { return services_.videoEditor || services_.makeVideoEditor; }
  // Importing or exporting: an editor not made yet does neither.
  bool videoEditorIsBusy() const;
  ImageEditorControlling* imageEditor() const { return services_.imageEditor.get(); }
  // The module creator, made on the first read of either side by the
  // factory its area installs and kept for the model's life; null without
  // one. The library side is what the desktop and the views read, the work
  // side what the model waits for, resets and lets prepare for quitting
  // (AppModelLazyModels.cpp).
  ModuleCreatorDesktopControlling* moduleCreator() const;
  ModuleCreatorControlling* moduleCreatorControl() const;
  // Whether it was made: a question an unmade creator answers (nothing
  // installed, nothing running, no session to close) asks this first.
  bool hasModuleCreator() const {
    return services_.workServices.moduleCreator != nullptr || moduleCreatorLibrary_ != nullptr;
  }
  // Hands in a library made elsewhere (not owned), or none.
  void setModuleCreator(ModuleCreatorDesktopControlling* library) { moduleCreatorLibrary_ = library; }
  // Made on the first read by the area's factory and kept; null without one
  // (AppModelLazyModels.cpp). The two games remember that their session
  // was made, so a snapshot can report a game as not loaded without making it.
  ModelViewerControlling* modelViewer();
  DocumentsControlling* documents();
  DivaderaSessionControlling* divaderaArena();
  RallySessionControlling* radaRozev();
  bool divaderaArenaHasLoaded() const { return divaderaArenaHasLoaded_; }
  // The astronomy workspace as it stands (its atlas date, playback and
  // camera); none without the astronomy module.
  std::optional<AstronomyRestartState> astronomyWorkspaceState() const {
    const auto* astronomy = services_.workServices.astronomy.get();
    return astronomy ? std::optional(astronomy->restartState()) : std::nullopt;
  }
  // What the assistant drives of the astronomy module and the podcast
  // catcher; null until those modules hand them out.
  AstronomyWorkspaceControlling* astronomyWorkspace() const {
    auto* astronomy = services_.workServices.astronomy.get();
    return astronomy ? astronomy->workspace() : nullptr;
  }
  PodcastCatcherControlling* podcastCatcher() const {
    auto* podcasts = services_.workServices.podcasts.get();
    return podcasts ? podcasts->catcher() : nullptr;
  }
  // The vocabulary study's card on show; none without the study.
  std::optional<VocabularyStudyCard> vocabularyStudyCard() const {
    const auto* study = services_.workServices.vocabularyStudy.get();
    return study ? study->card() : std::nullopt;
  }
  // The vocabulary study itself; null until the application installs it.
  VocabularyStudyControlling* vocabularyStudy() const { return services_.workServices.vocabularyStudy.get(); }
  bool radaRozevHasLoaded() const { return radaRozevHasLoaded_; }
  // The DJ controller's MIDI input, made on first use with this model as owner.
  DJControllerMIDIControlling* djControllerMIDI();
  // The AI Workspace folder, the documents archive root and the module
  // creator's root (beside the workspace).
  std::filesystem::path aiWorkspaceRootURL() const;
  static std::filesystem::path documentArchiveRoot();
  std::filesystem::path moduleCreatorRoot() const;

 private:
  void initializeRuntimeState();
  // The keyring presence checks of construction (awaited: the state follows
  // once the keyring has answered), then the AI services' first settings.
  void readKeychainPresence();
  QCoro::Task<void> readAIProviderKeys(std::uint64_t generation);
  QCoro::Task<void> readTokenPresence();
  void applyPersonalAIKeyChange(AIProvider provider, bool stored);
  void stopVoiceUsingKey(AIProvider provider);
  std::expected<std::optional<PersonalAIConnection>, AIKeyError> personalAIConnectionWithKey(
      AIProvider provider, const std::expected<std::optional<QString>, AIAPIKeyStoreError>& key) const;
  void connectAIServices();

  AppModelServices services_;
  AIAPIKeyStore aiAPIKeyStore_;
  // Bumped by every provider-key refresh: a refresh that completes under an
  // older value is stale. The keys written since the refresh began keep what
  // their write left.
  std::uint64_t aiProviderKeysGeneration_ = 0;
  AIProviderSet writtenDuringAIProviderKeysRead_;
  std::unique_ptr<DivaderaSessionControlling> divaderaArena_;
  std::unique_ptr<RallySessionControlling> radaRozev_;
  std::unique_ptr<DJControllerMIDIControlling> djControllerMIDI_;
  bool divaderaArenaHasLoaded_ = false;
  bool radaRozevHasLoaded_ = false;
  // The library side of the module creator; not owned.
  ModuleCreatorDesktopControlling* moduleCreatorLibrary_ = nullptr;

 public:
  // Runs the migrations on `defaults`, registers the defaults there and
  // reads every setting; the write-backs of the reading rules go to
  // `defaults` as well.
  explicit AppModel(UserDefaults& defaults, QObject* parent = nullptr);

  UserDefaults& defaults() const { return defaults_; }

  // The side setting of a module kind, and its assignment through that
  // setting's setter.
  DesktopSide side(DesktopModule module) const;
  void setSide(DesktopSide side, DesktopModule module);
  bool isModuleVisible(DesktopModule module) const;

  // The stack height clamped to 200...900 (252 for a non-finite height);
  // a changed height is stored and the configuration handler called; with
  // `persist` the stored key is written when it holds another height.
  void setAIChatStackHeight(double height, bool persist);

  void exitFullDesktop();

  // In-place changes of the collection settings. `mutate` returns false when
  // it gives up; the list is then not written again.
  bool modifyCalendarEntries(const std::function<bool(CalendarEntries&)>& mutate);
  bool modifyTodoItems(const std::function<bool(DesktopTodoItems&)>& mutate);

  // True while a layout preset is applied to the live settings; the
  // placement settings then neither follow the active preset nor call the
  // configuration handler.
  bool isApplyingDesktopPreset = false;

  // Installed by the application delegate; each is called on the main
  // thread when its setting or state changes, and skipped while absent.
  std::function<void()> moduleSearchPresentationHandler;
  // Sent by the library's owner after the library or its state changed.
  Q_SIGNAL void createdModuleLibraryChanged();
  // Opens a created module's own window, leaving full screen first when
  // asked (the menu asks; the assistant does not), and records it as
  // recently used; none until the module views install it.
  std::function<void(const QUuid& id, bool leavingFullScreen)> openCreatedModuleWindow;
  std::function<void()> desktopWeatherWallpaperHandler;
  std::function<void(bool)> desktopMonitorVisibilityHandler;
  std::function<void(DesktopCorner)> desktopMonitorPositionHandler;
  std::function<void()> desktopMonitorConfigurationHandler;
  std::function<void(bool)> desktopMonitorGridSnappingHandler;
  std::function<void(DesktopSide, const QString&)> desktopColumnDragBeganHandler;
  std::function<void(DesktopSide, const QString&)> desktopColumnDragEndedHandler;
  std::function<void(DesktopWallpaperTintStyle, double, DesktopWallpaperTintScope)> desktopWallpaperTintHandler;
  std::function<void(bool)> aiModuleActivityHandler;
  std::function<void(bool)> automaticWallpaperAppearanceHandler;

  // Animated wallpaper and layout fit.
  ORVANTA_OBSERVABLE(DesktopAnimatedWallpaperConfiguration, desktopAnimatedWallpaper, setDesktopAnimatedWallpaper)
 public:
  // Edits the configuration in place; the post-set action then normalises,
  // persists and applies it.
  void modifyDesktopAnimatedWallpaper(const std::function<void(DesktopAnimatedWallpaperConfiguration&)>& edit);
  std::function<void(const DesktopAnimatedWallpaperConfiguration&)> desktopAnimatedWallpaperHandler;
  // Whether a layout fits every screen of a display; installed by the delegate.
  std::function<bool(const DesktopLayoutPreset&, DesktopDisplayContext)> desktopLayoutFitValidator;

 private:
  void desktopAnimatedWallpaperDidSet();
  void applyThemeHueToAnimatedWallpaper();

 private:
  struct ModuleFields {
    DesktopSide AppModel::*side;
    bool AppModel::*visible;
    void (AppModel::*setSide)(DesktopSide);
    void (AppModel::*setVisible)(bool);
  };
  static const ModuleFields& moduleFields(DesktopModule module);

  void readSettings();

  // Persistence: the value's stored form under `key`.
  void persist(const QString& key, DefaultsValue value);

  // Post-set steps shared by several properties.
  void callConfigurationHandler();
  void callConfigurationHandlerUnlessApplyingPreset();
  void callTintHandler();
  // Persist, then let the active preset follow and lay the desktop out
  // again, both unless a preset is being applied.
  void persistLayoutSetting(const QString& key, DefaultsValue value);
  // An expansion or detachment flag of `module`: a collapse ends its menu
  // launch; persisted under `key` when one is given.
  void assignExpansion(bool& storage, bool value, void (AppModel::*changed)(), DesktopModule module,
                       const QString& key = {});
  // The stop step of a hidden module whose setting names it: its expanded
  // panel closes, and with `leavesFullDesktop` the Rado Redozuz view that
  // shows it (the synthesizer, the media editor).
  void closeHiddenModule(DesktopModule module, bool leavesFullDesktop);
  void persistCalendarEntries();
  // Writes the list; a change in the number of items lays the desktop out.
  void todoItemsDidChange(const DesktopTodoItems& previous);
  void assignClamped(int& storage, int value, void (AppModel::*changed)(), void (AppModel::*setter)(int),
                     const QString& key, int lower, int upper, bool callsConfigurationHandler);

  // Module placement, expansion and layout presets (AppModelLayout.cpp).
  // The preset slots; every assignment writes "desktopLayoutPresets".
  ORVANTA_OBSERVABLE(DesktopLayoutPresets, desktopLayoutPresets, setDesktopLayoutPresets)
  // The side whose reordering controls the dashboard shows (not persisted).
  ORVANTA_OBSERVABLE(OptionalDesktopSide, desktopReorderingControlSide, setDesktopReorderingControlSide)

 public:
  // The live layout: the offered kinds shown, the side of each, the
  // sanitised order.
  DesktopLayoutPreset currentDesktopLayout() const;
  // The layout a display shows: the sanitised external preset for the
  // external display in separate mode with a stored external slot, else the
  // live layout.
  DesktopLayoutPreset desktopLayout(DesktopDisplayContext display) const;
  // Makes the sanitised `preset` live, changing only the settings that
  // differ, then lets the active preset follow and lays the desktop out once.
  void applyDesktopLayout(DesktopLayoutPreset preset);
  void saveDesktopLayoutPresets();
  // Stores the live layout into the active slot and saves, unless a preset
  // is being applied or the active slot is not stored.
  void captureActiveDesktopPreset();

  // Slot indexes are clamped into 0...2; a slot that is not stored makes
  // the operation do nothing.
  int desktopPresetIndex(DesktopDisplayContext display) const;
  void selectDesktopPreset(int index, DesktopDisplayContext display);
  void selectPrimaryDesktopPreset(int index);
  void selectExternalDesktopPreset(int index);
  QString storedDesktopPresetName(int index) const;
  // The trimmed stored name, or "Preset N" in the current locale.
  QString desktopPresetName(int index) const;
  // The trimmed stored name of the display's slot, or "ORVANTA" localized.
  QString desktopPresetTitle(DesktopDisplayContext display) const;
  // Keeps the first 24 user-perceived characters, untrimmed.
  void renameDesktopPreset(int index, const QString& name);

  bool isModuleExpanded(DesktopModule module) const;
  // The signal that fires when isModuleExpanded(module) may have changed: the
  // module's own flag, or expandedDesktopModuleChanged.
  using ChangeSignal = void (AppModel::*)();
  ChangeSignal moduleExpansionChangedSignal(DesktopModule module) const;
  // False only for rorirEvizar, which is never shown. Hiding an expanded
  // module collapses it first.
  bool setModule(DesktopModule module, bool visible);
  // For the external display in separate mode the external preset changes
  // (always true); otherwise setModule(module, visible).
  bool setModule(DesktopModule module, bool visible, DesktopDisplayContext display);
  // The column holding the module's card scrolls it into view (the
  // assistant's show; a card below a long column's visible part).
  Q_SIGNAL void desktopModuleRevealRequested(DesktopModule module);
  // Before `before` when it is in the order, else after the last module of
  // `side`, else at the end; always true.
  bool moveModule(DesktopModule module, OptionalDesktopModule before, DesktopSide side);
  bool moveModule(DesktopModule module, OptionalDesktopModule before, DesktopSide side,
                  DesktopDisplayContext display);
  // Edits of the external preset: when it is the active slot the live layout
  // changes; otherwise the stored preset, and the desktop is laid out.
  void setExternalPresetModule(DesktopModule module, bool visible);
  void moveExternalPresetModule(DesktopModule module, OptionalDesktopModule before, DesktopSide side);
  void setExternalDesktopLayout(const DesktopLayoutPreset& layout);
  // False when the module is already shown on that side (or is rorirEvizar).
  bool placeModule(DesktopModule module, DesktopSide side, DesktopDisplayContext display);
  // False, changing nothing, unless the columns name exactly the display's
  // visible modules, each once.
  bool arrangeDesktopColumns(const DesktopColumnArrangement& columns, DesktopDisplayContext display);
  // Exactly `modules` shown on the live desktop, sides and order from
  // `basedOn` (the live layout when absent); always true.
  bool showDesktopModules(const DesktopModuleSet& modules, const std::optional<DesktopLayoutPreset>& basedOn);

  // rorirEvizar is never expanded, opened from the menu or shown in Rado
  // Redozuz: those requests do nothing.
  void expandModule(DesktopModule module, bool keepingOthers);
  // None collapses every module.
  void collapseModule(OptionalDesktopModule module);
  void openModuleFromMenu(DesktopModule module);
  void showFullDesktop(DesktopModule module);

 private:
  // Construction: the stored presets when there are exactly three (the
  // active one replaced by the live layout), else three copies of it.
  void loadDesktopLayoutPresets();
  bool isStoredPresetIndex(int index) const;
  // The external display in separate mode.
  bool hasOwnLayout(DesktopDisplayContext display) const;
  void editExternalPreset(const std::function<void(DesktopLayoutPreset&)>& edit);
  // To the external preset or the live desktop, as the display has it.
  void showLayout(const DesktopLayoutPreset& layout, DesktopDisplayContext display);

  // Settings navigation and the remaining live state (AppModelSettings.cpp).
  // None of it is persisted; the settings window clears a request it takes.
  ORVANTA_OBSERVABLE(OptionalModuleSettingsRequest, moduleSettingsRequest, setModuleSettingsRequest)
  ORVANTA_OBSERVABLE(OptionalSettingsSearchDestination, settingsDestinationRequest, setSettingsDestinationRequest)
  ORVANTA_OBSERVABLE(bool, isLaunchAtLoginEnabled, setIsLaunchAtLoginEnabled)
  ORVANTA_OBSERVABLE(int, connectedExternalDisplayCount, setConnectedExternalDisplayCount)
  // 0 is Track 1 only, 1 Track 2 only; one volume per track, Track 1 first.
  ORVANTA_OBSERVABLE(double, djCrossfaderPosition, setDJCrossfaderPosition)
  ORVANTA_OBSERVABLE(DJChannelVolumes, djChannelVolumes, setDJChannelVolumes)
  // A changed height lays the desktop out.
  ORVANTA_OBSERVABLE(OptionalPoints, vocabularyStudyDashboardHeight, setVocabularyStudyDashboardHeight)
  ORVANTA_OBSERVABLE(bool, isVoiceOnboardingDesktop, setIsVoiceOnboardingDesktop)
  ORVANTA_OBSERVABLE(bool, isResettingAIHistory, setIsResettingAIHistory)

 public:
  // How many of the three resource rows are on (0...3); it changes with
  // their signals.
  int visibleTessarineResourceCount() const;

 private:
  void initializeSettingsState();

  // Keep-awake sessions, thermal safety, power restoration, the crash
  // watchdog and launch at login (AppModelKeepAwake*.cpp).
 public:
  // 1...525600 minutes, or none for indefinitely. Refusals and failures
  // show in errorMessage or safetyMessage; session is set on success. Any
  // 64-bit length reaches the check unnarrowed. The power service is asked
  // on a worker, isStartingKeepAwakeSession holding meanwhile; a start while
  // one is starting is ignored.
  QCoro::Task<void> startKeepAwakeSession(std::optional<std::int64_t> durationMinutes);
  void extendKeepAwakeSession(int minutes);
  // True once the session ended; false when the power state could not be
  // released (a restoration then retries and ends it later), or when an end
  // already runs. The power service is asked on a worker,
  // isEndingKeepAwakeSession holding meanwhile; a start still waiting on it
  // is waited for first, and its session ended.
  QCoro::Task<bool> endKeepAwakeSession(OptionalText reason);
  QString sessionStatusText() const;
  // The end's time in the short style; none without an end.
  OptionalText sessionEndTimeText() const;
  bool hasActiveSession() const { return session_.has_value(); }
  // The chip values while latestChipTemperatures is 0...125 s old by the
  // wall clock; none otherwise.
  std::optional<double> currentCPUCelsius() const;
  std::optional<double> currentGPUCelsius() const;
  bool chipTemperaturesRequireSessionShutdown() const;
  // The clause after "thermal safety" in the session messages: empty or
  // starting with a space.
  QString thermalSafetyReason(const KestrelwoodCore::TemperatureSample& sample, bool requiresShutdown) const;
  static QString chipTemperatureCutoffReason(const KestrelwoodCore::ChipTemperatureReading& reading);
  void evaluateThermalSafety(const KestrelwoodCore::TemperatureSample& sample);
  void handleChipTemperatures(const KestrelwoodCore::ChipTemperatureReading& reading);
  // A change of the system thermal state: one sample, evaluated.
  void thermalStateDidChange();
  // One pass of the 1-second clock: now, stale chip readings, a timed
  // session's end.
  void clockTick();
  // Closed-lid upkeep after a wake, a power-source or a screen change.
  void handlePowerEnvironmentChange();
  void schedulePowerRestoration(const KestrelwoodCore::PowerControlError& error, bool endSession,
                                const OptionalText& reason);
  void clearPowerRestoration();
  // Replaces a running watchdog by a new one.
  std::expected<void, CrashWatchdogError> launchWatchdog();
  void setLaunchAtLogin(bool enabled);
  static QString powerErrorMessage(const KestrelwoodCore::PowerControlError& error);
  static QString powerErrorMessage(CrashWatchdogError error);

  bool powerRestorationIsPending() const { return powerRestorationIsPending_; }
  // A power controller call runs on its worker.
  bool isPowerCallRunning() const { return powerCallsRunning_ > 0; }
  // The delay before the next restoration retry: the retry interval,
  // the same however often a retry failed.
  double powerRestorationRetryDelay() const;
  const OptionalText& powerRestorationErrorMessage() const { return powerRestorationErrorMessage_; }
  bool powerRestorationShouldEndSession() const { return powerRestorationShouldEndSession_; }
  const OptionalText& pendingSessionEndReason() const { return pendingSessionEndReason_; }
  const CrashWatchdog* crashWatchdog() const { return crashWatchdog_.get(); }
  const KestrelwoodCore::SessionThermalSafety& sessionThermalSafety() const { return sessionThermalSafety_; }
  // Replaces the clock (tests): the thermal clock origin is taken again and
  // a running clock task moves to the new clock.
  void installClock(std::shared_ptr<Clock> clock);
  // The clock the model's tasks wait on, for the modules' own refreshes.
  const std::shared_ptr<Clock>& clock() const { return clock_; }
  // Replaces the power-environment source (tests); the system bus's is made
  // when the first closed-lid session starts.
  void installPowerEvents(std::unique_ptr<SystemPowerEvents> events);
  // Where the watchdog is looked for; empty: CrashWatchdog::standardCandidates().
  QStringList crashWatchdogCandidates;
  // What the autostart entry starts; empty: this executable.
  QString launchAtLoginExecutable;

 private:
  void initializeKeepAwake();
  void finishEndingSession(const OptionalText& reason);
  void updateThermalGraceTask();
  void startPowerRestorationTask();
  void startClockTask();
  void refuseStartForThermalSafety(const KestrelwoodCore::TemperatureSample& sample, bool requiresShutdown);
  // Rolls a failed start back; `startError` is shown when the stop succeeds.
  QCoro::Task<void> rollBackFailedStart(QString startError);
  KestrelwoodCore::TemperatureSample readSample(bool sessionActive) const;
  double thermalUptime() const;
  bool chipTemperatureCutoffExceeded(KestrelwoodCore::Date at) const;
  // The power controller's stop() on a worker; the caller checks that the
  // model still lives after awaiting it.
  QCoro::Task<std::expected<void, KestrelwoodCore::PowerControlError>> stopPower();
  // The same, in place: only where the process is going (termination, the
  // model's destruction), with the watchdog behind it.
  std::expected<void, KestrelwoodCore::PowerControlError> stopPowerInPlace();
  QCoro::Task<void> retryPowerRestoration();
  QCoro::Task<void> reassertClosedLidIfNeeded();
  // At destruction: ends the tasks, stops the power controller and, only when
  // that worked, the watchdog.
  void releaseKeepAwake();
  // A closed-lid session runs and no restoration is pending.
  bool closedLidUpkeepApplies() const;
  // Records one sample on the next turn of the event loop.
  void recordTemperatureSampleSoon();

  std::shared_ptr<Clock> clock_ = std::make_shared<SystemClock>();
  double thermalClockOrigin_ = clock_->uptime();
  KestrelwoodCore::SessionThermalSafety sessionThermalSafety_;
  std::unique_ptr<ClockTimer> clockTask_;
  std::unique_ptr<ClockTimer> thermalGraceTask_;
  std::unique_ptr<ClockTimer> powerEnvironmentTask_;
  std::unique_ptr<ClockTimer> powerRestorationTask_;
  std::unique_ptr<CrashWatchdog> crashWatchdog_;
  std::unique_ptr<SystemPowerEvents> powerEvents_;
  bool powerRestorationIsPending_ = false;
  int powerCallsRunning_ = 0;
  OptionalText powerRestorationErrorMessage_;
  bool powerRestorationShouldEndSession_ = false;
  OptionalText pendingSessionEndReason_;

  UserDefaults& defaults_;

  // Todo reminders and the calendar mirror (AppModelTodo.cpp, AppModelCalendar.cpp).
  // Not persisted: filled by the enable and the refreshes, emptied by a disable.
  ORVANTA_OBSERVABLE(AppleCalendarOptions, availableAppleCalendars, setAvailableAppleCalendars)
  ORVANTA_OBSERVABLE(AppleCalendarEventsByDay, appleCalendarEventsByDay, setAppleCalendarEventsByDay)
  ORVANTA_OBSERVABLE(OptionalText, calendarSyncFeedback, setCalendarSyncFeedback)
  ORVANTA_OBSERVABLE(bool, isUpdatingCalendarSync, setIsUpdatingCalendarSync)

 public:
  // Installed by the application; without a scheduler every reminder fails
  // as outside the application, without a calendar service the mirror has
  // no access.
  std::shared_ptr<ReminderNotificationScheduling> reminderNotifications;
  std::shared_ptr<CalendarSyncServicing> calendarSyncService;

  // Todo list. Unknown ids change nothing and report nothing; every change
  // replaces the whole list.
  void addTodoItem(const QString& text);
  // Schedules (a date) or cancels (none) the item's reminder, replacing its
  // text when one is given; true when applied. A request overtaken by a
  // newer one, by completion, deletion or an edit, or cancelled through
  // `cancellation`, returns false without writing; a scheduler failure also
  // goes to errorMessage.
  QCoro::Task<bool> setTodoReminder(QUuid id, std::optional<QDateTime> date, std::optional<QString> text = std::nullopt,
                                    std::stop_token cancellation = {});
  // Keeps the text as given; a pending reminder follows 0.5 s after the last edit.
  void updateTodoItemText(const QUuid& id, const QString& text);
  void toggleTodoItemCompletion(const QUuid& id);
  void deleteTodoItem(const QUuid& id);
  void clearCompletedTodoItems();
  // Directly before `before` when that item is in the list, else at the end.
  void moveTodoItem(const QUuid& id, const std::optional<QUuid>& before);
  // Schedules the reminder of `item` again when it is open, still in the
  // list unchanged and due after the current time.
  QCoro::Task<void> rescheduleTodoReminder(DesktopTodoItem item, std::stop_token cancellation = {});
  // Termination: every pending reschedule ends without effect.
  void cancelTodoReminderRescheduleTasks();
  // Launch: the notifications of the last run ended with it. Schedules again,
  // each under its identifier, the reminder of every open todo item and of
  // every calendar entry that is still ahead; an entry the shared calendar
  // holds has its alarm there. A failure goes to errorMessage and keeps the
  // stored date.
  void scheduleSavedReminders();

  // Calendar. The mirror's failures go to calendarSyncFeedback, reminder
  // failures to errorMessage; the mirror's operations answer false when
  // access, a calendar or a write failed, or `stop` was requested: a stop
  // heard while access is asked for leaves the mirror as it was, one heard
  // between writes writes no further entry.
  QCoro::Task<bool> setAppleCalendarSync(bool enabled, std::stop_token stop = {});
  // Only the id of one of availableAppleCalendars is accepted.
  void selectSyncCalendar(const QString& identifier);
  // Ignored while a sync or an enable runs (true: nothing failed).
  QCoro::Task<bool> syncCalendarNow(QDateTime around, std::stop_token stop = {});
  // The mirror is installed and may read and write the shared calendar.
  bool hasFullCalendarAccess() const;
  QString calendarEntryText(const QDateTime& date) const;
  // A blank text removes the day's entry. The local entry is stored before
  // the shared calendar is written, and kept when that fails.
  QCoro::Task<CalendarEntrySaveOutcome> saveCalendarEntry(QString text, QDateTime date,
                                                          std::optional<QDateTime> reminderDate);
  // Once after launch, when the services are installed.
  QCoro::Task<void> refreshAppleCalendarState();
  bool hasCalendarContent(const QDateTime& date) const;
  QCoro::Task<bool> syncLocalCalendarEntriesToApple(std::stop_token stop = {});
  QCoro::Task<void> refreshAppleCalendarEvents(QDateTime around);
  // Cancels the day's notification without a date; a failure of a request
  // that is still current clears the day's reminder date and is reported.
  QCoro::Task<void> scheduleCalendarReminder(std::optional<QDateTime> date, QString body, QString identifier,
                                             QString dayKey, QUuid requestID);

 private:
  QCoro::Task<std::expected<void, ReminderNotificationError>> scheduleNotification(QString identifier, QString title,
                                                                                   QString body, QDateTime date);
  void cancelNotification(const QString& identifier);
  // A request's end removes its token only while it is still the newest.
  void clearTodoReminderRequest(const QUuid& itemID, const QUuid& requestID);
  void clearCalendarReminderRequest(const QString& dayKey, const QUuid& requestID);
  QCoro::Task<void> rescheduleCalendarReminder(QString dayKey, CalendarDayEntry entry);
  void cancelTodoRescheduleTask(const QUuid& itemID);
  // Delayed: after 0.5 s, with the item as it is then. Immediate: at once,
  // with `copy`.
  void startTodoRescheduleTask(const QUuid& itemID, std::optional<DesktopTodoItem> copy);
  QCoro::Task<void> runTodoRescheduleTask(QUuid itemID, std::optional<DesktopTodoItem> copy, std::stop_token stop);
  // An open item whose reminder is still to come.
  bool hasReminderAhead(const DesktopTodoItem& item) const;

  std::map<QUuid, QUuid> todoReminderRequests_;
  std::map<QString, QUuid> calendarReminderRequests_;
  std::map<QUuid, std::stop_source> todoReminderRescheduleTasks_;

  // Monitoring tasks, temperature history, the restart wait and termination
  // (AppModelMonitoring.cpp, AppModelTermination.cpp).
 public:
  // (Re)starts the temperature task: the history first when asked, then one
  // sample a minute.
  void startTemperatureMonitoring(bool loadingHistory);
  // One sample: read, evaluated, enriched with a fresh chip reading and
  // appended to the history; `completed` runs once it is done. A history
  // failure goes to errorMessage; a cancelled recording writes nothing.
  void recordTemperatureSample(std::function<void()> completed = {}, std::stop_token cancellation = {});
  // One chip reading off the main thread, shared with a read in flight.
  void refreshChipTemperatures(std::function<void(KestrelwoodCore::ChipTemperatureReading)> completed = {});
  void loadTemperatureHistory(std::function<void()> completed = {});
  // Empties the history, then records one fresh sample.
  void clearTemperatureHistory(std::function<void()> completed = {});
  // The days the history keeps: retentionDays, or 30 when that is below one day.
  int effectiveRetentionDays() const;
  // The system's metrics and the visible own-use rows, read off the main thread.
  void refreshSystemMetrics(std::function<void()> completed = {}, std::stop_token cancellation = {});
  KestrelwoodCore::TemperatureHistoryPersisting* historyStore() const { return services_.historyStore.get(); }
  // Returns once no long-running work is left (all flags idle together), or
  // at the next poll after `cancellation`.
  QCoro::Task<void> waitForPendingWork(std::stop_token cancellation = {});
  // Stops what the model runs and releases the keep-awake session; once,
  // synchronously, just before the process ends.
  void prepareForTermination();

 private:
  void startMonitoringTasks();
  void appendToTemperatureHistory(const KestrelwoodCore::TemperatureSample& sample, std::function<void()> completed);

  std::unique_ptr<MonitoringTask> temperatureTask_;
  std::unique_ptr<MonitoringTask> systemMetricsTask_;
  // The waiters of the chip read in flight; absent while none runs.
  std::optional<std::vector<std::function<void(KestrelwoodCore::ChipTemperatureReading)>>> chipTemperatureTask_;

  // Information caches, the built-in wallpaper pictures, the terrain
  // wallpaper and the lander over it (AppModelFeedCaches.cpp,
  // AppModelWallpaper.cpp, AppModelLander.cpp); the note's height check
  // (AppModelNote.cpp).
 public:
  // The last tracked flight and X feed, restored at launch. Plain values,
  // not observed; the modules may assign them directly.
  std::optional<TrackedFlight> cachedTrackedFlight;
  std::optional<XPostFeed> cachedXPostFeed;
  // Caches of the current weather location, emptied when it changes.
  std::shared_ptr<const ServerlessWeatherForecast> cachedWeatherForecast;
  OptionalDateTime cachedWeatherFetchedAt;
  std::shared_ptr<const JMARadarFrame> cachedRadarFrame;
  OptionalDateTime cachedRadarFetchedAt;
  std::shared_ptr<const TideForecast> cachedTideForecast;
  OptionalDateTime cachedTideFetchedAt;
  std::shared_ptr<const EarthquakeFeed> cachedEarthquakeFeed;
  // The event the earthquake map window shows; kept across refreshes.
  std::optional<EarthquakeEvent> selectedEarthquakeEvent;
  // Assigns it, announcing only a different value.
  void setSelectedEarthquakeEvent(std::optional<EarthquakeEvent> event);
  Q_SIGNAL void selectedEarthquakeEventChanged();
  // The information modules' clients, installed by their areas; without
  // one the assistant's refresh of that module is refused.
  std::shared_ptr<EarthquakeFeedFetching> earthquakeFeedClient;
  std::shared_ptr<FlightTrackerFetching> flightTrackerClient;
  std::shared_ptr<XPostFetching> xPostClient;
  // Keep the value in memory and store its JSON ("cachedTrackedFlight" with
  // format version 2); a record that cannot be encoded is kept but not stored.
  void saveCachedTrackedFlight(const TrackedFlight& flight);
  void clearCachedTrackedFlight();
  void saveCachedXPostFeed(const XPostFeed& feed);
  // Forgets the feed and its stored JSON, so a restart does not bring it back.
  void clearCachedXPostFeed();

  // Installed by the application; not owned by the model. Without the
  // wallpaper service no picture changes; without the lander session or the
  // sound designer their steps are skipped.
  std::shared_ptr<DesktopWallpaperServicing> wallpaperService;
  std::shared_ptr<MoonLanderSessionControlling> moonLander;
  // The weather service's readings of its forecasts; without them a cached
  // forecast is not described.
  std::shared_ptr<const WeatherForecastServicing> weatherForecastService;
  SynthInstrumentDesigning* synthesizerSoundDesigner = nullptr;
  // A uniformly random seed in 1...2,000,000,000; empty: the system's random
  // source (tests install their own).
  std::function<std::int64_t()> terrainSeedSource;

  // While automatic matching is on: a picture of the user's own among the
  // screens' pictures ends it.
  void desktopPicturesDidChange(const std::vector<std::filesystem::path>& pictures);
  // Switches the appearance, sets its built-in picture on every screen and,
  // when no animated wallpaper was ever stored, turns the default one on.
  // A cancellation (through `cancellation`, checked after one turn of the
  // event loop) or a failure of the service restores the appearance; a
  // user's choice ends automatic matching even then.
  QCoro::Task<std::expected<std::filesystem::path, DesktopWallpaperError>> applyBuiltInWallpaper(
      DesktopWallpaperAppearance appearance, BuiltInWallpaperChoice choice, std::stop_token cancellation = {});
  // The animated wallpaper a first built-in picture turns on: the fractal
  // terrain with every other field at its default.
  static DesktopAnimatedWallpaperConfiguration defaultBuiltInAnimatedWallpaper();

  // For a created module on the desktop with a terrain crawler of exactly
  // `maximumSpeed`: the fractal terrain wallpaper, shown, and the crawler
  // started on it; otherwise nothing.
  void showTerrainCrawlerWallpaper(const QUuid& moduleID, double maximumSpeed);
  // After the created modules or their placement changed: a crawler whose
  // module or component is gone ends the lander session; then the desktop
  // is laid out.
  void reconcileLanderCrawler();
  // A new seed for the sound designer while the studio shows it, else for
  // the terrain wallpaper.
  void shuffleTerrainSeed();
  // The fractal terrain wallpaper, shown, with a lander flight over it.
  void startLanderFlightOverWallpaper();
  // A new terrain seed, never the current one, for the wallpaper and the lander.
  void rollLanderTerrain();
  // Where a flight over the wallpaper starts.
  static MoonLanderPhysics landerFlightStartOverWallpaper();

  // The vocabulary study's AI: the hosted service while the catalogue is
  // on, else the user's key for aiProvider, else the hosted service when it
  // is enabled, else none. Key failures pass through.
  QCoro::Task<std::expected<std::optional<VocabularyStudyConnection>, AIKeyError>> vocabularyStudyConnectionAsync();

 private:
  void restoreFeedCaches();
  void clearLocationBoundCaches();
  std::int64_t drawTerrainSeed() const;
  bool desktopModuleHasTerrainCrawler(const QUuid& moduleID, double maximumSpeed) const;
  // Weather off, then the fractal terrain animation switched on in two
  // in-place edits (each persisted and applied).
  void showFractalTerrainWallpaper();

  // The DJ mixer and the AI mix (AppModelDJ.cpp). Not persisted.
  ORVANTA_OBSERVABLE(DJDeckRoleAssignment, djDeckRoleAssignment, setDJDeckRoleAssignment)
  ORVANTA_OBSERVABLE(DJAIMixState, djAIMixState, setDJAIMixState)
  ORVANTA_OBSERVABLE(OptionalDJDeckSnareAlignment, djLastSnareAlignment, setDJLastSnareAlignment)

 public:
  // The two players, and the ones that play Track 1 and Track 2 under the
  // role assignment now; null where the model was given none.
  DJDeckControlling* djDeck() const { return services_.workServices.djDeck.get(); }
  DJDeckControlling* djScratchDeck() const { return services_.workServices.djScratchDeck.get(); }
  DJDeckControlling* djTrack1() const;
  DJDeckControlling* djTrack2() const;
  // Clamped to 0...1; sets both decks' gains on an equal-power curve.
  void setDJCrossfader(double position);
  // Track 2's rate to the octave match of Track 1's tempo, else 1.
  void matchDJTempo();
  // Moves Track 2 so that its next snare falls as far after Track 1's last
  // snare as Track 1 is now; none (changing nothing) without snares or rates.
  std::optional<DJDeckSnareAlignment> alignDJSnares();
  // The confirmation text; a refusal changes nothing, a running mix included.
  std::expected<QString, AIAppControlError> startDJAIMix(double transitionBeats, bool withScratchCue);
  // Makes a running mix stale and cancels it; decks keep their state.
  void cancelDJAIMix(bool resetsState);
  // After a mix: Track 1 unloaded, roles flipped; false without a Track 2.
  bool promoteDJTrack2();
  // Shifts Track 2's tempo (Track 1's while it is empty) by beats per minute.
  bool nudgeDJTempo(double bpmDelta);
  // Ignored for an index out of range or a non-finite volume.
  void setDJChannelVolume(int index, double volume);
  std::uint64_t djAIMixGeneration() const { return djAIMixGeneration_; }
  bool hasDJAIMixTask() const { return djAIMixTask_.has_value(); }

 private:
  struct DJAIMixInterruption {
    bool cancelled = false;
    QString message;
  };
  using DJAIMixStep = std::expected<void, DJAIMixInterruption>;
  QCoro::Task<void> runDJAIMixTask(std::uint64_t generation, bool withScratchCue, double transitionSeconds,
                                   std::stop_token stop);
  QCoro::Task<DJAIMixStep> performDJAIMix(bool withScratchCue, double transitionSeconds, std::stop_token stop);
  QCoro::Task<DJAIMixStep> playDJScratchCue(std::stop_token stop);
  void finishDJScratchCue(std::uint64_t generation);
  QCoro::Task<DJAIMixStep> alignDJSnareEntry(std::stop_token stop);
  QCoro::Task<DJAIMixStep> blendDJTracks(double transitionSeconds, std::stop_token stop);

  std::uint64_t djAIMixGeneration_ = 0;
  // The running mix: its cancellation.
  std::optional<std::stop_source> djAIMixTask_;

  // Recording, system-audio capture and the voice's neighbours
  // (AppModelAudioActivity.cpp).
 public:
  // Starting ends a busy voice session first; either way capture follows
  // in a task of its own, not awaited.
  QCoro::Task<void> setAudioRecording(bool recording);
  // False while the voice is busy; else whether a consumer wants capture.
  bool systemAudioCaptureIsNeeded() const;
  // Nothing while the recorder prepares; else stops or resumes capture.
  QCoro::Task<void> updateSystemAudioCapture();
  // The user's start: nothing while the voice is busy.
  QCoro::Task<void> startSystemAudioVisualizer();
  // One source of a stored recording as a new audio project in the media
  // editor, which it shows expanded; nothing while the recorder or the
  // editor is busy. A source without files says so in the editor.
  QCoro::Task<void> openRecordingInMediaEditor(AudioRecordingSummary recording, AudioRecorderSource source);
  // The user's start, after which capture keeps running only while a
  // consumer needs it: asks for access on the user's behalf. The capture's
  // state the start left (whether it ran), none without a capture service.
  QCoro::Task<std::optional<SystemAudioVisualizerState>> requestSystemAudioAccess();
  // Ignored while one runs; never fails.
  QCoro::Task<void> resetAIHistory();
  ~AppModel() override;
  AudioRecorderControlling* audioRecorder() const { return services_.workServices.audioRecorder.get(); }
  // The recorder's state is exactly recording; audioRecorderStateChanged
  // follows each change of the recorder's state.
  bool isAudioRecording() const;
  Q_SIGNAL void audioRecorderStateChanged();
  SystemAudioCaptureControlling* systemAudioVisualizer() const {
    return services_.workServices.systemAudioVisualizer.get();
  }
  // After each change of the capture's state and of the voice's activity.
  Q_SIGNAL void systemAudioVisualizerStateChanged();
  Q_SIGNAL void realtimeVoiceActivityChanged();
  // Set by the desktop while the animated wallpaper runs.
  bool animatedWallpaperIsActive = false;
  // The animated wallpaper became seen or covered: the flag follows, and a
  // change starts or stops the system-audio capture the audio-focus scene
  // needs, on a task of its own.
  void setAnimatedWallpaperActive(bool active);

 private:
  void initializeAudioActivity();
  // The handlers on the owned services hold the model weakly, but a service
  // that reports while the model's members are being torn down would reach
  // a half-destroyed model: the destructor takes them back first.
  void releaseAudioActivityHandlers();
  bool realtimeVoiceIsBusy() const;
  void startSystemAudioCaptureUpdate();
  // The synthesizer runs while menu-launched, or while shown with the
  // desktop panels on (AppModelModuleStops.cpp).
  void applySynthesizerActivity();

  // The update restart workspace (AppModelUpdateRestart.cpp).
 public:
  // Waits for pending work, saves the chat, the media editor and the studio
  // session, then the snapshot; the first failure's text ends it.
  QCoro::Task<std::expected<void, QString>> prepareForUpdateRestart(std::filesystem::path synthSessionURL,
                                                                    std::stop_token cancellation = {});
  // Once after launch; reports through errorMessage and never fails.
  QCoro::Task<void> restoreUpdateWorkspace();

 private:
  AppUpdateRestartState makeUpdateRestartState(const std::filesystem::path& synthSessionURL) const;
  QCoro::Task<void> restoreDJDecks(const AppUpdateRestartState& snapshot, QStringList& failures);
  QCoro::Task<void> restartSavedKeepAwakeSession(KestrelwoodCore::Session saved);
};

}  // namespace Orvanta
