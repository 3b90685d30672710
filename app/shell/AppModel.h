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

#include <functional>
#include <optional>

#include "app/platform/UserDefaults.h"
#include "app/shell/AISettingsTypes.h"
#include "app/shell/AppFontSize.h"
#include "app/shell/AudioVisualizerTypes.h"
#include "app/shell/CalendarDayEntry.h"
#include "app/shell/ClockSettingsTypes.h"
#include "app/shell/DesktopModule.h"
#include "app/shell/DesktopTodoItem.h"
#include "app/shell/DesktopTypes.h"
#include "app/shell/FeedSettingsTypes.h"
#include "app/shell/ModuleDiscoveryPreferences.h"
#include "app/shell/ObservableProperty.h"
#include "app/shell/TessarineThemeColor.h"
#include "app/shell/VocabularyDifficulty.h"

namespace Orvanta {

using OptionalDesktopModule = std::optional<DesktopModule>;
using OptionalDateTime = std::optional<QDateTime>;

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
  // Read at launch, written by the module creator's own code.
  ORVANTA_OBSERVABLE(AIReasoningLevel, moduleCreatorReasoningLevel, setModuleCreatorReasoningLevel)

  // Notepad and todo list.
  ORVANTA_OBSERVABLE(QString, desktopNote, setDesktopNote)
  ORVANTA_OBSERVABLE(DesktopTodoItems, todoItems, setTodoItems)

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

 private:
  struct ModuleFields {
    DesktopSide AppModel::*side;
    bool AppModel::*visible;
    void (AppModel::*setSide)(DesktopSide);
  };
  static const ModuleFields& moduleFields(DesktopModule module);

  void readSettings();

  // Persistence: the value's stored form under `key`.
  void persist(const QString& key, DefaultsValue value);

  // Post-set steps shared by several properties.
  void callConfigurationHandler();
  void callConfigurationHandlerUnlessApplyingPreset();
  void callTintHandler();
  // Persist, then lay the desktop out again unless a preset is being applied.
  void persistLayoutSetting(const QString& key, DefaultsValue value);
  // An expansion or detachment flag of `module`: a collapse ends its menu
  // launch; persisted under `key` when one is given.
  void assignExpansion(bool& storage, bool value, void (AppModel::*changed)(), DesktopModule module,
                       const QString& key = {});
  // A hidden module closes its own panel and, when asked, the full-desktop
  // view it is shown in.
  void closeHiddenModule(DesktopModule module, void (AppModel::*setExpanded)(bool), bool leavesFullDesktop);
  void persistCalendarEntries();
  // Writes the list; a change in the number of items lays the desktop out.
  void todoItemsDidChange(const DesktopTodoItems& previous);
  void assignClamped(int& storage, int value, void (AppModel::*changed)(), void (AppModel::*setter)(int),
                     const QString& key, int lower, int upper, bool callsConfigurationHandler);

  UserDefaults& defaults_;
};

}  // namespace Orvanta
