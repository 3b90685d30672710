/*
 * Brings settings saved under older names and layouts into the current defaults. The copy from the
 * legacy suites runs first, because later steps read keys it may just have filled in, such as
 * clockFontSize. The copy and the notepad step each leave a completion flag in the store; the
 * other two steps tell from the keys present whether there is work to do. A repeated run therefore
 * finds nothing left to change.
 */
#include "app/model/settings-store/LegacySettingsMigration.h"

#include <QLoggingCategory>

#include <cmath>
#include <memory>
#include <vector>

#include "app/model/settings-store/AppFontSize.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(migrationLog, "orvanta.settings")

const QString legacyCopyDoneKey = QStringLiteral("tessarineLegacyMigrationComplete");
// Renaming a completion key makes its step run again, which here would overwrite the user's
// notepad placement.
const QString notepadPlacementDoneKey = QStringLiteral("tessarineNotepadPlacementDefaultMigrationComplete");
const QString placesNotepadOppositeSideKey = QStringLiteral("placesNotepadOppositeSide");
const QString appFontSizeKey = QStringLiteral("appFontSize");
const QString clockFontSizeKey = QStringLiteral("clockFontSize");
const QString retiredAudioEditorShownKey = QStringLiteral("showsAudioClipEditorModule");
const QString retiredAudioEditorSideKey = QStringLiteral("audioClipEditorSide");
const QString retiredAudioEditorPanelFrameKey = QStringLiteral("desktopAudioClipEditorPanelFrame");
const QString videoEditorShownKey = QStringLiteral("showsVideoEditorModule");
const QString videoEditorSideKey = QStringLiteral("videoEditorSide");

// The clock's former point sizes were laid out around 50 points.
constexpr double clockFontSizeAtStandardScale = 50;

}  // namespace

const QStringList& LegacySettingsMigration::legacySuiteNames() {
  // The order is the precedence: when both suites hold a key, the value from the first one is
  // copied.
  static const QStringList names{QStringLiteral("com.kestrelwood.Wrenfield"),
                                 QStringLiteral("com.kestrelwood.Kestrelwood")};
  return names;
}

// The retired audio editor's keys are not listed, so the step that migrates them acts only on what
// the current defaults already hold.
const QStringList& LegacySettingsMigration::copiedKeys() {
  static const QStringList keys{
      "appFontSize", "closedLidByDefault", "allowsDisplaySleepByDefault", "stopAtHighTemperature",
      "highTemperatureThreshold", "retentionDays", "showsDesktopTemperaturePanel", "usesDarkDesktopAppearance",
      "tessarineThemeColor", "automaticallyMatchesSystemWallpaperAppearance", "desktopWallpaperTintStyle",
      "desktopWallpaperTintScope", "desktopWallpaperTintOpacity", "snapsDesktopColumnsToGrid", "desktopCorner",
      "clockSide", "temperatureSide", "systemMetricsSide", "calculatorSide", "synthesizerSide", "weatherSide",
      "moonSide", "tidesSide", "earthquakesSide", "flightTrackerSide", "xFeedSide", "podcastsSide", "calendarSide",
      "notepadSide", "todoListSide", "moonLanderSide", "modelViewerSide", "imageEditorSide", "documentsSide",
      "vocabularyStudySide", "showsClockModule", "clockStyle", "analogClockFace", "clockFontDesign",
      "clockFontSize", "clockFontWeight", "clockFormat", "clockTimeZoneIdentifiers", "showsTimeZoneConverter",
      "showsTemperatureModule", "showsSystemMetricsModule", "showsCalculatorModule", "showsAudioVisualizerModule",
      "showsAudioRecorderModule", "showsSynthesizerModule", "audioVisualizerPreset", "audioVisualizerColorMode",
      "audioVisualizerIsDetached", "showsWeatherModule", "weatherLocationName", "weatherLatitude",
      "weatherLongitude", "weatherTimeZoneIdentifier", "weatherCountryCode", "weatherForecastDays",
      "showsCalendarModule", "calendarEntries", "syncsCalendarEntriesToApple", "selectedAppleCalendarIdentifier",
      "showsMoonModule", "showsTidesModule", "showsEarthquakesModule", "earthquakeDisplayCount",
      "showsFlightTrackerModule", "flightTrackerIdentifier", "flightTrackerRefreshInterval", "showsXFeedModule",
      "showsPodcastsModule", "showsNotepadModule", "showsTodoListModule", "showsAIChatModule",
      "showsMoonLanderModule", "showsModelViewerModule", "showsImageEditorModule", "showsDocumentsModule",
      "showsVocabularyStudyModule", "vocabularyDifficulty", "aiChatIsDetached", "aiChatSide", "usesPersonalAIKeys",
      "aiProvider", "aiManagedVoiceSelection", "openAIModel", "anthropicModel", "xAIModel", "openAIReasoningLevel",
      "anthropicReasoningLevel", "xAIReasoningLevel", "keepsAILocalHistory", "placesNotepadOppositeSide",
      "desktopNote", "todoItems"};
  return keys;
}

void LegacySettingsMigration::run(UserDefaults& defaults) {
  copyFromLegacySuites(defaults);
  migrateRetiredAudioWorkspaceDesktopDefaults(defaults);
  applyNotepadPlacementDefault(defaults);
  migrateTextSize(defaults);
}

void LegacySettingsMigration::copyFromLegacySuites(UserDefaults& defaults) {
  // The flag's presence is what counts, not its value.
  if (defaults.hasStoredValue(legacyCopyDoneKey)) return;
  std::vector<std::unique_ptr<UserDefaults>> suites;
  for (const auto& name : legacySuiteNames()) {
    // The legacy suites are looked for in the same folder as the current defaults. One that cannot
    // be opened is logged and left out, and the copy goes on with the rest.
    auto suite = UserDefaults::open(name, defaults.folder());
    if (suite) {
      suites.push_back(std::move(*suite));
    } else {
      qCWarning(migrationLog) << "legacy suite left out:" << name << message(suite.error()).data();
    }
  }
  for (const auto& key : copiedKeys()) {
    // A value already in the current defaults wins over a legacy one.
    if (defaults.hasStoredValue(key)) continue;
    for (const auto& suite : suites) {
      if (const auto* value = suite->storedObject(key)) {
        defaults.set(key, *value);
        break;
      }
    }
  }
  // Set last, so a run cut short before this point starts over; the keys it had already copied are
  // then skipped by the check above.
  defaults.set(legacyCopyDoneKey, true);
}

void LegacySettingsMigration::migrateRetiredAudioWorkspaceDesktopDefaults(UserDefaults& defaults) {
  // The side carries over only together with the visibility. If the video editor is already shown,
  // it keeps its own side and the retired editor's is discarded.
  if (defaults.boolValue(retiredAudioEditorShownKey) && !defaults.boolValue(videoEditorShownKey)) {
    defaults.set(videoEditorShownKey, true);
    if (auto side = defaults.string(retiredAudioEditorSideKey)) defaults.set(videoEditorSideKey, *side);
  }
  // Removed whether or not anything was carried over, so the next run has no retired state to act
  // on. The panel frame is dropped without being moved to the video editor.
  defaults.removeObject(retiredAudioEditorShownKey);
  defaults.removeObject(retiredAudioEditorSideKey);
  defaults.removeObject(retiredAudioEditorPanelFrameKey);
}

void LegacySettingsMigration::applyNotepadPlacementDefault(UserDefaults& defaults) {
  if (defaults.hasStoredValue(notepadPlacementDoneKey)) return;
  // Replaces whatever is stored, including a value just copied from a legacy suite. The flag
  // limits this to one run, so a choice the user makes later stands.
  defaults.set(placesNotepadOppositeSideKey, true);
  defaults.set(notepadPlacementDoneKey, true);
}

void LegacySettingsMigration::migrateTextSize(UserDefaults& defaults) {
  // A stored text size wins, and without a clock size there is nothing to derive one from.
  if (defaults.hasStoredValue(appFontSizeKey) || !defaults.hasStoredValue(clockFontSizeKey)) return;
  const double ratio = defaults.doubleValue(clockFontSizeKey) / clockFontSizeAtStandardScale;
  AppFontSize chosen = AppFontSize::small;
  for (auto larger : {AppFontSize::standard, AppFontSize::large, AppFontSize::extraLarge}) {
    // Picks the scale nearest to the ratio. A clock size of 56 gives 1.12, at distances 0.24,
    // 0.12, 0.06 and 0.24 from the four scales, so large is chosen. The comparison is strict, so
    // an exact tie stays with the smaller size, and ratios beyond either end settle on small or
    // extraLarge.
    if (std::abs(scale(larger) - ratio) < std::abs(scale(chosen) - ratio)) chosen = larger;
  }
  // The clock size stays in the store; the text size written here is what prevents a second
  // conversion.
  defaults.set(appFontSizeKey, rawValueString(chosen));
}

}  // namespace Orvanta
