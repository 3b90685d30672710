// The delegate's model connection and handlers, the column view's entries
// and reported height, and the presentation controls' actions.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/VisualizerServiceFakes.h"
#include "app/kit/controls/DragPreview.h"
#include "app/kit/controls/TourAnchor.h"
#include "app/kit/module-views/WeatherWorkspaceRow.h"
#include "app/kit/hover/ControlHover.h"
#include "app/support/EventWait.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/shell/lifecycle/AppDelegate.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"
#include "app/shell/status-item/TessarineStatusItemController.h"
#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/shell/desktop/DesktopLaunchReveal.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/windows/FirstPictureHold.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/created-modules/programs/views/ModuleVisualResources.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/panels/ExpandedModulePanel.h"

using namespace Orvanta;
using OrvantaTest::EventCounter;
using OrvantaTest::makeScreen;

namespace {

// The card's option buttons after its name on the name's row, or under it
// at the end of the line below; inside the card either way.
void expectBesideOrBelow(const QWidget& card, const QWidget& name, const QWidget& options, const std::string& at) {
  const QPoint corner = options.mapTo(&card, QPoint());
  if (corner.y() >= name.mapTo(&card, QPoint()).y() + name.height()) {
    EXPECT_GT(corner.x() + options.width(), card.width() / 2) << at << ": the buttons below stand at the line's end";
  } else {
    EXPECT_LE(name.mapTo(&card, QPoint(name.width(), 0)).x(), corner.x()) << at;
  }
  EXPECT_LE(corner.x() + options.width(), card.width()) << at;
}

class Delegate : public OrvantaTest::DesktopFixture {
 protected:
  void SetUp() override { screens.screens_ = {makeScreen("display-L", 0, 0, 1600, 1000, true)}; }
};

TEST_F(Delegate, ConnectingTheSameModelTwiceInstallsAndStartsNothingTwice) {
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  EXPECT_EQ(AppDelegate::sharedModel(), &model());
  const auto keys = delegate.desktopTemperaturePanel().panelKeys();
  ASSERT_EQ(keys.size(), 2u);
  auto* panel = delegate.desktopTemperaturePanel().panel(keys.front());

  bool replacementCalled = false;
  model().desktopMonitorPositionHandler = [&](DesktopCorner) { replacementCalled = true; };
  delegate.connect(model());
  model().setDesktopCorner(DesktopCorner::bottomLeft);
  EXPECT_TRUE(replacementCalled);  // the second connection left the handlers alone
  EXPECT_EQ(delegate.desktopTemperaturePanel().panel(keys.front()), panel);
}

// An assistant command on a module counts as a module use of the moving wallpaper.
TEST_F(Delegate, TheAssistantsModuleCommandsCountAsWallpaperModuleUses) {
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  DesktopAnimatedWallpaperConfiguration wallpaper = model().desktopAnimatedWallpaper();
  wallpaper.isEnabled = true;
  model().setDesktopAnimatedWallpaper(wallpaper);
  const auto& entries = delegate.animatedWallpaper().entries();
  ASSERT_FALSE(entries.empty());
  ASSERT_TRUE(static_cast<bool>(model().aiModuleActivityHandler));
  model().aiModuleActivityHandler(true);
  for (const auto& entry : entries) EXPECT_EQ(entry.layer->activeModuleUses, 1);
  model().aiModuleActivityHandler(false);
  for (const auto& entry : entries) EXPECT_EQ(entry.layer->activeModuleUses, 0);
}

TEST_F(Delegate, HandlersDriveTheColumns) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  auto& columns = delegate.desktopTemperaturePanel();
  auto* left = columns.panel({"display-L", DesktopSide::left, DesktopDisplayContext::primary});
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(left->isVisible());

  model().setShowsDesktopTemperaturePanel(false);
  EXPECT_FALSE(left->isVisible());
  model().setShowsDesktopTemperaturePanel(true);
  EXPECT_TRUE(left->isVisible());
  // A module filling the desktop hides the stacks.
  model().showFullDesktop(DesktopModule::clock);
  EXPECT_FALSE(left->isVisible());
  model().exitFullDesktop();
  EXPECT_TRUE(left->isVisible());

  // A corner change moves the columns to it.
  model().setDesktopCorner(DesktopCorner::bottomLeft);
  EXPECT_EQ(left->frame().topLeft(), QPointF(24, 24));
  // The drag handlers reach the controller.
  model().desktopColumnDragBeganHandler(DesktopSide::left, "display-L");
  EXPECT_TRUE(columns.isDraggingColumn());
  model().desktopColumnDragEndedHandler(DesktopSide::left, "display-L");
  EXPECT_FALSE(columns.isDraggingColumn());
  // A header drag whose grab is lost (here: the column hidden mid-drag) ends,
  // and the grid goes with it.
  auto* header = left->findChild<WindowDragArea*>();
  ASSERT_NE(header, nullptr);
  QTest::mousePress(header, Qt::LeftButton);
  EXPECT_TRUE(columns.isDraggingColumn());
  model().setShowsDesktopTemperaturePanel(false);
  EXPECT_FALSE(header->isDragging());
  EXPECT_FALSE(columns.isDraggingColumn());
  model().setShowsDesktopTemperaturePanel(true);

  // A screen that appears gets its columns once the screens are reported changed.
  model().setDesktopDisplayMode(DesktopDisplayMode::mirror);
  screens.screens_.append(makeScreen("display-M", 1600, 200, 1280, 800));
  delegate.applicationDidChangeScreenParameters();
  EXPECT_EQ(columns.panelKeys().size(), 4u);
  delegate.applicationWillTerminate();
  EXPECT_FALSE(left->isVisible());
}

// A model whose audio visualizer captures from a fake; no voice service.
class DelegateWithVisualizer : public Delegate {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto service = std::make_unique<SystemAudioVisualizerService>(fakes.dependencies());
    visualizer = service.get();
    services.workServices.systemAudioVisualizer = std::move(service);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  OrvantaTest::FakeVisualizerServices fakes;
  SystemAudioVisualizerService* visualizer = nullptr;
};

TEST_F(DelegateWithVisualizer, TheWallpaperReadsTheVisualizersLevelsAndAnAbsentVoiceGivesNoLevel) {
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  const auto& inputs = delegate.animatedWallpaper().inputs;
  ASSERT_TRUE(inputs.spectrum && inputs.voiceLevel);
  fakes.capture->holdsStarts = false;
  [[maybe_unused]] auto starting = visualizer->start();
  fakes.capture->pendingLevels = std::vector<double>(28, 1.0);
  fakes.clock->advance(SystemAudioVisualizerService::levelPollSeconds);
  ASSERT_NEAR(visualizer->levels().front(), 0.76, 1e-12);
  EXPECT_EQ(inputs.spectrum(), visualizer->levels());
  EXPECT_EQ(inputs.voiceLevel(1000), 0.0);
  delegate.applicationWillTerminate();
}

// A voice that only speaks: its light envelope, set by the test.
class SpeakingVoice final : public XAIRealtimeVoiceModel {
 public:
  VoiceLightEnvelope envelope;

  void stop() override {}
  void applyIdleTimeout(std::optional<std::chrono::seconds>) override {}
  XAIRealtimeVoicePhase phase() const override { return XAIRealtimeVoicePhase::assistantSpeaking; }
  void setActivityDidChange(std::function<void()>) override {}
  AIRealtimeVoiceSelection selection() const override { return AIRealtimeVoiceSelection::xAI; }
  QString statusText() const override { return {}; }
  QString liveUserTranscript() const override { return {}; }
  QString liveAssistantTranscript() const override { return {}; }
  QString lastUserTranscript() const override { return {}; }
  QString lastAssistantTranscript() const override { return {}; }
  QList<double> inputAudioLevels() const override { return {}; }
  QList<double> outputAudioLevels() const override { return {}; }
  bool echoCancellationIsActive() const override { return false; }
  bool microphoneAccessNeedsSettings() const override { return false; }
  std::optional<QString> errorMessage() const override { return std::nullopt; }
  QUrl microphoneSettingsURL() const override { return {}; }
  const VoiceLightEnvelope& speechLightEnvelope() const override { return envelope; }
  void start(RealtimeVoiceStartRequest) override {}
  void fail(const QString&) override {}
  std::shared_ptr<OpenAILiveVoiceBackend> makeLiveVoiceBackend(std::optional<OpenAILiveVoiceReply>,
                                                               AIAppActionPerformer) override {
    return nullptr;
  }
  void setOrientationPlaybackCompletion(std::function<void()>) override {}
  void completeOrientationPlaybackIfIdle() override {}
  void describeOnboardingScreen(const QString&) override {}
};

class DelegateWithVoice : public Delegate {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto made = std::make_unique<SpeakingVoice>();
    voice = made.get();
    services.xAIRealtimeVoice = std::move(made);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  SpeakingVoice* voice = nullptr;
};

TEST_F(DelegateWithVoice, TheWallpaperFollowsAnyVoicesSpeechLight) {
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  const auto& voiceLevel = delegate.animatedWallpaper().inputs.voiceLevel;
  ASSERT_TRUE(voiceLevel);
  voice->envelope.update({0.9, 0.8, 0.7}, 1000);
  const double later = voice->envelope.value(1000.1);
  ASSERT_GT(later, 0.0);
  EXPECT_EQ(voiceLevel(1000.1), later);
  delegate.applicationWillTerminate();
}

TEST_F(Delegate, AtLaunchTheOtherColumnsFollowTheFirstColumnAndTheStatusItemEveryColumnsFirstFrame) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::moon, DesktopSide::right}});
  model().setDesktopDisplayMode(DesktopDisplayMode::mirror);
  screens.screens_.append(makeScreen("display-M", 1600, 200, 1280, 800));
  AppDelegate delegate(store(), screens);
  delegate.launchOrder = AppDelegate::LaunchOrder::firstFrameFirst;
  delegate.connect(model());
  auto& columns = delegate.desktopTemperaturePanel();
  const auto firstKeys = columns.panelKeys();
  ASSERT_EQ(firstKeys.size(), 1u);
  EXPECT_EQ(firstKeys.front().screenID, "display-L");
  auto* first = columns.panel(firstKeys.front());
  ASSERT_TRUE(first->isVisible());
  // The column does not wait for its cards: they are made after its first frame.
  EXPECT_EQ(first->findChild<ModuleCard*>(QStringLiteral("moduleCard.clock")), nullptr);
  EXPECT_TRUE(first->dashboard()->isMakingViews());
  int firstPaints = 0;
  EventCounter paints(*first, QEvent::Paint, firstPaints);
  EXPECT_TRUE(delegate.statusItemController().contextMenu()->actions().isEmpty());
  // Queued work waits as well, and runs after the first screen has painted.
  std::optional<int> paintsWhenRun;
  delegate.afterLaunchFrame([&] { paintsWhenRun = firstPaints; });
  EXPECT_FALSE(paintsWhenRun);

  ASSERT_TRUE(QTest::qWaitFor([&] { return columns.panelKeys().size() == 4u && paintsWhenRun; }, 5000));
  EXPECT_GT(*paintsWhenRun, 0);
  // Shown before its card, which shows with its view after the column's first frame.
  auto* second = columns.panel({"display-M", DesktopSide::left, DesktopDisplayContext::external});
  ASSERT_TRUE(second->isVisible());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto* clock = second->findChild<ModuleCard*>(QStringLiteral("moduleCard.clock"));
        return clock && clock->hasView() && clock->isVisible();
      },
      5000));
  // The rest of the connection follows every column's first frame.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.statusItemController().contextMenu()->actions().isEmpty(); }, 5000));
  // Once the launch is over, work runs at once.
  bool ranAtOnce = false;
  delegate.afterLaunchFrame([&] { ranAtOnce = true; });
  EXPECT_TRUE(ranAtOnce);
  delegate.applicationWillTerminate();
}

// Work that waits for the columns' frames (the launch's warm-ups) runs once
// every column, the ones made after the first too, has painted; work that
// waits for the columns once each has made its cards too; both before the
// rest of the launch, and at once without a staged launch.
TEST_F(Delegate, AtLaunchWorkAfterTheColumnsWaitsForEveryColumnsFirstPaintOrItsCards) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::moon, DesktopSide::right}});
  model().setDesktopDisplayMode(DesktopDisplayMode::mirror);
  screens.screens_.append(makeScreen("display-M", 1600, 200, 1280, 800));
  // Every widget that has painted, seen before the widget's own filters.
  class PaintLog : public QObject {
   public:
    QSet<QObject*> painted;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted.insert(watched);
      return false;
    }
  } paints;
  qApp->installEventFilter(&paints);
  AppDelegate delegate(store(), screens);
  delegate.launchOrder = AppDelegate::LaunchOrder::firstFrameFirst;
  delegate.connect(model());
  auto& columns = delegate.desktopTemperaturePanel();
  std::optional<int> paintedColumnsWhenRun;
  bool launchFrameRan = false;
  std::optional<bool> launchFrameRanFirst;
  delegate.afterLaunchFrame([&] { launchFrameRan = true; });
  delegate.afterColumnsFramed([&] {
    int painted = 0;
    for (const auto& key : columns.panelKeys()) painted += paints.painted.contains(columns.panel(key)) ? 1 : 0;
    paintedColumnsWhenRun = painted;
    launchFrameRanFirst = launchFrameRan;
  });
  // The columns still making cards, and the cards with their views, when the
  // second kind runs.
  std::optional<std::pair<int, int>> makingAndViewsWhenRun;
  delegate.afterColumnsMade([&] {
    std::pair<int, int> seen;
    for (const auto& key : columns.panelKeys()) {
      seen.first += columns.panel(key)->dashboard()->isMakingViews() ? 1 : 0;
      for (const auto* card : columns.panel(key)->findChildren<ModuleCard*>()) seen.second += card->hasView() ? 1 : 0;
    }
    makingAndViewsWhenRun = seen;
    EXPECT_FALSE(launchFrameRan);
  });
  EXPECT_FALSE(paintedColumnsWhenRun);
  EXPECT_FALSE(makingAndViewsWhenRun);

  ASSERT_TRUE(QTest::qWaitFor([&] { return paintedColumnsWhenRun.has_value(); }, 5000));
  EXPECT_EQ(columns.panelKeys().size(), 4u);
  EXPECT_EQ(*paintedColumnsWhenRun, 4);
  EXPECT_EQ(launchFrameRanFirst, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return makingAndViewsWhenRun.has_value(); }, 5000));
  // None making cards; the clock and the moon on each screen have their views.
  EXPECT_EQ(makingAndViewsWhenRun, std::make_pair(0, 4));
  ASSERT_TRUE(QTest::qWaitFor([&] { return launchFrameRan; }, 5000));
  int ranAtOnce = 0;
  delegate.afterColumnsFramed([&] { ++ranAtOnce; });
  delegate.afterColumnsMade([&] { ++ranAtOnce; });
  EXPECT_EQ(ranAtOnce, 2);
  qApp->removeEventFilter(&paints);
  delegate.applicationWillTerminate();
}

// A column without cards paints nothing after its first frame: the rest of
// the launch goes on once that frame is shown, before the wait for a repaint
// would give up (a timer of the same length started as the cards are made).
TEST_F(Delegate, AtLaunchAColumnWithoutCardsHoldsTheLaunchBackOnlyUntilItsFrame) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  // No blinking caret in a search field repaints the empty column meanwhile.
  const int flashTime = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  bool waitGaveUp = false;
  std::optional<bool> emptyColumnShownWhenLaunched;
  QObject context;
  AppDelegate delegate(store(), screens);
  delegate.launchOrder = AppDelegate::LaunchOrder::firstFrameFirst;
  delegate.connect(model());
  auto& columns = delegate.desktopTemperaturePanel();
  delegate.afterColumnsMade([&] { QTimer::singleShot(std::chrono::seconds(1), &context, [&] { waitGaveUp = true; }); });
  delegate.afterLaunchFrame([&] {
    auto* left = columns.panel({"display-L", DesktopSide::left, DesktopDisplayContext::primary});
    emptyColumnShownWhenLaunched = left && left->isVisible() && left->dashboard()->entryIDs().isEmpty();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return emptyColumnShownWhenLaunched || waitGaveUp; }, 10'000));
  EXPECT_EQ(emptyColumnShownWhenLaunched, true);
  EXPECT_FALSE(waitGaveUp);
  delegate.applicationWillTerminate();
  QApplication::setCursorFlashTime(flashTime);
}

TEST_F(Delegate, AtLaunchTheFirstColumnIsOneWithCards) {
  // The left column always shows (its header); here only the right one holds cards.
  showModules({{DesktopModule::clock, DesktopSide::right}});
  AppDelegate delegate(store(), screens);
  delegate.launchOrder = AppDelegate::LaunchOrder::firstFrameFirst;
  delegate.connect(model());
  const auto firstKeys = delegate.desktopTemperaturePanel().panelKeys();
  ASSERT_EQ(firstKeys.size(), 1u);
  EXPECT_EQ(firstKeys.front().side, DesktopSide::right);
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.desktopTemperaturePanel().panelKeys().size() == 2u; }, 5000));
  delegate.applicationWillTerminate();
}

// "Behind stacks" shades the column itself, behind its cards, in black or
// white at the tint's strength; a full-screen tint or none leaves it clear.
TEST_F(Delegate, TheTintBehindTheStacksShadesTheColumn) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  DesktopDashboardView view(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 600, {});
  view.resize(static_cast<int>(desktopColumnWidth), 600);
  const auto centre = [&] {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image.pixelColor(image.width() / 2, image.height() / 2);
  };
  const struct {
    DesktopWallpaperTintStyle style;
    DesktopWallpaperTintScope scope;
    bool shaded;
    int level;
  } cases[] = {
      {DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::moduleStacks, true, 0},
      {DesktopWallpaperTintStyle::white, DesktopWallpaperTintScope::moduleStacks, true, 255},
      {DesktopWallpaperTintStyle::off, DesktopWallpaperTintScope::moduleStacks, false, 0},
      {DesktopWallpaperTintStyle::dark, DesktopWallpaperTintScope::fullScreen, false, 0},
  };
  model().setDesktopWallpaperTintOpacity(0.4);
  for (const auto& each : cases) {
    model().setDesktopWallpaperTintStyle(each.style);
    model().setDesktopWallpaperTintScope(each.scope);
    const QColor shade = centre();
    if (!each.shaded) {
      EXPECT_EQ(shade.alpha(), 0) << rawValueString(each.style).toStdString();
      continue;
    }
    // The middle of the shade is near the tint's full strength.
    EXPECT_NEAR(shade.alphaF(), 0.4, 0.08) << rawValueString(each.style).toStdString();
    EXPECT_NEAR(shade.red(), each.level, 2);
  }
  // Stronger tint, stronger shade, on the next paint.
  model().setDesktopWallpaperTintStyle(DesktopWallpaperTintStyle::dark);
  model().setDesktopWallpaperTintScope(DesktopWallpaperTintScope::moduleStacks);
  model().setDesktopWallpaperTintOpacity(0.8);
  EXPECT_NEAR(centre().alphaF(), 0.8, 0.12);
}

// Tab steps through the cards' controls; the column's scrolling frame is no stop.
TEST_F(Delegate, AColumnsScrollingFrameIsNoTabStop) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calculator, DesktopSide::left}});
  DesktopDashboardView view(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 600, {});
  view.show();
  int stops = 0;
  for (QWidget* widget = view.nextInFocusChain(); widget != &view; widget = widget->nextInFocusChain()) {
    if (!view.isAncestorOf(widget) || !widget->isVisibleTo(&view) || !(widget->focusPolicy() & Qt::TabFocus)) continue;
    ++stops;
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(widget), nullptr) << widget->objectName().toStdString();
  }
  EXPECT_GT(stops, 0);
}

// A card taken away while it holds the focus (the assistant hid its
// module) lets the focus go: it does not move on to the header's title,
// which would then show the keyboard's focus ring.
TEST_F(Delegate, AHiddenModulesCardHandsNoFocusToTheHeadersTitle) {
  showModules({{DesktopModule::clock, DesktopSide::right}, {DesktopModule::calculator, DesktopSide::right}});
  DesktopDashboardView view(model(), DesktopSide::right, DesktopDisplayContext::primary, "display-R", 600, {});
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  // The keyboard was used in this window before.
  view.window()->setAttribute(Qt::WA_KeyboardFocusChange);
  auto* clock = view.findChild<ModuleCard*>(QStringLiteral("moduleCard.clock"));
  ASSERT_TRUE(clock);
  QWidget* stop = nullptr;
  for (auto* widget : clock->findChildren<QWidget*>()) {
    if (widget->isVisibleTo(&view) && (widget->focusPolicy() & Qt::TabFocus)) {
      stop = widget;
      break;
    }
  }
  ASSERT_TRUE(stop);
  stop->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), stop);
  model().setModule(DesktopModule::clock, false, DesktopDisplayContext::primary);
  // As the columns' controller does on the layout's change.
  view.reload();
  QPointer<ModuleCard> gone(clock);
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull() || !gone->isVisible(); }, 5000));
  EXPECT_EQ(QApplication::focusWidget(), nullptr)
      << QApplication::focusWidget()->objectName().toStdString();
}

TEST_F(Delegate, CardsBelowANewColumnsVisiblePartGetTheirViewsAfterItsFirstFrame) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::weather, DesktopSide::left},
               {DesktopModule::calendar, DesktopSide::left}, {DesktopModule::tides, DesktopSide::left},
               {DesktopModule::moon, DesktopSide::right}});
  // 300 points tall: the clock and the weather start in sight, the others below.
  DesktopDashboardView view(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 300, {});
  const auto card = [&](const char* module) {
    return view.findChild<ModuleCard*>(QStringLiteral("moduleCard.") + QLatin1String(module));
  };
  for (const char* module : {"clock", "weather", "calendar", "tides"}) ASSERT_NE(card(module), nullptr) << module;
  EXPECT_TRUE(card("clock")->hasView());
  EXPECT_TRUE(card("weather")->hasView());
  EXPECT_FALSE(card("calendar")->hasView());
  EXPECT_FALSE(card("tides")->hasView());
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return card("calendar")->hasView() && card("tides")->hasView(); }, 5000));
  // A later rebuild makes every view at once.
  model().setSide(DesktopSide::left, DesktopModule::moon);
  view.reload();
  ASSERT_NE(card("moon"), nullptr);
  EXPECT_TRUE(card("moon")->hasView());
}

// A column made over turns makes its cards in later turns of the event loop
// (a few milliseconds of them a turn), top first, each shown with its view in
// its place in the stack, and measures itself once they all exist; at the
// quit the rest are made at once.
TEST_F(Delegate, AColumnMadeOverTurnsMakesItsViewsInLaterTurnsAndReportsWhenAllAreMade) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::weather, DesktopSide::left},
               {DesktopModule::calendar, DesktopSide::left}, {DesktopModule::tides, DesktopSide::left},
               {DesktopModule::moon, DesktopSide::right}});
  const QStringList order{"clock", "weather", "calendar", "tides"};
  std::optional<DesktopDashboardView> view;
  const auto card = [&](const QString& module) {
    return view->findChild<ModuleCard*>(QStringLiteral("moduleCard.") + module);
  };
  const auto viewsMade = [&] {
    int made = 0;
    for (const auto& module : order) made += card(module) && card(module)->hasView() ? 1 : 0;
    return made;
  };
  std::vector<int> madeAtReports;
  view.emplace(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900,
               [&](double) { madeAtReports.push_back(viewsMade()); }, nullptr,
               DesktopDashboardView::ViewMaking::overTurns);
  EXPECT_EQ(viewsMade(), 0);
  EXPECT_TRUE(view->isMakingViews());
  // A timer of the event loop sees the cards come in stack order.
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    for (int at = 0; at < viewsMade(); ++at) EXPECT_TRUE(card(order[at]) && card(order[at])->hasView()) << "out of order at " << at;
    // No card shows as an empty place that its view would then resize.
    for (const auto& module : order) {
      if (const auto* made = card(module)) {
        EXPECT_EQ(made->isHidden(), !made->hasView()) << module.toStdString();
      }
    }
  });
  ticker.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewsMade() == 4 && !madeAtReports.empty(); }, 5000));
  ticker.stop();
  for (const int made : madeAtReports) EXPECT_EQ(made, 4);
  EXPECT_FALSE(view->isMakingViews());
  // Each made in the place its entry holds.
  const QLayout* stack = card(order.front())->parentWidget()->layout();
  for (int at = 1; at < order.size(); ++at) {
    EXPECT_LT(stack->indexOf(card(order[at - 1])), stack->indexOf(card(order[at]))) << order[at].toStdString();
  }
  // A later rebuild makes its views at once.
  model().setSide(DesktopSide::left, DesktopModule::moon);
  view->reload();
  auto* moon = view->findChild<ModuleCard*>(QStringLiteral("moduleCard.moon"));
  ASSERT_NE(moon, nullptr);
  EXPECT_TRUE(moon->hasView());

  DesktopDashboardView stopped(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900, {},
                               nullptr, DesktopDashboardView::ViewMaking::overTurns);
  EXPECT_TRUE(stopped.isMakingViews());
  stopped.makeViewsNow();
  EXPECT_FALSE(stopped.isMakingViews());
  EXPECT_EQ(stopped.findChildren<ModuleCard*>().size(), stopped.entryIDs().size());
  for (const auto* card : stopped.findChildren<ModuleCard*>()) EXPECT_TRUE(card->hasView());

  // Other entries while views are pending: the new cards come with theirs and the column waits no longer.
  DesktopDashboardView rebuilt(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900, {},
                               nullptr, DesktopDashboardView::ViewMaking::overTurns);
  QSignalSpy made(&rebuilt, &DesktopDashboardView::viewsMade);
  model().setSide(DesktopSide::right, DesktopModule::moon);
  rebuilt.reload();
  EXPECT_EQ(made.count(), 1);
  EXPECT_FALSE(rebuilt.isMakingViews());
  int shown = 0;
  for (const auto* card : rebuilt.findChildren<ModuleCard*>()) {
    if (card->isHidden()) continue;  // an old card, going
    ++shown;
    EXPECT_TRUE(card->hasView()) << card->objectName().toStdString();
  }
  EXPECT_EQ(shown, 4);
}

TEST_F(Delegate, ColumnViewListsItsEntriesAndReportsItsHeight) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::tides, DesktopSide::left},
               {DesktopModule::moon, DesktopSide::right}});
  std::vector<double> reported;
  DesktopDashboardView view(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900,
                            [&](double height) { reported.push_back(height); });
  EXPECT_EQ(view.entryIDs(), (QStringList{"clock", "tides"}));
  view.reportContentHeight();
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), std::ceil(reported.back()));
  const double withHeader = reported.back();
  // Hiding the header removes its row and one spacing.
  model().setIsVoiceOnboardingDesktop(true);
  view.reportContentHeight();
  EXPECT_EQ(reported.back(), withHeader - 20 - 12);

  model().setSide(DesktopSide::left, DesktopModule::moon);
  view.reload();
  EXPECT_EQ(view.entryIDs(), (QStringList{"clock", "tides", "moon"}));
  EXPECT_EQ(entryTitle("moon"), "Moon & Solar System");
  const QString createdID = "created:1F2E3D4C-0000-4000-8000-000000000000";
  EXPECT_EQ(entryTitle(createdID), createdID);
  CreatedModule installed;
  installed.id = QUuid(QStringLiteral("1F2E3D4C-0000-4000-8000-000000000000"));
  installed.recipe.name = "Tide clock";
  installed.visible = false;
  EXPECT_EQ(entryTitle(createdID, {installed}), "Tide clock");
}

// A stand-in for the chat's composer strip, of a known height.
class PinnedComposerStrip final : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return {330, 44}; }
};

// Pinned, the chat's composer is a section of the column under the scrolling
// stack: it stays at the column's bottom while the cards scroll, and the
// column measures it beside the stack, 12 below it.
TEST_F(Delegate, PinnedChatControlsStandUnderTheScrollingStackAsASectionOfTheirOwn) {
  registerPinnedChatControls([](AppModel&, QWidget* parent) -> QWidget* {
    auto* strip = new PinnedComposerStrip(parent);
    strip->setObjectName(QStringLiteral("pinnedChatControls"));
    return strip;
  });
  const auto unregister = qScopeGuard([] { registerPinnedChatControls({}); });
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::weather, DesktopSide::left},
               {DesktopModule::aiChat, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::left},
               {DesktopModule::tides, DesktopSide::left}});
  std::vector<double> reported;
  DesktopDashboardView view(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 400,
                            [&](double height) { reported.push_back(height); });
  view.show();
  // The cards below the visible part make their views after the first frame.
  ASSERT_TRUE(OrvantaTest::waitUntil([&] {
    const auto cards = view.findChildren<ModuleCard*>();
    return !cards.isEmpty() && std::ranges::all_of(cards, [](const ModuleCard* card) { return card->hasView(); });
  }));
  view.reportContentHeight();
  ASSERT_FALSE(reported.empty());
  const double unpinned = reported.back();
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("pinnedChatControls")), nullptr);

  model().setPinsAIChatInputToStackBottom(true);
  auto* strip = view.findChild<QWidget*>(QStringLiteral("pinnedChatControls"));
  ASSERT_NE(strip, nullptr);
  auto* scroll = view.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->isAncestorOf(strip)) << "the strip scrolls with the cards";
  view.reportContentHeight();
  EXPECT_EQ(reported.back(), unpinned + 44 + 12);

  view.layout()->activate();
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->height(), 44);
  EXPECT_EQ(strip->y(), scroll->geometry().bottom() + 1 + 12);
  auto* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the cards fit: nothing scrolls";
  const QRect resting = strip->geometry();
  bar->setValue(bar->maximum());
  EXPECT_EQ(strip->geometry(), resting);
  EXPECT_TRUE(strip->isVisible());

  // Unpinned again, the strip goes and the stack measures as before.
  model().setPinsAIChatInputToStackBottom(false);
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !view.findChild<QWidget*>(QStringLiteral("pinnedChatControls")); }));
  view.reportContentHeight();
  EXPECT_EQ(reported.back(), unpinned);
}

// Every module, opened the way the module search and Settings' "Open" open
// it and by its card's title: one window presents it and holds its content
// (the expanded root showing that module's view, or the module's own panel
// with its content built). Settings' "Open" takes the search's steps.
TEST_F(Delegate, EveryModuleOpensToItsContentFromTheSearchAndFromItsCard) {
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  const std::vector<std::pair<const char*, ExpandedModulePanel*>> panels = [&]() {
    return std::vector<std::pair<const char*, ExpandedModulePanel*>>{
        {"expanded", delegate.desktopExpandedModulePanel().panel()},
        {"dj deck", delegate.desktopDJDeckPanel().panel()},
        {"visualizer", delegate.desktopAudioVisualizerPanel().panel()},
        {"media editor", delegate.desktopVideoEditorPanel().panel()},
        {"chat", delegate.desktopAIChatPanel().panel()},
        {"synthesizer", delegate.desktopSynthesizerPanel().panel()}};
  }();
  const auto shownPanels = [&] {
    QStringList shown;
    for (const auto& [name, panel] : panels) {
      if (panel && panel->isVisible()) shown << QString::fromLatin1(name);
    }
    return shown;
  };
  const auto holdsContent = [](ExpandedModulePanel* panel) {
    for (auto* resources : panel->findChildren<ModuleVisualResources*>()) {
      if (!resources->content()) return false;
    }
    return panel->findChildren<QWidget*>().size() >= 3;
  };
  for (const DesktopModule module : desktopModuleAllCases()) {
    if (module == DesktopModule::rorirEvizar) continue;
    for (const bool fromCard : {false, true}) {
      SCOPED_TRACE(rawValueString(module).toStdString() + (fromCard ? " from its card" : " from the search"));
      model().collapseModule(std::nullopt);
      model().setModule(module, false);
      if (fromCard) {
        model().setModule(module, true);
        ModuleCard(model(), module).toggleExpanded();
      } else {
        model().openModuleFromMenu(module);
      }
      // This fixture has no synthesizer service, without which the
      // synthesizer's panel is never made; its own desktop runs show it.
      if (module == DesktopModule::synthesizer && !delegate.desktopSynthesizerPanel().panel()) {
        EXPECT_TRUE(model().isModuleExpanded(module));
        EXPECT_TRUE(shownPanels().isEmpty()) << shownPanels().join(", ").toStdString();
        continue;
      }
      const bool one = QTest::qWaitFor([&] { return shownPanels().size() == 1; }, 5'000);
      ASSERT_TRUE(one) << "shown: " << shownPanels().join(", ").toStdString();
      ExpandedModulePanel* shown = nullptr;
      for (const auto& [name, panel] : panels) {
        if (panel && panel->isVisible()) shown = panel;
      }
      // This fixture has no media editor model, whose workbench fills the
      // editor's window; the editor's own desktop runs show it there.
      if (module != DesktopModule::videoEditor) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return holdsContent(shown); }, 5'000));
      }
      if (shown == delegate.desktopExpandedModulePanel().panel()) {
        auto* root = shown->findChild<DesktopExpandedModuleRoot*>();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->shownModule(), module);
        EXPECT_TRUE(root->contentScrollArea() == nullptr || root->contentScrollArea()->widget() != nullptr);
      }
    }
  }
  model().collapseModule(std::nullopt);
  delegate.applicationWillTerminate();
}

TEST_F(Delegate, PresentationControlsGoThroughTheModel) {
  showModules({{DesktopModule::moon, DesktopSide::right}});
  ModulePresentationControls controls(model(), DesktopModule::moon);
  EXPECT_EQ(controls.desktopToggleText(), "Remove from desktop");
  EXPECT_EQ(controls.presentationText(), "Rado Redozuz");
  EXPECT_TRUE(controls.offersClose());  // in every header, a compact card's too

  controls.changePresentation();
  EXPECT_EQ(model().fullDesktopModule(), DesktopModule::moon);
  EXPECT_TRUE(controls.offersClose());
  EXPECT_EQ(controls.presentationText(), "Expanded view");
  controls.changePresentation();  // back to the expanded view, others collapsed
  EXPECT_FALSE(model().fullDesktopModule().has_value());
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::moon));
  EXPECT_TRUE(controls.offersClose());

  controls.changePresentation();
  controls.minimize();  // leaves the full desktop and collapses
  EXPECT_FALSE(model().fullDesktopModule().has_value());
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::moon));
  EXPECT_TRUE(controls.offersClose());
  // Beside a view's own collapse it shows only in Rado Redozuz.
  controls.setOffersCollapse(false);
  EXPECT_FALSE(controls.offersClose());
  model().showFullDesktop(DesktopModule::moon);
  EXPECT_TRUE(controls.offersClose());
  controls.minimize();
  EXPECT_FALSE(controls.offersClose());

  controls.toggleDesktop();
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::moon));
  EXPECT_EQ(controls.desktopToggleText(), "Add to desktop");

  ModulePresentationControls retired(model(), DesktopModule::rorirEvizar);
  EXPECT_EQ(retired.desktopToggleText(), "Add to desktop");
  retired.toggleDesktop();
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::rorirEvizar));
}

// At every text size each card as wide as a column keeps the three option
// buttons and its window controls, beside its name where it reads whole
// there, else at the end of the line below; a name too long even for the
// row alone is cut at its end.
TEST_F(Delegate, EveryCardKeepsItsOptionButtonsBesideItsWholeNameOrOnTheLineBelow) {
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    for (const DesktopModule module : desktopModuleAllCases()) {
      if (module == DesktopModule::rorirEvizar) continue;
      const std::string at = title(module).toStdString() + " at " + rawValueString(size).toStdString();
      ModuleCard card(model(), module, 40, nullptr);
      card.resize(static_cast<int>(desktopColumnWidth) - 28, 80);
      card.show();
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
      const auto controls = card.findChildren<ModulePresentationControls*>();
      ASSERT_EQ(controls.size(), 1) << at;
      EXPECT_FALSE(controls.front()->compactExtras()) << at;
      EXPECT_TRUE(controls.front()->isVisible()) << at;
      // Close in every header but beside a view's own collapse.
      EXPECT_EQ(controls.front()->offersClose(), controls.front()->offersCollapse()) << at;
      const auto* row = card.findChild<DesktopModuleTitle*>();
      const QString heading = moduleHeading(module).title;
      QString shown = row->shownTitle();
      if (shown != heading) {
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << at << ": " << shown.toStdString();
        shown.chop(1);
        EXPECT_TRUE(heading.startsWith(shown)) << at << ": " << shown.toStdString();
      }
      expectBesideOrBelow(card, *row, *controls.front(), at);
      // Cut only where the buttons already left its row.
      if (row->shownTitle() != heading) EXPECT_GE(controls.front()->mapTo(&card, QPoint()).y(), row->height()) << at;
    }
  }
}

// Back from the rearrange form, the title gives the controls their room
// again: at Extra Large no name runs under the buttons beside it.
TEST_F(Delegate, ATitleMakesRoomForTheControlsAfterRearranging) {
  model().setAppFontSize(AppFontSize::extraLarge);
  for (const DesktopModule module : {DesktopModule::systemMetrics, DesktopModule::temperature,
                                     DesktopModule::flightTracker, DesktopModule::clock}) {
    const std::string at = title(module).toStdString();
    ModuleCard card(model(), module, 40, nullptr);
    card.resize(static_cast<int>(desktopColumnWidth) - 28, 80);
    card.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    for (int press = 0; press < 4; ++press) {
      model().setIsReorderingDesktopModules(!model().isReorderingDesktopModules());
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    }
    const auto* controls = card.findChild<ModulePresentationControls*>();
    const auto* row = card.findChild<DesktopModuleTitle*>();
    ASSERT_TRUE(controls->isVisible()) << at;
    EXPECT_EQ(row->shownTitle(), moduleHeading(module).title) << at;
    expectBesideOrBelow(card, *row, *controls, at);
  }
}

// The row shows the heading the module's view gives itself, while the help,
// the remove button and the drag preview keep the module's name.
TEST_F(Delegate, CardTitleRowShowsTheModulesOwnHeading) {
  const struct {
    DesktopModule module;
    const char* heading;
    bool hasGlyph;
  } cases[] = {
      {DesktopModule::earthquakes, "RECENT EARTHQUAKES", true},
      {DesktopModule::flightTracker, "FLIGHT TRACKER", true},
      {DesktopModule::podcasts, "PODCAST CATCHER", true},
      {DesktopModule::vocabularyStudy, "VOCAB STUDY", true},
      {DesktopModule::todoList, "TO DO", true},
      {DesktopModule::calculator, "CALCULATOR", false},
      {DesktopModule::divaderaArena, "Divadera Arena", true},
      {DesktopModule::clock, "Clock", false},
  };
  for (const auto& each : cases) {
    ModuleCard card(model(), each.module, 40, nullptr);
    card.resize(1000, 80);
    card.show();
    QCoreApplication::processEvents();
    const auto* row = card.findChild<DesktopModuleTitle*>();
    EXPECT_EQ(card.shownTitle(), each.heading);
    EXPECT_EQ(row->findChildren<QLabel*>().size(), each.hasGlyph ? 2 : 1) << each.heading;
    EXPECT_EQ(card.findChild<QAbstractButton*>("expandToggle")->toolTip(), "Expand " + title(each.module));
    EXPECT_EQ(entryTitle(rawValueString(each.module)), title(each.module));
    // The drag preview's name in the caption, semibold: its capsule is one
    // caption line high and holds the whole name.
    const QFontMetrics caption(fixedFont(10, QFont::DemiBold));
    const QPixmap preview = card.arrangementDragPreview();
    const QSize shown = preview.size() / preview.devicePixelRatio();
    const CapsuleDragPreview capsule;
    EXPECT_EQ(shown.height(), caption.height() + 2 * capsule.verticalPadding) << each.heading;
    EXPECT_EQ(shown.width(), 2 * capsule.horizontalPadding + caption.height() + capsule.spacing +
                                 caption.horizontalAdvance(title(each.module)))
        << each.heading;
  }
}

// A title's symbol, the weather row's and the rearranging card's remove and
// drag symbols grow and shrink with the text size; the lander's drawing
// keeps its 16-point frame.
TEST_F(Delegate, CardSymbolsFollowTheTextSize) {
  const struct {
    AppFontSize size;
    int title, remove, handle;
  } cases[] = {{AppFontSize::small, 10, 7, 9}, {AppFontSize::standard, 11, 8, 10}, {AppFontSize::extraLarge, 15, 11, 14}};
  model().setIsReorderingDesktopModules(true);
  for (const auto& each : cases) {
    model().setAppFontSize(each.size);
    const std::string at = rawValueString(each.size).toStdString();
    ModuleCard card(model(), DesktopModule::earthquakes, 40, nullptr);
    const auto glyphSide = [](const ModuleCard& of) {
      for (const QLabel* label : of.findChild<DesktopModuleTitle*>()->findChildren<QLabel*>())
        if (!label->pixmap().isNull()) return label->minimumSize();
      return QSize();
    };
    EXPECT_EQ(glyphSide(card), QSize(each.title, each.title)) << at;
    EXPECT_EQ(glyphSide(ModuleCard(model(), DesktopModule::moonLander, 40, nullptr)), QSize(16, 16)) << at;
    EXPECT_EQ(card.findChild<QToolButton*>("removeButton")->iconSize(), QSize(each.remove, each.remove)) << at;
    EXPECT_EQ(card.findChild<QLabel*>("dragHandle")->pixmap().deviceIndependentSize().toSize(),
              QSize(each.handle, each.handle))
        << at;
    EXPECT_EQ(card.findChild<QToolButton*>("removeButton")->size(), QSize(20, 20)) << at;
    WeatherWorkspaceRow row(model());
    EXPECT_EQ(row.returnButton()->symbolSize(), each.title) << at;
  }
  model().setIsReorderingDesktopModules(false);
  model().setAppFontSize(AppFontSize::standard);
}

// The expand control is a button over the module's own title, as wide as
// the name at its small size: a click there toggles the module, one on the
// row's empty rest does not, and the keyboard and assistive tools press it.
TEST_F(Delegate, TheExpandControlLiesOverTheTitleAndTogglesTheModule) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  ModuleCard card(model(), DesktopModule::clock);
  card.resize(static_cast<int>(desktopColumnWidth) - 28, 200);
  card.show();
  auto* toggle = card.findChild<QAbstractButton*>("expandToggle");
  ASSERT_NE(toggle, nullptr);
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::extraLarge, AppFontSize::standard}) {
    model().setAppFontSize(size);
    const QFontMetrics metrics(scaledFont(9, size, QFont::DemiBold));
    EXPECT_EQ(toggle->geometry(), QRect(0, 0, 16 + metrics.horizontalAdvance(QStringLiteral("CLOCK")) + 4,
                                        std::max(20, metrics.height())))
        << rawValueString(size).toStdString();
  }
  const QList<TourAnchor*> anchors = card.findChildren<TourAnchor*>();
  ASSERT_EQ(anchors.size(), 1);
  EXPECT_EQ(anchors.front()->parentWidget(), toggle);
  EXPECT_EQ(anchors.front()->step(), DesktopTourStep::expand);

  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::clock));
  EXPECT_EQ(toggle->toolTip(), "Close expanded Clock");
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::clock));

  // The empty title row right of the name.
  const QPoint beside(toggle->width() + 40, 10);
  QWidget* under = card.childAt(beside);
  QWidget* target = under ? under : &card;
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&card, beside));
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::clock)) << "a click beside the name expands";

  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(toggle);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->role(), QAccessible::Button);
  EXPECT_EQ(access->text(QAccessible::Name), "Expand Clock");
  ASSERT_NE(access->actionInterface(), nullptr);
  access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // The press shows as a click a moment later.
  EXPECT_TRUE(OrvantaTest::waitUntil([&] { return model().isModuleExpanded(DesktopModule::clock); }));
  EXPECT_EQ(access->text(QAccessible::Name), "Close expanded Clock");
}

TEST_F(Delegate, CardTitleTogglesExpansionAndTheReorderFormRemoves) {
  showModules({{DesktopModule::tides, DesktopSide::right}});
  ModuleCard card(model(), DesktopModule::tides);
  const auto helpText = [](const ModuleCard& built) {
    return built.findChild<QAbstractButton*>("expandToggle")->toolTip();
  };
  const auto accessibleName = [](const ModuleCard& built) {
    return built.findChild<QAbstractButton*>("expandToggle")->accessibleName();
  };
  EXPECT_EQ(helpText(card), "Expand " + title(DesktopModule::tides));
  card.toggleExpanded();
  EXPECT_TRUE(model().isModuleExpanded(DesktopModule::tides));
  // The text follows the expansion, however it changes.
  EXPECT_EQ(helpText(card), "Close expanded " + title(DesktopModule::tides));
  EXPECT_EQ(accessibleName(card), "Close expanded " + title(DesktopModule::tides));
  EXPECT_EQ(helpText(ModuleCard(model(), DesktopModule::tides)), "Close expanded " + title(DesktopModule::tides));
  card.toggleExpanded();
  EXPECT_FALSE(model().isModuleExpanded(DesktopModule::tides));
  EXPECT_EQ(helpText(card), "Expand " + title(DesktopModule::tides));

  // A module with its own expansion flag.
  showModules({{DesktopModule::synthesizer, DesktopSide::right}});
  ModuleCard synthesizer(model(), DesktopModule::synthesizer);
  model().setSynthesizerIsExpanded(true);
  EXPECT_EQ(accessibleName(synthesizer), "Close expanded " + title(DesktopModule::synthesizer));
  model().setSynthesizerIsExpanded(false);
  EXPECT_EQ(accessibleName(synthesizer), "Expand " + title(DesktopModule::synthesizer));
  model().setIsReorderingDesktopModules(true);
  EXPECT_TRUE(card.isReorderForm());
  card.removeFromStack();
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::tides));
}


// Rearranging over a black backdrop with the light appearance: the card
// keeps the surface its dark ink is drawn for, so its content stays seen.
TEST_F(Delegate, ARearrangedCardKeepsItsSurfaceOverABlackBackdrop) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  model().setUsesDarkDesktopAppearance(false);
  model().setDesktopBackdropIsDark(true);
  ModuleCard card(model(), DesktopModule::clock);
  card.resize(300, 200);
  const auto lightness = [&] {
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    card.render(&image, {}, {}, QWidget::RenderFlags());
    // The card's margin, beside its content.
    return QColor(image.pixel(5, card.height() / 2)).lightness();
  };
  const int resting = lightness();
  EXPECT_GT(resting, 160);
  model().setIsReorderingDesktopModules(true);
  ASSERT_TRUE(card.isReorderForm());
  EXPECT_GT(lightness(), 160) << "resting " << resting;
}

// The remove control rests in a control's opaque grey (0.86 beside light
// ink, 0.18 beside dark) and warns in red only under the pointer, in both
// appearances.
TEST_F(Delegate, ARearrangedCardsRemoveButtonIsGreyUntilHovered) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  ModuleCard card(model(), DesktopModule::clock);
  model().setIsReorderingDesktopModules(true);
  ASSERT_TRUE(card.isReorderForm());
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    auto* remove = card.findChild<DesktopIconButton*>(QStringLiteral("removeButton"));
    ASSERT_NE(remove, nullptr);
    const double grey = dark ? 0.86 : 0.18;
    EXPECT_EQ(remove->tints().resting, QColor::fromRgbF(grey, grey, grey)) << "dark " << dark;
    EXPECT_EQ(remove->tints().hovered, QColor(255, 59, 48)) << "dark " << dark;
  }
}

// The column's cards stand on the backdrop: the gap between two cards shows
// what lies behind the column, and no card is drawn through Qt's style sheet
// style (a sheet on the column gives every widget below it its own copy of
// the rules, megabytes for the columns).
TEST_F(Delegate, AColumnShowsItsBackdropBetweenCardsWithoutAStyleSheetOnThem) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::left},
               {DesktopModule::moon, DesktopSide::right}});
  struct Backdrop : QWidget {
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 255)); }
  } backdrop;
  auto* view = new DesktopDashboardView(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900,
                                        {}, &backdrop);
  backdrop.resize(view->sizeHint().expandedTo(QSize(320, 900)));
  view->resize(backdrop.size());
  backdrop.show();
  const auto card = [&](const char* module) {
    return view->findChild<ModuleCard*>(QStringLiteral("moduleCard.") + QLatin1String(module));
  };
  ASSERT_NE(card("clock"), nullptr);
  ASSERT_NE(card("calendar"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return card("calendar")->hasView(); }, 5000));
  for (const char* module : {"clock", "calendar"}) {
    EXPECT_FALSE(card(module)->style()->inherits("QStyleSheetStyle")) << module;
  }
  const QRect clock(card("clock")->mapTo(&backdrop, QPoint(0, 0)), card("clock")->size());
  const QRect calendar(card("calendar")->mapTo(&backdrop, QPoint(0, 0)), card("calendar")->size());
  ASSERT_LT(clock.bottom() + 1, calendar.top());
  const QImage shown = backdrop.grab().toImage();
  const QPoint gap(clock.center().x(), (clock.bottom() + calendar.top()) / 2);
  EXPECT_EQ(shown.pixelColor(gap * shown.devicePixelRatio()), QColor(255, 0, 255));
}

// The column wraps its content in the text size: a card that reads the
// factor (the Moon card) draws its texts at the size times it, and follows a
// change of the setting; the expanded panel's content reads the same factor.
TEST_F(Delegate, TheColumnAndTheExpandedPanelGiveTheirContentTheTextSize) {
  registerModuleView(DesktopModule::moon,
                     [](AppModel& owner, QWidget* parent) -> QWidget* { return new MoonDashboardView(owner, parent); });
  const std::shared_ptr<void> unregister(nullptr, [](void*) { registerModuleView(DesktopModule::moon, {}); });
  showModules({{DesktopModule::moon, DesktopSide::left}});
  model().setAppFontSize(AppFontSize::extraLarge);
  QWidget backdrop;
  auto* view = new DesktopDashboardView(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900,
                                        {}, &backdrop, DesktopDashboardView::ViewMaking::inPlace);
  const auto age = [&] { return view->findChild<QLabel*>(QStringLiteral("moonFigure0")); };
  ASSERT_NE(age(), nullptr);
  // The age is 9 points: 12.24 at Extra Large, drawn in whole pixels.
  EXPECT_EQ(age()->font().pixelSize(), 12);
  model().setAppFontSize(AppFontSize::standard);
  EXPECT_EQ(age()->font().pixelSize(), 9);
  model().setAppFontSize(AppFontSize::small);
  EXPECT_EQ(age()->font().pixelSize(), 8);

  model().setAppFontSize(AppFontSize::large);
  DesktopExpandedModuleRoot root(model());
  EXPECT_DOUBLE_EQ(appFontScale(root), 1.18);
  model().setAppFontSize(AppFontSize::extraLarge);
  EXPECT_DOUBLE_EQ(appFontScale(root), 1.36);
}

// The column comes in section by section when it first shows: the header
// first, then each card in its place within 0.32 s, each from 6 points lower;
// once in, every section stands where the layout puts it.
TEST_F(Delegate, AColumnRevealsItsSectionsOneAfterAnotherWhenItFirstShows) {
  EXPECT_DOUBLE_EQ(desktopRevealDelay(0, 3, false), 0);
  EXPECT_DOUBLE_EQ(desktopRevealDelay(3, 3, false), 0.32);
  EXPECT_DOUBLE_EQ(desktopRevealDelay(5, 3, false), 0.32);
  EXPECT_DOUBLE_EQ(desktopRevealDelay(2, 3, true), 0);
  EXPECT_DOUBLE_EQ(desktopRevealDelay(1, 0, false), 0);

  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::left}});
  QWidget backdrop;
  auto* view = new DesktopDashboardView(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900,
                                        {}, &backdrop);
  backdrop.resize(view->sizeHint().expandedTo(QSize(320, 900)));
  view->resize(backdrop.size());
  ASSERT_EQ(view->launchReveal(), nullptr);
  backdrop.show();
  auto* reveal = view->launchReveal();
  ASSERT_NE(reveal, nullptr);
  EXPECT_TRUE(reveal->isPlaying());
  double now = 0;
  reveal->elapsed = [&now] { return now; };
  // Started once the column has painted and made its views.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reveal->hasStarted(); }, 5000));
  auto* calendar = view->findChild<ModuleCard*>(QStringLiteral("moduleCard.calendar"));
  ASSERT_NE(calendar, nullptr);
  // Started: nothing shows yet, every section stands lower.
  EXPECT_EQ(reveal->sectionState(0), std::make_pair(0.0, 6.0));
  now = 0.17;
  const auto header = reveal->sectionState(0), clock = reveal->sectionState(1), second = reveal->sectionState(2);
  EXPECT_GT(header.first, clock.first);
  EXPECT_GT(clock.first, 0);
  EXPECT_EQ(second.first, 0);  // the calendar starts at 0.32
  EXPECT_EQ(second.second, 6);
  now = 0.6;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reveal->isPlaying(); }, 5000));
  EXPECT_EQ(reveal->sectionState(2), std::make_pair(1.0, 0.0));
  // Where the layout puts it.
  const int revealed = calendar->y();
  calendar->parentWidget()->layout()->invalidate();
  calendar->parentWidget()->layout()->activate();
  EXPECT_EQ(calendar->y(), revealed);
  EXPECT_FALSE(reveal->isVisible());

  // Played again (the personalised desktop opening): hidden first.
  now = 0;
  view->playLaunchReveal();
  EXPECT_TRUE(reveal->isPlaying());
  EXPECT_EQ(reveal->sectionState(1).first, 0);
}

// Under a compositor the cover clears what it hides. The cards made over
// the first turns, in their rows' places, are hidden with the rest; a 3D
// view stays hidden until its first picture is drawn, even past its card's
// fade, and its picture then fades in over the same length.
TEST_F(Delegate, TheRevealHidesTheCardsMadeInItsRowsPlacesAndHoldsA3DViewForItsPicture) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::left}});
  QWidget backdrop;
  // As the columns make their cards: over the turns after the first frame.
  auto* view = new DesktopDashboardView(model(), DesktopSide::left, DesktopDisplayContext::primary, "display-L", 900,
                                        {}, &backdrop, DesktopDashboardView::ViewMaking::overTurns);
  backdrop.resize(view->sizeHint().expandedTo(QSize(320, 900)));
  view->resize(backdrop.size());
  backdrop.show();
  auto* reveal = view->launchReveal();
  ASSERT_NE(reveal, nullptr);
  double now = 0;
  int clockReads = 0;
  reveal->elapsed = [&] {
    ++clockReads;
    return now;
  };
  reveal->isComposited = [] { return true; };
  const auto card = [&](const char* name) { return view->findChild<ModuleCard*>(QString::fromLatin1(name)); };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto* clock = card("moduleCard.clock");
        auto* calendar = card("moduleCard.calendar");
        return clock && clock->hasView() && calendar && calendar->hasView();
      },
      5000));
  // Where a card shows, in the column: clear while the cover hides it.
  const auto shownAlpha = [&](const char* name) {
    ModuleCard* shown = card(name);
    const QPoint centre = shown->mapTo(view, shown->rect().center());
    return view->grab().toImage().pixelColor(centre).alpha();
  };
  now = 0.1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return reveal->hasStarted(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownAlpha("moduleCard.clock") == 0; }, 2000));

  auto* hold = new FirstPictureHold(*card("moduleCard.calendar"));
  now = 0.6;
  const int calendarIndex = 2;
  EXPECT_EQ(reveal->sectionState(calendarIndex).first, 1);
  EXPECT_EQ(reveal->pictureOpacity(*hold, calendarIndex), 0);
  EXPECT_GT(shownAlpha("moduleCard.clock"), 0);
  EXPECT_EQ(shownAlpha("moduleCard.calendar"), 0);
  EXPECT_TRUE(reveal->isPlaying());

  hold->release();
  const int reads = clockReads;
  ASSERT_TRUE(QTest::qWaitFor([&] { return clockReads > reads + 8; }, 5000));
  EXPECT_TRUE(reveal->isPlaying());
  now = 0.69;
  EXPECT_GT(reveal->pictureOpacity(*hold, calendarIndex), 0);
  EXPECT_LT(reveal->pictureOpacity(*hold, calendarIndex), 1);
  now = 0.8;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reveal->isPlaying(); }, 5000));
  EXPECT_GT(shownAlpha("moduleCard.calendar"), 0);
}

TEST_F(Delegate, ACardOnADesktopOfTheOtherShadeKeepsItsInkLegible) {
  // Light appearance over a desktop read as black: the light card's fill is
  // nearly opaque there, so its black ink does not stand on dark grey.
  model().setUsesDarkDesktopAppearance(false);
  struct Backdrop : QWidget {
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
  } backdrop;
  backdrop.resize(360, 200);
  auto* card = new ModuleCard(model(), DesktopModule::clock, &backdrop);
  card->setGeometry(10, 10, 340, 180);
  backdrop.show();
  const auto fill = [&] {
    const QImage shown = backdrop.grab().toImage();
    return qGray(shown.pixel(QPoint(card->x() + 3, card->y() + card->height() / 2) * shown.devicePixelRatio()));
  };
  const int agreeing = fill();
  EXPECT_LT(agreeing, 110);  // the card's usual see-through fill
  model().setDesktopBackdropIsDark(true);
  EXPECT_GT(fill(), 180);
  model().setDesktopBackdropIsDark(false);
  EXPECT_EQ(fill(), agreeing);
}

// The cards a new desktop starts with and both headers draw their boxes
// themselves: one style sheet anywhere at start brings Qt's style sheet
// style and its caches into the process.
TEST_F(Delegate, TheStartingColumnsCarryNoStyleSheet) {
  showModules({{DesktopModule::clock, DesktopSide::right}, {DesktopModule::temperature, DesktopSide::right},
               {DesktopModule::systemMetrics, DesktopSide::right}, {DesktopModule::weather, DesktopSide::right},
               {DesktopModule::calendar, DesktopSide::right}, {DesktopModule::aiChat, DesktopSide::right}});
  AppDelegate delegate(store(), screens);
  delegate.connect(model());
  auto& columns = delegate.desktopTemperaturePanel();
  const auto allMade = [&] {
    if (columns.panelKeys().size() != 2u) return false;
    auto* right = columns.panel(key("display-L", DesktopSide::right));
    if (!right) return false;
    const auto cards = right->findChildren<ModuleCard*>();
    return cards.size() == 6 && std::ranges::all_of(cards, [](const ModuleCard* card) { return card->hasView(); });
  };
  ASSERT_TRUE(QTest::qWaitFor(allMade, 10000));
  for (const auto& panelKey : columns.panelKeys()) {
    for (const QWidget* widget : columns.panel(panelKey)->findChildren<QWidget*>()) {
      EXPECT_TRUE(widget->styleSheet().isEmpty())
          << widget->metaObject()->className() << " " << widget->objectName().toStdString();
      EXPECT_FALSE(widget->style()->inherits("QStyleSheetStyle"))
          << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
  }
  delegate.applicationWillTerminate();
}

}  // namespace

namespace {

// An icon button shows its icon and nothing of a panel, at rest, hovered and
// held, without a style sheet of its own (one in every button was a copy of
// its rules each).
// The tints follow the enabled state both ways, as a button made in that
// state has them.
TEST(DesktopIconButtonLook, TintsFollowTheEnabledState) {
  for (const auto& [tint, dark] : {std::pair(QColor(Qt::white), true), std::pair(QColor(Qt::black), false)}) {
    SCOPED_TRACE(tint.name().toStdString());
    DesktopIconButton button(QStringLiteral("gearshape"), QStringLiteral("Settings"), tint, dark, {});
    const auto enabled = button.tints();
    button.setEnabled(false);
    const auto disabled = desktopIconButtonTints(QStringLiteral("gearshape"), tint, dark, false);
    ASSERT_NE(enabled.resting, disabled.resting);
    EXPECT_EQ(button.tints().resting, disabled.resting);
    EXPECT_EQ(button.tints().hovered, disabled.hovered);
    button.setEnabled(true);
    EXPECT_EQ(button.tints().resting, enabled.resting);
    EXPECT_EQ(button.tints().hovered, enabled.hovered);
  }
}

TEST(DesktopIconButtonLook, DrawsItsIconAloneInEveryState) {
  struct Backdrop : QWidget {
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 255)); }
  } backdrop;
  backdrop.resize(40, 40);
  auto* button = new DesktopIconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), Qt::white, true, {},
                                       &backdrop);
  button->move(6, 6);
  backdrop.show();
  EXPECT_FALSE(button->style()->inherits("QStyleSheetStyle"));
  const auto look = [&] {
    const QImage shown = backdrop.grab().toImage();
    int iconPixels = 0;
    bool panel = false;
    for (int y = 0; y < button->height(); ++y) {
      for (int x = 0; x < button->width(); ++x) {
        const QColor c = shown.pixelColor((button->pos() + QPoint(x, y)) * shown.devicePixelRatio());
        // A held button may shift its icon by a pixel.
        const bool inIcon = QRect(5, 5, 18, 18).contains(x, y);
        if (inIcon && c != QColor(255, 0, 255)) ++iconPixels;
        if (!inIcon && c != QColor(255, 0, 255)) panel = true;
      }
    }
    return std::pair(iconPixels, panel);
  };
  const struct {
    const char* state;
    std::function<void()> enter;
  } cases[] = {
      {"resting", [] {}},
      {"hovered", [&] { button->setAttribute(Qt::WA_UnderMouse, true); }},
      {"held", [&] { button->setDown(true); }},
  };
  for (const auto& c : cases) {
    c.enter();
    const auto [iconPixels, panel] = look();
    EXPECT_GT(iconPixels, 10) << c.state;
    EXPECT_FALSE(panel) << c.state;
  }
}

}  // namespace

namespace {

// The desktop's symbol and plain buttons are reached with Tab and Shift+Tab
// in their order, show where the keyboard put the focus, and answer Space;
// a click acts and leaves the focus where it was, so a note being typed
// keeps its keys.
TEST(DesktopButtonKeys, TabReachesThemInOrderAndAClickKeepsTheFocus) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  int pressed[2] = {0, 0};
  auto* first = new DesktopIconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), Qt::white, true,
                                      [&] { ++pressed[0]; }, &window);
  auto* second = new HoverButton(QStringLiteral("Clear done"), &window);
  QObject::connect(second, &QAbstractButton::clicked, [&] { ++pressed[1]; });
  row->addWidget(edit);
  row->addWidget(first);
  row->addWidget(second);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus(Qt::OtherFocusReason);

  // Pixels that differ from the button at rest (its icon and text stay).
  const QImage resting[2] = {first->grab().toImage(), second->grab().toImage()};
  const auto ringPixels = [&](int index) {
    QWidget* button = index == 0 ? static_cast<QWidget*>(first) : second;
    const QImage shown = button->grab().toImage();
    int changed = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (shown.pixel(x, y) != resting[index].pixel(x, y)) ++changed;
      }
    }
    return changed;
  };

  // Focus that comes without the keyboard (a closing field hands it on)
  // shows no ring.
  first->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(ringPixels(0), 0);
  edit->setFocus(Qt::OtherFocusReason);

  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), first);
  EXPECT_GT(ringPixels(0), 20) << "the focused symbol button shows it";
  QTest::keyClick(first, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), second);
  EXPECT_GT(ringPixels(1), 20) << "the focused plain button shows it";
  QTest::keyClick(second, Qt::Key_Space);
  EXPECT_EQ(pressed[1], 1);
  QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), first);
  QTest::keyClick(first, Qt::Key_Space);
  EXPECT_EQ(pressed[0], 1);

  edit->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(ringPixels(0), 0) << "the ring goes with the focus";
  QTest::mouseClick(second, Qt::LeftButton);
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(pressed[1], 2);
  EXPECT_EQ(pressed[0], 2);
  EXPECT_EQ(QApplication::focusWidget(), edit);
}

// A window's activation gives no desktop button the focus: Space and Return
// go on to the module (or to its first field) instead of pressing the
// header's first button.
TEST(DesktopButtonKeys, AWindowsActivationLeavesThemWithoutTheFocus) {
  for (const bool withField : {true, false}) {
    SCOPED_TRACE(withField ? "a field after the buttons" : "buttons only");
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    int pressed = 0;
    row->addWidget(new DesktopIconButton(QStringLiteral("xmark"), QStringLiteral("Close"), Qt::white, true,
                                         [&] { ++pressed; }, &window));
    auto* plain = new HoverButton(QStringLiteral("Record"), &window);
    QObject::connect(plain, &QAbstractButton::clicked, [&] { ++pressed; });
    row->addWidget(plain);
    auto* painted = new DesktopPaintedButton(&window);
    QObject::connect(painted, &QAbstractButton::clicked, [&] { ++pressed; });
    row->addWidget(painted);
    QLineEdit* edit = withField ? new QLineEdit(&window) : nullptr;
    if (edit) row->addWidget(edit);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // As the server's keys come: to the focused widget, else the window.
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(receiver, Qt::Key_Space);
    QTest::keyClick(receiver, Qt::Key_Return);
    EXPECT_EQ(pressed, 0);
  }
}

}  // namespace
