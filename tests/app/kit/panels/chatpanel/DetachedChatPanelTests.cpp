/*
 * Checks the window that holds a detached AI chat: its size limits, how a saved frame comes back,
 * when it shows, and the ways it hands the chat back to its stack. Two plain tests call the frame
 * functions with tables of numbers; the others build a controller on a fake screen and the
 * fixture's store and model. In those, a test changes the model or the dashboard flag and usually
 * calls updateVisibility(), then looks at the panel. In the other direction, keys, clicks and
 * drags go to the panel, and the result is read from the model, the store or the panel's frame.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/model/AppModel.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/panels/DetachedChatPanelController.h"
#include "app/kit/panels/DetachedChatPanelRoot.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/support/ModelFixture.h"
#include "app/support/ShownSheetSwitch.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

// The second rectangle is the visible frame. Desktop points grow upwards, so shortening the
// rectangle at its larger y removes the menu bar at the top: a height of 900 with a bar of 48
// leaves y from 0 to 852.
DesktopScreen screen(const QString& id, QRectF frame, double menuBar = 0) {
  return {id, frame, frame.adjusted(0, 0, 0, -menuBar), false};
}

// Gives each test one screen of 1440 by 900 with a 48-point menu bar. No controller exists until a
// test calls install(), so the store and model can be prepared first.
class DetachedChatPanelTest : public ModelFixture {
 protected:
  void SetUp() override { screens.screens_ = {screen(QStringLiteral("display-main"), QRectF(0, 0, 1440, 900), 48)}; }
  void TearDown() override {
    // The controller goes before the base class's teardown, because it was built on the fixture's
    // store and attached to a model.
    controller.reset();
    ModelFixture::TearDown();
  }
  // The returned reference is good until the next install() or the teardown, as either destroys
  // the controller.
  DesktopAIChatPanelController& install(AppModel& m) {
    controller = std::make_unique<DesktopAIChatPanelController>(store(), screens);
    controller->installPanel(m);
    return *controller;
  }

  // The chat detached from a shown dashboard: its window is up.
  DesktopAIChatPanelController& installDetachedAndShown(AppModel& m) {
    m.setAIChatIsDetached(true);
    auto& panels = install(m);
    // Setting the flag is not relied on to show anything; updateVisibility() applies it together
    // with the model's state.
    panels.dashboardIsVisible = true;
    panels.updateVisibility();
    return panels;
  }

  // Declared before the controller that is given it, so it is also destroyed later.
  FakeScreenProvider screens;
  std::unique_ptr<DesktopAIChatPanelController> controller;
};

TEST(DetachedChatPanelFrame, MaximumSizeKeepsAMarginButNeverGoesBelowTheInitialSize) {
  // Each dimension loses 48 and is then raised to the initial 430 by 520 on its own. So 477 by 567
  // would give 429 by 519 and becomes 430 by 520, while 478 by 900 gives exactly 430 by 852.
  const struct {
    QSizeF visible, expected;
  } cases[] = {
      {{1440, 875}, {1392, 827}},
      {{477, 567}, {430, 520}},
      {{478, 900}, {430, 852}},
      {{2560, 400}, {2512, 520}},
  };
  for (const auto& c : cases) EXPECT_EQ(detachedChatPanelMaximumSize(c.visible), c.expected) << c.visible.width();
}

// The saved frame is tried first, with its own size; the saved origin is tried only when the frame
// is missing or off every screen, and takes the current size. An empty result leaves the caller to
// centre the window.
TEST(DetachedChatPanelFrame, SavedFrameThenSavedOriginThenNothing) {
  const QList<DesktopScreen> screens{screen(QStringLiteral("a"), QRectF(0, 0, 1440, 900), 48),
                                     screen(QStringLiteral("b"), QRectF(1440, 0, 1280, 800))};
  // Two numbers in the table come from keeping the window on its screen: a top at 700 + 400 = 1100
  // exceeds 852, so y becomes 852 - 400 = 452; and the second screen ends at 2720, so x becomes
  // 2720 - 430 = 2290.
  const QSizeF current(430, 520), minimum(320, 340);
  const struct {
    std::optional<QString> frame, origin;
    std::optional<QRectF> expected;
  } cases[] = {
      // A frame on the second screen, whole.
      {QStringLiteral("{{1500, 100}, {600, 500}}"), std::nullopt, QRectF(1500, 100, 600, 500)},
      // Smaller than the minimum: raised at its origin.
      {QStringLiteral("{{100, 100}, {200, 100}}"), std::nullopt, QRectF(100, 100, 320, 340)},
      // Its top above the visible frame: pulled down until it can be grabbed.
      {QStringLiteral("{{100, 700}, {400, 400}}"), std::nullopt, QRectF(100, 452, 400, 400)},
      // A frame on a screen that is gone: the origin, at the current size.
      {QStringLiteral("{{5000, 100}, {600, 500}}"), QStringLiteral("{200, 50}"), QRectF(200, 50, 430, 520)},
      // Only the origin, touching the second screen's right edge.
      {std::nullopt, QStringLiteral("{2700, 100}"), QRectF(2290, 100, 430, 520)},
      // Both off every screen, or nothing saved: centring.
      {QStringLiteral("{{5000, 100}, {600, 500}}"), QStringLiteral("{-900, 0}"), std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, QStringLiteral("nothing"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restoredDetachedChatPanelFrame(c.frame, c.origin, current, minimum, screens), c.expected)
        << c.frame.value_or("-").toStdString() << " " << c.origin.value_or("-").toStdString();
  }
}

TEST_F(DetachedChatPanelTest, InstallBuildsTheWindowOnceAndRestoresItsFrame) {
  const QString saved = QStringLiteral("{{100, 120}, {500, 600}}");
  // Stored before install(), since the frame is restored while the panel is built.
  store().set(detachedChatPanelFrameKey, saved);
  auto& panels = install(model());
  auto* panel = panels.panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Orvanta AI Chat desktop module"));
  EXPECT_EQ(panel->windowLevel(), DesktopWindowLevel::normal);
  EXPECT_EQ(panel->frame(), QRectF(100, 120, 500, 600));
  EXPECT_EQ(panel->minimumFrameSize(), QSizeF(320, 340));
  // The visible frame of 1440 by 852 less 48 each way.
  EXPECT_EQ(panel->maximumFrameSize(), QSizeF(1392, 804));
  EXPECT_EQ(panel->minimumSize(), QSize(320, 340));
  // Building and restoring wrote nothing back.
  EXPECT_EQ(store().string(detachedChatPanelFrameKey), saved);
  // A value here would mean that restoring the frame had been taken for a move and saved.
  EXPECT_EQ(store().string(detachedChatPanelOriginKey), std::nullopt);
  // The chat's view waits for the window's first showing.
  EXPECT_EQ(panel->findChild<DetachedAIChatModuleRoot*>(), nullptr);

  // A second call, even with another model, changes nothing.
  AppModel other(store());
  panels.installPanel(other);
  EXPECT_EQ(panels.panel(), panel);
  EXPECT_EQ(panels.model(), &model());

  // Shown, and shown again, the window holds one chat card with its title.
  model().setAIChatIsDetached(true);
  panels.dashboardIsVisible = true;
  // hide() goes past the controller, so the second round checks that updateVisibility() shows the
  // window again and does not add a second chat card.
  for (int showing = 0; showing < 2; ++showing) {
    panels.updateVisibility();
    ASSERT_TRUE(panel->isVisible());
    panel->hide();
  }
  EXPECT_EQ(panel->findChildren<DetachedAIChatModuleRoot*>().size(), 1);
  auto* root = panel->findChild<DetachedAIChatModuleRoot*>();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->titleRow()->title(), "AI CHAT");
  ASSERT_NE(root->moduleContent(), nullptr);
}

TEST_F(DetachedChatPanelTest, NothingSavedCentresOnTheMainScreen) {
  auto& panels = install(model());
  // Centred in the visible frame, not the whole screen: (1440 - 430) / 2 = 505 and (852 - 520) / 2
  // = 166.
  EXPECT_EQ(panels.panel()->frame(), QRectF(505, 166, 430, 520));
}

TEST_F(DetachedChatPanelTest, MovesAndResizesSaveTheFrameAndItsOrigin) {
  auto& panels = install(model());
  auto* panel = panels.panel();
  panel->show();
  panel->moveByUser(QPointF(200, 150));
  EXPECT_EQ(store().string(detachedChatPanelFrameKey), QStringLiteral("{{200, 150}, {430, 520}}"));
  EXPECT_EQ(store().string(detachedChatPanelOriginKey), QStringLiteral("{200, 150}"));
  // A frame set by code is saved as well, not only a move by the user.
  panel->setFrame(QRectF(200, 150, 480, 560));
  EXPECT_EQ(store().string(detachedChatPanelFrameKey), QStringLiteral("{{200, 150}, {480, 560}}"));
  // The limits survive the programmatic frame.
  EXPECT_EQ(panel->maximumSize(), QSize(1392, 804));
}

TEST_F(DetachedChatPanelTest, ShownOnlyWhileDetachedAndOpenedFromTheMenuOrOnAShownDashboard) {
  auto& m = model();
  auto& panels = install(m);
  auto* panel = panels.panel();
  EXPECT_FALSE(panel->isVisible());
  // The rows follow one rule: detached, and either opened from the menu or both the dashboard and
  // the chat module shown. The fourth row needs neither of the last two; the fifth and sixth stay
  // hidden because the chat is not detached.
  const struct {
    bool detached, fromMenu, dashboard, shown, visible;
  } cases[] = {
      {true, false, true, true, true},   {true, false, true, false, false}, {true, false, false, true, false},
      {true, true, false, false, true},  {false, false, true, true, false}, {false, true, true, true, false},
  };
  for (const auto& c : cases) {
    m.setShowsAIChatModule(c.shown);
    m.setAIChatIsDetached(c.detached);
    m.setMenuLaunchedModule(c.fromMenu ? OptionalDesktopModule(DesktopModule::aiChat) : std::nullopt);
    panels.dashboardIsVisible = c.dashboard;
    panels.updateVisibility();
    EXPECT_EQ(panel->isVisible(), c.visible)
        << c.detached << c.fromMenu << c.dashboard << c.shown;
    // Opened from the menu it has a shadow and its sheet; otherwise neither.
    EXPECT_EQ(panel->hasShadow(), c.fromMenu);
  }
  // The last row left the panel hidden, and a hidden panel has to take the new appearance too.
  m.setUsesDarkDesktopAppearance(false);
  panels.updateVisibility();
  EXPECT_FALSE(panel->usesDarkAppearance());
}

// Opened from the menu and on screen, the window's sheet follows a switch of
// the appearance at once, and the window stays where it is.
TEST_F(DetachedChatPanelTest, AShownSheetFollowsTheAppearanceWithoutOrderingTheWindow) {
  auto& m = model();
  m.setUsesDarkDesktopAppearance(true);
  m.setAIChatIsDetached(true);
  m.setMenuLaunchedModule(DesktopModule::aiChat);
  auto& panels = install(m);
  auto* panel = panels.panel();
  // Nothing has called updateVisibility() here: installing on a chat already detached and opened
  // from the menu is enough to show the window.
  ASSERT_TRUE(panel->isVisible());
  ASSERT_EQ(panel->sheetColor(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.96f));
  EXPECT_TRUE(sheetFollowsTheAppearanceInPlace(m, *panel));
}

TEST_F(DetachedChatPanelTest, EscapeAndClosingPutTheChatBackIntoItsStack) {
  auto& m = model();
  // A second expanded module, there to show that Escape in the chat's window leaves it alone.
  m.expandModule(DesktopModule::weather, false);
  m.setAIChatIsDetached(true);
  auto& panels = install(m);
  panels.dashboardIsVisible = true;
  panels.updateVisibility();
  ASSERT_TRUE(panels.panel()->isVisible());

  QTest::keyClick(panels.panel(), Qt::Key_Escape);
  // The model changes on the key press itself; the check comes before updateVisibility(), which
  // afterwards hides the window.
  EXPECT_FALSE(m.aiChatIsDetached());
  // Only the chat collapses.
  EXPECT_EQ(m.expandedDesktopModule(), DesktopModule::weather);
  panels.updateVisibility();
  EXPECT_FALSE(panels.panel()->isVisible());

  m.setAIChatIsDetached(true);
  panels.updateVisibility();
  ASSERT_TRUE(panels.panel()->isVisible());
  // Closing the window takes the chat back just as Escape does, again without an
  // updateVisibility() call.
  panels.panel()->close();
  EXPECT_FALSE(m.aiChatIsDetached());
}

// The window's title row carries the module's options, as a card's does; its
// Close puts the chat back into its stack.
TEST_F(DetachedChatPanelTest, TheTitleRowOffersTheModulesOptionsWhoseClosePutsTheChatBack) {
  auto& m = model();
  auto& panels = installDetachedAndShown(m);
  ASSERT_TRUE(panels.panel()->isVisible());
  auto* root = panels.panel()->findChild<DetachedAIChatModuleRoot*>();
  ASSERT_NE(root, nullptr);
  auto* controls = root->findChild<ModulePresentationControls*>();
  ASSERT_NE(controls, nullptr);
  // isVisibleTo() asks whether the controls would show whenever the root does, so a hidden parent
  // further up does not matter.
  EXPECT_TRUE(controls->isVisibleTo(root));
  ASSERT_NE(controls->settingsButton(), nullptr);
  QAbstractButton* close = nullptr;
  for (auto* button : controls->findChildren<QAbstractButton*>()) {
    if (button->toolTip() == "Close") close = button;
  }
  ASSERT_NE(close, nullptr);
  // QTest can send a click to a hidden button too, so its visibility is checked first.
  ASSERT_TRUE(close->isVisibleTo(root));
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_FALSE(m.aiChatIsDetached());
}

TEST_F(DetachedChatPanelTest, TheTitleRowAndTheTopStripMoveThePanel) {
  auto& panels = installDetachedAndShown(model());
  auto* root = panels.panel()->findChild<DetachedAIChatModuleRoot*>();
  ASSERT_NE(root, nullptr);
  auto* strip = root->findChild<WindowDragArea*>(QStringLiteral("windowDragStrip"));
  auto* row = root->findChild<WindowDragArea*>(QStringLiteral("detachedChatTitleRow"));
  ASSERT_TRUE(strip && row);
  EXPECT_GE(row->height(), 28);
  // Pressed beside the title, which lets the press through to the row.
  for (WindowDragArea* area : {strip, row}) {
    // Taken anew for each area, because the drag of the strip has already moved the panel when the
    // row's turn comes.
    const QRectF before = panels.panel()->frame();
    const QPoint at(area->width() / 3, area->height() / 2);
    QTest::mousePress(area, Qt::LeftButton, {}, at);
    // Built by hand so that the event says the left button is held while no button changes. Its
    // global position lies 40 to the right of the press, which is how far the panel has to move.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(40, 0)), area->mapToGlobal(QPointF(at + QPoint(40, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, at + QPoint(40, 0));
    EXPECT_NEAR(panels.panel()->frame().x(), before.x() + 40, 1) << area->objectName().toStdString();
  }
}

// The controller outlives the model it was installed with, so it must notice the deletion: model()
// turns null, and the key press and the update then have to pass without touching the old model.
TEST_F(DetachedChatPanelTest, AGoneModelLeavesEscapeAndUpdatesInert) {
  auto gone = std::make_unique<AppModel>(store());
  gone->setAIChatIsDetached(true);
  auto& panels = install(*gone);
  gone.reset();
  EXPECT_EQ(panels.model(), nullptr);
  QTest::keyClick(panels.panel(), Qt::Key_Escape);
  panels.dashboardIsVisible = true;
  panels.updateVisibility();
  EXPECT_FALSE(panels.panel()->isVisible());
}

}  // namespace
