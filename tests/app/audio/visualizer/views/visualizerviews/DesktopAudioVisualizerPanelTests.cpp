/*
 * Tests the floating audio visualizer panel at two levels. The pure frame functions for pinching
 * and for restoring a saved frame are checked with plain numbers. The controller then runs against
 * a fake screen provider and the fixture's model and store. A test sets up the model or store,
 * lets the fixture build the controller on first use, and calls updatePanelVisibility after
 * changing what decides whether the panel shows. Panel frame, stored frame text and the root's
 * contents are then read back through the controller.
 */
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>

#include <array>

#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"
#include "app/audio/visualizer/views/DesktopAudioVisualizerPanel.h"
#include "app/created-modules/programs/views/ModuleVisualResources.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

struct PinchCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold just
  // letters and digits, as gtest requires.
  const char* name;
  QRectF frame;
  // Relative change of size: 0.2 asks for 1.2 times the frame, -0.3 for 0.7 times.
  double magnification;
  QRectF expected;
};

class AudioVisualizerPinch : public ::testing::TestWithParam<PinchCase> {};

TEST_P(AudioVisualizerPinch, ScalesAboutTheCentreWithinLimits) {
  const auto& c = GetParam();
  const QRectF bounds(0, 0, 1600, 1000);
  // The smallest and largest sizes are passed in, here 360 by 220 and the bounds less 24 on every
  // side. QRectF compares with a tolerance, so the thirds in the table need not match bit for bit.
  EXPECT_EQ(audioVisualizerPinchFrame(c.frame, c.magnification, bounds, QSizeF(360, 220), QSizeF(1552, 952)),
            c.expected);
}

// One pinch step changes the size by at most 0.28 either way. In "grows", 0.5 counts as 0.28: 500
// by 300 becomes 640 by 384, and the centre (650, 450) puts the corner at (330, 258). In
// "shrinks", the height limit raises the factor to 220/300, and the width uses the same factor,
// which keeps the proportions. In "keptInside", 600 by 360 about (250, 150) would start at (-50,
// -30) and is pushed to (0, 0). A frame without width comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Steps, AudioVisualizerPinch,
    ::testing::Values(PinchCase{"grows", QRectF(400, 300, 500, 300), 0.5, QRectF(330, 258, 640, 384)},
                      // 0.72 would go below the minimum height: the minimum decides.
                      PinchCase{"shrinks", QRectF(400, 300, 500, 300), -0.5, QRectF(650 - 550.0 / 3, 340, 1100.0 / 3, 220)},
                      PinchCase{"shrinksFreely", QRectF(400, 300, 1000, 600), -0.5, QRectF(540, 384, 720, 432)},
                      PinchCase{"atMinimum", QRectF(400, 300, 360, 220), -0.3, QRectF(400, 300, 360, 220)},
                      PinchCase{"atMaximum", QRectF(24, 24, 1552, 952), 0.3, QRectF(24, 24, 1552, 952)},
                      // Near the lower-left corner, it stays inside.
                      PinchCase{"keptInside", QRectF(0, 0, 500, 300), 0.2, QRectF(0, 0, 600, 360)},
                      PinchCase{"degenerate", QRectF(10, 10, 0, 300), 0.2, QRectF(10, 10, 0, 300)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioVisualizerPanelFrame, RestoresOnlyWhereAScreenIs) {
  const QList<DesktopScreen> screens{{QStringLiteral("display-a"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 970)}};
  const QSizeF minimum(360, 220);
  // Nothing stored gives no frame, which differs from unreadable text below.
  EXPECT_FALSE(restoredAudioVisualizerPanelFrame(std::nullopt, minimum, screens));
  // The stored 200 by 100 is below the minimum, so both sides are raised to 360 by 220 while the
  // origin stays at (100, 100).
  EXPECT_EQ(restoredAudioVisualizerPanelFrame(QStringLiteral("{{100, 100}, {200, 100}}"), minimum, screens),
            QRectF(100, 100, 360, 220));
  // The size is fine here, but x = 4000 lies beyond the screen's right edge at 1600, so the frame
  // is refused rather than moved.
  EXPECT_FALSE(restoredAudioVisualizerPanelFrame(QStringLiteral("{{4000, 100}, {620, 340}}"), minimum, screens));
  // Text that is no rectangle is the zero rectangle, widened and kept.
  EXPECT_EQ(restoredAudioVisualizerPanelFrame(QStringLiteral("garbage"), minimum, screens), QRectF(0, 0, 360, 220));
}

// Holds a controller over the fixture's model and store, with one 1600 by 1000 screen that a test
// can swap while the controller lives.
class DesktopAudioVisualizerPanelTest : public ModelFixture {
 protected:
  void SetUp() override {
    screens.screens_ = {{QStringLiteral("display-a"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000)}};
  }
  void TearDown() override {
    // The controller was given the fixture's store and model, so it goes before the base class
    // tears down.
    controller.reset();
    ModelFixture::TearDown();
  }
  // Builds and installs the controller on the first call and returns the same one afterwards. A
  // test that needs a stored frame or a model state in place at installation must set it before
  // this call.
  DesktopAudioVisualizerPanelController& panels() {
    if (!controller) {
      controller = std::make_unique<DesktopAudioVisualizerPanelController>(store(), screens);
      controller->install(model());
    }
    return *controller;
  }
  // Opened from the search while hidden from the desktop.
  DesktopAudioVisualizerPanelController& openedFromTheSearch() {
    model().setModule(DesktopModule::audioVisualizer, false);
    auto& opened = panels();
    model().openModuleFromMenu(DesktopModule::audioVisualizer);
    // dashboardIsVisible is left untouched: a launch from the menu has to show the panel without
    // it.
    opened.updatePanelVisibility();
    return opened;
  }

  // Declared before the controller, so it is destroyed after it. The controller must see later
  // changes to screens_, as the test with the display that goes away relies on.
  FakeScreenProvider screens;
  std::unique_ptr<DesktopAudioVisualizerPanelController> controller;
};

// Walks one panel through the conditions in turn. Detached alone is not enough, the dashboard must
// be visible too, and removing the module from the desktop hides the panel again. A launch from
// the menu overrides both and adds the shadow.
TEST_F(DesktopAudioVisualizerPanelTest, ShowsWhileDetachedOnTheVisibleDashboard) {
  model().setShowsAudioVisualizerModule(true);
  auto& controller = panels();
  // The panel exists from installation on, even while hidden, and has its default size of 620 by
  // 340 when no frame is stored.
  ASSERT_TRUE(controller.panel());
  EXPECT_FALSE(controller.panel()->isVisible());
  EXPECT_EQ(controller.panel()->frame().size(), QSizeF(620, 340));
  model().setAudioVisualizerIsDetached(true);
  controller.updatePanelVisibility();
  EXPECT_FALSE(controller.panel()->isVisible()) << "the dashboard is hidden";
  controller.dashboardIsVisible = true;
  controller.updatePanelVisibility();
  EXPECT_TRUE(controller.panel()->isVisible());
  EXPECT_FALSE(controller.panel()->hasShadow());
  model().setShowsAudioVisualizerModule(false);
  controller.updatePanelVisibility();
  EXPECT_FALSE(controller.panel()->isVisible()) << "not on the desktop";
  // From the menu it shows anyway, with a shadow.
  model().setMenuLaunchedModule(DesktopModule::audioVisualizer);
  controller.dashboardIsVisible = false;
  controller.updatePanelVisibility();
  EXPECT_TRUE(controller.panel()->isVisible());
  EXPECT_TRUE(controller.panel()->hasShadow());
  // Escape puts the visualizer back on its card.
  controller.panel()->escapeKeyAction();
  EXPECT_FALSE(model().audioVisualizerIsDetached());
  // Escape has to end the menu launch as well as the detached state, or this update would leave
  // the panel showing.
  controller.updatePanelVisibility();
  EXPECT_FALSE(controller.panel()->isVisible());
}

TEST_F(DesktopAudioVisualizerPanelTest, SavesAndRestoresItsFrame) {
  // Stored before the first panels() call, because the frame is read when the controller is set
  // up.
  store().set(audioVisualizerPanelFrameKey, QStringLiteral("{{100, 100}, {200, 100}}"));
  auto& controller = panels();
  EXPECT_EQ(controller.panel()->frame(), QRectF(100, 100, 360, 220));
  EXPECT_EQ(store().string(audioVisualizerPanelFrameKey), QStringLiteral("{{100, 100}, {200, 100}}"))
      << "restoring is no move of the user's";
  // The step is limited as in the pinch table, so 0.5 acts as 0.28: 360 * 1.28 = 460.8 and 220 *
  // 1.28 = 281.6. Unlike restoring, this writes the new frame to the store.
  controller.resizeWindow(0.5);
  const QRectF grown = controller.panel()->frame();
  EXPECT_NEAR(grown.width(), 460.8, 1);
  EXPECT_NEAR(grown.height(), 281.6, 1);
  EXPECT_EQ(store().string(audioVisualizerPanelFrameKey), rectString(grown));
  // A display that went away: back to the main screen.
  screens.screens_ = {{QStringLiteral("display-b"), QRectF(3000, 0, 800, 600), QRectF(3000, 0, 800, 600)}};
  controller.keepPanelOnScreen();
  EXPECT_TRUE(QRectF(3000, 0, 800, 600).contains(controller.panel()->frame().center()));
  // The limit follows the new screen: 800 - 48 by 600 - 48, which is 24 free on every side.
  EXPECT_EQ(controller.maximumSize(), QSizeF(752, 552));
}

// With no stored frame the width starts at 620, the drag takes it to 700 and the pinch to 770. The
// one-pixel tolerance allows for rounding to whole window pixels.
TEST_F(DesktopAudioVisualizerPanelTest, EdgesResizeAndPinchesScale) {
  model().setShowsAudioVisualizerModule(true);
  model().setAudioVisualizerIsDetached(true);
  auto& controller = panels();
  controller.dashboardIsVisible = true;
  controller.updatePanelVisibility();
  auto* surface = controller.root()->surface();
  const QRectF start = controller.panel()->frame();
  // A drag from the right edge widens the window; the left edge stays.
  const QPoint edge(surface->width() - 2, surface->height() / 2);
  QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, edge);
  // A move during a drag names no changed button but reports the left one as held, so the event is
  // built by hand with both values. sendEvent delivers it at once.
  QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(80, 0)), surface->mapToGlobal(QPointF(edge + QPoint(80, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface, &move);
  QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, edge + QPoint(80, 0));
  const QRectF widened = controller.panel()->frame();
  EXPECT_NEAR(widened.width(), start.width() + 80, 1);
  EXPECT_NEAR(widened.left(), start.left(), 1);
  // The dragged frame is already stored once the button is released.
  EXPECT_EQ(store().string(audioVisualizerPanelFrameKey), rectString(widened));
  // A pinch scales about the centre.
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10),
                            QPointF(10, 10), QPointF(10, 10), 0.1, QPointF(), 0);
  QCoreApplication::sendEvent(surface, &pinch);
  // The value 0.1 is inside the step limit and applies in full. The gesture sits at (10, 10), yet
  // the centre stays put: the pointer's place does not steer the scaling.
  EXPECT_NEAR(controller.panel()->frame().width(), widened.width() * 1.1, 1);
  EXPECT_NEAR(controller.panel()->frame().center().x(), widened.center().x(), 1);
}

TEST_F(DesktopAudioVisualizerPanelTest, ShowsTheCanvasOnlyWhileActive) {
  model().setShowsAudioVisualizerModule(true);
  model().setAudioVisualizerIsDetached(true);
  auto& controller = panels();
  controller.dashboardIsVisible = true;
  controller.updatePanelVisibility();
  ASSERT_TRUE(controller.root());
  // Compared with the model's own rule instead of a fixed answer, so the canvas must exist exactly
  // when that rule calls the module active.
  EXPECT_EQ(controller.root()->canvas() != nullptr, isModuleVisualResourceActive(model(), DesktopModule::audioVisualizer));
}

// Opened from the search while hidden from the desktop, the panel still
// holds the canvas, and says why nothing moves when nothing can be captured.
TEST_F(DesktopAudioVisualizerPanelTest, FromTheSearchItShowsTheCanvasAndTheCaptureState) {
  auto& controller = openedFromTheSearch();
  EXPECT_TRUE(controller.panel()->isVisible());
  ASSERT_TRUE(controller.root());
  EXPECT_NE(controller.root()->canvas(), nullptr);
  // The expectations below hold just for a model without a capture service, so the test stops here
  // if the fixture ever gains one.
  ASSERT_EQ(model().systemAudioVisualizer(), nullptr);  // this fixture installs no capture service
  // isHidden tells whether the widget itself was hidden, whatever its parents do. The controls
  // stay for their message while the button, which would have nothing to start, is hidden.
  EXPECT_FALSE(controller.root()->captureControls()->isHidden());
  EXPECT_TRUE(controller.root()->captureButton()->isHidden());
  auto* text = controller.root()->captureControls()->findChild<QLabel*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("System audio capture is unavailable."));
}

// The panel's content casts its soft shadow in the palette's colour: the
// header's controls through an effect, the moving canvas in its own paint
// pass, with no effect on it.
TEST_F(DesktopAudioVisualizerPanelTest, TheHeaderAndTheCanvasCastTheShadow) {
  auto& controller = openedFromTheSearch();
  ASSERT_TRUE(controller.root());
  auto* header = controller.root()->findChild<QWidget*>(QStringLiteral("expandedAudioVisualizerHeader"));
  ASSERT_NE(header, nullptr);
  for (const bool dark : {true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    // Fetched again after each change of appearance, since the effect may be replaced. The cast
    // gives null both for no effect and for one of another kind.
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(header->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->color(), DesktopDashboardPalette::forDarkAppearance(dark).shadow) << dark;
    EXPECT_EQ(shadow->blurRadius(), 2);
    EXPECT_EQ(shadow->offset(), QPointF(0, 1));
    ASSERT_NE(controller.root()->canvas(), nullptr);
    EXPECT_EQ(controller.root()->canvas()->contentShadow(), DesktopDashboardPalette::forDarkAppearance(dark).shadow);
  }
  EXPECT_EQ(controller.root()->canvas()->graphicsEffect(), nullptr);
}

}  // namespace

namespace {

// The window holds its header, drag area and capture controls only while
// the visualizer may show; otherwise it is empty and clear.
// The capture's button is a plain text button in the hover style, as the
// card's START: the palette's ink, no frame or ground, the text size's font.
TEST_F(DesktopAudioVisualizerPanelTest, TheCaptureButtonIsAPlainHoverButtonInTheInk) {
  auto& controller = openedFromTheSearch();
  ASSERT_TRUE(controller.root());
  auto* button = qobject_cast<HoverButton*>(controller.root()->captureButton());
  ASSERT_NE(button, nullptr);
  // An invalid QColor means that no ground colour is set.
  EXPECT_FALSE(button->groundColor().isValid());
  for (const bool dark : {true, false}) {
    // The appearance and the text size change after the button was made, so its ink and font must
    // follow the model live. Light ink goes with the dark appearance.
    model().setUsesDarkDesktopAppearance(dark);
    EXPECT_EQ(button->lightInk(), dark);
  }
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    EXPECT_EQ(button->font(), scaledFont(10, size, QFont::DemiBold));
  }
}

TEST_F(DesktopAudioVisualizerPanelTest, TheRootIsEmptyWhileTheVisualizerIsInactive) {
  auto& controller = openedFromTheSearch();
  ASSERT_TRUE(controller.root());
  auto* root = controller.root();
  auto* header = root->findChild<QWidget*>(QStringLiteral("expandedAudioVisualizerHeader"));
  ASSERT_NE(header, nullptr);
  // Reads the current state at each call, in the order canvas, header, surface, capture controls.
  // The canvas counts by existing at all, the other three by not being hidden, so the header
  // pointer taken above must stay valid throughout.
  const auto parts = [&] {
    return std::array<bool, 4>{root->canvas() != nullptr, !header->isHidden(), !root->surface()->isHidden(),
                               !root->captureControls()->isHidden()};
  };
  ASSERT_TRUE(isModuleVisualResourceActive(model(), DesktopModule::audioVisualizer));
  EXPECT_EQ(parts(), (std::array<bool, 4>{true, true, true, true}));
  // Another module taking the full desktop makes the visualizer inactive. No updatePanelVisibility
  // follows, here or after leaving it: the root must react to the model by itself, dropping the
  // canvas and later making one again.
  model().showFullDesktop(DesktopModule::weather);
  ASSERT_FALSE(isModuleVisualResourceActive(model(), DesktopModule::audioVisualizer));
  EXPECT_EQ(parts(), (std::array<bool, 4>{false, false, false, false}));
  EXPECT_FALSE(root->autoFillBackground());
  model().exitFullDesktop();
  EXPECT_EQ(parts(), (std::array<bool, 4>{true, true, true, true}));
}

}  // namespace
