// The tour's spotlight: anchors behind controls of real windows, the target
// the controller finds for the shown step, the raised windows' levels.
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/kit/controls/TourAnchor.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/support/ManualClock.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

namespace {

// A normal window holding one control with the anchor of `step` behind it.
struct AnchoredWindow {
  // The button is a child of `window`, so Qt deletes it when the struct goes out of scope. Its
  // pointer is good only as long as the struct lives.
  AnchoredWindow(DesktopTourStep step, QRect frame) {
    window.setGeometry(frame);
    button = new QPushButton(QStringLiteral("Control"), &window);
    button->setGeometry(40, 30, 120, 28);
    anchor = new TourAnchor(step, *button);
  }
  QWidget window;
  QPushButton* button = nullptr;
  TourAnchor* anchor = nullptr;
};

class TourAnchorTest : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    // The one reported screen covers x 1600 to 2879 and y 0 to 799, and the pointer at (2000, 300)
    // lies on it. The tests' frames are chosen against these numbers: windows at x 1700 or 2100
    // are on the screen, one at x 100 is off it.
    controller = std::make_unique<DesktopOnboardingController>(store(), clock);
    controller->screens = [] { return QList<OnboardingScreen>{{QRect(1600, 0, 1280, 800), false}}; };
    controller->pointerLocation = [] { return QPoint(2000, 300); };
    controller->mainScreenIndex = [] { return 0; };
    installTourAnchorSink({[this](QWidget& anchor, DesktopTourStep step) { controller->registerAnchor(anchor, step); },
                           [this] { controller->scheduleTargetRefresh(); }});
  }
  void TearDown() override {
    // The sink goes first. Its callbacks reach through `controller`, which is null after the
    // reset, so an anchor reporting later would call into nothing.
    installTourAnchorSink({});
    controller.reset();
    // Objects handed to `deleteLater` are destroyed here, before the base fixture is torn down,
    // since no event loop runs between tests to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ModelFixture::TearDown();
  }

  // The tour of the controls, without the setup.
  void beginTour() {
    // A failed ASSERT returns from this helper only, and the calling test runs on.
    ASSERT_TRUE(store().set(QStringLiteral("desktopGuidedTourVersion"), std::int64_t{1}));
    controller->begin(model(), false);
    ASSERT_NE(controller->panel(), nullptr);
  }

  // A widget has no window handle until its native window exists, so one that was never shown also
  // counts as not on top.
  static bool staysOnTop(QWidget& window) {
    return window.windowHandle() && window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  }

  // The control's place in the panel, origin at its top-left corner.
  QRect placeInPanel(const QWidget& control) const {
    // A button at (40, 30) in a window at (2100, 400) sits at (2140, 430) on the desktop. With the
    // panel's corner at (1600, 0) this gives (540, 430), size 120 by 28.
    return QRect(control.mapToGlobal(QPoint(0, 0)) - controller->panel()->geometry().topLeft(), control.size());
  }

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::unique_ptr<DesktopOnboardingController> controller;
};

TEST_F(TourAnchorTest, SpotlightsTheFirstShownAnchorOverThePanelAndRaisesItsWindowForTheStep) {
  // Three windows carry the layout anchor and only `shown` qualifies: this one is hidden again,
  // and the next spans x 100 to 399, left of the screen.
  AnchoredWindow hidden(DesktopTourStep::layout, QRect(1700, 100, 300, 200));
  AnchoredWindow elsewhere(DesktopTourStep::layout, QRect(100, 100, 300, 200));
  AnchoredWindow shown(DesktopTourStep::layout, QRect(2100, 400, 300, 200));
  AnchoredWindow search(DesktopTourStep::search, QRect(1700, 500, 300, 200));
  hidden.window.show();
  hidden.window.hide();
  elsewhere.window.show();
  search.window.show();
  // Registered while no panel is open: no refresh is queued for it.
  shown.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
  beginTour();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->target().has_value(); }, 5000));
  EXPECT_EQ(*controller->target(), placeInPanel(*shown.button));
  EXPECT_TRUE(staysOnTop(shown.window));
  EXPECT_FALSE(staysOnTop(elsewhere.window));

  // The next step has its own anchor; the layout step's window gets its level back.
  controller->show(DesktopTourStep::presets);
  // No event has run since `show`, so the level must drop within that call. The target is read
  // only after the queued refresh has had its turn.
  EXPECT_FALSE(staysOnTop(shown.window));
  QCoreApplication::processEvents();
  EXPECT_FALSE(controller->target().has_value());
  controller->show(DesktopTourStep::search);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->target().has_value(); }, 5000));
  EXPECT_EQ(*controller->target(), placeInPanel(*search.button));
  EXPECT_TRUE(staysOnTop(search.window));
  controller->finish();
  EXPECT_FALSE(staysOnTop(search.window));
  EXPECT_FALSE(controller->target().has_value());
}

TEST_F(TourAnchorTest, FollowsAMovingControlOnceAndLeavesAnUnchangedTargetUnpublished) {
  AnchoredWindow shown(DesktopTourStep::layout, QRect(2100, 400, 300, 200));
  shown.window.show();
  beginTour();
  controller->show(DesktopTourStep::layout);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->target().has_value(); }, 5000));
  // The spy starts after the first target is published, so it counts later changes only.
  QSignalSpy published(controller.get(), &DesktopOnboardingController::targetChanged);
  controller->scheduleTargetRefresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(published.count(), 0);

  // Three moves in one turn: one refresh, one new rectangle.
  shown.button->move(50, 30);
  shown.button->move(60, 40);
  shown.button->move(70, 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(published.count(), 1);
  EXPECT_EQ(*controller->target(), placeInPanel(*shown.button));
}

TEST_F(TourAnchorTest, StagedDesktopKeepsTheTargetAndNoAnchorLeavesNone) {
  AnchoredWindow shown(DesktopTourStep::expand, QRect(2100, 400, 300, 200));
  shown.window.show();
  beginTour();
  controller->show(DesktopTourStep::voice);
  QCoreApplication::processEvents();
  EXPECT_FALSE(controller->target().has_value());

  controller->show(DesktopTourStep::expand);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->target().has_value(); }, 5000));
  const QRect before = *controller->target();
  controller->setSetupStage(DesktopSetupStage::modules);
  // The control moves from (40, 30) to (90, 90) while a setup stage is set, and the target must
  // still be the rectangle taken before the move.
  shown.button->move(90, 90);
  QCoreApplication::processEvents();
  EXPECT_EQ(*controller->target(), before);
}

TEST_F(TourAnchorTest, ClicksReachTheControlBehindTheAnchor) {
  AnchoredWindow shown(DesktopTourStep::layout, QRect(2100, 400, 300, 200));
  shown.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
  const QPoint inside = shown.button->geometry().center();
  // `mouseClick` below sends its events straight to the button, so it can't show what lies on top.
  // `childAt` does the hit test that a real click would go through.
  EXPECT_EQ(shown.window.childAt(inside), shown.button);
  QSignalSpy clicked(shown.button, &QPushButton::clicked);
  QTest::mouseClick(shown.button, Qt::LeftButton, {}, shown.button->rect().center());
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
