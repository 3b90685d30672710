// Every text follows the text size in place: the desktop's columns with
// every built-in module's card at the column width, each module's expanded
// panel (720 x 520), the Settings window with a module's getting-started
// popover, the status menu's popover with its own, and the first-run
// windows are shown, the text size goes Standard -> Extra Large -> Small ->
// Standard while they stay open (Settings on each of its pages), and after
// each step every shown text has the size the step gives it and none is cut
// (TextSizeWalk.h).
#include <QAbstractButton>
#include <QAccessible>
#include <QRegularExpression>
#include <QApplication>
#include <QPushButton>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "app/created-modules/creator/views/ModuleCreatorViews.h"
#include "app/native-engines/views/ModuleNativeView.h"
#include "app/created-modules/trackers/views/ModuleTrackerViews.h"
#include "app/audio/dj-deck/views/DJDeckViews.h"
#include "app/audio/recorder/views/DesktopAudioRecorderModule.h"
#include "app/audio/visualizer/views/AudioVisualizerViews.h"
#include "app/chat/AIChatModuleViews.h"
#include "app/games/arena-views/DivaderaModuleViews.h"
#include "app/games/moon-lander/views/MoonLanderViews.h"
#include "app/games/rally-views/RallyViews.h"
#include "app/imaging/image-editor/views/ImageEditorModuleViews.h"
#include "app/imaging/model-viewer/views/ModelViewerModuleViews.h"
#include "app/info/astronomy/views/AstronomyModuleViews.h"
#include "app/info/flights/AviationstackFlightTracker.h"
#include "app/info/podcasts/PodcastCatcherInstallation.h"
#include "app/info/podcasts/PodcastFeedParser.h"
#include "app/info/podcasts/PodcastPlayer.h"
#include "app/info/tides-quakes/RegionalEarthquakeClient.h"
#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/http/ServiceHosts.h"
#include "app/info/documents/views/DocumentsModuleViews.h"
#include "app/info/flights/views/FlightsViews.h"
#include "app/info/podcasts/views/PodcastModuleViews.h"
#include "app/info/tides-quakes/views/TidesQuakesViews.h"
#include "app/info/todo/TodoModuleViews.h"
#include "app/interfaces/info/DesktopTodoItem.h"
#include "app/info/vocabulary/VocabularyStudyModel.h"
#include "app/info/vocabulary/views/VocabularyModuleViews.h"
#include "app/info/weather/views/WeatherModuleViews.h"
#include "app/info/weather/weatherviews/WeatherDashboardScript.h"
#include "app/info/x-feed/views/XFeedModuleViews.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/media-editor/hosting/VideoEditorHostingViews.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/DesktopTourView.h"
#include "app/shell/onboarding/TourPanel.h"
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
#include "app/support/TextSizeWalk.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/DesktopSynthesizerModule.h"
#include "app/system/SystemModuleViews.h"

using namespace Orvanta;
using OrvantaTest::TextSizeWalk;

namespace {

// The texts that keep one size at every text size, or shrink or cut by
// their design, each with the design's reason.
std::vector<OrvantaTest::FixedSizeText> fixedSizeTexts() {
  using Text = OrvantaTest::FixedSizeText;
  return {
      {OrvantaTest::namedOrInside(QStringLiteral("weatherForecastInterval")),
       "the forecast interval's segments are drawn at the mini control size, which the text size leaves"},
      {[](const QWidget& widget) {
         return OrvantaTest::namedOrInside(QStringLiteral("moduleCard.synthesizer"))(widget) &&
                OrvantaTest::ofClassOrInside("Orvanta::DesktopModuleTitle")(widget);
       },
       "the synthesizer card's title may shrink to 65% of its size before it is cut", Text::fitsItsRow},
      {OrvantaTest::namedOrInside(QStringLiteral("memoryPressureTitle")),
       "the memory pressure title shrinks to 0.7 of its size on its one line, then elides", Text::fitsItsRow},
      {OrvantaTest::namedOrInside(QStringLiteral("emptyTitle")),
       "the image editor's empty title is the system font at 12 (20 when roomy), not a text style"},
      {[](const QWidget& widget) {
         return widget.parentWidget() && widget.parentWidget()->objectName() == QStringLiteral("imageEditorEmptyState") &&
                (widget.objectName().isEmpty() || widget.objectName() == QStringLiteral("emptyNote"));
       },
       "the image editor's empty hint and note are the system font at fixed sizes"},
      {[](const QWidget& widget) {
         static const QStringList panelFont{"landerInstruction", "landerStatus", "landerMotion", "landerAltitude",
                                            "landerEngines", "landerFins", "landerFuelLabel"};
         return panelFont.contains(widget.objectName());
       },
       "the lander's panel texts are the 11-point system font (the fuel label 9), which the text size leaves"},
      {[](const QWidget& widget) {
         return widget.parentWidget() && widget.parentWidget()->inherits("Orvanta::AudioVisualizerPresetPicker");
       },
       "the visualizer's preset title shrinks to 0.72 of its size on its one line, then elides", Text::fitsItsRow},
      {OrvantaTest::namedOrInside(QStringLiteral("calendarMonthTitle")),
       "the calendar's month title is the subheadline at its own size, not scaled by the text size"},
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
      {OrvantaTest::namedOrInside(QStringLiteral("weatherStatusRow")),
       "the weather status rows are the system's caption 2 in fixed frames, which the text size leaves"},
      {[](const QWidget& widget) {
         const auto* label = qobject_cast<const QLabel*>(&widget);
         return label && label->text() == QStringLiteral("Find a show to start listening.");
       },
       "the podcast card's empty hint is the platform's caption, which the text size leaves"},
      {OrvantaTest::namedOrInside(QStringLiteral("xFeedStatus")),
       "the X feed's status block uses the platform's caption text styles, which the text size does not scale"},
      {OrvantaTest::ofClassOrInside("Orvanta::TourPanel"),
       "the first-run panels draw their texts at the fixed system sizes of their design; no text size reaches them"},
  };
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
    static OrvantaTest::WeatherDashboardScript weather;
    installWeatherModuleViews(weather.services());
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
  // of the platform's own style.
  static const QStringList designed{QStringLiteral("#refreshDocuments"), QStringLiteral("#openDocumentArchive"),
                                    QStringLiteral("#importDocuments \"Import\"")};
  return fault.endsWith(QStringLiteral("its foreground stays under the pointer")) &&
         std::any_of(designed.begin(), designed.end(), [&](const QString& name) { return fault.contains(name); });
}

// Texts in a colour their design fixes in either appearance, which stands
// out less than 2 to 1 on the light panel: the contrast check leaves them out.
bool keepsItsDesignedInk(const QString& fault) {
  // The arena's title art: "ARENA" in the game's accent colour.
  return fault.startsWith(QStringLiteral("QLabel#divaderaArenaWord \"ARENA\" ")) &&
         fault.contains(QStringLiteral(" stands out "));
}

// Places the walk still finds wrong, each by a part of its description and
// with what is left to mend there; their faults are printed, not failed,
// until they are mended (docs/progress.md keeps the same list).
const std::vector<std::pair<QString, const char*>>& stillToMend() {
  static const std::vector<std::pair<QString, const char*>> places{
  };
  return places;
}

void expectNoNewFaults(const QStringList& faults, const QString& when) {
  QStringList fresh;
  for (const QString& fault : faults) {
    if (keepsItsInkUnderThePointer(fault) || keepsItsDesignedInk(fault)) continue;
    const auto known = std::find_if(stillToMend().begin(), stillToMend().end(),
                                    [&](const auto& place) { return fault.contains(place.first); });
    if (known == stillToMend().end()) {
      fresh << fault;
    } else {
      std::cout << "still to mend (" << known->second << "): " << fault.toStdString() << '\n';
    }
  }
  OrvantaTest::expectNoFaults(fresh, when);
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
    const ServiceHosts hosts = ServiceHosts::fromSettings(store());
    auto areas = std::make_shared<JMAForecastAreaMap>(&network_, hosts, model().clock(),
                                                      JMAForecastAreaMapFolders{{}, cacheFolder_.path().toStdString()});
    model().earthquakeFeedClient = std::make_shared<RegionalEarthquakeClient>(&network_, hosts, areas, model().clock());
    model().flightTrackerClient = std::make_shared<AviationstackFlightTracker>(
        &network_, hosts, AviationstackAPIKeyStore(model().keychain(), AppModel::aviationstackAPIKeyStore()),
        model().clock());
    installMoonLanderViews(model());
    installModuleCreatorViews(model());
    installVocabularyModuleViews(static_cast<VocabularyStudyModel*>(model().vocabularyStudy()));
  }

  void TearDown() override {
    installVocabularyModuleViews(nullptr);
    if (delegate_) delegate_->applicationWillTerminate();
    delegate_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ModelFixture::TearDown();
  }

  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.synthesizer = std::make_unique<SynthesizerService>(store(), false, false);
    services.videoEditor = std::make_unique<VideoEditorModel>(std::nullopt);
    services.workServices.vocabularyStudy = VocabularyStudyModel::standard(store(), TessarineBillingClient{});
    services.workServices.podcasts = makePodcasts();
    services.keychain = std::make_shared<EmptyKeychain>();
    OrvantaTest::installQuietGameSessions(services);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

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
    return OrvantaTest::waitUntil([&] {
      QSet<DesktopModule> shown;
      for (QWidget* column : columns())
        for (const auto* card : column->findChildren<ModuleCard*>()) shown.insert(card->module());
      return shown.size() == desktopModuleAllCases().size();
    });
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
  void walkTextSizes(const std::function<QList<QWidget*>()>& windows,
                     const std::function<void(AppFontSize, const QString& when)>& alsoCheck = {}) {
    TextSizeWalk walk(fixedSizeTexts());
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    expectNoNewFaults(walk.faults(windows(), AppFontSize::standard), QStringLiteral("at Standard, before any change"));
    if (alsoCheck) alsoCheck(AppFontSize::standard, QStringLiteral("at Standard, before any change"));
    ASSERT_GT(walk.textsMet(), 0u) << "no text was shown";
    for (const AppFontSize size : walkedSizes) {
      model().setAppFontSize(size);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      const QString when = QStringLiteral("after the change to ") + rawValueString(size);
      expectNoNewFaults(walk.faults(windows(), size), when);
      if (alsoCheck) alsoCheck(size, when);
    }
  }

  // Switches the appearance light -> dark -> light with `windows()` open;
  // after each switch every shown text stands out from its ground.
  void walkAppearances(const std::function<QList<QWidget*>()>& windows) {
    for (const bool dark : {false, true, false}) {
      model().setUsesDarkDesktopAppearance(dark);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      expectNoNewFaults(TextSizeWalk::lowContrastTexts(windows(), dark ? Qt::black : Qt::white),
                                  dark ? QStringLiteral("in the dark appearance") : QStringLiteral("in the light appearance"));
    }
  }

  // The shown controls of `windows` named in `controls` read their value out
  // through the accessibility interface's value: one put in the description
  // reads out as none.
  struct NamedValue {
    const char* name;
    const char* value;  // as a whole-text pattern
  };
  static void expectAccessibilityValues(const QList<QWidget*>& windows, std::initializer_list<NamedValue> controls) {
    for (const auto& control : controls) {
      QList<QWidget*> found;
      for (QWidget* window : windows)
        for (QWidget* widget : window->findChildren<QWidget*>())
          if (widget->isVisible() && widget->accessibleName() == QLatin1String(control.name)) found << widget;
      EXPECT_FALSE(found.isEmpty()) << control.name << " is not shown";
      const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(control.value)));
      for (QWidget* widget : found) {
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(access, nullptr) << control.name;
        const QString value = access->text(QAccessible::Value);
        EXPECT_TRUE(pattern.match(value).hasMatch())
            << TextSizeWalk::described(*widget).toStdString() << " reads out the value \"" << value.toStdString()
            << "\" (its description: \"" << access->text(QAccessible::Description).toStdString() << "\")";
      }
    }
  }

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

  OrvantaTest::FakeScreenProvider screens;

 private:
  QTemporaryDir cacheFolder_;
  QNetworkAccessManager network_;
  std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(TextSizeWalkTest, EveryCardAtTheColumnWidth) {
  ASSERT_TRUE(showEveryCard()) << "every module's card on the desktop";
  // A title is cut with "…" only where the row's fixed parts leave it too
  // little: never while the row holds free width, and never to "…" alone.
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
        if (!fairlyCut || free > 2)
          cut << TextSizeWalk::described(*row) +
                     QStringLiteral(" shows \"%1\" with %2 px free in its row").arg(shown).arg(free);
      }
    return cut;
  };
  walkTextSizes([&] { return columns(); }, [&](AppFontSize, const QString& when) {
    expectNoNewFaults(cutTitles(), when);
  });
  // The same cards under the pointer and to assistive tools.
  expectNoNewFaults(TextSizeWalk::unchangedUnderThePointer(columns()), QStringLiteral("under the pointer"));
  expectAccessibilityValues(columns(), {{"Calculator display", "0"},
                                       {"Memory pressure", "—|\\d+%, .+"},
                                       {"AI Chat stack height", "[\\d,]+ points"}});
}

TEST_F(TextSizeWalkTest, EveryCardAfterAFirstUse) {
  useOnce();
  ASSERT_TRUE(showEveryCard()) << "every module's card on the desktop";
  walkTextSizes([&] { return columns(); });
}

TEST_F(TextSizeWalkTest, EveryCardInBothAppearances) {
  ASSERT_TRUE(showEveryCard()) << "every module's card on the desktop";
  walkAppearances([&] { return columns(); });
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
  walkTextSizes([&] { return windowsBesideColumns(); });
  expectNoNewFaults(TextSizeWalk::unchangedUnderThePointer(windowsBesideColumns()),
                              QStringLiteral("under the pointer"));
}

TEST_P(ExpandedPanelWalk, InBothAppearances) {
  ASSERT_TRUE(openExpanded()) << "the expanded panel";
  walkAppearances([&] { return windowsBesideColumns(); });
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ExpandedPanelWalk, testing::ValuesIn(desktopModuleAllCases()),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

// The expanded panels' controls whose design reads out a value.
TEST_F(TextSizeWalkTest, ExpandedPanelsGiveTheirValuesAsTheirAccessibilityValue) {
  const struct {
    DesktopModule module;
    NamedValue control;
  } panels[] = {
      {DesktopModule::synthesizer, {"Generated sound visualizer", ".+, .+"}},
  };
  for (const auto& [module, control] : panels) {
    SCOPED_TRACE(rawValueString(module).toStdString());
    showOnDesktop({module});
    delegate();
    model().expandModule(module, false);
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !windowsBesideColumns().isEmpty(); })) << "the expanded panel";
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    expectAccessibilityValues(windowsBesideColumns(), {control});
    model().collapseModule(std::nullopt);
  }
}

// The panels of the modules whose first use the model holds (the place
// reaches the moon, the tides and the earthquakes too).
class FirstUsePanelWalk : public ExpandedPanelWalk {};

TEST_P(FirstUsePanelWalk, AfterAFirstUse) {
  useOnce();
  ASSERT_TRUE(openExpanded()) << "the expanded panel";
  walkTextSizes([&] { return windowsBesideColumns(); });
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
    TextSizeWalkTest::TearDown();
    // The clip's waveform reads end with the test.
    OrvantaTest::finishPoolWork();
    if (previousCache_) {
      qputenv("XDG_CACHE_HOME", *previousCache_);
    } else {
      qunsetenv("XDG_CACHE_HOME");
    }
  }
  std::unique_ptr<PodcastCatcherModel> makePodcasts() override {
    return std::make_unique<PodcastCatcherModel>(store(), std::make_unique<LocalFeedPodcastClient>(),
                                                 std::make_unique<PodcastMediaPlayer>());
  }

  void useWithData() {
    useOnce();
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
  std::optional<QByteArray> previousCache_;
};

TEST_F(FirstUseWithDataWalk, EveryCardAfterAFirstUse) {
  useWithData();
  ASSERT_TRUE(showEveryCard()) << "every module's card on the desktop";
  walkTextSizes([&] { return columns(); });
  walkAppearances([&] { return columns(); });
}

class FirstUseWithDataPanelWalk : public FirstUseWithDataWalk, public testing::WithParamInterface<DesktopModule> {};

TEST_P(FirstUseWithDataPanelWalk, AfterAFirstUse) {
  useWithData();
  showOnDesktop({GetParam()});
  delegate();
  model().expandModule(GetParam(), false);
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !windowsBesideColumns().isEmpty(); })) << "the expanded panel";
  walkTextSizes([&] { return windowsBesideColumns(); });
  walkAppearances([&] { return windowsBesideColumns(); });
  if (GetParam() == DesktopModule::synthesizer) {
    SCOPED_TRACE("the studio's tracks, with the track's instrument and note");
    auto* synth = dynamic_cast<SynthesizerService*>(model().synthesizer());
    synth->setShowsTracks(true);
    walkTextSizes([&] { return windowsBesideColumns(); });
    walkAppearances([&] { return windowsBesideColumns(); });
  }
}

INSTANTIATE_TEST_SUITE_P(ModulesWithData, FirstUseWithDataPanelWalk,
                         testing::Values(DesktopModule::podcasts, DesktopModule::videoEditor,
                                         DesktopModule::synthesizer),
                         [](const testing::TestParamInfo<DesktopModule>& info) {
                           return rawValueString(info.param).toStdString();
                         });

TEST_F(TextSizeWalkTest, SettingsWindowAndTheGettingStartedPopovers) {
  // With the onboarding, General shows the tour's section.
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  installDesktopOnboardingControllerMaker(
      [&]() -> std::unique_ptr<DesktopOnboardingControlling> { return std::make_unique<DesktopOnboardingController>(store(), clock); });
  const auto noOnboarding = qScopeGuard([] { installDesktopOnboardingControllerMaker({}); });
  AppScenes scenes(model());
  installSettingsWindow(scenes, nullptr);
  auto* settings = scenes.openSettings();
  ASSERT_NE(settings, nullptr);
  // A module's "Getting started" in Settings, and a card's "?" beside it.
  auto* view = qobject_cast<SettingsView*>(settings->content());
  ASSERT_NE(view, nullptr);
  const auto popover = [](const char* name) -> QWidget* {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window->objectName() == QLatin1String(name)) return window;
    return nullptr;
  };
  {
    SCOPED_TRACE("Settings with its getting-started popover");
    // As a module's "Getting started" button asks.
    view->state().setHelpModule(DesktopModule::weather);
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return popover("gettingStartedPopover"); })) << "Settings' popover";
    walkTextSizes([&] { return QList<QWidget*>{settings, popover("gettingStartedPopover")}; });
    popover("gettingStartedPopover")->close();
  }
  {
    // Every tab and each of its pages, Modules with one module's settings open.
    auto& state = view->state();
    const std::pair<const char*, std::function<void()>> pages[] = {
        {"General, App", [&] { state.setGeneralPage(QStringLiteral("app")); }},
        {"General, Layout", [&] { state.setGeneralPage(QStringLiteral("layout")); }},
        {"General, Thermal", [&] { state.setGeneralPage(QStringLiteral("thermal")); }},
        {"Modules, a module's settings", [&] { state.openModuleSettings(DesktopModule::weather); }},
        // The weather's place lines, each shown in its own state.
        {"Modules, the weather's place being looked up", [&] { model().setIsUpdatingWeatherLocation(true); }},
        {"Modules, the weather's place not found", [&] {
           model().setIsUpdatingWeatherLocation(false);
           model().setWeatherLocationFeedback(QStringLiteral("No place matches “Atlantis”."));
         }},
        {"Modules, the store", [&] {
           state.setSelectedTab(QStringLiteral("modules"));
           state.setModulesPage(QStringLiteral("store"));
         }},
        {"About", [&] {
           state.setSelectedTab(QStringLiteral("about"));
           state.setAboutPage(QStringLiteral("about"));
         }},
        {"About, Documentation", [&] { state.setAboutPage(QStringLiteral("documentation")); }},
    };
    for (const auto& [page, open] : pages) {
      SCOPED_TRACE(page);
      open();
      walkTextSizes([&] { return QList<QWidget*>{settings}; });
    }
    // The sliders whose design reads out a value.
    state.setSelectedTab(QStringLiteral("general"));
    state.setGeneralPage(QStringLiteral("thermal"));
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    expectAccessibilityValues({settings}, {{"Battery temperature cutoff", "\\d+ degrees Celsius"}});
    state.openModuleSettings(DesktopModule::djDeck);
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    expectAccessibilityValues({settings}, {{"Scratch sensitivity", "\\d+%"}});
  }
  SCOPED_TRACE("a card's getting-started popover");
  ModuleCard card(model(), DesktopModule::weather, 40, nullptr);
  card.resize(static_cast<int>(desktopColumnWidth) - 28, 300);
  card.show();
  card.findChild<ModulePresentationControls*>()->setShowingHelp(true);
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return popover("moduleGettingStarted"); })) << "the card's popover";
  walkTextSizes([&] { return QList<QWidget*>{popover("moduleGettingStarted")}; });
}

TEST_F(TextSizeWalkTest, TheMenuPopover) {
  showOnDesktop({DesktopModule::clock});
  delegate().statusItemController().showPopover();
  auto* popover = delegate().statusItemController().popover();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return popover->isVisible(); })) << "the menu's popover";
  walkTextSizes([&] { return QList<QWidget*>{popover}; });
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

}  // namespace
