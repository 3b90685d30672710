// Every view switched while open looks as one built in that state: the
// desktop's columns with every built-in module's card at the column width,
// each module's expanded panel (720 x 520), full-desktop view and Settings
// section, the Settings window on each of its pages with a module's
// getting-started popover, the cards' popovers (a card's getting-started,
// the todo reminder, the weather's place and day, the vocabulary level, a
// clock's zone), the status menu's popover (with a recent tool too), a
// panel opened from the menu, the image editor with a picture and its
// curves open and with its export sheet, the synthesizer card with its drum
// pads, in the empty state and after a first use (with a forecast,
// earthquakes, a flight, X posts, a show, a clip and a movie with its tone
// curve open, a document, a track's note and the studio's effects), are
// switched live from light at Standard to each appearance and text size,
// then to reduced motion, one change at a time; after each change every
// shown text has the size the step gives it and is whole, and the views'
// looks hold, switched and built fresh alike: every text and symbol stands
// out from its ground wherever it lies, disabled controls are dimmed,
// scroll bars fit their views, and no text is cut or wrapped beside room;
// and each view is compared widget by widget (its looping motions too) and
// by its picture with a fresh build in that state (TextSizeWalk.h). The first-run
// windows are walked through the text sizes. Then the checks by class:
// plain buttons under the pointer, unnamed elements, and the marked
// controls' accessibility values.
#include <QAbstractButton>
#include <QAccessible>
#include <QDialog>
#include <QRegularExpression>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QMimeData>
#include <QTemporaryFile>
#include <QToolButton>
#include <QMenu>
#include <fstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/chat/DesktopAIChatModuleView.h"
#include "app/assistant/hosted/DocumentAIConnection.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/views/ModuleCreatorDraftView.h"
#include "app/created-modules/creator/views/ModuleCreatorViews.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/native-engines/views/ModuleNativeView.h"
#include "app/created-modules/trackers/views/ModuleTrackerViews.h"
#include "app/audio/dj-deck/views/DJDeckViews.h"
#include "app/audio/recorder/AudioRecorderService.h"
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/audio/recorder/views/DesktopAudioRecorderModule.h"
#include "app/audio/visualizer/views/AudioVisualizerViews.h"
#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/chat/AIChatModuleViews.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/games/arena-views/DivaderaModuleViews.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/views/MoonLanderViews.h"
#include "app/games/rally-views/RallyHeadsUp.h"
#include "app/games/rally-views/RallyViews.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"
#include "app/imaging/image-editor/views/ImageEditorExportSheet.h"
#include "app/imaging/image-editor/views/ImageEditorModuleViews.h"
#include "app/imaging/image-editor/views/ImageEditorSideColumn.h"
#include "app/imaging/model-viewer/views/ModelViewerModuleViews.h"
#include "app/info/astronomy/AstronomyInstallation.h"
#include "app/info/astronomy/views/AstronomyModuleViews.h"
#include "app/info/flights/AviationstackFlightTracker.h"
#include "app/info/podcasts/PodcastCatcherInstallation.h"
#include "app/info/podcasts/PodcastFeedParser.h"
#include "app/info/podcasts/PodcastPlayer.h"
#include "app/info/tides-quakes/RegionalEarthquakeClient.h"
#include "app/info/tides-quakes/USGSEarthquakeClient.h"
#include "app/interfaces/info/AstronomyWorkspace.h"
#include "app/interfaces/info/TrackedFlight.h"
#include "app/interfaces/info/WeatherForecast.h"
#include "app/interfaces/info/XPostFeed.h"
#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/http/ServiceHosts.h"
#include "app/info/documents/DocumentsModel.h"
#include "app/info/documents/views/DocumentsModuleViews.h"
#include "app/info/flights/views/FlightsViews.h"
#include "app/info/podcasts/views/DesktopPodcastModule.h"
#include "app/info/podcasts/views/PodcastModuleViews.h"
#include "app/info/tides-quakes/views/TidesQuakesViews.h"
#include "app/info/todo/DesktopTodoListModule.h"
#include "app/info/todo/TodoCompletionAnchor.h"
#include "app/info/todo/TodoCompletionEffect.h"
#include "app/info/todo/TodoModuleViews.h"
#include "app/interfaces/info/DesktopTodoItem.h"
#include "app/info/vocabulary/VocabularyStudyModel.h"
#include "app/info/vocabulary/views/DesktopVocabularyStudyModule.h"
#include "app/info/vocabulary/views/VocabularyModuleViews.h"
#include "app/info/weather/views/LocalWeatherDashboardView.h"
#include "app/info/weather/views/WeatherLocationButton.h"
#include "app/info/weather/views/WeatherModuleViews.h"
#include "app/info/weather/weatherviews/WeatherDashboardScript.h"
#include "app/info/x-feed/XPostClientInstallation.h"
#include "app/info/x-feed/views/XFeedModuleViews.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/media-editor/hosting/VideoEditorHostingViews.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/readouts/VideoEditorExportProgressBar.h"
#include "app/media-editor/timeline/VideoEditorThumbnailCache.h"
#include "app/media-editor/timeline/VideoEditorTimelineLane.h"
#include "app/media-editor/workbench/VideoEditorStatusRow.h"
#include "app/media-editor/workbench/VideoEditorWorkbench.h"
#include "app/shell/desktop/DesktopLaunchReveal.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/lifecycle/ModuleCreatorServices.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/DesktopTourView.h"
#include "app/shell/onboarding/TourPanel.h"
#include "app/agent-access/mcp/OrvanMCPControl.h"
#include "app/agent-access/mcp/OrvanMCPInstallation.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/shell/settings/AISettingsSection.h"
#include "app/shell/settings/ExternalAssistantSettings.h"
#include "app/shell/settings/SettingsView.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/shell/status-item/MenuPopover.h"
#include "app/shell/status-item/TessarineStatusItemController.h"
#include "app/audio/visualizer/ToneWave.h"
#include "app/support/EventWait.h"
#include "app/support/LoadedVideoEditor.h"
#include "app/support/ManualClock.h"
#include "app/support/ModelFixture.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/QuietGameSessions.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TextSizeWalk.h"
#include "tests/app/agent-access/mcp/mcp_server/MCPServerFixture.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/instrument-editor/SynthEffectsPage.h"
#include "app/synth/instrument-editor/SynthInstrumentEditor.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/synth/views/DesktopSynthesizerModule.h"
#include "app/synth/views/SynthKeyboard.h"
#include "app/synth/views/SynthTrackWorkspace.h"
#include "app/system/DesktopCalendarModule.h"
#include "app/system/DesktopClockModule.h"
#include "app/system/thermal/TemperatureHistoryView.h"
#include "app/system/SystemModuleViews.h"
#include "app/system/SystemMetricsModuleView.h"

using namespace Orvanta;
using OrvantaTest::TextSizeWalk;

namespace {

// The texts that keep one size at every text size, or shrink or cut by
// their design, each with the design's reason.
std::vector<OrvantaTest::FixedSizeText> fixedSizeTexts() {
  using Text = OrvantaTest::FixedSizeText;
  return {
      {[](const QWidget& widget) {
         return OrvantaTest::namedOrInside(QStringLiteral("moduleCard.synthesizer"))(widget) &&
                OrvantaTest::ofClassOrInside("Orvanta::DesktopModuleTitle")(widget);
       },
       "the synthesizer card's title may shrink to 65% of its size before it is cut", Text::fitsItsRow, 0.65},
      {OrvantaTest::namedOrInside(QStringLiteral("memoryPressureTitle")),
       "the memory pressure title shrinks to 0.7 of its size on its one line, then elides", Text::fitsItsRow, 0.7},
      {OrvantaTest::namedOrInside(QStringLiteral("emptyTitle")),
       "the image editor's empty title is the system font at 12 (20 when roomy), not a text style"},
      {[](const QWidget& widget) {
         return widget.parentWidget() && widget.parentWidget()->objectName() == QStringLiteral("imageEditorEmptyState") &&
                widget.objectName().isEmpty();
       },
       "the image editor's empty hint is the system font at a fixed size"},
      {[](const QWidget& widget) {
         static const QStringList panelFont{"landerInstruction", "landerStatus", "landerMotion", "landerAltitude",
                                            "landerEngines", "landerFins", "landerFuelLabel"};
         return panelFont.contains(widget.objectName());
       },
       "the lander's panel texts are the 11-point system font (the fuel label 9), which the text size leaves"},
      {[](const QWidget& widget) {
         return widget.parentWidget() && widget.parentWidget()->inherits("Orvanta::AudioVisualizerPresetPicker");
       },
       "the visualizer's preset title shrinks to 0.72 of its size on its one line, then elides", Text::fitsItsRow, 0.72},
      {[](const QWidget& widget) {
         return OrvantaTest::namedOrInside(QStringLiteral("imageEditorInspector"))(widget) &&
                (qobject_cast<const QLabel*>(&widget) || widget.objectName() == QStringLiteral("RGB curves"));
       },
       "the image editor's inspector labels and its curves disclosure are the system font at the fixed sizes of "
       "its design (11 and 12 points)"},
      {OrvantaTest::ofClassOrInside("Orvanta::ImageEditorTile"),
       "the image editor's tiles draw their titles at the fixed sizes of their design (8 points under a tool's "
       "symbol, 11 on a tab), not in their own font", Text::cutToOneLine},
      {OrvantaTest::namedOrInside(QStringLiteral("calendarMonthTitle")),
       "the calendar's month title is the subheadline at its own size, not scaled by the text size"},
      {[](const QWidget& widget) {
         return widget.objectName() == QStringLiteral("temperatureTrendLabel") ||
                OrvantaTest::namedOrInside(QStringLiteral("temperatureHistoryPlaceholder"))(widget);
       },
       "the temperature card's trend label and collecting text are the system's caption 2, which the text size "
       "leaves"},
      {OrvantaTest::namedOrInside(QStringLiteral("videoEditorTextLaneHeader")),
       "the media editor's text lane header is the 7.5-point system font in its fixed 56 x 36 frame"},
      {OrvantaTest::namedOrInside(QStringLiteral("trackName")),
       "the media editor's track names are the 8-point system font in the header's fixed frame"},
      {[](const QWidget& widget) {
         const auto* label = qobject_cast<const QLabel*>(&widget);
         return label && label->text() == QStringLiteral("Captions") && widget.parentWidget() &&
                widget.parentWidget()->objectName() == QStringLiteral("videoEditorCaptionInspector");
       },
       "the caption inspector's title is the 10-point system font"},
      {[](const QWidget& widget) {
         static const QStringList titles{"headerTitle", "presetNameButton", "presetNameEditor"};
         return titles.contains(widget.objectName());
       },
       "a column header's title is the system's caption 2, which the text size leaves"},
      {[](const QWidget& widget) {
         static const QStringList systemStyles{"moonPhase",        "moonIllumination", "moonIlluminationDot",
                                               "moonDirection",    "moonHorizonEvent", "moonHorizonTime",
                                               "tideLevel"};
         return systemStyles.contains(widget.objectName());
       },
       "the moon card's phase, illumination and moonrise are the system's subheadline, caption 2 and caption, "
       "and the tide's level title 3, which the text size leaves"},
      {OrvantaTest::namedOrInside(QStringLiteral("weatherStatusRow")),
       "the weather status rows are the system's caption 2 in fixed frames, which the text size leaves"},
      {[](const QWidget& widget) {
         static const QStringList names{"weatherWindStatus", "radarMapFailure", "weatherMapPlaceholder"};
         for (const QWidget* at = &widget; at; at = at->parentWidget())
           if (names.contains(at->objectName())) return true;
         return false;
       },
       "the weather maps' failure and placeholder lines are the system's caption 2, which the text size leaves"},
      {[](const QWidget& widget) {
         const auto* label = qobject_cast<const QLabel*>(&widget);
         return label && label->text() == QStringLiteral("Find a show to start listening.");
       },
       "the podcast card's empty hint is the platform's caption, which the text size leaves"},
      {OrvantaTest::namedOrInside(QStringLiteral("xFeedStatus")),
       "the X feed's status block uses the platform's caption text styles, which the text size does not scale"},
      {OrvantaTest::namedOrInside(QStringLiteral("divaderaTitleBlock")),
       "the arena's title art and tagline are the system font at fixed sizes, not the scaled font"},
      {OrvantaTest::namedOrInside(QStringLiteral("videoEditorProjectsPopover")),
       "the media editor's All Projects popover draws its texts in the system font at the fixed sizes of its "
       "design (18, 12, 10 and 9) and its buttons at the small control size"},
      {OrvantaTest::namedOrInside(QStringLiteral("videoEditorPreviewSizing")),
       "the preview size popover's texts are the system's body and caption, which the text size leaves"},
      {OrvantaTest::ofClassOrInside("Orvanta::VideoEditorMarkerControls"),
       "the marker sheet's title, fields and buttons are the system's default fonts, which the text size leaves"},
      {OrvantaTest::ofClassOrInside("Orvanta::TourPanel"),
       "the first-run panels draw their texts at the fixed system sizes of their design; no text size reaches them"},
      {OrvantaTest::ofClassOrInside("Orvanta::StarMapInspector"),
       "the star map inspector's texts are the system font at the fixed sizes of its design (9 to 18 points)"},
      {OrvantaTest::namedOrInside(QStringLiteral("observingBar")),
       "the observing-time bar is the 11-point system font, not the scaled font"},
      {OrvantaTest::ofClassOrInside("QMessageBox"),
       "a confirmation is the platform's alert, in the system's fonts, which the text size leaves"},
  };
}

// The weather's services: every answer fails, as offline, but for the
// forecasts a test queues.
OrvantaTest::WeatherDashboardScript& weatherScript() {
  static OrvantaTest::WeatherDashboardScript script;
  return script;
}

// The module areas' views, as the application installs them at start; those
// that keep no model are installed once.
void installModuleViews() {
  static const bool installed = [] {
    installSystemModuleViews();
    installAIChatModuleViews();
    installImageEditorViews();
    installSynthesizerViews();
    installModelViewerViews();
    installPodcastViews();
    installTodoModuleViews();
    installDocumentsModuleViews();
    installAudioVisualizerViews();
    installAudioRecorderViews();
    installDJDeckViews();
    installVideoEditorViews();
    installDivaderaViews();
    installRallyViews();
    installTidesQuakesViews();
    installFlightsViews();
    installXFeedViews();
    installModuleTrackerViews();
    installModuleEngineViews();
    // Every answer fails, as offline: the cards show their failure texts.
    installWeatherModuleViews(weatherScript().services());
    installAstronomyViews([](double, double, KestrelwoodCore::Date, std::stop_token)
                              -> QCoro::Task<OfficialDataResult<TideForecast>> {
      co_return std::unexpected(TideServiceError::invalidOfficialData);
    });
    return true;
  }();
  (void)installed;
}

// A keyring without secrets: the cards that need a key say so.
class EmptyKeychain final : public KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    co_return std::optional<QString>();
  }
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString) override { co_return {}; }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override { co_return {}; }
};

// Flat buttons whose design gives them no hover look: the walk's hover
// check leaves them out.
bool keepsItsInkUnderThePointer(const QString& fault) {
  // The documents workspace's header: a text button and two symbol buttons
  // of the platform's own style; its personal information group's title, a
  // collapsible group's, which has no hover look.
  // The status menu's footer buttons (Settings, the monitor switch, Quit)
  // and its disclosure groups' headers, in the plain button style; Settings'
  // disclosure headers (the module list's rows) and the module cards'
  // desktop buttons there, of the platform's disclosure and plain looks;
  // the todo reminder popover's Cancel and Save and the preview size
  // popover's "Fit available space", in the system's default button style;
  // the creator's "What can I create?", a disclosure group of the platform's look.
  static const QStringList designed{QStringLiteral("#refreshDocuments"), QStringLiteral("#openDocumentArchive"),
                                    QStringLiteral("#importDocuments \"Import\""),
                                    QStringLiteral("#personalInformationGroup"),
                                    QStringLiteral(" in QFrame#menuFooter < Orvanta::MenuBarContentView "),
                                    QStringLiteral(" in Orvanta::MenuDisclosureGroup < "),
                                    QStringLiteral(" in Orvanta::SettingsDisclosure#"),
                                    QStringLiteral(" in Orvanta::TodoReminderEditor#todoReminderEditor"),
                                    QStringLiteral("QPushButton#previewSizeFit "),
                                    QStringLiteral(" in Orvanta::ModuleCreatorCapabilitiesView#moduleCreatorCapabilities "),
                                    QStringLiteral(" in Orvanta::ModuleDesktopButton < QWidget < QWidget < "
                                                   "Orvanta::SettingsDisclosure#")};
  return fault.endsWith(QStringLiteral("its foreground stays under the pointer")) &&
         std::any_of(designed.begin(), designed.end(), [&](const QString& name) { return fault.contains(name); });
}

// A column header's preset dot is its circle alone, which the hover check
// takes for the ground: under the pointer the circle, drawn in the ink,
// takes the ink's hover colour as a glyph does.
bool isAPresetDotsHover(const QString& fault) {
  static const QRegularExpression dot(QStringLiteral("^Orvanta::HoverButton#presetDot[0-2] 7x7 in QWidget#presetDots "
                                                     ".*: its ground changes under the pointer"));
  return dot.match(fault).hasMatch();
}

// Texts in a colour their design fixes in either appearance, which stands
// out less than 2 to 1 on the light panel: the contrast check leaves them out.
bool keepsItsDesignedInk(const QString& fault) {
  // The arena's title art: "ARENA" in the game's accent colour; Settings'
  // battery cutoff badge in the accent colour on its capsule of that colour
  // at 12 %; Clear Temperature History and Reset AI History in the
  // destructive red; the status
  // menu's start button's length summary, its text at 82 % on the theme colour;
  // the flight's and the X feed's saved key in green, and their Remove
  // buttons in the destructive red; the vocabulary's "Ready to use" in green.
  static const QStringList designed{QStringLiteral("QLabel#divaderaArenaWord \"ARENA\" "),
                                    QStringLiteral("QLabel#cutoffBadge "),
                                    QStringLiteral("QPushButton#clearHistoryButton "),
                                    QStringLiteral("QPushButton#resetAIHistoryButton "),
                                    QStringLiteral("QLabel#flightKeyStatus "),
                                    QStringLiteral("QPushButton#removeFlightKey "),
                                    QStringLiteral("QLabel#xAPITokenStatus "),
                                    QStringLiteral("QPushButton#xAPITokenRemove "),
                                    QStringLiteral("QLabel#startSummary "),
                                    QStringLiteral("QLabel#text \"Ready to use ")};
  return fault.contains(QStringLiteral(" stands out ")) &&
         std::any_of(designed.begin(), designed.end(), [&](const QString& name) { return fault.startsWith(name); });
}

// Places the walk still finds wrong, each by a part of its description and
// a part of the fault, with what is left to mend there (the cases being
// mended elsewhere, and the finds still to mend); their faults are printed,
// not failed, until they are mended. The lead removes each entry once its
// view is mended.
struct StillToMend {
  QString place;
  QString what;
  const char* why;
};

const std::vector<StillToMend>& stillToMend() {
  static const std::vector<StillToMend> places{
  };
  return places;
}

// The faults the lists above do not hold; those they hold are printed.
QStringList unlistedFaults(const QStringList& faults) {
  QStringList fresh;
  for (const QString& fault : faults) {
    if (keepsItsInkUnderThePointer(fault) || keepsItsDesignedInk(fault) || isAPresetDotsHover(fault)) continue;
    const auto known = std::find_if(stillToMend().begin(), stillToMend().end(), [&](const StillToMend& place) {
      return fault.contains(place.place) && fault.contains(place.what);
    });
    if (known == stillToMend().end()) {
      fresh << fault;
    } else {
      std::cout << "still to mend (" << known->why << "): " << fault.toStdString() << '\n';
    }
  }
  return fresh;
}

void expectNoNewFaults(const QStringList& faults, const QString& when) {
  OrvantaTest::expectNoFaults(unlistedFaults(faults), when);
}

const AppFontSize walkedSizes[] = {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard};

class TextSizeWalkTest : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    installModuleViews();
    screens.screens_ = {{"display-L", QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000), true}};
    store().set("tessarineHasShownShowDesktopShortcutRecommendation", true);
    // Every outside service refuses at once, as offline: the cards show
    // their failures, and nothing leaves the machine.
    for (std::size_t host = 0; host < serviceHostCount; ++host)
      store().set(serviceHostSettingsKey(static_cast<ServiceHost>(host)), QStringLiteral("https://127.0.0.1:9"));
    makeInfoClients();
    installMoonLanderViews(model());
    installModuleCreatorViews(model());
    installVocabularyModuleViews(static_cast<VocabularyStudyModel*>(model().vocabularyStudy()));
  }

  void TearDown() override {
    weatherScript().forecasts.clear();
    closeSettings();
    installVocabularyModuleViews(nullptr);
    if (delegate_) delegate_->applicationWillTerminate();
    delegate_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The image editor's renders end with the test.
    auto* images = dynamic_cast<ImageEditorModel*>(model().imageEditor());
    EXPECT_TRUE(OrvantaTest::waitUntilQuiet(
        [&] { return !images || (!images->busy() && images->worker().queue().activeThreadCount() == 0); }))
        << "the image editor's work did not end";
    // And the timeline's thumbnail loads, their coroutines resumed.
    EXPECT_TRUE(OrvantaTest::waitUntilQuiet([] { return VideoEditorThumbnailCache::waitForSharedWorker(100); }))
        << "the timeline's thumbnail loads did not end";
    ModelFixture::TearDown();
  }

  // The information modules' clients over the service hosts the settings
  // name now.
  void makeInfoClients() {
    const ServiceHosts hosts = ServiceHosts::fromSettings(store());
    auto areas = std::make_shared<JMAForecastAreaMap>(&network_, hosts, model().clock(),
                                                      JMAForecastAreaMapFolders{{}, cacheFolder_.path().toStdString()});
    model().earthquakeFeedClient = std::make_shared<RegionalEarthquakeClient>(&network_, hosts, areas, model().clock());
    model().flightTrackerClient = std::make_shared<AviationstackFlightTracker>(
        &network_, hosts, AviationstackAPIKeyStore(model().keychain(), AppModel::aviationstackAPIKeyStore()),
        model().clock());
    model().xPostClient = makeXPostClient(store(), model().keychain(), AppModel::xAPITokenStore());
  }

  // The status menu's popover shown, with the list named `list` when one is.
  bool openMenuPopover(const QString& list = {}) {
    delegate().statusItemController().showPopover();
    auto* popover = delegate().statusItemController().popover();
    return popover && OrvantaTest::waitUntil([&] {
             return popover->isVisible() && (list.isEmpty() || popover->findChild<QWidget*>(list));
           });
  }

  // A Settings window made anew, at its first page.
  bool openSettings() {
    closeSettings();
    scenes_ = std::make_unique<AppScenes>(model());
    installSettingsWindow(*scenes_, nullptr);
    settings_ = scenes_->openSettings();
    return settings_ != nullptr && qobject_cast<SettingsView*>(settings_->content()) != nullptr;
  }
  void closeSettings() {
    settings_ = nullptr;
    scenes_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  SettingsViewState& settingsState() { return qobject_cast<SettingsView*>(settings_->content())->state(); }
  AppSceneWindow* settings() const { return settings_; }

  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.synthesizer = std::make_unique<SynthesizerService>(store(), false, false);
    services.videoEditor = std::make_unique<VideoEditorModel>(std::nullopt);
    services.imageEditor =
        std::make_unique<ImageEditorModel>(QDir(cacheFolder_.path()).filePath(QStringLiteral("ImageEditor")));
    services.workServices.vocabularyStudy = VocabularyStudyModel::standard(store(), TessarineBillingClient{});
    services.workServices.podcasts = makePodcasts();
    const std::filesystem::path archive = std::filesystem::path(cacheFolder_.path().toStdString()) / "Documents";
    services.makeDocuments = [archive](UserDefaults& given) -> std::unique_ptr<DocumentsControlling> {
      return DocumentsModel::standard(given, archive);
    };
    services.keychain = std::make_shared<EmptyKeychain>();
    OrvantaTest::installQuietGameSessions(services);
    addServices(services);
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  // What a case adds to the model's services.
  virtual void addServices(AppModelServices&) {}

  // The catcher over the network, every service refused as offline.
  virtual std::unique_ptr<PodcastCatcherModel> makePodcasts() { return makePodcastCatcher(store()); }

  AppDelegate& delegate() {
    if (!delegate_) {
      delegate_ = std::make_unique<AppDelegate>(store(), screens);
      delegate_->connect(model());
    }
    return *delegate_;
  }

  // Exactly these modules on the desktop, alternately right and left.
  void showOnDesktop(const DesktopModuleOrder& modules) {
    DesktopModuleSet set(modules.begin(), modules.end());
    model().showDesktopModules(set, std::nullopt);
    for (qsizetype index = 0; index < modules.size(); ++index)
      model().setSide(index % 2 ? DesktopSide::left : DesktopSide::right, modules[index]);
  }

  // Every built-in module's card in the columns.
  bool showEveryCard() {
    showOnDesktop(desktopModuleAllCases());
    delegate();
    return OrvantaTest::waitUntil([&] { return everyCardShown(); });
  }

  bool everyCardShown() {
    QSet<DesktopModule> shown;
    for (QWidget* column : columns())
      for (const auto* card : column->findChildren<ModuleCard*>()) shown.insert(card->module());
    return shown.size() == desktopModuleAllCases().size();
  }

  QList<QWidget*> columns() {
    QList<QWidget*> shown;
    for (const auto& key : delegate().desktopTemperaturePanel().panelKeys())
      if (auto* panel = delegate().desktopTemperaturePanel().panel(key); panel && panel->isVisible()) shown << panel;
    return shown;
  }

  // The shown windows but the columns.
  QList<QWidget*> windowsBesideColumns() {
    const auto desktop = columns();
    QList<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && !desktop.contains(window)) shown << window;
    return shown;
  }

  // Walks `windows()` at Standard, then after each live change of the size.
  void walkTextSizes(const std::function<QList<QWidget*>()>& windows) {
    TextSizeWalk walk(fixedSizeTexts());
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    expectNoNewFaults(walk.faults(windows(), AppFontSize::standard), QStringLiteral("at Standard, before any change"));
    ASSERT_GT(walk.textsMet(), 0u) << "no text was shown";
    for (const AppFontSize size : walkedSizes) {
      model().setAppFontSize(size);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      expectNoNewFaults(walk.faults(windows(), size), QStringLiteral("after the change to ") + rawValueString(size));
    }
  }

  // What draws itself anew while shown, whatever the state: the comparison
  // leaves it out of the pictures.
  static bool movesOnItsOwn(const QWidget& widget) {
    // The collecting indicator's dots; the moon's sky and figures, whose
    // readouts move from second to second.
    static const char* const moving[] = {"Orvanta::TemperatureCollectingIndicator", "Orvanta::MoonExpandedView"};
    // A movie's frames on its timeline lane are read where each thumbnail
    // falls at the lane's width, and a view made anew reads them anew.
    if (framesOnTheTimeline && widget.inherits("Orvanta::VideoEditorTimelineLane")) return true;
    // A running export's progress and percentage move on their own; its
    // highlight's motion is still compared.
    if (exportRuns && (widget.inherits("Orvanta::VideoEditorExportProgressBar") ||
                       widget.objectName() == QLatin1String("videoEditorExportPercent") ||
                       (widget.parentWidget() &&
                        widget.parentWidget()->objectName() == QLatin1String("videoEditorCardExport"))))
      return true;
    return widget.objectName().startsWith(QLatin1String("moonFigure")) ||
           std::any_of(std::begin(moving), std::end(moving), [&](const char* name) { return widget.inherits(name); });
  }

  // The views of `windows` as the comparison reads them: a column's cards
  // each on its own, any other window whole.
  static std::vector<OrvantaTest::ViewLook> looksOf(const QList<QWidget*>& windows) {
    std::vector<OrvantaTest::ViewLook> looks;
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      // Both read from the top: where a view is scrolled to is the user's.
      for (QScrollArea* area : window->findChildren<QScrollArea*>())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
      const auto cards = window->findChildren<ModuleCard*>();
      for (ModuleCard* card : cards)
        if (card->isVisible()) looks.emplace_back(QStringLiteral("card ") + card->objectName(), *card, movesOnItsOwn);
      if (cards.isEmpty())
        looks.emplace_back(QString::fromLatin1(window->metaObject()->className()) + QLatin1Char('#') +
                               window->objectName() + QStringLiteral(" \"") + window->windowTitle() +
                               QLatin1Char('"'),
                           *window, movesOnItsOwn);
    }
    return looks;
  }

  // Whether the columns' launch reveals of `windows` have ended: until
  // then a column's sections are covered, and their pictures show less.
  static bool revealed(const QList<QWidget*>& windows) {
    return std::ranges::none_of(windows, [](QWidget* window) {
      const auto reveals = window ? window->findChildren<DesktopLaunchReveal*>() : QList<DesktopLaunchReveal*>();
      return std::ranges::any_of(reveals, [](const DesktopLaunchReveal* reveal) { return reveal->isPlaying(); });
    });
  }

  // Whether the todo lists of `windows` stand still: a completed row leaves
  // two seconds after it is shown, in a burst of shards that fly for a few
  // seconds more, and the rows below ease into its place, so a list read
  // before that differs from one built after it.
  static bool todoListsStill(const QList<QWidget*>& windows) {
    if (!TodoCompletionEffect::shared().bursts().empty()) return false;
    return std::ranges::none_of(windows, [](QWidget* window) {
      const auto lists = window ? window->findChildren<DesktopTodoListModule*>() : QList<DesktopTodoListModule*>();
      return std::ranges::any_of(lists, [](const DesktopTodoListModule* list) {
        const auto parts = list->findChildren<QObject*>();
        return list->isMovingRows() || std::ranges::any_of(parts, [](const QObject* part) {
                 const auto* anchor = dynamic_cast<const TodoCompletionAnchor*>(part);
                 return anchor && anchor->isWaiting();
               });
      });
    });
  }

  // The moon cards' next rise or set in `windows`, as each names it.
  static QStringList moonHorizons(const QList<QWidget*>& windows) {
    QStringList horizons;
    for (QWidget* window : windows) {
      if (!window) continue;
      for (const QLabel* event : window->findChildren<QLabel*>(QStringLiteral("moonHorizonEvent"))) {
        const auto* time = event->parentWidget()->findChild<QLabel*>(QStringLiteral("moonHorizonTime"));
        horizons << event->text() + QLatin1Char(' ') + (time ? time->text() : QString());
      }
    }
    return horizons;
  }

  // From light at Standard, `windows()` is switched live one change at a
  // time to each appearance and text size; after each change every text
  // has its size and is whole (TextSizeWalk), stands out from its ground
  // wherever it lies, and each view looks as a fresh one that `rebuild`
  // makes in that state.
  void walkStates(const std::function<QList<QWidget*>()>& windows, const std::function<bool()>& rebuild,
                  const std::function<void(AppFontSize, const QString& when)>& alsoCheck = {}) {
    struct State {
      bool dark;
      AppFontSize size;
      const char* name;
      bool reducesMotion = false;
    };
    static constexpr State states[] = {
        {true, AppFontSize::standard, "dark"},
        {true, AppFontSize::extraLarge, "Extra Large"},
        {true, AppFontSize::small, "Small"},
        {false, AppFontSize::small, "light"},
        {false, AppFontSize::large, "Large"},
        {false, AppFontSize::standard, "Standard"},
        {false, AppFontSize::standard, "reduced motion", true},
    };
    const auto motionBack = qScopeGuard([] { overrideDesktopInterfaceAnimations(std::nullopt); });
    TextSizeWalk walk(fixedSizeTexts());
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return revealed(windows()); })) << "the columns revealed";
    const QString start = QStringLiteral("light, at Standard, before any change");
    expectNoNewFaults(walk.faults(windows(), AppFontSize::standard), start);
    expectNoNewFaults(TextSizeWalk::lookFaults(windows(), Qt::white), start);
    if (alsoCheck) alsoCheck(AppFontSize::standard, start);
    ASSERT_GT(walk.textsMet(), 0u) << "no text was shown";
    // The clocks and the sky show the current minute: where it turns during
    // a change (or just before it, while a clock's timer runs late), the
    // views differ by it, and that change goes uncompared.
    const auto minute = [](int secondsBack) {
      return QDateTime::currentDateTime().addSecs(-secondsBack).toString(QStringLiteral("yyyyMMddHHmm"));
    };
    for (const State& state : states) {
      const QString startMinute = minute(5);
      model().setUsesDarkDesktopAppearance(state.dark);
      model().setAppFontSize(state.size);
      overrideDesktopInterfaceAnimations(state.reducesMotion);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      const QString when = QStringLiteral("after the live change to ") + QLatin1String(state.name);
      if (settled) ASSERT_TRUE(OrvantaTest::waitUntil(settled)) << "the views settled " << when.toStdString();
      ASSERT_TRUE(OrvantaTest::waitUntil([&] { return todoListsStill(windows()); }))
          << "the todo lists stood still " << when.toStdString();
      expectNoNewFaults(walk.faults(windows(), state.size), when);
      const QColor backdrop = state.dark ? Qt::black : Qt::white;
      expectNoNewFaults(TextSizeWalk::lookFaults(windows(), backdrop), when);
      if (alsoCheck) alsoCheck(state.size, when);
      const auto live = looksOf(windows());
      const QStringList liveHorizons = moonHorizons(windows());
      ASSERT_TRUE(rebuild()) << "a fresh build " << when.toStdString();
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      ASSERT_TRUE(OrvantaTest::waitUntil([&] { return revealed(windows()) && todoListsStill(windows()); }))
          << "the columns revealed " << when.toStdString();
      const auto fresh = looksOf(windows());
      const QStringList freshHorizons = moonHorizons(windows());
      // A fresh build in the state reads as well as a switched one.
      expectNoNewFaults(TextSizeWalk::lookFaults(windows(), backdrop), when + QStringLiteral(", built fresh"));
      QStringList differences = unlistedFaults(OrvantaTest::ViewLook::differences(live, fresh));
      // The moon's next rise or set is searched from the current moment:
      // two builds a moment apart may name minutes one apart, or the next
      // event once the first has passed between them, and the row's texts
      // and places follow from it. Builds naming the same event differ in
      // nothing of that row.
      if (liveHorizons != freshHorizons)
        differences.removeIf([](const QString& difference) {
          static const QStringList horizonRow{"QLabel#moonHorizonEvent ", "QLabel#moonHorizonSymbol ",
                                              "QLabel#moonHorizonTime "};
          return std::ranges::any_of(horizonRow, [&](const QString& part) { return difference.contains(part); });
        });
      if (!differences.isEmpty() && minute(0) != startMinute) {
        std::cout << "the minute turned during the change " << when.toStdString() << ": not compared\n";
        continue;
      }
      OrvantaTest::expectNoFaults(differences, when + QStringLiteral(", against a fresh build"));
    }
  }

  // The checks by class of control: the plain buttons under the pointer,
  // every element assistive technology reaches named or hidden, and every
  // control marked as giving a value reading one out.
  static void expectClassChecks(const QList<QWidget*>& windows) {
    expectNoNewFaults(TextSizeWalk::unchangedUnderThePointer(windows), QStringLiteral("under the pointer"));
    expectNoNewFaults(TextSizeWalk::unnamedElements(windows), QStringLiteral("to assistive technology"));
    expectNoNewFaults(TextSizeWalk::missingAccessibilityValues(windows), QStringLiteral("for their values"));
  }

  // Settings open at `module`'s section of the Modules tab, walked.
  void walkSettingsSection(DesktopModule module) {
    const auto open = [&] {
      if (!openSettings()) return false;
      settingsState().openModuleSettings(module);
      return true;
    };
    ASSERT_TRUE(open()) << "Settings at the module's section";
    walkStates([&] { return QList<QWidget*>{settings()}; }, open);
    expectClassChecks({settings()});
  }

  // The desktop's windows made anew by a fresh delegate over the same
  // model, once `shown` holds.
  bool rebuildDesktop(const std::function<bool()>& shown) {
    delegate_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delegate();
    return OrvantaTest::waitUntil(shown);
  }
  bool rebuildColumns() { return rebuildDesktop([&] { return everyCardShown(); }); }
  bool rebuildBesideColumns() { return rebuildDesktop([&] { return !windowsBesideColumns().isEmpty(); }); }

  // The state a user meets after a first use, where the model holds it: a
  // todo with a reminder, a note, and a place for the weather.
  void useOnce() {
    model().setDesktopNote(QStringLiteral("Pick up the parcel before six.\nBring the receipt & the card."));
    model().setTodoItems({DesktopTodoItem{QUuid::createUuid(), QStringLiteral("Call the dentist"), false,
                                          QDateTime::currentDateTime().addDays(1)},
                          DesktopTodoItem{QUuid::createUuid(), QStringLiteral("Water the plants"), true, std::nullopt}});
    model().setWeatherLocationName(QStringLiteral("Kyoto"));
    model().setWeatherLatitude(35.0116);
    model().setWeatherLongitude(135.7681);
  }

  // What the information modules show after a first use: a forecast with
  // its days, earthquakes near the place (from the loopback server), and a
  // tracked flight and an X feed's posts as the model keeps them.
  void giveInfoData() {
    ASSERT_TRUE(quakes_.start()) << "the loopback server";
    const KestrelwoodCore::Date now = model().clock()->wallNow();
    const auto quake = [&](const char* id, const char* place, double hoursAgo, double magnitude) {
      const double at = (KestrelwoodCore::unixSeconds(now) - hoursAgo * 3600) * 1000;
      return nlohmann::json{{"type", "Feature"},
                            {"id", id},
                            {"properties", {{"mag", magnitude}, {"place", place}, {"time", std::int64_t(at)},
                                            {"url", std::string("https://earthquake.usgs.gov/earthquakes/eventpage/") + id}}},
                            {"geometry", {{"type", "Point"}, {"coordinates", {135.9, 35.1, 10.4}}}}};
    };
    const nlohmann::json features{quake("us7000a1", "12 km E of Kyoto, Japan", 2, 4.6),
                                  quake("us7000a2", "38 km NNW of Kyoto & Otsu, Japan", 30, 3.1)};
    quakes_.route("GET", USGSEarthquakeClient::feedPath,
                  {200, "application/json",
                   QByteArray::fromStdString(nlohmann::json{{"type", "FeatureCollection"}, {"features", features}}.dump())});
    store().set(serviceHostSettingsKey(ServiceHost::usgsEarthquakes), quakes_.origin());
    makeInfoClients();

    auto& weather = weatherScript();
    AppleWeatherForecast forecast;
    forecast.currentTemperatureCelsius = 17;
    forecast.currentCondition = QStringLiteral("Drizzle");
    forecast.currentSymbolName = QStringLiteral("cloud.drizzle");
    for (int hour = 1; hour <= 12; ++hour)
      forecast.hourly.push_back({weather.now.addSecs(hour * 3600), QStringLiteral("Drizzle"), QStringLiteral("cloud.drizzle"),
                                 16.0 + hour % 4, 40 + hour});
    for (int day = 0; day < 7; ++day)
      forecast.daily.push_back({weather.now.addDays(day), day % 2 ? QStringLiteral("Partly Cloudy") : QStringLiteral("Drizzle"),
                                day % 2 ? QStringLiteral("cloud.sun") : QStringLiteral("cloud.drizzle"), 21.0 + day, 12.0 + day});
    // Each build asks once.
    weather.forecasts.assign(200, WeatherForecastResult(ServerlessWeatherForecast{forecast}));

    TrackedFlight flight;
    flight.requestedIdentifier = QStringLiteral("JL5");
    flight.flightIATA = QStringLiteral("JL5");
    flight.airlineName = QStringLiteral("Japan Airlines");
    flight.status = QStringLiteral("active");
    flight.departure.airportName = QStringLiteral("Tokyo International (Haneda)");
    flight.departure.iataCode = QStringLiteral("HND");
    flight.departure.timeZoneIdentifier = QStringLiteral("Asia/Tokyo");
    flight.departure.terminal = QStringLiteral("3");
    flight.departure.gate = QStringLiteral("112");
    flight.departure.scheduledAt = now - KestrelwoodCore::TimeInterval(2 * 3600);
    flight.arrival.airportName = QStringLiteral("John F. Kennedy International");
    flight.arrival.iataCode = QStringLiteral("JFK");
    flight.arrival.timeZoneIdentifier = QStringLiteral("America/New_York");
    flight.arrival.delayMinutes = 25;
    flight.arrival.scheduledAt = now + KestrelwoodCore::TimeInterval(10 * 3600);
    flight.fetchedAt = now;
    // The keys are said to be saved: the cards show what the model keeps.
    model().setHasAviationstackAPIKey(true);
    model().setHasXAPIToken(true);
    model().setFlightTrackerIdentifier(QStringLiteral("JL5"));
    model().saveCachedTrackedFlight(flight);

    model().setXFeedHashtag(QStringLiteral("aurora"));
    XPostFeed feed;
    feed.selection = {QStringLiteral("aurora"), QString()};
    feed.fetchedAt = now;
    feed.posts = {{QStringLiteral("1"), QStringLiteral("Green curtains over the harbour tonight & a red fringe at the top."),
                   now - KestrelwoodCore::TimeInterval(1200), QStringLiteral("Harbour Watch"), QStringLiteral("harbourwatch"),
                   std::nullopt},
                  {QStringLiteral("2"), QStringLiteral("#aurora again, faint from the ferry."), now - KestrelwoodCore::TimeInterval(7200),
                   QStringLiteral("Ferry Deck"), QStringLiteral("ferrydeck"), std::nullopt}};
    model().saveCachedXPostFeed(feed);
  }

  // On a display without a compositor a see-through full-desktop view
  // stands on the black the desktop measures, in the light appearance too.
  void expectReadableOverBlack(const QString& when) {
    if (model().usesDarkDesktopAppearance()) return;
    model().setDesktopBackdropIsDark(true);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    expectNoNewFaults(TextSizeWalk::lowContrastTexts(windowsBesideColumns(), Qt::black),
                      when + QStringLiteral(", on a black backdrop"));
    model().setDesktopBackdropIsDark(std::nullopt);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  }

  // Whether `windows` show the data giveInfoData() gave `module` (every
  // module's, when none is named), which some views take a moment to show.
  static bool showsData(const QList<QWidget*>& windows, std::optional<DesktopModule> module = std::nullopt) {
    static const std::pair<DesktopModule, const char*> marks[] = {{DesktopModule::earthquakes, "Kyoto"},
                                                                  {DesktopModule::flightTracker, "HND"},
                                                                  {DesktopModule::xFeed, "Green curtains"},
                                                                  {DesktopModule::weather, "Drizzle"}};
    const auto shows = [&](const char* text) {
      for (QWidget* window : windows)
        for (QWidget* widget : window->findChildren<QWidget*>())
          if (widget->isVisible() && (TextSizeWalk::described(*widget).section(QStringLiteral(" in "), 0, 0).contains(
                                          QLatin1String(text)) ||
                                      widget->accessibleName().contains(QLatin1String(text))))
            return true;
      return false;
    };
    return std::all_of(std::begin(marks), std::end(marks),
                       [&](const auto& mark) { return (module && mark.first != *module) || shows(mark.second); });
  }

  OrvantaTest::FakeScreenProvider screens;
  // A movie on the media editor's timeline: its lane's pictures go uncompared.
  static inline bool framesOnTheTimeline = false;
  // An export running in the media editor.
  static inline bool exportRuns = false;
  // What the views show once a switch has settled (a view made anew shows
  // its data after a moment); none where they show it at once.
  std::function<bool()> settled;

 private:
  OrvantaTest::RecordedReplyServer quakes_;
  QTemporaryDir cacheFolder_;
  QNetworkAccessManager network_;
  std::unique_ptr<AppDelegate> delegate_;
  std::unique_ptr<AppScenes> scenes_;
  AppSceneWindow* settings_ = nullptr;
};

TEST_F(TextSizeWalkTest, EveryCardAtTheColumnWidth) {
  ASSERT_TRUE(showEveryCard()) << "every module's card on the desktop";
  // A title is cut with "…" only where the row's fixed parts leave it too
  // little: never while the row holds free width, and never to "…" alone;
  // and never beside an accessory or the option buttons, which could take
  // the line below: no card's design keeps its name cut beside them.
  // The card's option buttons or a view's title accessory that reads the
  // name whole before it, shown on the title's row. An accessory the view's
  // design keeps on that row stays, the name having the row's room first.
  const auto accessoryBeside = [](const ModuleCard& card, const QWidget& title) {
    const QRect row(title.mapTo(&card, QPoint()), title.size());
    const auto besideTitle = [&](const QWidget* part) {
      if (!part || !part->isVisible()) return false;
      const QRect at(part->mapTo(&card, QPoint()), part->size());
      return at.top() < row.bottom() && row.top() < at.bottom();
    };
    for (const QWidget* view : card.findChildren<QWidget*>())
      if (moduleTitleWholeBeforeAccessory(view) && besideTitle(moduleTitleAccessory(view))) return true;
    const auto options = card.findChildren<ModulePresentationControls*>();
    return std::any_of(options.begin(), options.end(), besideTitle);
  };
  const auto cutTitles = [&] {
    QStringList cut;
    for (QWidget* column : columns())
      for (const auto* card : column->findChildren<ModuleCard*>()) {
        const auto* row = card->findChild<DesktopModuleTitle*>();
        if (!row) continue;
        const QString whole = moduleHeading(card->module()).title;
        const QString shown = row->shownTitle();
        if (shown == whole) continue;
        const bool fairlyCut = shown.endsWith(QChar(0x2026)) && shown.size() > 1 && whole.startsWith(shown.chopped(1));
        const int free = OrvantaTest::freeWidthBeside(*row);
        if (!fairlyCut || free > 2) {
          cut << TextSizeWalk::described(*row) +
                     QStringLiteral(" shows \"%1\" with %2 px free in its row").arg(shown).arg(free);
        } else if (accessoryBeside(*card, *row)) {
          // Where the title cannot stand whole beside its accessory, the
          // accessory takes the line below.
          cut << TextSizeWalk::described(*row) +
                     QStringLiteral(" shows \"%1\" beside its accessory, which could take the line below").arg(shown);
        }
      }
    return cut;
  };
  // At Small and Standard the moon's name reads whole and its place is
  // shown, beside it or with its header on the line below; the place may
  // shrink and then be cut, but keeps at least its first letter.
  const auto moonFaults = [&](AppFontSize size) {
    QStringList faults;
    if (size != AppFontSize::small && size != AppFontSize::standard) return faults;
    bool met = false;
    for (QWidget* column : columns())
      for (const auto* card : column->findChildren<ModuleCard*>()) {
        if (card->module() != DesktopModule::moon) continue;
        met = true;
        const auto* row = card->findChild<DesktopModuleTitle*>();
        if (row && row->shownTitle() != moduleHeading(DesktopModule::moon).title)
          faults << TextSizeWalk::described(*row) + QStringLiteral(" shows \"%1\"").arg(row->shownTitle());
        const auto* place = dynamic_cast<const ElidedLineLabel*>(card->findChild<QLabel*>(QStringLiteral("moonPlace")));
        if (!place || !place->isVisible() || place->text().isEmpty() ||
            !place->shownText().startsWith(place->text().left(1)))
          faults << QStringLiteral("the moon's place shows \"%1\"").arg(place ? place->shownText() : QString());
      }
    if (!met) faults << QStringLiteral("no moon card");
    return faults;
  };
  walkStates([&] { return columns(); }, [&] { return rebuildColumns(); },
             [&](AppFontSize size, const QString& when) {
               expectNoNewFaults(cutTitles(), when);
               OrvantaTest::expectNoFaults(moonFaults(size), when);
             });
  // The same cards under the pointer and to assistive technology.
  expectClassChecks(columns());
}

// The synthesizer's card with the drum kit chosen: its pads in their row.
TEST_F(TextSizeWalkTest, TheSynthesizerCardWithItsDrumPads) {
  auto* synth = dynamic_cast<SynthesizerService*>(model().synthesizer());
  ASSERT_NE(synth, nullptr);
  synth->selectInstrument(synth->selectedTrack(), QStringLiteral("drumKit"));
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return synth->isDrumKitSelected() && !synth->studioBusy(); }));
  showOnDesktop({DesktopModule::synthesizer});
  delegate();
  const auto shown = [&] {
    const auto shownColumns = columns();
    return std::ranges::any_of(shownColumns, [](QWidget* column) {
      return column->findChild<SynthMiniKeyboard*>() && column->findChild<SynthMiniKeyboard*>()->showsDrumPads();
    });
  };
  ASSERT_TRUE(OrvantaTest::waitUntil(shown)) << "the card";
  walkStates([&] { return columns(); }, [&] { return rebuildDesktop(shown); });
  expectClassChecks(columns());
}

TEST_F(TextSizeWalkTest, EveryCardAfterAFirstUse) {
  useOnce();
  ASSERT_TRUE(showEveryCard()) << "every module's card on the desktop";
  walkStates([&] { return columns(); }, [&] { return rebuildColumns(); });
  expectClassChecks(columns());
}

class ExpandedPanelWalk : public TextSizeWalkTest, public testing::WithParamInterface<DesktopModule> {
 protected:
  // The module alone on the desktop, expanded into its panel.
  bool openExpanded() {
    showOnDesktop({GetParam()});
    delegate();
    model().expandModule(GetParam(), false);
    return OrvantaTest::waitUntil([&] { return !windowsBesideColumns().isEmpty(); });
  }
};

TEST_P(ExpandedPanelWalk, InTheExpandedPanel) {
  ASSERT_TRUE(openExpanded()) << "the expanded panel";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns(); });
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ExpandedPanelWalk, testing::ValuesIn(desktopModuleAllCases()),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// The modules' full-desktop views, each shown alone.
class FullDesktopWalk : public ExpandedPanelWalk {
 protected:
  bool openFullDesktop() {
    showOnDesktop({GetParam()});
    delegate();
    model().showFullDesktop(GetParam());
    return OrvantaTest::waitUntil([&] { return !windowsBesideColumns().isEmpty(); });
  }
};

TEST_P(FullDesktopWalk, InTheFullDesktopView) {
  ASSERT_TRUE(openFullDesktop()) << "the full-desktop view";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns(); },
             [&](AppFontSize, const QString& when) { expectReadableOverBlack(when); });
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(EveryFullDesktopView, FullDesktopWalk, testing::ValuesIn(desktopModuleAllCases()),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// The panels of the modules whose first use the model holds (the place
// reaches the moon, the tides and the earthquakes too).
class FirstUsePanelWalk : public ExpandedPanelWalk {};

TEST_P(FirstUsePanelWalk, AfterAFirstUse) {
  useOnce();
  ASSERT_TRUE(openExpanded()) << "the expanded panel";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns(); });
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(UsedModules, FirstUsePanelWalk,
                         testing::Values(DesktopModule::todoList, DesktopModule::notepad, DesktopModule::weather,
                                         DesktopModule::moon, DesktopModule::tides, DesktopModule::earthquakes),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// A show's feed, the text of a small feed file, served for every feed
// address; the directory refuses as offline. No artwork: nothing is fetched.
class LocalFeedPodcastClient final : public PodcastClientProtocol {
 public:
  QCoro::Task<PodcastResult<std::vector<PodcastSearchResult>>> searchPodcasts(QString, std::stop_token) override {
    co_return std::unexpected(PodcastFailure::transport(QStringLiteral("Could not connect to the server.")));
  }
  QCoro::Task<PodcastResult<ParsedPodcastFeed>> fetchFeed(QUrl, PodcastFeedAddress, std::stop_token) override {
    auto parsed = parsePodcastFeed(feed);
    if (!parsed) co_return std::unexpected(PodcastFailure::of(parsed.error()));
    co_return *parsed;
  }

  static inline const QByteArray feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd">
<channel>
<title>Tides &amp; Tales from the Northern Harbour</title>
<itunes:author>Harbour Radio</itunes:author>
<item>
<title>Episode 12: The lighthouse keeper who counted every ship that passed in forty years</title>
<description>A keeper's logbooks, read aloud &amp; explained.</description>
<enclosure url="https://feeds.example.invalid/tides/12.mp3" type="audio/mpeg" length="1000"/>
<guid>tides-12</guid>
<pubDate>Mon, 07 Dec 2026 06:00:00 +0000</pubDate>
<itunes:duration>1:02:15</itunes:duration>
</item>
<item>
<title>Episode 11: Fog</title>
<enclosure url="https://feeds.example.invalid/tides/11.mp3" type="audio/mpeg" length="1000"/>
<guid>tides-11</guid>
<pubDate>Mon, 30 Nov 2026 06:00:00 +0000</pubDate>
<itunes:duration>845</itunes:duration>
</item>
</channel>
</rss>
)";
};

// The walk after a first use that leaves data behind: a show followed in
// the podcasts, a clip in the media editor, and an instrument with a note
// on a track of the synthesizer's studio.
class FirstUseWithDataWalk : public TextSizeWalkTest {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsSet("XDG_CACHE_HOME")) previousCache_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", folder_.filePath(QStringLiteral("cache")).toLocal8Bit());
    TextSizeWalkTest::SetUp();
  }
  void TearDown() override {
    if (auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor()); exporting_ && editor) {
      editor->cancelExport();
      EXPECT_TRUE(OrvantaTest::waitUntil([&] { return !editor->isExporting(); })) << "the export cancelled";
    }
    TextSizeWalkTest::TearDown();
    // The clip's waveform reads end with the test.
    OrvantaTest::finishPoolWork();
    if (previousCache_) {
      qputenv("XDG_CACHE_HOME", *previousCache_);
    } else {
      qunsetenv("XDG_CACHE_HOME");
    }
  }
  // A movie with sound, `seconds` long, on the media editor's timeline
  // beside the sound clip.
  void addMovie(int seconds = 1) {
    const QString movie = folder_.filePath(QStringLiteral("Harbour at dusk.mp4"));
    QProcess ffmpeg;
    const QString length = QString::number(seconds);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=" + length, "-f",
                  "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v", "libx264",
                  "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", movie});
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return ffmpeg.state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
        << "ffmpeg made the movie";
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor());
    const std::size_t before = editor->clips().size();
    editor->importMedia({QUrl::fromLocalFile(movie)});
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !editor->isImporting() && editor->clips().size() > before; }))
        << "the movie imported";
    // The sound clip stays the one selected.
    for (const auto& clip : editor->clips())
      if (clip.kind != VideoEditorMediaKind::video) editor->selectClip(clip.id);
  }

  // A movie long enough that its export outlasts a walk, exporting; the
  // export is cancelled at the test's end.
  void startLongExport() {
    const QTemporaryDir& output = exportFolder_;
    addMovie(900);
    auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor());
    editor->setExportWorkingFolder(std::filesystem::path(output.filePath(QStringLiteral("working")).toStdString()));
    ASSERT_TRUE(QDir(output.path()).mkpath(QStringLiteral("working")));
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !editor->isRebuilding() && editor->canExport(); }))
        << "the timeline built";
    editor->exportTimeline(QUrl::fromLocalFile(output.filePath(QStringLiteral("Harbour.mp4"))),
                           VideoEditorExportResolution::hd, false, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(editor->isExporting()) << editor->exportResultMessage().value_or(QString()).toStdString();
    exporting_ = true;
  }

  std::unique_ptr<PodcastCatcherModel> makePodcasts() override {
    return std::make_unique<PodcastCatcherModel>(store(), std::make_unique<LocalFeedPodcastClient>(),
                                                 std::make_unique<PodcastMediaPlayer>());
  }

  void useWithData() {
    useOnce();
    giveInfoData();
    auto* podcasts = model().podcastCatcher();
    ASSERT_NE(podcasts, nullptr);
    QCoro::waitFor(podcasts->addFeed(QStringLiteral("https://feeds.example.invalid/tides.xml")));
    ASSERT_EQ(podcasts->subscriptions().size(), 1u) << podcasts->errorMessage().value_or(QString()).toStdString();
    ASSERT_FALSE(podcasts->episodes().empty()) << "the show's episodes";

    auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor());
    ASSERT_NE(editor, nullptr);
    OrvantaTest::waitForProjectsLoad(*editor);
    const QString tone = folder_.filePath(QStringLiteral("Harbour bells & gulls.wav"));
    OrvantaTest::writeToneWave(tone, 1, [](quint32) { return 440.0; });
    editor->importMedia({QUrl::fromLocalFile(tone)});
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !editor->isImporting() && !editor->clips().empty(); }))
        << "the clip imported";
    // Selected, so that the inspector shows its sound controls.
    editor->selectClip(editor->clips().front().id);

    // A document filed, and a fact saved and confirmed.
    auto* documents = dynamic_cast<DocumentsModel*>(model().documents());
    ASSERT_NE(documents, nullptr);
    documents->loadIfNeeded();
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return documents->loaded() && !documents->isBusy(); }));
    const QString lease = folder_.filePath(QStringLiteral("Lease & deposit.txt"));
    {
      QFile file(lease);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("Flat 4, 12 Harbour Road. Deposit returned within 30 days of the lease's end.\n");
    }
    documents->fileOriginals({QUrl::fromLocalFile(lease)}, QStringLiteral("Importing"));
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !documents->isBusy() && documents->records().size() == 1; }))
        << documents->error().value_or(QString()).toStdString();
    documents->loadFacts();
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !documents->isBusy(); }));
    documents->saveFact(QStringLiteral("Postal address"), QStringLiteral("Flat 4, 12 Harbour Road"), QString(),
                        DocumentFactOrigin::assistant);
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !documents->isBusy() && documents->facts().size() == 1; }))
        << documents->error().value_or(QString()).toStdString();
    documents->confirmFact(documents->facts().front().id);
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !documents->isBusy() && documents->facts().front().confirmed; }));

    auto* synth = dynamic_cast<SynthesizerService*>(model().synthesizer());
    ASSERT_NE(synth, nullptr);
    synth->setSelectedTrack(1);
    synth->selectInstrument(1, QStringLiteral("marimba"));
    synth->updateEditorNote(SynthTrackNote{0, 1, 0, 7, 60, 90, 0, 0}, std::nullopt);
    ASSERT_TRUE(OrvantaTest::waitUntil([&] {
      const auto& tracks = synth->studioStatus().tracks;
      return !synth->studioBusy() && tracks.size() > 1 && tracks[1].noteCount == 1;
    })) << "the track's note";
  }

 private:
  QTemporaryDir folder_;
  QTemporaryDir exportFolder_;
  bool exporting_ = false;
  std::optional<QByteArray> previousCache_;
};

TEST_F(FirstUseWithDataWalk, EveryCardAfterAFirstUse) {
  useWithData();
  ASSERT_TRUE(showEveryCard()) << "every module's card on the desktop";
  settled = [&] { return showsData(columns()); };
  const auto rebuild = [&] { return rebuildColumns() && OrvantaTest::waitUntil(settled); };
  ASSERT_TRUE(OrvantaTest::waitUntil(settled)) << "the cards' data";
  walkStates([&] { return columns(); }, rebuild);
  expectClassChecks(columns());
}

class FirstUseWithDataPanelWalk : public FirstUseWithDataWalk, public testing::WithParamInterface<DesktopModule> {
 protected:
  void selectMovie() {
    auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor());
    for (const auto& clip : editor->clips())
      if (clip.kind == VideoEditorMediaKind::video) editor->selectClip(clip.id);
    selectedMovie_ = true;
  }

  // The groups the user left open: the documents' "Personal information",
  // the media editor's "Clean up" with its hum picker, or with the movie
  // selected its color's properties with the tone curve.
  bool openGroups() {
    if (GetParam() == DesktopModule::videoEditor) {
      const bool movie = selectedMovie_;
      const char* const toggleName = movie ? "colorPropertiesToggle" : "soundCleanupToggle";
      const char* const partName = movie ? "toneCurvePlot" : "soundHum";
      return bool(OrvantaTest::waitUntil([&] {
        for (QWidget* window : windowsBesideColumns())
          if (auto* toggle = window->findChild<QAbstractButton*>(QString::fromLatin1(toggleName));
              toggle && toggle->isVisible()) {
            if (auto* part = window->findChild<QWidget*>(QString::fromLatin1(partName)); part && part->isVisible())
              return true;
            toggle->click();
          }
        return false;
      }));
    }
    if (GetParam() != DesktopModule::documents) return true;
    for (QWidget* window : windowsBesideColumns())
      if (auto* group = window->findChild<QAbstractButton*>(QStringLiteral("personalInformationGroup"))) {
        // A view made anew keeps the group as it was left.
        const auto* entry = window->findChild<QWidget*>(QStringLiteral("factLabel"));
        if (entry == nullptr || !entry->isVisible()) group->click();
        return OrvantaTest::waitUntil([&] { return !model().documents()->isBusy(); });
      }
    return false;
  }

 private:
  bool selectedMovie_ = false;
};

TEST_P(FirstUseWithDataPanelWalk, AfterAFirstUse) {
  useWithData();
  if (GetParam() == DesktopModule::videoEditor) addMovie();
  framesOnTheTimeline = GetParam() == DesktopModule::videoEditor;
  const auto compared = qScopeGuard([] { framesOnTheTimeline = false; });
  showOnDesktop({GetParam()});
  delegate();
  model().expandModule(GetParam(), false);
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !windowsBesideColumns().isEmpty(); })) << "the expanded panel";
  ASSERT_TRUE(openGroups()) << "the groups left open";
  settled = [&] { return showsData(windowsBesideColumns(), GetParam()); };
  const auto shown = [&] { return OrvantaTest::waitUntil(settled); };
  ASSERT_TRUE(shown()) << "the panel's data";
  const auto rebuild = [&] { return rebuildBesideColumns() && openGroups() && shown(); };
  walkStates([&] { return windowsBesideColumns(); }, rebuild);
  expectClassChecks(windowsBesideColumns());
  if (GetParam() == DesktopModule::videoEditor) {
    SCOPED_TRACE("the movie selected, its color's properties open");
    selectMovie();
    ASSERT_TRUE(openGroups()) << "the movie's color properties";
    // A view made anew draws the movie's frames on its timeline a moment
    // later: its test pattern's bright colours.
    const auto framesDrawn = [&] {
      for (QWidget* window : windowsBesideColumns())
        for (auto* lane : window->findChildren<VideoEditorTimelineLane*>()) {
          const QImage picture = lane->grab().toImage().convertToFormat(QImage::Format_ARGB32);
          int bright = 0;
          for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
              const QColor colour = QColor::fromRgba(picture.pixel(x, y));
              bright += colour.hsvSaturationF() > 0.8 && colour.valueF() > 0.8;
            }
          if (bright > 500) return true;
        }
      return false;
    };
    const auto framesRead = [&] { return rebuild() && OrvantaTest::waitUntil(framesDrawn); };
    ASSERT_TRUE(OrvantaTest::waitUntil(framesDrawn)) << "the movie's frames on the timeline";
    walkStates([&] { return windowsBesideColumns(); }, framesRead);
    expectClassChecks(windowsBesideColumns());
  }
  if (GetParam() == DesktopModule::synthesizer) {
    SCOPED_TRACE("the studio's tracks, with the track's instrument and note");
    auto* synth = dynamic_cast<SynthesizerService*>(model().synthesizer());
    synth->setShowsTracks(true);
    walkStates([&] { return windowsBesideColumns(); }, rebuild);
    SCOPED_TRACE("the studio's effects panel, with two effects on the track");
    synth->addStudioPedal(SynthPedalKind::tremolo);
    synth->addStudioPedal(SynthPedalKind::analogDelay);
    // The panel is the view's own choice: a fresh view is led to it again.
    const auto openEffects = [&] {
      return bool(OrvantaTest::waitUntil([&] {
        for (QWidget* window : windowsBesideColumns())
          if (auto* studio = window->findChild<SynthTrackWorkspace*>(); studio && studio->isVisible()) {
            studio->setPanel(SynthTrackPanel::effects);
            int arrows = 0;
            for (const auto* button : studio->findChildren<QAbstractButton*>())
              arrows += button->isVisible() && button->accessibleName() == QStringLiteral("Move effect up");
            return arrows == 2;
          }
        return false;
      }));
    };
    ASSERT_TRUE(openEffects()) << "the effects panel with its two effects";
    walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuild() && openEffects(); });
    expectClassChecks(windowsBesideColumns());
  }
}

INSTANTIATE_TEST_SUITE_P(ModulesWithData, FirstUseWithDataPanelWalk,
                         testing::Values(DesktopModule::podcasts, DesktopModule::videoEditor,
                                         DesktopModule::synthesizer, DesktopModule::documents,
                                         DesktopModule::earthquakes, DesktopModule::flightTracker,
                                         DesktopModule::xFeed, DesktopModule::weather),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// The media editor's sheets and popovers over its expanded panel, with the
// sound clip on the timeline: All Projects, the preview's size and a
// marker's editor, each opened as its control opens it.
struct MediaEditorSheet {
  const char* name;
  // Opens it on the shown workbench; false where it cannot.
  std::function<bool(VideoEditorWorkbench& bench, VideoEditorModel& editor)> open;
};

const MediaEditorSheet mediaEditorSheets[] = {
    {"allProjects",
     [](VideoEditorWorkbench& bench, VideoEditorModel&) {
       if (!bench.allProjects() || !bench.allProjects()->isVisible()) bench.showAllProjects();
       return bench.allProjects() && bench.allProjects()->isVisible();
     }},
    {"previewSize",
     [](VideoEditorWorkbench& bench, VideoEditorModel&) {
       if (!bench.previewSizing() || !bench.previewSizing()->isVisible()) bench.showPreviewSizing();
       return bench.previewSizing() && bench.previewSizing()->isVisible();
     }},
    {"marker",
     [](VideoEditorWorkbench& bench, VideoEditorModel& editor) {
       if (editor.markers().empty()) editor.addMarker(0.4, QStringLiteral("Gulls & the first bell"));
       if (!bench.markerSheet()) bench.editMarker(editor.markers().front());
       return bench.markerSheet() && bench.markerSheet()->isVisible();
     }},
};

class MediaEditorSheetWalk : public FirstUseWithDataWalk, public testing::WithParamInterface<MediaEditorSheet> {
 protected:
  bool openSheet() {
    auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor());
    return bool(OrvantaTest::waitUntil([&] {
      for (QWidget* window : windowsBesideColumns())
        if (auto* bench = window->findChild<VideoEditorWorkbench*>(); bench && bench->isVisible())
          return GetParam().open(*bench, *editor);
      return false;
    }));
  }
};

TEST_P(MediaEditorSheetWalk, OverTheExpandedPanel) {
  useWithData();
  showOnDesktop({DesktopModule::videoEditor});
  delegate();
  model().expandModule(DesktopModule::videoEditor, false);
  ASSERT_TRUE(openSheet()) << "the sheet over the panel";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns() && openSheet(); });
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(MediaEditorSheets, MediaEditorSheetWalk, testing::ValuesIn(mediaEditorSheets),
                         [](const testing::TestParamInfo<MediaEditorSheet>& info) {
                           return std::string(info.param.name);
                         });

// The sections of Settings that show what a first use left: the weather's
// place, the flight and the X feed with their keys said saved, the show
// followed and the clock's zones.
class SettingsSectionWithDataWalk : public FirstUseWithDataWalk, public testing::WithParamInterface<DesktopModule> {};

TEST_P(SettingsSectionWithDataWalk, InSettings) {
  useWithData();
  model().setClockTimeZoneIdentifiers({QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo")});
  walkSettingsSection(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ModulesWithData, SettingsSectionWithDataWalk,
                         testing::Values(DesktopModule::weather, DesktopModule::flightTracker, DesktopModule::xFeed,
                                         DesktopModule::podcasts, DesktopModule::clock),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// The full-desktop views of their own that show such data.
class FirstUseWithDataFullDesktopWalk : public FirstUseWithDataPanelWalk {};

TEST_P(FirstUseWithDataFullDesktopWalk, AfterAFirstUse) {
  useWithData();
  showOnDesktop({GetParam()});
  delegate();
  model().showFullDesktop(GetParam());
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !windowsBesideColumns().isEmpty(); })) << "the full-desktop view";
  ASSERT_TRUE(openGroups()) << "the groups left open";
  settled = [&] { return showsData(windowsBesideColumns(), GetParam()); };
  const auto shown = [&] { return OrvantaTest::waitUntil(settled); };
  ASSERT_TRUE(shown()) << "the view's data";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns() && openGroups() && shown(); },
             [&](AppFontSize, const QString& when) { expectReadableOverBlack(when); });
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(ModulesWithData, FirstUseWithDataFullDesktopWalk,
                         testing::Values(DesktopModule::videoEditor, DesktopModule::synthesizer,
                                         DesktopModule::documents, DesktopModule::weather),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// The media editor's panel and card while a long movie exports: the export
// bars with their moving highlight, which follows reduce motion while shown.
class ExportingMediaEditorWalk : public FirstUseWithDataWalk, public testing::WithParamInterface<bool> {};

TEST_P(ExportingMediaEditorWalk, WhileAnExportRuns) {
  useWithData();
  startLongExport();
  ASSERT_FALSE(HasFatalFailure());
  auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor());
  exportRuns = true;
  framesOnTheTimeline = true;
  const auto compared = qScopeGuard([] { exportRuns = framesOnTheTimeline = false; });
  showOnDesktop({DesktopModule::videoEditor});
  delegate();
  const bool panel = GetParam();
  const auto windows = [&] { return panel ? windowsBesideColumns() : columns(); };
  if (panel) model().expandModule(DesktopModule::videoEditor, false);
  const auto shownBar = [&](bool moving) {
    for (QWidget* window : windows())
      for (const auto* bar : window->findChildren<VideoEditorExportProgressBar*>())
        if (bar->isVisible() && (!moving || bar->glintRuns())) return true;
    return false;
  };
  const auto barShown = [&] { return shownBar(false); };
  // Its highlight moving, so that reduce motion has a motion to stop.
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return shownBar(true); })) << "the export bar";
  walkStates(windows, [&] { return rebuildDesktop(barShown); });
  ASSERT_TRUE(editor->isExporting()) << "the export ended during the walk";
  expectClassChecks(windows());
}

// The expanded panel's header, and the card's export block.
INSTANTIATE_TEST_SUITE_P(MediaEditor, ExportingMediaEditorWalk, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "expandedPanel" : "card");
                         });

// The media editor's expanded panel after a background save failed: the
// status row's "Save failed" and its Retry Save button.
class FailedSaveMediaEditorWalk : public TextSizeWalkTest {
 protected:
  void addServices(AppModelServices& services) override {
    services.videoEditor = std::make_unique<VideoEditorModel>(projects_);
  }
  // The projects' folder turned into a file: the retried save fails on the
  // save worker.
  void failASave() {
    auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor());
    ASSERT_NE(editor, nullptr);
    OrvantaTest::waitForProjectsLoad(*editor);
    std::filesystem::remove_all(projects_);
    std::ofstream(projects_) << "not a folder";
    editor->retryProjectSave();
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return editor->saveFailed(); })) << "the save failed";
  }
  bool retrySaveShown() {
    for (QWidget* window : windowsBesideColumns())
      if (auto* bench = window->findChild<VideoEditorWorkbench*>(); bench && bench->isVisible())
        return bench->statusRow()->retrySave()->isVisible();
    return false;
  }

 private:
  QTemporaryDir folder_;
  std::filesystem::path projects_ = std::filesystem::path(folder_.path().toStdString()) / "Projects";
};

TEST_F(FailedSaveMediaEditorWalk, InTheExpandedPanel) {
  failASave();
  ASSERT_FALSE(HasFatalFailure());
  showOnDesktop({DesktopModule::videoEditor});
  delegate();
  model().expandModule(DesktopModule::videoEditor, false);
  const auto shown = [&] { return OrvantaTest::waitUntil([&] { return retrySaveShown(); }); };
  ASSERT_TRUE(shown()) << "Save failed with Retry Save";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns() && shown(); });
  expectClassChecks(windowsBesideColumns());
}

TEST_F(TextSizeWalkTest, SettingsWindowAndTheGettingStartedPopovers) {
  // With the onboarding, General shows the tour's section.
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  installDesktopOnboardingControllerMaker(
      [&]() -> std::unique_ptr<DesktopOnboardingControlling> { return std::make_unique<DesktopOnboardingController>(store(), clock); });
  const auto noOnboarding = qScopeGuard([] { installDesktopOnboardingControllerMaker({}); });
  const auto state = [&]() -> SettingsViewState& { return settingsState(); };
  const auto popover = [](const char* name) -> QWidget* {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->objectName() == QLatin1String(name)) return window;
    return nullptr;
  };
  ASSERT_TRUE(openSettings());
  {
    SCOPED_TRACE("Settings with its getting-started popover");
    // As a module's "Getting started" button asks.
    const auto openHelp = [&] {
      if (auto* shown = popover("gettingStartedPopover")) shown->close();
      if (!openSettings()) return false;
      state().setHelpModule(DesktopModule::weather);
      return bool(OrvantaTest::waitUntil([&] { return popover("gettingStartedPopover"); }));
    };
    ASSERT_TRUE(openHelp()) << "Settings' popover";
    walkStates([&] { return QList<QWidget*>{settings(), popover("gettingStartedPopover")}; }, openHelp);
    expectClassChecks({popover("gettingStartedPopover")});
    popover("gettingStartedPopover")->close();
  }
  // Every tab and each of its pages, Modules with one module's settings
  // open; a fresh window is led through the same steps.
  const std::pair<const char*, std::function<void()>> pages[] = {
      {"General, App", [&] { state().setGeneralPage(QStringLiteral("app")); }},
      {"General, Layout", [&] { state().setGeneralPage(QStringLiteral("layout")); }},
      {"General, Thermal", [&] { state().setGeneralPage(QStringLiteral("thermal")); }},
      {"Modules, a module's settings", [&] { state().openModuleSettings(DesktopModule::weather); }},
      // The weather's place lines, each shown in its own state.
      {"Modules, the weather's place being looked up", [&] { model().setIsUpdatingWeatherLocation(true); }},
      {"Modules, the weather's place not found", [&] {
         model().setIsUpdatingWeatherLocation(false);
         model().setWeatherLocationFeedback(QStringLiteral("No place matches “Atlantis”."));
       }},
      {"Modules, the DJ deck's settings", [&] { state().openModuleSettings(DesktopModule::djDeck); }},
      {"Modules, the store", [&] {
         state().setSelectedTab(QStringLiteral("modules"));
         state().setModulesPage(QStringLiteral("store"));
       }},
      {"About", [&] {
         state().setSelectedTab(QStringLiteral("about"));
         state().setAboutPage(QStringLiteral("about"));
       }},
      {"About, Documentation", [&] { state().setAboutPage(QStringLiteral("documentation")); }},
  };
  ASSERT_TRUE(openSettings());
  for (std::size_t page = 0; page < std::size(pages); ++page) {
    SCOPED_TRACE(pages[page].first);
    pages[page].second();
    walkStates([&] { return QList<QWidget*>{settings()}; },
               [&] {
                 if (!openSettings()) return false;
                 for (std::size_t step = 0; step <= page; ++step) pages[step].second();
                 return true;
               });
    expectClassChecks({settings()});
  }
  SCOPED_TRACE("a card's getting-started popover");
  std::unique_ptr<ModuleCard> card;
  const auto openCardHelp = [&] {
    card.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    card = std::make_unique<ModuleCard>(model(), DesktopModule::weather, 40, nullptr);
    card->resize(static_cast<int>(desktopColumnWidth) - 28, 300);
    card->show();
    card->findChild<ModulePresentationControls*>()->setShowingHelp(true);
    return bool(OrvantaTest::waitUntil([&] { return popover("moduleGettingStarted"); }));
  };
  ASSERT_TRUE(openCardHelp()) << "the card's popover";
  walkStates([&] { return QList<QWidget*>{popover("moduleGettingStarted")}; }, openCardHelp);
  expectClassChecks({popover("moduleGettingStarted")});
}

TEST_F(TextSizeWalkTest, TheMenuPopover) {
  showOnDesktop({DesktopModule::clock});
  const auto openPopover = [&] { return openMenuPopover(); };
  ASSERT_TRUE(openPopover()) << "the menu's popover";
  walkStates([&] { return QList<QWidget*>{delegate().statusItemController().popover()}; },
             [&] { return rebuildDesktop([] { return true; }) && openPopover(); });
  expectClassChecks({delegate().statusItemController().popover()});
}

// After a first use: a tool opened lately that is not on the desktop is
// listed under "Recent tools", with its row's "Add".
TEST_F(TextSizeWalkTest, TheMenuPopoverWithARecentTool) {
  useOnce();
  showOnDesktop({DesktopModule::clock});
  model().recordRecentModule(rawValueString(DesktopModule::notepad));
  const auto openPopover = [&] { return openMenuPopover(QStringLiteral("favoritesAndRecents")); };
  ASSERT_TRUE(openPopover()) << "the menu's popover with its recent tool";
  walkStates([&] { return QList<QWidget*>{delegate().statusItemController().popover()}; },
             [&] { return rebuildDesktop([] { return true; }) && openPopover(); });
  expectClassChecks({delegate().statusItemController().popover()});
}

TEST_F(TextSizeWalkTest, TheFirstRunWindows) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  DesktopOnboardingController onboarding(store(), clock);
  onboarding.screens = [] { return QList<OnboardingScreen>{{QRect(0, 0, 1600, 1000), true}}; };
  onboarding.pointerLocation = [] { return QPoint(300, 300); };
  onboarding.mainScreenIndex = [] { return 0; };
  installDesktopOnboardingViews(onboarding);
  onboarding.makeChooserContent = {};
  onboarding.begin(model(), false);
  ASSERT_NE(onboarding.panel(), nullptr);
  const auto panel = [&] { return QList<QWidget*>{onboarding.panel()}; };
  {
    SCOPED_TRACE("the first screen");
    walkTextSizes(panel);
  }
  auto* view = qobject_cast<DesktopTourView*>(onboarding.panel()->content());
  ASSERT_NE(view, nullptr);
  // The graphical setup's pages, each walked as it shows.
  for (const char* next : {"graphicalSetup", "starter.empty", "nextBackdrop"}) {
    SCOPED_TRACE(next);
    auto* button = view->findChild<QAbstractButton*>(QString::fromLatin1(next));
    ASSERT_NE(button, nullptr);
    button->click();
    walkTextSizes(panel);
  }
  onboarding.finish();
}

// Each module's section of Settings' Modules tab, open.
class SettingsSectionWalk : public TextSizeWalkTest, public testing::WithParamInterface<DesktopModule> {};

TEST_P(SettingsSectionWalk, InSettings) {
  walkSettingsSection(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryModule, SettingsSectionWalk, testing::ValuesIn(desktopModuleAllCases()),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// The cards' popovers, each opened on its module's card as its control
// does, after a first use: the todo's reminder, the weather's place and
// day, the vocabulary's level, a clock's zone, a calendar day's reminder
// and the podcasts' directory search.
struct CardPopover {
  const char* name;
  DesktopModule module;
  // Opens it on the card's view in `column`; false where it cannot.
  std::function<bool(AppModel& model, QWidget& column)> open;
};

template <typename View>
View* viewIn(QWidget& column) {
  auto* view = column.findChild<View*>();
  return view && view->isVisible() ? view : nullptr;
}

const CardPopover cardPopovers[] = {
    {"todoReminder", DesktopModule::todoList,
     [](AppModel& model, QWidget& column) {
       auto* view = viewIn<DesktopTodoListModule>(column);
       if (!view || model.todoItems().isEmpty()) return false;
       view->openReminderEditor(model.todoItems().front().id);
       return view->reminderEditor() != nullptr;
     }},
    {"weatherPlace", DesktopModule::weather,
     [](AppModel&, QWidget& column) {
       auto* button = viewIn<WeatherLocationButton>(column);
       if (!button) return false;
       button->showEditor();
       return button->popover() != nullptr;
     }},
    {"weatherDay", DesktopModule::weather,
     [](AppModel&, QWidget& column) {
       auto* view = viewIn<LocalWeatherDashboardView>(column);
       if (!view || view->state() != LocalWeatherDashboardView::LoadState::loaded) return false;
       view->selectDay(weatherScript().now.addDays(1));
       return view->dayDetail() != nullptr;
     }},
    {"vocabularyLevel", DesktopModule::vocabularyStudy,
     [](AppModel&, QWidget& column) {
       // The level button stands in the card's title row.
       auto* view = viewIn<DesktopVocabularyStudyModule>(column);
       auto* level = view ? column.findChild<QAbstractButton*>(QStringLiteral("vocabularyLevelButton")) : nullptr;
       if (!level || !level->isVisible()) return false;
       level->click();
       return view->levelPopover() != nullptr;
     }},
    {"clockZone", DesktopModule::clock,
     [](AppModel&, QWidget& column) {
       auto* view = viewIn<DesktopClockModule>(column);
       if (!view) return false;
       view->presentTimeZonePicker(0);
       return view->timeZonePicker() != nullptr;
     }},
    {"calendarReminder", DesktopModule::calendar,
     [](AppModel&, QWidget& column) {
       // A day's note being written, its reminder's date asked.
       auto* view = viewIn<DesktopCalendarModule>(column);
       if (!view) return false;
       if (!view->selectedDate()) view->selectDay(QDate::currentDate());
       if (!view->isEditing()) view->beginEditing();
       if (!view->showsReminderEditor()) view->openReminderEditor();
       return view->reminderPopover() != nullptr && view->reminderPopover()->isVisible();
     }},
    {"podcastSearch", DesktopModule::podcasts,
     [](AppModel&, QWidget& column) {
       auto* view = viewIn<DesktopPodcastModule>(column);
       if (!view) return false;
       view->setShowingPodcastSearch(true);
       return view->isShowingPodcastSearch();
     }},
};

class CardPopoverWalk : public TextSizeWalkTest, public testing::WithParamInterface<CardPopover> {
 protected:
  // The popover open on the module's card, the module alone on the desktop.
  bool openPopover() {
    return bool(OrvantaTest::waitUntil([&] {
      for (QWidget* column : columns())
        if (GetParam().open(model(), *column)) return true;
      return false;
    })) && OrvantaTest::waitUntil([&] { return !windowsBesideColumns().isEmpty(); });
  }
};

TEST_P(CardPopoverWalk, OpenOnItsCard) {
  useOnce();
  giveInfoData();
  model().setClockTimeZoneIdentifiers({QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo")});
  showOnDesktop({GetParam().module});
  delegate();
  ASSERT_TRUE(openPopover()) << "the popover";
  walkStates([&] { return windowsBesideColumns(); },
             [&] { return rebuildDesktop([&] { return !columns().isEmpty(); }) && openPopover(); });
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(CardPopovers, CardPopoverWalk, testing::ValuesIn(cardPopovers),
                         [](const testing::TestParamInfo<CardPopover>& info) { return std::string(info.param.name); });

// The image editor with a picture open and its "RGB curves" group open on
// the Adjust page, in its expanded panel and its full-desktop view.
class OpenImageWalk : public TextSizeWalkTest, public testing::WithParamInterface<bool> {
 protected:
  void loadPicture() {
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(QColor(40, 110, 70));
    const QString path = folder_.filePath(QStringLiteral("Harbour & pier.png"));
    ASSERT_TRUE(image.save(path));
    auto* editor = dynamic_cast<ImageEditorModel*>(model().imageEditor());
    ASSERT_NE(editor, nullptr);
    editor->openDroppedFile(QUrl::fromLocalFile(path), QStringLiteral("Harbour & pier.png"));
    ASSERT_TRUE(OrvantaTest::waitUntil(
        [&] { return !editor->busy() && editor->hasImage() && !editor->preview().isNull(); }))
        << "the picture loaded";
  }

  // The curves open in the shown editor.
  bool openCurves() {
    return bool(OrvantaTest::waitUntil([&] {
      for (QWidget* window : windowsBesideColumns())
        if (auto* column = window->findChild<ImageEditorInspectorColumn*>(); column && column->isVisible()) {
          if (!column->curvesOpen()) column->setCurvesOpen(true);
          return column->curvesOpen();
        }
      return false;
    }));
  }

  bool openEditor() {
    showOnDesktop({DesktopModule::imageEditor});
    delegate();
    if (GetParam()) {
      model().showFullDesktop(DesktopModule::imageEditor);
    } else {
      model().expandModule(DesktopModule::imageEditor, false);
    }
    return openCurves();
  }

 private:
  QTemporaryDir folder_;
};

TEST_P(OpenImageWalk, WithTheCurvesOpen) {
  loadPicture();
  ASSERT_TRUE(openEditor()) << "the editor with its curves open";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns() && openCurves(); });
  expectClassChecks(windowsBesideColumns());
}

// The same editor with its export sheet open over it, as "Export…" opens it.
TEST_P(OpenImageWalk, WithItsExportSheet) {
  loadPicture();
  const auto openSheet = [&] {
    return bool(OrvantaTest::waitUntil([&] {
      for (QWidget* window : windowsBesideColumns())
        if (auto* module = window->findChild<DesktopImageEditorModule*>(); module && module->isVisible()) {
          if (!module->exportPresented()) module->presentExport();
          return module->exportSheet() && module->exportSheet()->isVisible();
        }
      return false;
    }));
  };
  ASSERT_TRUE(openEditor() && openSheet()) << "the editor with its export sheet";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns() && openCurves() && openSheet(); });
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(ImageEditor, OpenImageWalk, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "fullDesktop" : "expandedPanel");
                         });

// A module opened from the menu while it is not on the desktop: its panel
// (the AI Chat's own, or the expanded module window) shown beside the
// desktop, switched while it is shown.
class MenuOpenedPanelWalk : public TextSizeWalkTest, public testing::WithParamInterface<DesktopModule> {
 protected:
  bool openFromMenu() {
    if (windowsBesideColumns().isEmpty()) model().openModuleFromMenu(GetParam());
    return bool(OrvantaTest::waitUntil([&] { return !windowsBesideColumns().isEmpty(); }));
  }
};

TEST_P(MenuOpenedPanelWalk, OpenedFromTheMenu) {
  // The desktop hidden, as while another application is in front.
  showOnDesktop({DesktopModule::clock});
  model().setShowsDesktopTemperaturePanel(false);
  delegate();
  ASSERT_TRUE(openFromMenu()) << "the panel opened from the menu";
  // The panel is kept while the program runs: a fresh one is the panel
  // closed and opened again.
  const auto reopen = [&] {
    model().collapseModule(GetParam());
    return OrvantaTest::waitUntil([&] { return windowsBesideColumns().isEmpty(); }) && openFromMenu();
  };
  walkStates([&] { return windowsBesideColumns(); }, reopen);
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(MenuOpened, MenuOpenedPanelWalk,
                         testing::Values(DesktopModule::aiChat, DesktopModule::notepad, DesktopModule::weather),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// The synthesizer's instrument editor open on its Effects page with three
// units in its rows, the middle one's editor open (every move button
// enabled on one row, each disabled on another), in the expanded panel and
// the full-desktop view.
class InstrumentEffectsWalk : public TextSizeWalkTest, public testing::WithParamInterface<bool> {
 protected:
  void giveEffects() {
    auto* synth = dynamic_cast<SynthesizerService*>(model().synthesizer());
    ASSERT_NE(synth, nullptr);
    SynthInstrumentDesigner& designer = synth->soundDesigner();
    for (const SynthPedalKind kind : {SynthPedalKind::tremolo, SynthPedalKind::equalizer, SynthPedalKind::reverb})
      designer.addEffect(kind);
    ASSERT_EQ(designer.liveEffects().size(), 3u) << "the chain";
    designer.expanded = true;
    designer.editorPage = QStringLiteral("Effects");
  }

  // The middle unit's editor open in the shown page; a fresh drawer opens none.
  bool openMiddleUnit() {
    return bool(OrvantaTest::waitUntil([&] {
      for (QWidget* window : windowsBesideColumns())
        if (auto* page = window->findChild<SynthEffectsPage*>(); page && page->isVisible() && page->cards().size() == 3) {
          if (!page->cards()[1].editor) page->cards()[1].edit->click();
          return page->cards()[1].editor != nullptr;
        }
      return false;
    }));
  }

  bool openEditor() {
    showOnDesktop({DesktopModule::synthesizer});
    delegate();
    if (GetParam()) {
      model().showFullDesktop(DesktopModule::synthesizer);
    } else {
      model().expandModule(DesktopModule::synthesizer, false);
    }
    return openMiddleUnit();
  }
};

TEST_P(InstrumentEffectsWalk, WithEffectsInItsRows) {
  giveEffects();
  ASSERT_TRUE(openEditor()) << "the instrument editor's effect rows";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns() && openMiddleUnit(); });
  expectClassChecks(windowsBesideColumns());
}

INSTANTIATE_TEST_SUITE_P(Synthesizer, InstrumentEffectsWalk, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "fullDesktop" : "expandedPanel");
                         });

}  // namespace

namespace {

// The module creator's draft with a program (the price calculator, loaded
// as the creator's local example loads it), in AI Chat's Module Creator
// mode: on the chat's card and in its own panel. The program's preview
// wears the card's ink and text size.
class CreatorDraftWalk : public TextSizeWalkTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TextSizeWalkTest::SetUp();
    // The creator as the application makes it, over a library of its own.
    creator_ = std::make_unique<ModuleCreatorModel>(
        std::filesystem::path(library_.path().toStdString()) / "Module Creator Prototype",
        moduleCreatorDependencies(std::make_shared<QPointer<AppModel>>(&model()), model().keychain()));
    QCoro::waitFor(creator_->loadLibraryIfNeeded(false));
    model().setModuleCreator(creator_.get());
    registerModuleCreatorDraftView(makeModuleCreatorDraftView);
  }
  void TearDown() override {
    TextSizeWalkTest::TearDown();
    registerModuleCreatorDraftView({});
    creator_.reset();
    EXPECT_TRUE(OrvantaTest::waitUntilQuiet([] { return ModuleCreatorStorage::waitForWorker(100); }))
        << "the creator's storage did not finish";
  }

  // The draft's program preview shown in the chat, on the card or in its panel.
  QList<QWidget*> windows() { return GetParam() ? windowsBesideColumns() : columns(); }
  bool previewShown() {
    return OrvantaTest::waitUntil([&] {
      for (QWidget* window : windows())
        if (auto* draft = window->findChild<ModuleCreatorDraftView*>();
            draft && draft->isVisible() && draft->draftPreview() && draft->draftPreview()->isVisible())
          return true;
      return false;
    });
  }
  bool open() {
    showOnDesktop({DesktopModule::aiChat});
    delegate();
    if (GetParam()) model().expandModule(DesktopModule::aiChat, false);
    return previewShown();
  }

  std::unique_ptr<ModuleCreatorModel> creator_;

 private:
  QTemporaryDir library_;
};

TEST_P(CreatorDraftWalk, WithAProgramPreview) {
  creator_->requestCreatorMode();
  creator_->acceptBetaWarning();
  ASSERT_TRUE(creator_->isCreatorMode());
  QCoro::waitFor(creator_->loadPriceCalculatorExample());
  ASSERT_TRUE(creator_->document().draft.has_value()) << creator_->error().value_or(QString()).toStdString();
  ASSERT_TRUE(open()) << "the draft with its preview";
  walkStates([&] { return windows(); }, [&] { return rebuildDesktop([&] { return previewShown(); }); });
  expectClassChecks(windows());
}

INSTANTIATE_TEST_SUITE_P(ModuleCreator, CreatorDraftWalk, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "chatPanel" : "chatCard");
                         });

}  // namespace

namespace {

// A module's section of Settings filled as a user leaves it: `fill` gives
// the model what the user entered, `open` opens what the user keeps open in
// the section (each Settings window opens it anew).
struct FilledSettingsSection {
  const char* name;
  DesktopModule module;
  std::function<void(AppModel& model)> fill;
  std::function<void(SettingsViewState& state)> open = {};
};

// The desktop's calendars with full access: a local one and an online
// account's. Nothing is written.
class AccountCalendars final : public CalendarSyncServicing {
 public:
  bool hasFullAccess() const override { return true; }
  QCoro::Task<std::expected<bool, CalendarSyncFailure>> requestAccess() override { co_return true; }
  AppleCalendarOptions writableCalendars() const override { return calendars; }
  std::optional<QString> defaultCalendarIdentifier() const override { return calendars.first().id; }
  QCoro::Task<AppleCalendarEventsByDay> events(QDateTime) override { co_return AppleCalendarEventsByDay{}; }
  QCoro::Task<std::expected<std::optional<QString>, CalendarSyncFailure>> sync(CalendarSyncRequest) override {
    co_return std::unexpected(CalendarSyncFailure::of(CalendarSyncError::noWritableCalendar));
  }

  const AppleCalendarOptions calendars{
      {QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("On this computer")},
      {QStringLiteral("work"), QStringLiteral("Harbour office & crew rota"),
       QStringLiteral("anna.lindqvist@harbour-office.example")}};
};

const FilledSettingsSection filledSettingsSections[] = {
    // The note written on the desktop, in the section's editor.
    {"notepad", DesktopModule::notepad, [](AppModel&) {}},
    // Sync on, an account's calendar chosen, a sync failure shown.
    {"calendar", DesktopModule::calendar,
     [](AppModel& model) {
       auto calendars = std::make_shared<AccountCalendars>();
       model.calendarSyncService = calendars;
       model.setAvailableAppleCalendars(calendars->calendars);
       model.setSyncsCalendarEntriesToApple(true);
       model.selectSyncCalendar(QStringLiteral("work"));
       model.setCalendarSyncFeedback(QStringLiteral("No writable desktop calendar is available."));
     }},
    // A personal key saved and a new one being typed (shown masked), with
    // the service, key, voice, memory and layout groups open.
    {"aiChat", DesktopModule::aiChat,
     [](AppModel& model) {
       model.setUsesPersonalAIKeys(true);
       model.setAIProvider(AIProvider::anthropic);
       model.setConfiguredAIProviders({AIProvider::anthropic, AIProvider::openAI});
       model.setModuleCreatorReasoningLevel(AIReasoningLevel::high);
     },
     [](SettingsViewState& state) {
       for (const char* title : {AISettingsTitle::service, AISettingsTitle::keys, AISettingsTitle::voice,
                                 AISettingsTitle::memory, AISettingsTitle::chatLayout, AISettingsTitle::moduleCreator})
         state.setAISettingsExpanded(QString::fromLatin1(title), true);
       state.setAIAPIKeyDraft(QStringLiteral("sk-ant-api03-harbour-7f3e9c"));
     }},
    // A harder level chosen, with an AI provider ready.
    {"vocabularyStudy", DesktopModule::vocabularyStudy,
     [](AppModel& model) {
       model.setUsesPersonalAIKeys(true);
       model.setAIProvider(AIProvider::openAI);
       model.setConfiguredAIProviders({AIProvider::openAI});
       model.setVocabularyDifficulty(VocabularyDifficulty::expert);
     }},
    {"earthquakes", DesktopModule::earthquakes, [](AppModel& model) { model.setEarthquakeDisplayCount(6); }},
    {"djDeck", DesktopModule::djDeck, [](AppModel& model) { model.setDJScratchSensitivity(1.25); }},
    {"systemMetrics", DesktopModule::systemMetrics,
     [](AppModel& model) {
       model.setShowsTessarineCPU(true);
       model.setShowsTessarineMemory(true);
       model.setShowsTessarineStorage(true);
     }},
};

void PrintTo(const FilledSettingsSection& section, std::ostream* out) { *out << section.name; }

class FilledSettingsSectionWalk : public TextSizeWalkTest, public testing::WithParamInterface<FilledSettingsSection> {
 protected:
  // The chat's conversations in the user's AI Workspace, whose folder the
  // AI section names.
  void addServices(AppModelServices& services) override {
    if (GetParam().module != DesktopModule::aiChat) return;
    services.aiChatSession = std::make_unique<AIChatSessionModel>(
        std::filesystem::path(workspace_.path().toStdString()) / "AI Workspace", true, AIChatSessionDependencies{});
  }

 private:
  QTemporaryDir workspace_;
};

TEST_P(FilledSettingsSectionWalk, InSettings) {
  useOnce();
  // The module on the desktop, where its section's controls need it.
  showOnDesktop({GetParam().module});
  GetParam().fill(model());
  const auto open = [&] {
    if (!openSettings()) return false;
    settingsState().openModuleSettings(GetParam().module);
    if (GetParam().open) GetParam().open(settingsState());
    return true;
  };
  ASSERT_TRUE(open()) << "Settings at the module's section";
  walkStates([&] { return QList<QWidget*>{settings()}; }, open);
  expectClassChecks({settings()});
}

INSTANTIATE_TEST_SUITE_P(FilledSections, FilledSettingsSectionWalk, testing::ValuesIn(filledSettingsSections),
                         [](const testing::TestParamInfo<FilledSettingsSection>& info) {
                           return std::string(info.param.name);
                         });

// The confirmations the views ask, each opened from its view as its control
// opens it, after a first use that leaves something to confirm: the dialog
// walked through the states, a fresh one asked again of a fresh view.
enum class ViewPlace { card, expandedPanel, fullDesktop };

struct Confirmation {
  const char* name;
  DesktopModule module;
  ViewPlace place;
  // Acts once on the view in `windows` towards the question; the walk
  // waits for the dialog.
  std::function<void(AppModel& model, const QList<QWidget*>& windows)> ask;
};

template <typename Widget>
Widget* shownIn(const QList<QWidget*>& windows, const QString& name) {
  for (QWidget* window : windows)
    for (Widget* widget : window->findChildren<Widget*>(name))
      if (widget->isVisible()) return widget;
  return nullptr;
}

// The documents' personal information group opened once; whether its facts show.
bool openPersonalInformation(const QList<QWidget*>& windows) {
  auto* group = shownIn<QAbstractButton>(windows, QStringLiteral("personalInformationGroup"));
  if (!group) return false;
  if (!group->property("openedByTheWalk").toBool()) {
    group->setProperty("openedByTheWalk", true);
    group->click();
  }
  return shownIn<QWidget>(windows, QStringLiteral("factLabel")) != nullptr;
}

// Whether the chat is in Module Creator mode; if not, it is asked for, its
// notice answered.
bool inCreatorMode(AppModel& model) {
  auto* creator = dynamic_cast<ModuleCreatorModel*>(model.moduleCreator());
  if (creator->isCreatorMode()) return true;
  creator->requestCreatorMode();
  creator->acceptBetaWarning();
  return false;
}

void askToClearProject(AppModel& model, const QList<QWidget*>& windows) {
  if (inCreatorMode(model))
    if (auto* clear = shownIn<QAbstractButton>(windows, QStringLiteral("clearProject"))) clear->click();
}

void askToDeleteRecording(AppModel&, const QList<QWidget*>& windows) {
  if (auto* remove = shownIn<QAbstractButton>(windows, QStringLiteral("recorderDeleteButton"))) remove->click();
}

const Confirmation confirmations[] = {
    {"chatModuleCreatorBeta", DesktopModule::aiChat, ViewPlace::card,
     [](AppModel&, const QList<QWidget*>& windows) {
       if (auto* toggle = shownIn<QAbstractButton>(windows, QStringLiteral("moduleCreator.modeToggle"))) toggle->click();
     }},
    {"moduleCreatorClearProject", DesktopModule::aiChat, ViewPlace::card, askToClearProject},
    {"moduleCreatorClearProjectExpanded", DesktopModule::aiChat, ViewPlace::expandedPanel, askToClearProject},
    {"moduleCreatorRemoveModule", DesktopModule::aiChat, ViewPlace::card,
     [](AppModel& model, const QList<QWidget*>& windows) {
       if (inCreatorMode(model))
         if (auto* manage = shownIn<QToolButton>(windows, QStringLiteral("manageModule")))
           for (QAction* action : manage->menu()->actions())
             if (action->text() == QStringLiteral("Remove")) action->trigger();
     }},
    {"recorderDeleteRecording", DesktopModule::audioRecorder, ViewPlace::card, askToDeleteRecording},
    {"recorderDeleteRecordingExpanded", DesktopModule::audioRecorder, ViewPlace::expandedPanel,
     askToDeleteRecording},
    {"synthClearTrack", DesktopModule::synthesizer, ViewPlace::expandedPanel,
     [](AppModel& model, const QList<QWidget*>& windows) {
       dynamic_cast<SynthesizerService*>(model.synthesizer())->setShowsTracks(true);
       if (auto* clear = shownIn<QAbstractButton>(windows, QStringLiteral("synthStudioClear"))) clear->click();
     }},
    {"synthOpenAnotherSession", DesktopModule::synthesizer, ViewPlace::expandedPanel,
     [](AppModel& model, const QList<QWidget*>& windows) {
       dynamic_cast<SynthesizerService*>(model.synthesizer())->setShowsTracks(true);
       // The Session menu's "Open session…", over the tracks' note.
       if (auto* session = shownIn<QToolButton>(windows, QStringLiteral("synthStudioSessionMenu")))
         for (QAction* action : session->menu()->actions())
           if (action->text() == QStringLiteral("Open session…")) action->trigger();
     }},
    {"mediaEditorDeleteProject", DesktopModule::videoEditor, ViewPlace::expandedPanel,
     [](AppModel&, const QList<QWidget*>& windows) {
       for (QWidget* window : windows)
         if (auto* bench = window->findChild<VideoEditorWorkbench*>(); bench && bench->isVisible() &&
                                                                       (!bench->allProjects() || !bench->allProjects()->isVisible()))
           bench->showAllProjects();
       if (auto* trash = shownIn<QAbstractButton>(QApplication::topLevelWidgets(), QStringLiteral("projectTrash")))
         trash->click();
     }},
    {"documentsRemoveFact", DesktopModule::documents, ViewPlace::expandedPanel,
     [](AppModel&, const QList<QWidget*>& windows) {
       if (openPersonalInformation(windows))
         if (auto* remove = shownIn<QAbstractButton>(windows, QStringLiteral("removeDocumentFact"))) remove->click();
     }},
    {"documentsFormFilling", DesktopModule::documents, ViewPlace::expandedPanel,
     [](AppModel&, const QList<QWidget*>& windows) {
       if (auto* filling = shownIn<QAbstractButton>(windows, QStringLiteral("enableFormFilling"))) filling->click();
     }},
    {"documentsRequestApproval", DesktopModule::documents, ViewPlace::expandedPanel,
     [](AppModel& model, const QList<QWidget*>&) {
       // The filed document's request prepared as the documents' request
       // step prepares it; the workspace asks for its approval.
       auto* documents = dynamic_cast<DocumentsModel*>(model.documents());
       if (documents->isBusy() || documents->requestReview() || documents->records().empty()) return;
       documents->select(documents->records().front().id);
       const DocumentAIConnection connection{AIProvider::openAI, QStringLiteral("gpt-5-mini"), AIReasoningLevel::low,
                                             QStringLiteral("sk-harbour"), std::nullopt};
       documents->prepareRequestReview(connection, false);
     }},
};

// A module's view shown in one place, alone on the desktop.
class PlacedViewWalk : public FirstUseWithDataWalk {
 protected:
  void showView(DesktopModule module, ViewPlace place) {
    showOnDesktop({module});
    delegate();
    if (place == ViewPlace::expandedPanel) model().expandModule(module, false);
    if (place == ViewPlace::fullDesktop) model().showFullDesktop(module);
  }

  // The windows the view stands in, dialogs left out.
  QList<QWidget*> viewWindows(ViewPlace place) {
    if (place == ViewPlace::card) return columns();
    QList<QWidget*> shown = windowsBesideColumns();
    shown.removeIf([](QWidget* window) { return window->inherits("QDialog"); });
    return shown;
  }
  bool rebuildView(ViewPlace place) {
    return rebuildDesktop([&] { return !viewWindows(place).isEmpty(); });
  }

  // The shown dialogs.
  static QList<QWidget*> dialogs() {
    QList<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->inherits("QDialog")) shown << window;
    return shown;
  }
};

class ConfirmationWalk : public PlacedViewWalk, public testing::WithParamInterface<Confirmation> {
 protected:
  // With the Module Creator, which the chat asks its notices for.
  std::unique_ptr<AppModel> makeModel() override {
    auto made = PlacedViewWalk::makeModel();
    const auto folder = std::filesystem::path(creatorFolder_.path().toStdString()) / "Module Creator";
    if (GetParam().name == std::string_view("moduleCreatorRemoveModule")) {
      // One created module installed.
      ModuleCreatorDocument library;
      CreatedModule module;
      module.id = QUuid::createUuid();
      module.recipe = sampleRecipe(0);
      library.installed = {module};
      EXPECT_TRUE(ModuleCreatorStorage(folder).saveLibrary(library));
    }
    creator_ = std::make_unique<ModuleCreatorModel>(folder);
    QCoro::waitFor(creator_->loadLibraryIfNeeded(false));
    made->setModuleCreator(creator_.get());
    registerModuleCreatorDraftView(makeModuleCreatorDraftView);
    return made;
  }
  // The recorder over a folder that holds one finished recording.
  void addServices(AppModelServices& services) override {
    if (GetParam().module != DesktopModule::audioRecorder) return;
    const std::filesystem::path root = std::filesystem::path(recordings_.path().toStdString());
    AudioRecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.startedAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    manifest.endedAt = manifest.startedAt.addSecs(95);
    manifest.status = AudioRecordingStatus::complete;
    std::filesystem::create_directories(root / "Harbour bells");
    ASSERT_TRUE(AudioRecordingStorage::writeManifest(root / "Harbour bells", manifest));
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = root;
    dependencies.inputDevices = [] { return std::vector<AudioInputDevice>(); };
    dependencies.defaultInputDeviceID = [] { return std::optional<std::uint32_t>(); };
    dependencies.clock = std::make_shared<SystemClock>();
    services.workServices.audioRecorder = std::make_unique<AudioRecorderService>(std::move(dependencies));
  }
  void TearDown() override {
    PlacedViewWalk::TearDown();
    registerModuleCreatorDraftView({});
    creator_.reset();
  }

  bool ask() {
    return bool(OrvantaTest::waitUntil([&] {
      if (!dialogs().isEmpty()) return true;
      const auto windows = viewWindows(GetParam().place);
      if (!windows.isEmpty()) GetParam().ask(model(), windows);
      return false;
    }));
  }

 private:
  QTemporaryDir creatorFolder_;
  QTemporaryDir recordings_;
  std::unique_ptr<ModuleCreatorModel> creator_;
};

TEST_P(ConfirmationWalk, AskedByItsView) {
  useWithData();
  showView(GetParam().module, GetParam().place);
  ASSERT_TRUE(ask()) << "the confirmation";
  walkStates([&] { return dialogs(); }, [&] { return rebuildView(GetParam().place) && ask(); });
  expectClassChecks(dialogs());
}

INSTANTIATE_TEST_SUITE_P(Confirmations, ConfirmationWalk, testing::ValuesIn(confirmations),
                         [](const testing::TestParamInfo<Confirmation>& info) { return std::string(info.param.name); });

// The confirmations and sheets Settings asks, each from its control on its
// page: the dialog walked through the states, asked again of a fresh window.
struct SettingsConfirmation {
  const char* name;
  // Opens the control's page.
  std::function<void(SettingsViewState& state)> page;
  const char* control;
};

const SettingsConfirmation settingsConfirmations[] = {
    {"clearTemperatureHistory", [](SettingsViewState& state) { state.setGeneralPage(QStringLiteral("thermal")); },
     "clearHistoryButton"},
    {"resetAIHistory",
     [](SettingsViewState& state) {
       state.openModuleSettings(DesktopModule::aiChat);
       state.setAISettingsExpanded(QString::fromLatin1(AISettingsTitle::memory), true);
     },
     "resetAIHistoryButton"},
    {"manageAIMemory",
     [](SettingsViewState& state) {
       state.openModuleSettings(DesktopModule::aiChat);
       state.setAISettingsExpanded(QString::fromLatin1(AISettingsTitle::memory), true);
     },
     "manageAIMemoryButton"},
    {"dataSourcesAndAPIUsage",
     [](SettingsViewState& state) {
       state.setSelectedTab(QStringLiteral("about"));
       state.setAboutPage(QStringLiteral("about"));
     },
     "dataSourcesButton"},
};

void PrintTo(const SettingsConfirmation& confirmation, std::ostream* out) { *out << confirmation.name; }

class SettingsConfirmationWalk : public TextSizeWalkTest, public testing::WithParamInterface<SettingsConfirmation> {
 protected:
  // The chat's conversations, which the AI section resets and manages.
  void addServices(AppModelServices& services) override {
    services.aiChatSession = std::make_unique<AIChatSessionModel>(
        std::filesystem::path(workspace_.path().toStdString()) / "AI Workspace", true, AIChatSessionDependencies{});
  }

  static QList<QWidget*> shownDialogs() {
    QList<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->inherits("QDialog")) shown << window;
    return shown;
  }

  // A fresh window at the page, its control pressed once it can be.
  bool ask() {
    if (!openSettings()) return false;
    GetParam().page(settingsState());
    return bool(OrvantaTest::waitUntil([&] {
      if (!shownDialogs().isEmpty()) return true;
      auto* control = shownIn<QAbstractButton>({settings()}, QString::fromLatin1(GetParam().control));
      if (control && control->isEnabled()) control->click();
      return false;
    }));
  }

 private:
  QTemporaryDir workspace_;
};

TEST_P(SettingsConfirmationWalk, AskedByItsControl) {
  useOnce();
  model().setKeepsAILocalHistory(true);
  ASSERT_TRUE(ask()) << "the confirmation";
  walkStates([&] { return shownDialogs(); }, [&] { return ask(); });
  expectClassChecks(shownDialogs());
}

INSTANTIATE_TEST_SUITE_P(SettingsConfirmations, SettingsConfirmationWalk, testing::ValuesIn(settingsConfirmations),
                         [](const testing::TestParamInfo<SettingsConfirmation>& info) {
                           return std::string(info.param.name);
                         });

// Settings' sheets over the services the other cases leave out: the unsent
// usage summary over a recorder holding a day's counts, and the ChatGPT
// setup sheet over an installed MCP endpoint, before a first setup and with
// a tunnel running (a stand-in tunnel client on loopback). Each is opened by
// its control on its page and walked with the window under it.
struct ServiceSheet {
  const char* name;
  std::function<void(SettingsViewState& state)> page;
  const char* control;
  const char* sheet;
  bool tunnelRuns = false;
};

void openAssistantSettings(SettingsViewState& state) {
  state.openModuleSettings(DesktopModule::aiChat);
  state.setAISettingsExpanded(QString::fromLatin1(AISettingsTitle::assistants), true);
}

const ServiceSheet serviceSheets[] = {
    {"usagePreview", [](SettingsViewState& state) { state.setGeneralPage(QStringLiteral("app")); },
     "previewUnsentSummaryButton", "usagePreviewSheet"},
    {"chatGPTSetup", openAssistantSettings, "chatGPTSettingsButton", "chatGPTSetupSheet"},
    {"chatGPTSetupWithTheTunnelRunning", openAssistantSettings, "chatGPTSettingsButton", "chatGPTSetupSheet", true},
};

void PrintTo(const ServiceSheet& sheet, std::ostream* out) { *out << sheet.name; }

class ServiceSheetWalk : public TextSizeWalkTest, public testing::WithParamInterface<ServiceSheet> {
 protected:
  void SetUp() override {
    // The endpoint's socket folder, short enough for a socket path.
    char pattern[] = "/tmp/owXXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    runtimeFolder_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);
    TextSizeWalkTest::SetUp();
    installMCPServer(*mcp_, model(), {});
    usage_ = std::make_unique<UsageAnalytics>(store(), std::nullopt, QStringLiteral("2.4.1"), 6);
    usage_->setEnabled(true);
    usage_->applicationDidLaunch();
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& [module, metric] : {std::pair(DesktopModule::weather, "interaction"),
                                         std::pair(DesktopModule::notepad, "interaction"),
                                         std::pair(DesktopModule::weather, "expanded")})
      usage_->record(UsageEvent::module(module, QLatin1StringView(metric)), now);
    usage_->record(UsageEvent::error(QLatin1StringView("update")), now);
  }

  void TearDown() override {
    closeSheetSettings();
    usage_.reset();
    // The stand-in client ends before the endpoint goes.
    if (mcp_) {
      mcp_->chatGPTConnection().stop();
      EXPECT_TRUE(OrvantaTest::waitUntil(
          [&] { return mcp_->chatGPTConnection().state() == OrvanMCPChatGPTConnection::State::stopped; }))
          << "the tunnel stopped";
    }
    TextSizeWalkTest::TearDown();
    ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtimeFolder_);
  }

  // The user's endpoint, its tunnel keys in memory; the user consents.
  void addServices(AppModelServices& services) override {
    auto control = std::make_unique<OrvanMCPControl>(OrvanMCPEnvironment{
        std::filesystem::path(folder_.path().toStdString()) / "AI Workspace", &store(), [] { return true; }, tunnelKeys_});
    mcp_ = control.get();
    services.workServices.mcpControl = std::move(control);
  }

  // Access enabled and the tunnel started with the stand-in client, as the
  // setup sheet's Start leaves them.
  bool runTunnel() {
    const auto client = std::filesystem::path(folder_.path().toStdString()) / "client" / "tunnel-client";
    std::filesystem::create_directories(client.parent_path());
    std::filesystem::copy_file(ORVANTA_SOURCE_DIR "/tests/app/agent-access/mcp/mcp_server/fixtures/fake-tunnel-client",
                               client);
    std::ofstream(client.parent_path() / "mode") << "ready";
    if (auto enabled = mcp_->enable(); !enabled || !mcp_->isEnabled()) {
      ADD_FAILURE() << (enabled ? std::string("access stayed off") : describe(enabled.error()));
      return false;
    }
    auto connecting = mcp_->connectChatGPT(QStringLiteral("tunnel_0123456789abcdef0123456789abcdef"), client,
                                           QStringLiteral("sk-walk"), ExternalAssistantSettings::bridgeExecutable(), {});
    if (auto connected = QCoro::waitFor(connecting); !connected) {
      ADD_FAILURE() << message(connected.error()).toStdString();
      return false;
    }
    return mcp_->chatGPTConnection().healthURL() &&
           mcp_->chatGPTConnection().state() == OrvanMCPChatGPTConnection::State::running;
  }

  QWidget* sheet() const {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->objectName() == QLatin1String(GetParam().sheet)) return window;
    return nullptr;
  }
  QList<QWidget*> shown() const { return {settings_, sheet()}; }

  // A fresh window at the page, its control pressed once it can be.
  bool ask() {
    closeSheetSettings();
    scenes_ = std::make_unique<AppScenes>(model());
    installSettingsWindow(*scenes_, usage_.get());
    settings_ = scenes_->openSettings();
    auto* view = settings_ ? qobject_cast<SettingsView*>(settings_->content()) : nullptr;
    if (!view) return false;
    GetParam().page(view->state());
    return bool(OrvantaTest::waitUntil([&] {
      if (sheet()) return true;
      auto* control = shownIn<QAbstractButton>({settings_}, QString::fromLatin1(GetParam().control));
      if (control && control->isEnabled()) control->click();
      return false;
    }));
  }

  void closeSheetSettings() {
    settings_ = nullptr;
    scenes_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  std::string runtimeFolder_;
  QTemporaryDir folder_;
  std::shared_ptr<OrvantaTest::MemoryKeychain> tunnelKeys_ = std::make_shared<OrvantaTest::MemoryKeychain>();
  OrvanMCPControl* mcp_ = nullptr;
  std::unique_ptr<UsageAnalytics> usage_;
  std::unique_ptr<AppScenes> scenes_;
  AppSceneWindow* settings_ = nullptr;
};

TEST_P(ServiceSheetWalk, OpenedByItsControl) {
  if (GetParam().tunnelRuns) ASSERT_TRUE(runTunnel()) << "the tunnel running";
  ASSERT_TRUE(ask()) << "the sheet";
  walkStates([&] { return shown(); }, [&] { return ask(); });
  expectClassChecks(shown());
}

INSTANTIATE_TEST_SUITE_P(ServiceSheets, ServiceSheetWalk, testing::ValuesIn(serviceSheets),
                         [](const testing::TestParamInfo<ServiceSheet>& info) { return std::string(info.param.name); });

// The media editor's "Cancel export?", asked from its panel's export
// readout while a long movie exports.
class ExportCancelWalk : public PlacedViewWalk {};

TEST_F(ExportCancelWalk, AskedWhileAnExportRuns) {
  useWithData();
  startLongExport();
  ASSERT_FALSE(HasFatalFailure());
  auto* editor = dynamic_cast<VideoEditorModel*>(model().videoEditor());
  exportRuns = framesOnTheTimeline = true;
  const auto compared = qScopeGuard([] { exportRuns = framesOnTheTimeline = false; });
  showView(DesktopModule::videoEditor, ViewPlace::expandedPanel);
  const auto ask = [&] {
    return bool(OrvantaTest::waitUntil([&] {
      if (!dialogs().isEmpty()) return true;
      const auto windows = viewWindows(ViewPlace::expandedPanel);
      if (auto* readout = shownIn<QAbstractButton>(windows, QStringLiteral("videoEditorExportProgress"))) readout->click();
      return false;
    }));
  };
  ASSERT_TRUE(ask()) << "the confirmation";
  walkStates([&] { return dialogs(); }, [&] { return rebuildView(ViewPlace::expandedPanel) && ask(); });
  ASSERT_TRUE(editor->isExporting()) << "the export ended during the walk";
  expectClassChecks(dialogs());
}

// A game's score: each game played to its end in the model, its result
// walked in the views it is played in.
struct GameScore {
  const char* name;
  DesktopModule module;
  ViewPlace place;
  // Plays the game to its end; whether it ended.
  std::function<bool(AppModel& model)> play;
};

bool playArenaMatch(AppModel& model) {
  auto* session = dynamic_cast<DivaderaSession*>(model.divaderaArena());
  session->setMuted(true);
  session->start();
  // Every fighter but the player's is the computer's: the match ends on its clock at the latest.
  for (double now = 10; session->running() && now < 400; now += 0.1) session->tick({}, now);
  return session->engine().finished;
}

bool playLanderAttempt(AppModel& model) {
  auto* game = dynamic_cast<LanderGameSession*>(model.moonLander.get());
  game->setAudioFactory({});
  game->startFlight(model.desktopAnimatedWallpaper(), LanderGameSession::defaultFlight());
  for (int step = 0; step < 4000 && game->phase() != MoonLanderPhase::finished; ++step) game->advance(0.05);
  return game->phase() == MoonLanderPhase::finished;
}

bool playRallyRace(AppModel& model) {
  auto* session = dynamic_cast<RallySession*>(model.radaRozev());
  session->setMuted(true);
  session->setNPCCount(2);
  session->startCountdown();
  // The player holds the throttle (W); the race ticks 30 times a second.
  for (int tick = 0; session->running() && tick < 30 * 300; ++tick) session->step({13});
  return rallyHeadsUp(*session).finished;
}

const GameScore gameScores[] = {
    {"arenaExpandedPanel", DesktopModule::divaderaArena, ViewPlace::expandedPanel, playArenaMatch},
    {"arenaFullDesktop", DesktopModule::divaderaArena, ViewPlace::fullDesktop, playArenaMatch},
    {"landerCard", DesktopModule::moonLander, ViewPlace::card, playLanderAttempt},
    {"landerFullDesktop", DesktopModule::moonLander, ViewPlace::fullDesktop, playLanderAttempt},
    {"rallyExpandedPanel", DesktopModule::radaRozev, ViewPlace::expandedPanel, playRallyRace},
    {"rallyFullDesktop", DesktopModule::radaRozev, ViewPlace::fullDesktop, playRallyRace},
};

class GameScoreWalk : public PlacedViewWalk, public testing::WithParamInterface<GameScore> {};

TEST_P(GameScoreWalk, AtTheEndOfARound) {
  ASSERT_TRUE(GetParam().play(model())) << "the game ended";
  const ViewPlace place = GetParam().place;
  showView(GetParam().module, place);
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !viewWindows(place).isEmpty(); })) << "the game's view";
  walkStates([&] { return viewWindows(place); }, [&] { return rebuildView(place); },
             [&](AppFontSize, const QString& when) {
               if (place == ViewPlace::fullDesktop) expectReadableOverBlack(when);
             });
  expectClassChecks(viewWindows(place));
}

INSTANTIATE_TEST_SUITE_P(GameScores, GameScoreWalk, testing::ValuesIn(gameScores),
                         [](const testing::TestParamInfo<GameScore>& info) { return std::string(info.param.name); });

// The alerts a failure shows over its view: the image editor's, for a
// dropped file that holds no picture, over its expanded panel, which makes
// the view anew at each switch; the temperature history's "Export Failed",
// for an export into a folder that cannot be written, over its window. Each
// walked through the states, then asked again of a fresh view.
QUrl fileThatHoldsNoPicture() {
  static QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("Harbour notes.png"));
  if (QFile file(path); !file.exists() && file.open(QIODevice::WriteOnly)) file.write("Harbour notes, no picture.");
  return QUrl::fromLocalFile(path);
}

const Confirmation failureAlerts[] = {
    {"imageEditorUnreadableImage", DesktopModule::imageEditor, ViewPlace::expandedPanel,
     [](AppModel& model, const QList<QWidget*>& windows) {
       auto* view = shownIn<DesktopImageEditorModule>(windows, QStringLiteral("imageEditorModule"));
       if (!view || model.imageEditor()->isBusy()) return;
       QMimeData data;
       data.setUrls({fileThatHoldsNoPicture()});
       // Qt sends a drop to the widget that took the drag's entry.
       QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
       QCoreApplication::sendEvent(view, &enter);
       QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
       QCoreApplication::sendEvent(view, &drop);
     }},
};

INSTANTIATE_TEST_SUITE_P(FailureAlerts, ConfirmationWalk, testing::ValuesIn(failureAlerts),
                         [](const testing::TestParamInfo<Confirmation>& info) { return std::string(info.param.name); });

class ExportFailedWalk : public PlacedViewWalk {
 protected:
  void TearDown() override {
    scenes_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PlacedViewWalk::TearDown();
  }

  // A fresh history window whose export goes below a plain file, which no
  // folder can be; "Export CSV…" pressed once it can be.
  bool ask() {
    scenes_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scenes_ = std::make_unique<AppScenes>(model());
    installTemperatureHistoryWindow(*scenes_);
    AppSceneWindow* window = scenes_->openWindow(AppScene::temperatureHistory);
    auto* view = window ? qobject_cast<TemperatureHistoryView*>(window->content()) : nullptr;
    if (!view) return false;
    const QString destination = plainFile_.fileName() + QStringLiteral("/temperature history.csv");
    view->chooseExportFile = [destination](QWidget*) -> QCoro::Task<QString> { co_return QString(destination); };
    bool pressed = false;
    return bool(OrvantaTest::waitUntil([&] {
      if (!dialogs().isEmpty()) return true;
      if (auto* exporting = shownIn<QAbstractButton>({window}, QStringLiteral("exportCSV"));
          exporting && exporting->isEnabled() && !std::exchange(pressed, true))
        exporting->click();
      return false;
    }));
  }

  QTemporaryFile plainFile_;
  std::unique_ptr<AppScenes> scenes_;
};

TEST_F(ExportFailedWalk, AskedByItsWindow) {
  ASSERT_TRUE(plainFile_.open());
  const auto now = KestrelwoodCore::unixSeconds(model().clock()->wallNow());
  TemperatureSamples samples;
  for (const double ago : {3600.0, 1800.0, 60.0})
    samples.push_back(KestrelwoodCore::TemperatureSample::make(
        KestrelwoodCore::UUID::random(), KestrelwoodCore::dateFromUnixSeconds(now - ago), 36.5,
        KestrelwoodCore::SystemThermalState::nominal, false, false, 48.0));
  model().setSamples(samples);
  ASSERT_TRUE(ask()) << "the alert";
  walkStates([&] { return dialogs(); }, [&] { return ask(); });
  expectClassChecks(dialogs());
}

}  // namespace

namespace {

// The moon's full-desktop view on its star map tab: the chart and its
// inspector, with the Lines and Labels switches, once the sky is computed.
class StarMapWalk : public TextSizeWalkTest {
 protected:
  // The time stands still: a rebuild shows the sky at the instant the live
  // view shows, so the two charts can be compared.
  void addServices(AppModelServices& services) override {
    services.workServices.astronomy = makeAstronomyWorkspace(clock_->wall);
  }
  void SetUp() override {
    TextSizeWalkTest::SetUp();
    model().installClock(clock_);
  }
  bool showsStarMap() {
    return OrvantaTest::waitUntil([&] {
      const auto windows = windowsBesideColumns();
      return model().astronomyWorkspace()->starMap().snapshot() && shownIn<QCheckBox>(windows, QString());
    });
  }

 private:
  std::shared_ptr<OrvantaTest::ManualClock> clock_ = std::make_shared<OrvantaTest::ManualClock>();
};

TEST_F(StarMapWalk, WithItsInspector) {
  ASSERT_NE(model().astronomyWorkspace(), nullptr);
  model().astronomyWorkspace()->setShowsStarMap(true);
  showOnDesktop({DesktopModule::moon});
  delegate();
  model().showFullDesktop(DesktopModule::moon);
  ASSERT_TRUE(showsStarMap()) << "the star map with its inspector";
  walkStates([&] { return windowsBesideColumns(); }, [&] { return rebuildBesideColumns() && showsStarMap(); },
             [&](AppFontSize, const QString& when) { expectReadableOverBlack(when); });
  expectClassChecks(windowsBesideColumns());
}

}  // namespace

namespace {

// The cards' failure texts, which the other walks' fixtures never reach: a
// computer without a battery temperature sensor, and a place whose first
// forecast fails (every answer does).
TEST_F(TextSizeWalkTest, TheCardsFailureTexts) {
  const auto now = KestrelwoodCore::unixSeconds(model().clock()->wallNow());
  TemperatureSamples samples;
  for (const double ago : {600.0, 10.0})
    samples.push_back(KestrelwoodCore::TemperatureSample::make(
        KestrelwoodCore::UUID::random(), KestrelwoodCore::dateFromUnixSeconds(now - ago), std::nullopt,
        KestrelwoodCore::SystemThermalState::nominal, false, false));
  model().setSamples(samples);
  model().setWeatherLocationName(QStringLiteral("Kyoto"));
  model().setWeatherLatitude(35.0116);
  model().setWeatherLongitude(135.7681);
  showOnDesktop({DesktopModule::temperature, DesktopModule::weather, DesktopModule::systemMetrics});
  delegate();
  const auto shown = [&] {
    bool sensor = false, forecast = false;
    for (QWidget* column : columns())
      for (const auto* label : column->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        sensor |= label->text() == QStringLiteral("No battery temperature sensor on this computer");
        forecast |= label->text() == QStringLiteral("Forecast unavailable \u00b7 retrying");
      }
    return sensor && forecast;
  };
  ASSERT_TRUE(OrvantaTest::waitUntil(shown)) << "the failure texts";
  // The memory pressure title draws itself shrunk or cut: it is cut only
  // where, shrunk to 0.7, it is wider than its tile's equal share of the row.
  const auto cutTitles = [&] {
    QStringList cut;
    for (QWidget* column : columns())
      for (const auto* tile : column->findChildren<SystemMetricTile*>()) {
        const auto* title = tile->findChild<QLabel*>(QStringLiteral("memoryPressureTitle"));
        if (!title) continue;
        const auto [font, text] = tile->shownTitle();
        const auto* row = tile->parentWidget();
        const double share = (row->layout()->contentsRect().width() - 2.0 * DesktopSystemMetricsLayout::spacing) / 3;
        QFont least = font;
        least.setPointSizeF(title->font().pointSizeF() * 0.7);
        const double needs = QFontMetricsF(least).horizontalAdvance(title->text());
        if (text != title->text() && needs <= share)
          cut << TextSizeWalk::described(*title) + QStringLiteral(" shows \"%1\" in %2 px, needing %3 of a %4 px share")
                                                     .arg(text).arg(title->contentsRect().width()).arg(needs).arg(share);
      }
    return cut;
  };
  walkStates([&] { return columns(); }, [&] { return rebuildDesktop(shown); },
             [&](AppFontSize, const QString& when) { expectNoNewFaults(cutTitles(), when); });
}

}  // namespace
