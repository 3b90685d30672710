// The column controller over fake screens and real (offscreen) panels:
// which panels exist per display mode and screen, where they stand, how
// tall they are, and how a drag snaps and keeps the pair aligned.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"
#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"

using namespace Orvanta;
using OrvantaTest::makeScreen;

namespace {

class PanelController : public OrvantaTest::DesktopFixture {
 protected:
  // A laptop (primary) and a monitor to its right, top edges aligned.
  void SetUp() override {
    screens.screens_ = {makeScreen("display-L", 0, 0, 1600, 1000, true, 25),
                        makeScreen("display-M", 1600, 200, 1280, 800)};
  }

  QRectF frame(const DesktopPanelKey& key) {
    auto* panel = controller().panel(key);
    EXPECT_NE(panel, nullptr);
    return panel ? panel->frame() : QRectF();
  }

  QString storedOrigin(const QString& screen, DesktopSide side) {
    return store()
        .string(DesktopTemperaturePanelController::columnOriginKeyPrefix + screen + "." + rawValueString(side))
        .value_or("");
  }

  static double top(const QRectF& frame) { return frame.y() + frame.height(); }

  // What the delegate does on a layout change.
  void layOut() {
    controller().setVisible(true);
    controller().refreshPanels();
  }
  // Once every column has made its views and reported its height.
  bool columnsSettle() {
    return QTest::qWaitFor(
        [&] {
          for (const auto& key : controller().panelKeys()) {
            auto* panel = controller().panel(key);
            if (panel->dashboard()->isMakingViews()) return false;
            const auto reported = controller().measuredContentHeight(key);
            if (panel->isVisible() &&
                (!reported || std::abs(*reported - panel->dashboard()->measuredContentHeight()) > 0.5))
              return false;
          }
          return true;
        },
        10000);
  }
  // Every module on the desktop, in columns that have made their cards.
  bool everyModuleSettles() {
    DesktopModuleSet every;
    for (auto module : desktopModuleAllCases()) every.insert(module);
    model().showDesktopModules(every, std::nullopt);
    controller().start(model());
    layOut();
    return columnsSettle();
  }
  static QScrollArea* stackScroll(DesktopDashboardView& dashboard) {
    return dashboard.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  }
  // The module's card in the column, shown whole inside its window.
  bool showsWholeCard(const DesktopPanelKey& key, DesktopModule module) {
    auto* panel = controller().panel(key);
    auto* card = panel ? panel->findChild<ModuleCard*>("moduleCard." + rawValueString(module)) : nullptr;
    if (!card || !panel->isVisible() || !card->isVisible() || card->height() < card->sizeHint().height()) return false;
    return panel->rect().contains(QRect(card->mapTo(panel, QPoint(0, 0)), card->size()));
  }
};

TEST_F(PanelController, KeepsTwoPanelsPerTargetScreenAndFollowsScreensThatComeAndGo) {
  model().setDesktopDisplayMode(DesktopDisplayMode::builtInOnly);
  controller().start(model());
  EXPECT_EQ(controller().panelKeys(), (std::vector<DesktopPanelKey>{key("display-L", DesktopSide::left),
                                                                    key("display-L", DesktopSide::right)}));
  EXPECT_EQ(model().connectedExternalDisplayCount(), 1);

  model().setDesktopDisplayMode(DesktopDisplayMode::mirror);
  controller().refreshPanels();
  const auto monitorLeft = key("display-M", DesktopSide::left, DesktopDisplayContext::external);
  const auto monitorRight = key("display-M", DesktopSide::right, DesktopDisplayContext::external);
  ASSERT_EQ(controller().panelKeys().size(), 4u);
  EXPECT_TRUE(screens.screen(frame(monitorRight))->id == "display-M");

  // Move the monitor's right column, then unplug the monitor.
  controller().beginColumnDrag(DesktopSide::right, "display-M");
  controller().panel(monitorRight)->moveByUser(QPointF(2000, 300));
  controller().endColumnDrag(DesktopSide::right, "display-M");
  const QRectF moved = frame(monitorRight);
  controller().setMeasuredContentHeight(420, monitorLeft);
  ASSERT_TRUE(controller().measuredContentHeight(monitorLeft).has_value());

  screens.screens_.removeLast();
  controller().refreshPanels();
  EXPECT_EQ(controller().panelKeys().size(), 2u);
  EXPECT_FALSE(controller().measuredContentHeight(monitorLeft).has_value());
  EXPECT_EQ(model().connectedExternalDisplayCount(), 0);
  EXPECT_FALSE(storedOrigin("display-M", DesktopSide::right).isEmpty());

  // Plugged in again, the column comes back where it was.
  screens.screens_.append(makeScreen("display-M", 1600, 200, 1280, 800));
  controller().refreshPanels();
  EXPECT_EQ(frame(monitorRight).topLeft(), moved.topLeft());
}

TEST_F(PanelController, ExternalOnlyWithoutAMonitorUsesThePrimaryScreen) {
  screens.screens_.removeLast();
  model().setDesktopDisplayMode(DesktopDisplayMode::externalOnly);
  controller().start(model());
  EXPECT_EQ(controller().panelKeys(), (std::vector<DesktopPanelKey>{key("display-L", DesktopSide::left),
                                                                    key("display-L", DesktopSide::right)}));
}

TEST_F(PanelController, NewColumnsStandAtTheCornerOrAtTheirStoredOrigin) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  model().setDesktopCorner(DesktopCorner::bottomLeft);
  model().setSnapsDesktopColumnsToGrid(false);
  // A legacy origin serves the primary screen's left column only.
  store().set(DesktopTemperaturePanelController::columnOriginKeyPrefix + "left", QStringLiteral("{100, 200}"));
  controller().start(model());
  EXPECT_EQ(frame(key("display-L", DesktopSide::left)).topLeft(), QPointF(100, 200));
  // The right column: 24 in from the bottom-right corner of the visible
  // frame, then raised to the left column's top edge.
  const QRectF right = frame(key("display-L", DesktopSide::right));
  EXPECT_EQ(right.x(), 1600 - 358 - 24);
  EXPECT_EQ(top(right), top(frame(key("display-L", DesktopSide::left))));
}

TEST_F(PanelController, StoredTopEdgeKeepsAColumnsTopUnderATopCorner) {
  model().setDesktopCorner(DesktopCorner::topRight);
  controller().start(model());
  const QString originKey = DesktopTemperaturePanelController::columnOriginKeyPrefix + "display-L.right";
  store().set(originKey, QStringLiteral("{1218, 100}"));
  store().set(originKey + ".top", 900.0);
  EXPECT_EQ(controller().storedColumnOrigin("display-L", key("display-L", DesktopSide::right), 300),
            QPointF(1218, 600));
  // Under a bottom corner the origin's own y holds.
  model().setDesktopCorner(DesktopCorner::bottomRight);
  EXPECT_EQ(controller().storedColumnOrigin("display-L", key("display-L", DesktopSide::right), 300),
            QPointF(1218, 100));
}

TEST_F(PanelController, DragShowsTheGridKeepsThePairAlignedAndSnapsOnRelease) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::right}});
  model().setDesktopCorner(DesktopCorner::topLeft);
  model().setSnapsDesktopColumnsToGrid(true);
  controller().start(model());
  controller().setVisible(true);
  const auto left = key("display-L", DesktopSide::left);
  const auto right = key("display-L", DesktopSide::right);

  controller().beginColumnDrag(DesktopSide::left, "display-L");
  EXPECT_EQ(controller().gridPanelCount(), 2u);
  EXPECT_TRUE(controller().isDraggingColumn());
  // 59 from the left edge, 61 below the visible top (975).
  const double height = frame(left).height();
  controller().panel(left)->moveByUser(QPointF(59, 975 - 61 - height));
  EXPECT_EQ(top(frame(right)), top(frame(left)));  // the partner followed live

  controller().endColumnDrag(DesktopSide::left, "display-L");
  EXPECT_EQ(frame(left).topLeft(), QPointF(40, 975 - 80 - height));
  EXPECT_EQ(top(frame(right)), top(frame(left)));
  EXPECT_EQ(controller().gridPanelCount(), 0u);
  EXPECT_FALSE(controller().isDraggingColumn());
  EXPECT_EQ(storedOrigin("display-L", DesktopSide::left), pointString(frame(left).topLeft()));
}

TEST_F(PanelController, ColumnsShareTheMeasuredHeightOnlyOnceBothReported) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::right}});
  controller().start(model());
  const auto left = key("display-L", DesktopSide::left);
  const auto right = key("display-L", DesktopSide::right);
  const double estimate = frame(left).height();

  controller().setMeasuredContentHeight(400, left);
  EXPECT_EQ(frame(left).height(), estimate);
  EXPECT_EQ(frame(right).height(), estimate);

  controller().setMeasuredContentHeight(450, right);
  EXPECT_EQ(frame(left).height(), 450);
  EXPECT_EQ(frame(right).height(), 450);

  for (double ignored : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 450.5}) {
    controller().setMeasuredContentHeight(ignored, right);
    EXPECT_EQ(controller().measuredContentHeight(right), 450.0) << ignored;
  }
  controller().setMeasuredContentHeight(450.6, right);
  EXPECT_EQ(controller().measuredContentHeight(right), 450.6);

  // Never taller than the screen allows.
  controller().setMeasuredContentHeight(5000, left);
  EXPECT_EQ(frame(left).height(), 975 - 48);
}

TEST_F(PanelController, AColumnWithoutCardsIsAsTallAsItsHeaderUntilTheStacksAreRearranged) {
  showModules({{DesktopModule::clock, DesktopSide::right}, {DesktopModule::calendar, DesktopSide::right}});
  model().setDesktopCorner(DesktopCorner::topRight);
  controller().start(model());
  const auto left = key("display-L", DesktopSide::left);
  const auto right = key("display-L", DesktopSide::right);
  // Before its header is measured the empty column stands at its estimate, far below the full one's.
  EXPECT_LT(frame(left).height(), 100);
  controller().setMeasuredContentHeight(60, left);
  controller().setMeasuredContentHeight(450, right);
  EXPECT_EQ(frame(left).height(), 60);
  EXPECT_EQ(frame(right).height(), 450);
  EXPECT_EQ(top(frame(left)), top(frame(right)));

  // A card may be dragged to it: it takes the pair's height, and gives it back after.
  for (const bool reordering : {true, false}) {
    model().setIsReorderingDesktopModules(reordering);
    controller().refreshPanels();
    EXPECT_EQ(frame(left).height(), reordering ? 450 : 60) << reordering;
    EXPECT_EQ(frame(right).height(), 450) << reordering;
    EXPECT_EQ(top(frame(left)), top(frame(right))) << reordering;
  }
}

TEST_F(PanelController, AColumnThatWasEmptyGrowsToShowTheModuleItGets) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::right}});
  controller().start(model());
  layOut();
  ASSERT_TRUE(columnsSettle());
  // The empty desktop, then one module for each stack, as the first-run chooser places them.
  model().showDesktopModules({}, std::nullopt);
  layOut();
  ASSERT_TRUE(columnsSettle());
  const auto left = key("display-L", DesktopSide::left);
  const auto right = key("display-L", DesktopSide::right);
  EXPECT_LT(frame(left).height(), 100);
  const struct {
    DesktopModule module;
    DesktopSide side;
  } placed[] = {{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calculator, DesktopSide::right}};
  for (const auto& [module, side] : placed) {
    ASSERT_TRUE(model().placeModule(module, side, DesktopDisplayContext::primary));
    layOut();
    const auto column = key("display-L", side);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsWholeCard(column, module); }, 10000)) << rawValueString(module).toStdString();
  }
  // The pair shares the taller column's height.
  EXPECT_EQ(frame(left).height(), frame(right).height());
  EXPECT_TRUE(showsWholeCard(left, DesktopModule::clock));
}

// The setup's staged desktop hides the header: an empty left column would be
// a bare window (black without a compositor), so it shows only with cards.
TEST_F(PanelController, TheStagedDesktopShowsNoEmptyLeftColumn) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  controller().start(model());
  layOut();
  ASSERT_TRUE(columnsSettle());
  const auto left = key("display-L", DesktopSide::left);
  model().setIsVoiceOnboardingDesktop(true);
  model().showDesktopModules({}, std::nullopt);
  layOut();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !controller().panel(left)->isVisible(); }, 5000));
  ASSERT_TRUE(model().placeModule(DesktopModule::clock, DesktopSide::left, DesktopDisplayContext::primary));
  layOut();
  EXPECT_TRUE(QTest::qWaitFor([&] { return showsWholeCard(left, DesktopModule::clock); }, 10000));
  // Without the staged desktop the empty left column keeps its header.
  model().showDesktopModules({}, std::nullopt);
  model().setIsVoiceOnboardingDesktop(false);
  layOut();
  EXPECT_TRUE(QTest::qWaitFor([&] { return controller().panel(left)->isVisible(); }, 5000));
}

// Every module on the desktop: each long column's cards, the last one's end
// among them, can be brought into view, by the assistant's show and by
// scrolling the stack to its end.
TEST_F(PanelController, EveryCardOfALongColumnComesIntoView) {
  ASSERT_TRUE(everyModuleSettles());
  int overflowing = 0;
  for (const auto& key : controller().panelKeys()) {
    auto* dashboard = controller().panel(key)->dashboard();
    auto* scroll = stackScroll(*dashboard);
    ASSERT_NE(scroll, nullptr);
    auto* viewport = scroll->viewport();
    if (scroll->verticalScrollBar()->maximum() > 0) ++overflowing;
    const auto inView = [&](ModuleCard* card) {
      const QRect shown(card->mapTo(viewport, QPoint(0, 0)), card->size());
      return card->isVisible() && (viewport->rect().contains(shown) ||
                                   (shown.height() > viewport->height() && shown.top() == 0));
    };
    ModuleCard* last = nullptr;
    for (const auto& entry : dashboard->entryIDs()) {
      const auto module = entryModule(entry);
      if (!module) continue;
      auto* card = dashboard->findChild<ModuleCard*>("moduleCard." + entry);
      ASSERT_NE(card, nullptr) << entry.toStdString();
      last = card;
      emit model().desktopModuleRevealRequested(*module);
      EXPECT_TRUE(QTest::qWaitFor([&] { return inView(card); }, 5000)) << entry.toStdString();
    }
    ASSERT_NE(last, nullptr);
    // The wheel's end: the last card's bottom shows.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QRect end(last->mapTo(viewport, QPoint(0, 0)), last->size());
    EXPECT_LE(end.bottom(), viewport->height()) << rawValueString(key.side).toStdString();
  }
  EXPECT_GT(overflowing, 0);
}

// The onboarding's module chooser, open, keeping the last frame each card told it.
class ChoosingModules final : public QObject, public DesktopOnboardingControlling {
 public:
  explicit ChoosingModules(std::map<DesktopModule, QRectF>& frames) : frames_(frames) {}
  void begin(AppModel&, bool) override {}
  void finish() override {}
  void arrangeModules(AppModel&, DesktopDisplayContext) override {}
  void registerSettingsWindow(QWidget*) override {}
  bool isChoosingModules() const override { return true; }
  void reportModuleFrame(DesktopModule module, const QRectF& frame) override { frames_[module] = frame; }

 private:
  std::map<DesktopModule, QRectF>& frames_;
};

// A scroll of a column moves none of its cards: each still tells the chooser
// where it stands afterwards, so that a flight lands on the card.
TEST_F(PanelController, ACardTellsTheChooserWhereItStandsAfterItsColumnScrolls) {
  std::map<DesktopModule, QRectF> frames;
  installDesktopOnboardingControllerMaker([&frames] { return std::make_unique<ChoosingModules>(frames); });
  const std::shared_ptr<void> uninstall(nullptr, [](void*) { installDesktopOnboardingControllerMaker({}); });
  ASSERT_NE(sharedDesktopOnboardingController(), nullptr);
  ASSERT_TRUE(everyModuleSettles());
  int scrolled = 0;
  for (const auto& key : controller().panelKeys()) {
    auto* dashboard = controller().panel(key)->dashboard();
    auto* scroll = stackScroll(*dashboard);
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    if (bar->maximum() == 0) continue;
    ++scrolled;
    const auto entries = dashboard->entryIDs();
    for (const int value : {bar->maximum(), bar->maximum() / 2, 0}) {
      bar->setValue(value);
      for (const auto& entry : entries) {
        const auto module = entryModule(entry);
        auto* card = module ? dashboard->findChild<ModuleCard*>("moduleCard." + entry) : nullptr;
        if (!card || !card->isVisible()) continue;
        EXPECT_EQ(frames[*module], QRectF(QRect(card->mapToGlobal(QPoint(0, 0)), card->size())))
            << entry.toStdString() << " at " << value;
      }
    }
  }
  EXPECT_GT(scrolled, 0);
}

TEST_F(PanelController, ResetRequestedForTheNextLaunchPutsColumnsAtTheCornerOnceAndIsRemoved) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  model().setDesktopCorner(DesktopCorner::topLeft);
  model().setSnapsDesktopColumnsToGrid(false);
  store().set(DesktopTemperaturePanelController::columnOriginKeyPrefix + "display-L.left", QStringLiteral("{500, 100}"));
  store().set(DesktopTemperaturePanelController::resetPositionKey, true);
  controller().start(model());
  const QRectF left = frame(key("display-L", DesktopSide::left));
  EXPECT_EQ(left.x(), 24);
  EXPECT_EQ(top(left), 975 - 24);
  EXPECT_FALSE(store().hasStoredValue(DesktopTemperaturePanelController::resetPositionKey));
}

// The corner's default inset (24) is off the 40-point grid: a column left
// there stands at the same pixels at every start, under any corner, while a
// stored place off the grid elsewhere is snapped at the next start.
TEST_F(PanelController, ARestartKeepsColumnsAtTheCornerDefaultAndSnapsOnlyOtherPlaces) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::right}});
  model().setSnapsDesktopColumnsToGrid(true);
  const auto left = key("display-L", DesktopSide::left);
  const auto right = key("display-L", DesktopSide::right);
  const auto measure = [&] {
    controller().setMeasuredContentHeight(300, left);
    controller().setMeasuredContentHeight(420, right);
  };
  for (const auto corner : {DesktopCorner::topLeft, DesktopCorner::topRight, DesktopCorner::bottomLeft,
                            DesktopCorner::bottomRight}) {
    SCOPED_TRACE(rawValueString(corner).toStdString());
    store().removeObject(DesktopTemperaturePanelController::columnOriginKeyPrefix + "display-L.left");
    store().removeObject(DesktopTemperaturePanelController::columnOriginKeyPrefix + "display-L.right");
    model().setDesktopCorner(corner);
    restartController();
    controller().start(model());
    measure();
    const QRectF firstLeft = frame(left);
    const QRectF firstRight = frame(right);
    EXPECT_EQ(firstLeft.x(), 24);
    EXPECT_EQ(firstRight.x() + firstRight.width(), 1600 - 24);
    EXPECT_EQ(isTop(corner) ? 975 - top(firstLeft) : firstLeft.y(), 24);
    ASSERT_FALSE(storedOrigin("display-L", DesktopSide::left).isEmpty());
    for (int launch = 0; launch < 2; ++launch) {
      restartController();
      controller().start(model());
      EXPECT_EQ(frame(left).x(), 24) << "launch " << launch << ", before the columns are measured";
      EXPECT_EQ(frame(right).x(), firstRight.x()) << "launch " << launch << ", before the columns are measured";
      measure();
      EXPECT_EQ(frame(left), firstLeft) << "launch " << launch;
      EXPECT_EQ(frame(right), firstRight) << "launch " << launch;
    }
  }
  // A place stored off the grid that is not the corner default: 59 from the
  // left edge and 61 below the visible top come onto the grid at 40 and 80.
  model().setDesktopCorner(DesktopCorner::topLeft);
  const QString originKey = DesktopTemperaturePanelController::columnOriginKeyPrefix + "display-L.left";
  store().set(originKey, QStringLiteral("{59, 100}"));
  store().set(originKey + ".top", 975.0 - 61);
  for (int launch = 0; launch < 2; ++launch) {
    restartController();
    controller().start(model());
    measure();
    EXPECT_EQ(frame(left).x(), 40) << "launch " << launch;
    EXPECT_EQ(top(frame(left)), 975 - 80) << "launch " << launch;
  }
}

// A column near the bottom under a top corner, off the grid: a start stands
// it at its estimated height, taller than the measured one, and clamps it
// into the screen there. Each layout pass then goes on from the edge where
// it stands and stores it: the column rises by the clamp once, and later
// starts keep it there.
TEST_F(PanelController, AColumnNearTheBottomIsClampedAtItsEstimatedHeightOnceAndThenStays) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::calendar, DesktopSide::right}});
  model().setDesktopCorner(DesktopCorner::topLeft);
  model().setSnapsDesktopColumnsToGrid(false);
  const auto left = key("display-L", DesktopSide::left);
  const auto right = key("display-L", DesktopSide::right);
  controller().start(model());
  const double estimate = frame(left).height();
  const double measured = estimate - 16;
  const double xs[] = {40, 1202};
  for (const auto side : {DesktopSide::left, DesktopSide::right}) {
    const QString originKey =
        DesktopTemperaturePanelController::columnOriginKeyPrefix + "display-L." + rawValueString(side);
    store().set(originKey, QStringLiteral("{%1, 8}").arg(xs[side == DesktopSide::left ? 0 : 1]));
    store().set(originKey + ".top", 8 + measured);
  }
  for (int launch = 0; launch < 2; ++launch) {
    restartController();
    controller().start(model());
    EXPECT_EQ(frame(left).topLeft(), QPointF(40, 0)) << "launch " << launch << ": clamped at its estimated height";
    controller().setMeasuredContentHeight(measured, left);
    controller().setMeasuredContentHeight(measured, right);
    EXPECT_EQ(frame(left).topLeft(), QPointF(40, 16)) << "launch " << launch;
    EXPECT_EQ(frame(right).topLeft(), QPointF(1202, 16)) << "launch " << launch;
    for (const auto side : {DesktopSide::left, DesktopSide::right}) {
      EXPECT_EQ(storedOrigin("display-L", side), QStringLiteral("{%1, 16}").arg(xs[side == DesktopSide::left ? 0 : 1]))
          << "launch " << launch;
      EXPECT_EQ(store().doubleValue(DesktopTemperaturePanelController::columnOriginKeyPrefix + "display-L." +
                                    rawValueString(side) + ".top"),
                16 + measured)
          << "launch " << launch;
    }
  }
}

TEST_F(PanelController, StartingTwiceChangesNothing) {
  controller().start(model());
  const auto keys = controller().panelKeys();
  auto* panel = controller().panel(keys.front());
  AppModel other(store());
  controller().start(other);
  EXPECT_EQ(controller().model(), &model());
  EXPECT_EQ(controller().panel(keys.front()), panel);
}

TEST_F(PanelController, VisibilityShowsOnlyColumnsThatHaveContent) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  controller().start(model());
  auto* left = controller().panel(key("display-L", DesktopSide::left));
  auto* right = controller().panel(key("display-L", DesktopSide::right));
  EXPECT_FALSE(left->isVisible());
  controller().setVisible(true);
  EXPECT_TRUE(left->isVisible());
  EXPECT_FALSE(right->isVisible());
  model().setIsReorderingDesktopModules(true);
  controller().refreshPanels();
  EXPECT_TRUE(right->isVisible());
  controller().stop();
  EXPECT_FALSE(left->isVisible());
}

TEST_F(PanelController, FitCheckComparesTheFullColumnWithTheScreen) {
  controller().start(model());
  DesktopLayoutPreset small = model().currentDesktopLayout();
  small.visibleModules = {DesktopModule::clock};
  EXPECT_TRUE(controller().canFit(small, DesktopDisplayContext::primary));
  DesktopLayoutPreset tall = small;
  for (auto module : {DesktopModule::weather, DesktopModule::calculator, DesktopModule::moonLander,
                      DesktopModule::divaderaArena}) {
    tall.visibleModules.insert(module);
    tall.moduleSides[module] = DesktopSide::left;
  }
  EXPECT_FALSE(controller().canFit(tall, DesktopDisplayContext::primary));

  OrvantaTest::FakeScreenProvider none;
  DesktopTemperaturePanelController unstarted(store(), none);
  EXPECT_TRUE(unstarted.canFit(tall, DesktopDisplayContext::primary));
}

}  // namespace
