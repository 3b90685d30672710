#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <QHBoxLayout>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/panels/DesktopExpandedModuleHeight.h"
#include "app/kit/panels/DesktopExpandedModulePanelController.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopPanelController.h"
#include "app/kit/panels/DetachedChatPanelRoot.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/kit/desktop-panels/X11Atoms.h"
#include "tests/app/kit/panels/panels/PanelFixture.h"
#include "tests/app/support/ShownSheetSwitch.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

class ExpandedPanelTest : public PanelFixture {
 protected:
  void SetUp() override {
    screens.screens_ = {panelScreen(QStringLiteral("display-main"), QRectF(0, 0, 1440, 900), 48)};
  }
  std::unique_ptr<DesktopExpandedModulePanelController> makeController() {
    return std::make_unique<DesktopExpandedModulePanelController>(store(), screens, ExpandedModuleContentMaker{});
  }
  // A started controller whose dashboard shows.
  std::unique_ptr<DesktopExpandedModulePanelController> startOnTheVisibleDashboard() {
    auto controller = makeController();
    controller->start(model());
    controller->dashboardIsVisible = true;
    return controller;
  }
};

TEST_F(ExpandedPanelTest, HeightEstimatesScaleTheBaseAndAddTheMargin) {
  auto& m = model();
  m.setAppFontSize(AppFontSize::standard);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::temperature), 153);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::rorirEvizar), 425 + 28);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::vocabularyStudy), 272 + 28);

  m.setEarthquakeDisplayCount(0);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::earthquakes), 126 + 28);
  m.setEarthquakeDisplayCount(12);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::earthquakes), 318 + 28);

  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::todoList), 94 + 28);
  m.modifyTodoItems([](DesktopTodoItems& items) {
    for (int index = 0; index < 10; ++index) {
      DesktopTodoItem item;
      item.id = QUuid::createUuid();
      item.text = QStringLiteral("task %1").arg(index);
      items.append(item);
    }
    return true;
  });
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::todoList), 234 + 28);

  // The chat's height is its stack height, detached or not.
  const double chat = desktopExpandedModuleEstimatedHeight(m, DesktopModule::aiChat);
  m.setAIChatIsDetached(!m.aiChatIsDetached());
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::aiChat), chat);

  // The media editor with clips in video mode, and empty.
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::videoEditor), 157 + 28);
  editor->clips = false;
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::videoEditor), 146 + 28);

  m.setAppFontSize(AppFontSize::large);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::documents), 1.18 * 660 + 28);
  m.setAppFontSize(AppFontSize::small);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::documents), 660 + 28);
}

// An editor made to be measured would be empty until its archive is read:
// the estimate makes none.
TEST_F(ExpandedPanelTest, TheMediaEditorsHeightIsEstimatedWithoutMakingIt) {
  editorOnFirstUse = true;
  auto& m = model();
  m.setAppFontSize(AppFontSize::standard);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::videoEditor), 146 + 28);
  EXPECT_EQ(editorsMade, 0);
  ASSERT_NE(m.videoEditor(), nullptr);
  EXPECT_DOUBLE_EQ(desktopExpandedModuleEstimatedHeight(m, DesktopModule::videoEditor), 157 + 28);
  EXPECT_EQ(editorsMade, 1);
}

TEST(ExpandedPanelFrame, RectanglesReadAsTheyAreWrittenAndLeniently) {
  EXPECT_EQ(rectString(QRectF(10, 20.5, 720, 520)), QStringLiteral("{{10, 20.5}, {720, 520}}"));
  EXPECT_EQ(rectFromString(QStringLiteral("{{10, 20.5}, {720, 520}}")), QRectF(10, 20.5, 720, 520));
  EXPECT_EQ(rectFromString(QStringLiteral("{{-30, 4e2}, {5, 6}}")), QRectF(-30, 400, 5, 6));
  EXPECT_EQ(rectFromString(QStringLiteral("not a rectangle")), QRectF());
  EXPECT_EQ(rectFromString(QStringLiteral("{{1, 2}}")), QRectF(1, 2, 0, 0));
}

TEST(ExpandedPanelFrame, SavedFramesAreEnlargedKeptOnScreenOrDropped) {
  const QList<DesktopScreen> screens{panelScreen(QStringLiteral("a"), QRectF(0, 0, 1440, 900), 48),
                                     panelScreen(QStringLiteral("b"), QRectF(1440, 0, 1280, 800))};
  const QSizeF minimum(520, 320);
  struct Case {
    const char* saved;
    std::optional<QRectF> expected;
  };
  const Case cases[] = {
      // Too small: the minimum size at the saved origin.
      {"{{100, 100}, {300, 200}}", QRectF(100, 100, 520, 320)},
      // On the second screen, whole.
      {"{{1500, 100}, {800, 600}}", QRectF(1500, 100, 800, 600)},
      // Its top edge above the visible frame: pulled down under it.
      {"{{100, 700}, {600, 400}}", QRectF(100, 452, 600, 400)},
      // Touching the screen by a sliver at its left edge: the strip comes back on.
      {"{{-719, 100}, {720, 520}}", QRectF(0, 100, 720, 520)},
      // Hanging below the screen with only its top on it: the strip stays reachable.
      {"{{100, -500}, {600, 510}}", QRectF(100, -484, 600, 510)},
      // On a monitor no longer attached.
      {"{{4000, 100}, {720, 520}}", std::nullopt},
      // No rectangle: the zero rectangle, enlarged at the origin.
      {"garbage", QRectF(0, 0, 520, 320)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restoredExpandedModulePanelFrame(QString::fromLatin1(c.saved), minimum, screens), c.expected)
        << c.saved;
  }
}

TEST(ExpandedPanelFrame, MaximumSizeFollowsTheMainScreen) {
  EXPECT_EQ(expandedModulePanelMaximumSize(QSizeF(1440, 852)), QSizeF(1392, 804));
  EXPECT_EQ(expandedModulePanelMaximumSize(QSizeF(700, 500)), QSizeF(720, 520));
}

TEST_F(ExpandedPanelTest, StartRestoresTheSavedFrameOrCentres) {
  store().set(expandedModulePanelFrameKey, QStringLiteral("{{4000, 100}, {300, 200}}"));
  auto owner = makeController();
  auto& controller = *owner;
  controller.start(model());
  ASSERT_NE(controller.panel(), nullptr);
  // Off every screen: centred at the size it was made with.
  EXPECT_EQ(controller.panel()->frame(), QRectF(360, 166, 720, 520));
  EXPECT_EQ(controller.panel()->maximumFrameSize(), QSizeF(1392, 804));
  // Restoring wrote nothing back.
  EXPECT_EQ(store().string(expandedModulePanelFrameKey), QStringLiteral("{{4000, 100}, {300, 200}}"));

  // A move by the user is saved at once.
  controller.panel()->show();
  controller.panel()->moveByUser(QPointF(200, 150));
  EXPECT_EQ(store().string(expandedModulePanelFrameKey), QStringLiteral("{{200, 150}, {720, 520}}"));
  // The frame stays resizable within its limits after the move.
  EXPECT_EQ(controller.panel()->minimumSize(), QSize(520, 320));
  EXPECT_EQ(controller.panel()->maximumSize(), QSize(1392, 804));
}

TEST_F(ExpandedPanelTest, ShowsTheExpandedModuleOnlyWhenItMay) {
  auto owner = makeController();
  auto& controller = *owner;
  auto& m = model();
  controller.start(m);
  auto* panel = controller.panel();
  controller.dashboardIsVisible = true;

  m.expandModule(DesktopModule::weather, false);
  controller.updatePresentation();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(controller.presentedModule(), DesktopModule::weather);
  EXPECT_FALSE(panel->hasShadow());

  // Rado Redozuz keeps the window out, though a module stays expanded.
  m.showFullDesktop(DesktopModule::weather);
  controller.updatePresentation();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(controller.presentedModule(), std::nullopt);
  m.exitFullDesktop();

  // Columns hidden: only a module opened from the menu shows, on its sheet.
  controller.dashboardIsVisible = false;
  controller.updatePresentation();
  EXPECT_FALSE(panel->isVisible());
  m.openModuleFromMenu(DesktopModule::calendar);
  controller.updatePresentation();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(controller.presentedModule(), DesktopModule::calendar);
  EXPECT_TRUE(panel->hasShadow());
  ASSERT_TRUE(panel->sheetColor().has_value());
  // The shown sheet follows a switch of the appearance where it stands.
  EXPECT_TRUE(sheetFollowsTheAppearanceInPlace(m, *panel));

  m.collapseModule(std::nullopt);
  controller.updatePresentation();
  EXPECT_FALSE(panel->isVisible());
}

// The title bar's symbol is drawn at the title's font and follows the text
// size; the texts and controls of the title bar and of the module's content
// stand on the palette's shadow, also after a change of the appearance
// rebuilds them.
TEST_F(ExpandedPanelTest, TheRootsSymbolFollowsTheTextSizeAndItsTextsCastTheShadow) {
  auto& m = model();
  // A module view with a text and a control of its own.
  registerModuleView(DesktopModule::calendar, [](AppModel&, QWidget* parent) -> QWidget* {
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->addWidget(new QLabel(QStringLiteral("Today"), view));
    column->addWidget(new QPushButton(QStringLiteral("Add event"), view));
    return view;
  });
  m.expandModule(DesktopModule::calendar, false);
  DesktopExpandedModuleRoot root(m);
  root.resize(720, 520);
  root.show();
  const auto symbolSide = [&] {
    // The content is rebuilt for the new size; the old one goes later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return root.findChild<QLabel*>("expandedTitleSymbol")->pixmap().deviceIndependentSize().toSize();
  };
  for (const auto& [size, side] : {std::pair{AppFontSize::small, 9}, std::pair{AppFontSize::extraLarge, 14},
                                   std::pair{AppFontSize::standard, 10}}) {
    m.setAppFontSize(size);
    EXPECT_EQ(symbolSide(), QSize(side, side)) << rawValueString(size).toStdString();
  }
  for (const bool dark : {false, true}) {
    m.setUsesDarkDesktopAppearance(dark);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QColor shadow = DesktopDashboardPalette::forDarkAppearance(dark).shadow;
    for (const char* name : {"expandedTitle", "expandedTitleSymbol"}) {
      const auto* effect =
          qobject_cast<QGraphicsDropShadowEffect*>(root.findChild<QWidget*>(name)->graphicsEffect());
      ASSERT_NE(effect, nullptr) << name;
      EXPECT_EQ(effect->color(), shadow) << name;
      EXPECT_EQ(effect->blurRadius(), 2) << name;
      EXPECT_EQ(effect->offset(), QPointF(0, 1)) << name;
    }
    // The title bar's controls and the module's own texts and controls alike.
    const auto buttons = root.findChildren<QAbstractButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (const QAbstractButton* button : buttons)
      EXPECT_NE(button->graphicsEffect(), nullptr) << button->objectName().toStdString();
    const auto* content = root.findChild<QScrollArea*>("expandedContentScroll")->widget();
    const auto labels = content->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels) {
      if (label->isHidden() || label->text().isEmpty()) continue;
      bool coveredAbove = false;
      for (const QWidget* up = label->parentWidget(); up && up != content; up = up->parentWidget())
        coveredAbove = coveredAbove || up->graphicsEffect() != nullptr;
      if (coveredAbove) continue;
      const auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect());
      ASSERT_NE(effect, nullptr) << label->text().toStdString();
      EXPECT_EQ(effect->color(), shadow) << label->text().toStdString();
    }
    EXPECT_EQ(root.graphicsEffect(), nullptr) << "one effect over the whole root";
  }
  registerModuleView(DesktopModule::calendar, {});
}

// Escape or closing the window collapses every module, a chat detached
// beside it too.
TEST_F(ExpandedPanelTest, EscapeAndClosingCollapseEveryModule) {
  auto owner = makeController();
  auto& controller = *owner;
  auto& m = model();
  controller.start(m);
  controller.dashboardIsVisible = true;

  m.expandModule(DesktopModule::aiChat, false);
  m.expandModule(DesktopModule::calculator, true);
  ASSERT_TRUE(m.aiChatIsDetached());
  controller.updatePresentation();
  QTest::keyClick(controller.panel(), Qt::Key_Escape);
  EXPECT_EQ(m.expandedDesktopModule(), std::nullopt);
  EXPECT_FALSE(m.aiChatIsDetached());

  m.expandModule(DesktopModule::aiChat, false);
  m.expandModule(DesktopModule::calculator, true);
  controller.updatePresentation();
  controller.panel()->close();
  EXPECT_EQ(m.expandedDesktopModule(), std::nullopt);
  EXPECT_FALSE(m.aiChatIsDetached());
  controller.updatePresentation();
  EXPECT_FALSE(controller.panel()->isVisible());

  // The window comes back for the next module.
  m.expandModule(DesktopModule::moon, false);
  controller.updatePresentation();
  EXPECT_TRUE(controller.panel()->isVisible());
}

// A detached panel steps aside for the detached chat: beside it on the side
// with room, or to the edge of the wider side.
TEST_F(ExpandedPanelTest, AFrameBesideTheChatTakesTheSideWithRoom) {
  const QRectF visible(0, 0, 1440, 852);
  const struct {
    QRectF frame, kept;
    double left;
  } cases[] = {
      {{100, 100, 300, 200}, {600, 100, 400, 400}, 100},  // clear of it: stays
      {{500, 100, 300, 200}, {600, 100, 400, 400}, 1012},  // room on the right
      {{900, 100, 300, 200}, {1000, 100, 400, 400}, 688},  // only on the left
      {{300, 100, 720, 200}, {400, 100, 400, 400}, 720},  // neither: the wider side's edge
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(frameBeside(c.frame, c.kept, visible).left(), c.left) << c.kept.left();
}

// As in Rado Redozuz, a first Escape over the expanded image editor cancels
// the canvas's unfinished edit (a crop drawn, a stroke begun) and stays.
TEST_F(ExpandedPanelTest, EscapeCancelsAnImageCanvasEditBeforeCollapsing) {
  const auto owner = startOnTheVisibleDashboard();
  auto& controller = *owner;
  auto& m = model();

  m.expandModule(DesktopModule::imageEditor, false);
  controller.updatePresentation();
  image->canvasEdit = true;
  QTest::keyClick(controller.panel(), Qt::Key_Escape);
  EXPECT_EQ(image->cancelRequests, 1);
  EXPECT_EQ(m.expandedDesktopModule(), DesktopModule::imageEditor);
  QTest::keyClick(controller.panel(), Qt::Key_Escape);
  EXPECT_EQ(image->cancelRequests, 1);
  EXPECT_EQ(m.expandedDesktopModule(), std::nullopt);
}

// Without a compositor a sheet's see-through corners would show black: the
// window is cut to the sheet's rounded shape; with one, or without a sheet,
// it is whole.
TEST(ExpandedModulePanelLevel, WithoutACompositorTheSheetsWindowHasItsRoundedShape) {
  FakeScreenProvider screens;
  screens.screens_ = {panelScreen(QStringLiteral("a"), QRectF(0, 0, 1280, 800))};
  struct Case {
    bool composited, shadow, cut;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    ExpandedModulePanel panel(screens);
    panel.isComposited = [&c] { return c.composited; };
    panel.applyAppearance(c.shadow, true);
    panel.show();
    panel.resize(400, 300);
    ASSERT_EQ(panel.size(), QSize(400, 300));
    EXPECT_EQ(!panel.mask().isEmpty(), c.cut) << "composited " << c.composited << ", shadow " << c.shadow;
    if (!c.cut) continue;
    EXPECT_FALSE(panel.mask().contains(QPoint(1, 1)));
    EXPECT_FALSE(panel.mask().contains(QPoint(398, 298)));
    EXPECT_TRUE(panel.mask().contains(QPoint(200, 150)));
    EXPECT_TRUE(panel.mask().contains(QPoint(200, 1)));
    panel.resize(500, 320);
    EXPECT_TRUE(panel.mask().contains(QPoint(480, 160))) << "the cut follows the size";
  }
}

// The windows' one question: a test's answer when given, else the server's.
TEST(DesktopCompositor, AGivenAnswerStandsInForTheServers) {
  EXPECT_FALSE(compositorAnswer([] { return false; }));
  EXPECT_TRUE(compositorAnswer([] { return true; }));
  EXPECT_EQ(compositorAnswer(std::function<bool()>()), desktopIsComposited());
}

// The cut takes the pixels the rounded fill covers about half or more: none at
// any edge that would show dark through a missing compositor, none cut
// that the fill paints.
TEST(DesktopCompositor, TheRoundedShapeHoldsThePixelsTheFillCovers) {
  const struct {
    QSize size;
    double radius;
  } cases[] = {{{400, 300}, 18}, {{360, 420}, 14}, {{61, 43}, 7}, {{40, 20}, 14}};
  for (const auto& c : cases) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), c.size), c.radius, c.radius);
    QImage fill(c.size, QImage::Format_ARGB32_Premultiplied);
    fill.fill(Qt::transparent);
    QPainter painter(&fill);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::white);
    painter.end();
    const QRegion shape = roundedWindowShape(QRectF(QPointF(0, 0), c.size), c.radius);
    for (int y = 0; y < c.size.height(); ++y) {
      for (int x = 0; x < c.size.width(); ++x) {
        const int covered = qAlpha(fill.pixel(x, y));
        if (shape.contains(QPoint(x, y))) {
          ASSERT_GE(covered, 100) << x << "," << y << " in " << c.size.width() << "x" << c.size.height();
        } else {
          ASSERT_LE(covered, 156) << x << "," << y << " in " << c.size.width() << "x" << c.size.height();
        }
      }
    }
  }
}

// A module opened from its card has no sheet but its card's rounded fill:
// without a compositor the window is cut to the card, as the detached chat's
// is; the full-desktop panel fills the screen and stays whole.
TEST_F(ExpandedPanelTest, WithoutACompositorACardsWindowHasTheCardsShapeAndTheFullDesktopStaysWhole) {
  const auto cutToTheCard = [](const QWidget& window) {
    const QRegion mask = window.mask();
    const int right = window.width() - 1, bottom = window.height() - 1;
    return !mask.contains(QPoint(2, 2)) && !mask.contains(QPoint(right - 2, bottom - 2)) &&
           mask.contains(QPoint(6, 6)) && mask.contains(QPoint(window.width() / 2, 0)) &&
           mask.contains(QPoint(window.width() / 2, window.height() / 2));
  };
  for (const bool composited : {false, true}) {
    DesktopExpandedModulePanelController controller(
        store(), screens, [](AppModel& model, QWidget* parent) { return new DesktopExpandedModuleRoot(model, parent); });
    controller.start(model());
    auto* panel = controller.panel();
    panel->isComposited = [composited] { return composited; };
    controller.dashboardIsVisible = true;
    model().expandModule(DesktopModule::calculator, false);
    controller.updatePresentation();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_FALSE(panel->hasShadow());
    if (composited) {
      EXPECT_TRUE(panel->mask().isEmpty());
    } else {
      EXPECT_TRUE(cutToTheCard(*panel)) << "the card's corners would show black";
      panel->resize(panel->width() + 40, panel->height() + 30);
      EXPECT_TRUE(cutToTheCard(*panel)) << "the cut follows the size";
    }
    model().collapseModule(std::nullopt);
  }

  ExpandedModulePanel chat(screens);
  chat.isComposited = [] { return false; };
  auto* layout = new QVBoxLayout(&chat);
  layout->addWidget(new DetachedAIChatModuleRoot(model(), &chat));
  chat.applyAppearance(false, true);
  chat.show();
  chat.resize(400, 420);
  EXPECT_TRUE(cutToTheCard(chat));

  DesktopFullDesktopPanelController full(screens);
  full.start(model());
  full.panel()->isComposited = [] { return false; };
  model().showFullDesktop(DesktopModule::clock);
  full.dashboardIsVisible = true;
  full.updatePanel();
  ASSERT_TRUE(full.panel()->isVisible());
  EXPECT_TRUE(full.panel()->mask().isEmpty());
  model().exitFullDesktop();
}

TEST(ExpandedModulePanelLevel, AppearanceBringsAPanelBackToTheNormalLevel) {
  FakeScreenProvider screens;
  screens.screens_ = {panelScreen(QStringLiteral("a"), QRectF(0, 0, 1280, 800))};
  ExpandedModulePanel panel(screens, DesktopWindowLevel::desktop);
  EXPECT_EQ(panel.windowLevel(), DesktopWindowLevel::desktop);
  EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
  panel.applyAppearance(false, true);
  EXPECT_EQ(panel.windowLevel(), DesktopWindowLevel::normal);
  EXPECT_FALSE(panel.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
  EXPECT_EQ(panel.sheetColor(), std::nullopt);
}

}  // namespace
