// The launch cards' pictures and their clock, the flights' geometry and
// panel, and a desktop card's arrival under the chooser.
#include <QAccessible>
#include <QLabel>
#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPromise>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/kit/cards/ModuleCardArrival.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/DesktopTourView.h"
#include "app/shell/onboarding/HolographicSurface.h"
#include "app/shell/onboarding/OnboardingLaunchView.h"
#include "app/shell/onboarding/VoiceModuleFlightsView.h"
#include "app/support/ManualClock.h"
#include "app/support/ModelFixture.h"

using namespace Orvanta;

namespace {

// Counts what a picture draws when it is played back.
class CountingEngine final : public QPaintEngine {
 public:
  // Claiming all features makes QPainter hand its operations over as they are, instead of
  // emulating some of them with other calls that would spoil the counts.
  CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    // The hints are valid just when their dirty flag is set; otherwise the last known value stays
    // in force for the polygons that follow.
    if (state.state() & QPaintEngine::DirtyHints) antialiasing = state.renderHints() & QPainter::Antialiasing;
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  Type type() const override { return QPaintEngine::User; }
  void drawPolygon(const QPointF*, int count, PolygonDrawMode mode) override {
    // Polylines are open outlines, so they are left out and closed four-point polygons are counted
    // as cells.
    if (count == 4 && mode != PolylineMode) {
      ++quads;
      if (antialiasing && mode == WindingMode) ++smoothWindingQuads;
    }
  }
  void drawPath(const QPainterPath& path) override {
    int lines = 0;
    for (int index = 0; index < path.elementCount(); ++index) lines += path.elementAt(index).isLineTo() ? 1 : 0;
    // Short paths are ignored. The landscape's grid, with its 1200 line segments, is well above
    // the limit.
    if (lines > 100) segments.push_back(lines);
  }
  int quads = 0;
  int smoothWindingQuads = 0;
  bool antialiasing = false;
  // One entry for each long path, holding its number of line segments, so a grid stroked in pieces
  // would show as several entries.
  std::vector<int> segments;
};

// A device with no pixels, as large as the surface the tests draw, at 96 dots per inch and a pixel
// ratio of 1.
class CountingDevice final : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return 224;
      case PdmHeight: return 180;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      // Qt reads the fractional pixel ratio as an integer multiplied by this factor, so returning
      // the factor itself means 1.0.
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 1000;
    }
  }
  // Mutable because paintEngine() is const but has to return a pointer that can be drawn with.
  mutable CountingEngine engine;
};

// Renders one frame into an image for comparing pixels. A new QImage has undefined contents, so it
// must be cleared first or two equal frames could differ.
QImage surfaceImage(bool voice, double time) {
  QImage image(224, 180, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  HolographicSurface::render(painter, QSizeF(224, 180), voice, time);
  return image;
}

}  // namespace

// The landscape has 25 by 25 points, which gives 625 points and 24 by 24 = 576 cells. Its grid is
// 25 lines of 24 segments in each of two directions, 2 * 25 * 24 = 1200, and has to arrive as a
// single path.
TEST(HolographicSurfaceTest, EachFrameFillsTheCellsAndStrokesOneGrid) {
  for (const bool voice : {true, false}) {
    QPicture picture;
    {
      // The inner block ends this painter, which completes the recording before it is played back.
      QPainter painter(&picture);
      HolographicSurface::render(painter, QSizeF(224, 180), voice, 123.4);
    }
    CountingDevice device;
    QPainter replay(&device);
    picture.play(&replay);
    replay.end();
    EXPECT_EQ(device.engine.quads, 576) << voice;
    // Each cell's edges smoothed, filled by the winding rule.
    EXPECT_EQ(device.engine.smoothWindingQuads, 576) << voice;
    EXPECT_EQ(device.engine.segments, std::vector<int>{1200}) << voice;
  }
  EXPECT_EQ(HolographicSurface::landscapePoints(0, {}, 1).size(), 625u);
}

// A frame depends on nothing but its arguments: the same time gives the same pixels, and the
// motion repeats, so large times do not drift.
TEST(HolographicSurfaceTest, StillPictureAndRepeats) {
  EXPECT_EQ(HolographicSurface::turnAngle(0), 0);
  EXPECT_NEAR(HolographicSurface::turnAngle(10000.5), HolographicSurface::turnAngle(0.5), 1e-9);
  // Unturned at time 0: the first point is the far left corner.
  const auto still = HolographicSurface::landscapePoints(0, QPointF(100, 50), 10);
  // With the centre at x = 100 and a scale of 10, the left edge lies at 100 - 10 = 90. A depth of
  // -1 is the far side.
  EXPECT_DOUBLE_EQ(still.front().position.x, 90);
  EXPECT_DOUBLE_EQ(still.front().depth, -1);
  // The band starts off the screen's left edge and repeats every 7 seconds.
  EXPECT_DOUBLE_EQ(HolographicSurface::sweepLeft(0), -150);
  EXPECT_NEAR(HolographicSurface::sweepLeft(3.5), HolographicSurface::sweepLeft(10.5), 1e-9);
  EXPECT_EQ(surfaceImage(false, 42), surfaceImage(false, 42));
  EXPECT_NE(surfaceImage(true, 0), surfaceImage(true, 1));
}

// Cells must be painted from back to front, or far ones would cover near ones. Points are numbered
// row by row, 25 to a row, so a top left index below 24 lies in the first row and a multiple of 25
// in the left column.
TEST(HolographicSurfaceTest, FarthestCellsComeFirstAsTheLandscapeTurns) {
  const auto firstCell = [](double time) {
    const auto points = HolographicSurface::landscapePoints(time, {}, 1);
    return AnimatedWallpaperRenderer::terrainCellOrder(points, 24).front().topLeft;
  };
  EXPECT_LT(firstCell(0), 24);  // the top row, farthest unturned
  // The landscape turns by 0.34 * 0.65 = 0.221 radians a second, so a quarter turn takes about 7.1
  // seconds.
  const double quarterTurn = std::numbers::pi / 2 / (0.34 * 0.65);
  EXPECT_EQ(firstCell(quarterTurn) % 25, 0);  // the former left edge
}

// The clock runs while it is visible, the application is active and no session reason holds it.
// Pausing drops frames instead of saving them up.
TEST(LaunchAnimationClockTest, RunsOnlyWhileSeenAndResumesWithoutCatchingUp) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  LaunchAnimationClock animation(clock);
  int frames = 0;
  QObject::connect(&animation, &LaunchAnimationClock::frame, &animation, [&] { ++frames; });
  EXPECT_FALSE(animation.isRunning());  // not visible yet
  animation.setVisible(true);
  EXPECT_TRUE(animation.isRunning());
  // Becoming visible sends a frame at once, without waiting for the first interval.
  EXPECT_EQ(frames, 1);
  clock->advance(0.51);
  // One frame every 0.05 seconds makes ten in 0.51 seconds, plus the first one. The extra 0.01
  // keeps the count clear of rounding at the tenth.
  EXPECT_EQ(frames, 11);
  // The frame time is wall clock time, not the time since the animation started.
  EXPECT_DOUBLE_EQ(animation.frameTime(), KestrelwoodCore::secondsSinceReferenceDate(clock->wall));

  // `set(true)` brings on one reason to pause and `set(false)` ends it, which is why the visible
  // and active entries pass the opposite value.
  struct Pause {
    const char* name;
    std::function<void(bool)> set;
  };
  const std::vector<Pause> pauses{
      {"hidden", [&](bool on) { animation.setVisible(!on); }},
      {"inactive", [&](bool on) { animation.setAppActive(!on); }},
      {"asleep", [&](bool on) { animation.setSessionSuspended(QStringLiteral("sleep"), on); }},
      {"switched out", [&](bool on) { animation.setSessionSuspended(QStringLiteral("session"), on); }},
  };
  for (const auto& pause : pauses) {
    pause.set(true);
    EXPECT_FALSE(animation.isRunning()) << pause.name;
    const int before = frames;
    // Three seconds would hold 60 frames, and none of them may be sent now or made up for on
    // resuming.
    clock->advance(3);
    EXPECT_EQ(frames, before) << pause.name;
    pause.set(false);
    // Resuming sends one frame at once, and the next follows after the usual 0.05 seconds.
    EXPECT_EQ(frames, before + 1) << pause.name;
    clock->advance(0.05);
    EXPECT_EQ(frames, before + 2) << pause.name;
  }
  // Two reasons: running again only once both end.
  animation.setSessionSuspended(QStringLiteral("sleep"), true);
  // Reasons are kept by name, so ending "sleep" must not lift the hold that "screens" still has.
  animation.setSessionSuspended(QStringLiteral("screens"), true);
  animation.setSessionSuspended(QStringLiteral("sleep"), false);
  EXPECT_FALSE(animation.isRunning());
  animation.setSessionSuspended(QStringLiteral("screens"), false);
  EXPECT_TRUE(animation.isRunning());

  // Reduce Motion: one still frame at time 0, then nothing, whatever else.
  animation.setReducesMotion(true);
  EXPECT_FALSE(animation.isRunning());
  EXPECT_EQ(animation.frameTime(), 0);
  // Counted after the still frame went out. Hiding and showing sent a new frame earlier in this
  // test; from here on it must send none.
  const int still = frames;
  animation.setVisible(false);
  animation.setVisible(true);
  clock->advance(2);
  EXPECT_EQ(frames, still);
}

// Runs the onboarding on a manual clock with a made-up desktop: one 1440 by 900 screen, the
// pointer on it, and motion allowed. Times and positions then do not depend on the machine.
class LaunchViewTest : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    controller = std::make_unique<DesktopOnboardingController>(store(), clock);
    controller->screens = [] { return QList<OnboardingScreen>{{QRect(0, 0, 1440, 900), false}}; };
    controller->pointerLocation = [] { return QPoint(10, 10); };
    controller->mainScreenIndex = [] { return 0; };
    controller->reducesMotion = [] { return false; };
  }
  void TearDown() override {
    // The controller goes first because it was built on the fixture's store. Widgets released with
    // deleteLater() are deleted by posted events, so those are sent now, before the base class
    // takes the model down. A test that has already reset the controller is fine here: resetting
    // an empty pointer does nothing.
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ModelFixture::TearDown();
  }
  // Declared before the controller, so it is destroyed after it.
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::unique_ptr<DesktopOnboardingController> controller;
};

TEST_F(LaunchViewTest, CardsTurnWhileShownAndTheGraphicalCardOpensTheSetup) {
  controller->begin(model(), false);
  ASSERT_EQ(controller->setupStage(), DesktopSetupStage::launch);
  OnboardingLaunchView view(*controller);
  // Given before the window is shown, so the clock is already held when the view becomes visible.
  controller->sessionActivityChanged(QStringLiteral("screens"), true);
  view.show();
  // The session's notice holds the clock even once the window is exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QCoreApplication::processEvents();
  EXPECT_FALSE(view.animationClock().isRunning());
  // Set by hand, so the result does not depend on whether the platform made the test's window the
  // active one.
  view.animationClock().setAppActive(true);
  controller->sessionActivityChanged(QStringLiteral("screens"), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.animationClock().isRunning(); }, 5000));
  const double first = view.graphicalCard()->time();
  // Above zero means the card got a running time, as the still picture has time 0.
  EXPECT_GT(first, 0);
  clock->advance(0.05);
  EXPECT_GT(view.graphicalCard()->time(), first);
  // Both cards take their time from one clock, so they never show different moments.
  EXPECT_EQ(view.voiceCard()->time(), view.graphicalCard()->time());
  view.hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view.animationClock().isRunning(); }, 5000));

  // An old error is put in place, so that opening the setup can be seen to clear it.
  controller->setVoiceError(QStringLiteral("The microphone is busy."));
  // A click between the picture and the title, on the card's clear part.
  const QPoint gap(LaunchChoiceCard::surfaceRect().center().x(), LaunchChoiceCard::surfaceRect().bottom() + 8);
  QTest::mouseClick(view.graphicalCard(), Qt::LeftButton, {}, gap);
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::intro);
  EXPECT_FALSE(controller->voiceError());
  controller->finish();
}

// A choice card is a plain button: its cyan ground stays at 0.025 under the
// pointer.
TEST_F(LaunchViewTest, AChoiceCardKeepsItsGroundUnderThePointer) {
  controller->begin(model(), false);
  OnboardingLaunchView view(*controller);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  for (LaunchChoiceCard* card : {view.voiceCard(), view.graphicalCard()}) {
    const QImage resting = card->grab().toImage();
    // No real pointer moves here. The attribute answers underMouse() and the event below reaches
    // enterEvent(), which covers both ways a button can notice hovering.
    card->setAttribute(Qt::WA_UnderMouse, true);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(card, &enter);
    // The whole grabbed picture is compared, so a change in the ground, the border or the text
    // would show.
    EXPECT_EQ(card->grab().toImage(), resting) << card->text().toStdString();
    card->setAttribute(Qt::WA_UnderMouse, false);
  }
  controller->finish();
}

// The title is read as a heading by its role, with its words as its name,
// and carries no spoken hint.
TEST_F(LaunchViewTest, TheTitleIsAHeading) {
  controller->begin(model(), false);
  OnboardingLaunchView view(*controller);
  auto* title = view.findChild<QLabel*>(QStringLiteral("launchTitle"));
  ASSERT_NE(title, nullptr);
  // Qt's accessibility cache owns the returned interface, so the test must not delete it.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(title);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->role(), QAccessible::Heading);
  EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Make this space yours."));
  EXPECT_TRUE(read->text(QAccessible::Description).isEmpty());
  controller->finish();
}

// Follows one flight through time: the fade in, the curve, the arrival at 0.85 seconds, and the
// landing, which lasts another 1.07 seconds.
TEST(FlightFrameTest, CurveFadeAndLanding) {
  const QRectF screen(1600, 0, 1280, 800);
  // The screen starts at x = 1600, and the frame's points are relative to it, so 1600 is taken off
  // the global positions.
  VoiceModuleFlight flight;
  flight.source = QRectF(2100, 100, 200, 30);
  flight.destination = QRectF(2050, 300, 300, 200);
  // Same x: no bulge; the end is 16 below the card's top edge.
  auto frame = flightFrame(flight, screen, 0);
  EXPECT_EQ(frame.opacity, 0);
  EXPECT_EQ(frame.control1, frame.start + QPointF(0, -24));
  // The card's centre is at 2050 + 150 = 2200, the same x as the source's centre. Less the
  // screen's 1600 that is 600, and 300 + 16 gives 316.
  EXPECT_EQ(frame.end, QPointF(600, 316));
  EXPECT_DOUBLE_EQ(flightFrame(flight, screen, 0.16).opacity, 1);
  // Moves the card's left edge to 2200 - 150 - 500 = 1550 and so its centre to 1700, which is 500
  // left of the source. The first control point then leans 110 toward the card and the second 110
  // back toward the source.
  flight.destination.moveLeft(flight.source.center().x() - 150 - 500);
  frame = flightFrame(flight, screen, 0.4);
  EXPECT_DOUBLE_EQ(frame.control1.x() - frame.start.x(), -110);
  EXPECT_DOUBLE_EQ(frame.control2.x() - frame.end.x(), 110);
  EXPECT_TRUE(frame.drawsTrail);
  EXPECT_EQ(frame.landingPulse, 0);

  // 0.2 seconds into the landing: the trail is gone and the moving point rests on the end, while
  // the label is partly faded.
  frame = flightFrame(flight, screen, 0.85 + 0.2);
  EXPECT_FALSE(frame.drawsTrail);
  EXPECT_EQ(frame.at(frame.eased), frame.end);
  EXPECT_GT(frame.labelOpacity, 0);
  EXPECT_LT(frame.labelOpacity, 1);
  EXPECT_DOUBLE_EQ(frame.labelPointSize, 14);
  // The landing area keeps the card's top edge and grows downward; here it is part of the card's
  // height, and by 0.72 seconds it reaches the full 200.
  EXPECT_GT(frame.landing.height(), 0);
  EXPECT_LT(frame.landing.height(), frame.destination.height());
  EXPECT_EQ(frame.landing.top(), frame.destination.top());
  // The pulse peaks halfway through the landing, at 1.07 / 2 = 0.535 seconds, and is back to zero
  // at the end, together with the flight's opacity.
  EXPECT_NEAR(flightFrame(flight, screen, 0.85 + 0.535).landingPulse, 1, 1e-12);
  EXPECT_NEAR(flightFrame(flight, screen, 0.85 + 1.07).landingPulse, 0, 1e-12);
  EXPECT_NEAR(flightFrame(flight, screen, 0.85 + 1.07).opacity, 0, 1e-12);
  EXPECT_DOUBLE_EQ(flightFrame(flight, screen, 0.85 + 0.72).landing.height(), 200);
}

// Takes real widgets through a whole arrival, then through one without a compositor, and last
// through the controller's end while a card is still hidden.
TEST_F(LaunchViewTest, ACardReportsItselfStaysHiddenWhileArrivingAndTheFlightPanelRunsMeanwhile) {
  controller->makeChooserContent = [](DesktopOnboardingController&) { return new QWidget; };
  controller->makeFlightContent = [](DesktopOnboardingController& owner) -> QWidget* {
    return new VoiceModuleFlightsView(owner);
  };
  controller->begin(model(), false);
  controller->chooseStarterDesktop(std::nullopt);
  ASSERT_TRUE(controller->isChoosingModules());
  auto* flights = qobject_cast<VoiceModuleFlightsView*>(controller->flightPanel());
  ASSERT_NE(flights, nullptr);
  // The panel is made together with the chooser but stays hidden until there is a flight to draw.
  EXPECT_FALSE(flights->isVisible());

  QWidget card;
  card.setGeometry(300, 200, 320, 180);
  auto* arrival = new ModuleCardArrival(card, DesktopModule::clock, *controller);
  arrival->reducesMotion = [] { return false; };
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  // In Qt an empty mask means that nothing is cut, so this card is fully visible.
  EXPECT_TRUE(card.mask().isEmpty());

  controller->chooseVoiceModule(DesktopModule::clock, DesktopSide::left);
  EXPECT_FALSE(card.mask().isEmpty());
  // Because an empty mask would show the whole card, hiding takes a mask that is not empty but
  // lies wholly outside the card's area.
  EXPECT_FALSE(card.mask().intersects(card.rect()));
  clock->advance(0.081);
  ASSERT_EQ(controller->voiceFlights().size(), 1);
  // The destination has the card's own size, so the flight was aimed at the frame that the card
  // reported.
  EXPECT_EQ(controller->voiceFlights().front().destination.size(), QSizeF(320, 180));
  EXPECT_TRUE(flights->isVisible());
  EXPECT_TRUE(flights->isTicking());
  // Landing: the card comes back from its top edge down.
  clock->advance(0.85);
  EXPECT_FALSE(controller->isArriving(DesktopModule::clock));
  // The manual clock has already passed the travel time; this wait runs the event loop until the
  // card has taken its mask off.
  ASSERT_TRUE(QTest::qWaitFor([&] { return card.mask().isEmpty(); }, 5000));
  // The landing outline glows cyan a few points outside the card.
  clock->advance(0.3);
  const QImage drawn = flights->grab().toImage();
  // The card starts at x = 300, so x = 296 is 4 points outside its left edge. The grabbed image is
  // in device pixels, hence the multiplication by the pixel ratio.
  const QColor beside = drawn.pixelColor(flights->mapFromGlobal(QPoint(296, 230)) * drawn.devicePixelRatio());
  EXPECT_GT(beside.alpha(), 0);
  EXPECT_GT(beside.blue(), beside.red());
  // 0.85 + 0.3 + 0.8 = 1.95 seconds since the flight was seen, which is past its full 0.85 + 1.07
  // = 1.92, so the flight is removed and the panel stops ticking and hides.
  clock->advance(0.8);
  EXPECT_TRUE(controller->voiceFlights().isEmpty());
  EXPECT_FALSE(flights->isVisible());
  EXPECT_FALSE(flights->isTicking());

  // Without a compositor: no flight panel and no flight; the card shows at once.
  controller->hideVoiceModuleChooser();
  // Changed while the chooser is closed, so the next opening finds no compositor and makes no
  // flight panel.
  controller->isComposited = [] { return false; };
  controller->showVoiceModuleChooser();
  EXPECT_EQ(controller->flightPanel(), nullptr);
  controller->chooseVoiceModule(DesktopModule::moon, DesktopSide::right);
  auto* moonArrival = new ModuleCardArrival(card, DesktopModule::moon, *controller);
  moonArrival->reducesMotion = [] { return true; };
  // The frame is reported by hand, so the missing flight comes from the missing compositor and not
  // from an unknown destination.
  controller->reportModuleFrame(DesktopModule::moon, QRectF(300, 200, 320, 180));
  clock->advance(0.081);
  EXPECT_TRUE(controller->voiceFlights().isEmpty());
  EXPECT_TRUE(card.mask().isEmpty());

  // The card outlives the controller (at exit): hidden mid-arrival, it shows
  // again, and its later moves ask nothing of the gone controller.
  controller->chooseVoiceModule(DesktopModule::notepad, DesktopSide::left);
  auto* notepadArrival = new ModuleCardArrival(card, DesktopModule::notepad, *controller);
  notepadArrival->reducesMotion = [] { return true; };
  EXPECT_FALSE(card.mask().isEmpty());
  // Destroying the controller has to lift the mask, or the card would stay invisible with nobody
  // left to end its arrival.
  controller.reset();
  EXPECT_TRUE(card.mask().isEmpty());
  card.move(40, 40);
  card.resize(300, 160);
  QCoreApplication::processEvents();
}

// Without a compositor a window cannot be partly transparent, so the panel's shape comes from its
// mask. The mask has to follow the page: a card inside the panel, then the whole bar, then none
// once a compositor is there.
TEST_F(LaunchViewTest, WithoutACompositorThePanelIsCutToItsCardOrBar) {
  installDesktopOnboardingViews(*controller);
  controller->makeChooserContent = {};
  // Captured by reference, so the assignment further down changes what the controller is told.
  bool composited = false;
  controller->isComposited = [&composited] { return composited; };
  controller->begin(model(), false);
  auto* panel = controller->panel();
  auto* view = qobject_cast<DesktopTourView*>(panel->content());
  ASSERT_NE(view, nullptr);
  // The mask is set while events are processed, so the test waits for it rather than reading it at
  // once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->mask().isEmpty(); }, 5000));
  const QRect card = panel->mask().boundingRect();
  EXPECT_LT(card.width(), panel->width());
  EXPECT_LT(card.height(), panel->height());
  // QRect::center() works in whole pixels, so the two centres may differ by rounding; holding the
  // panel's centre is enough.
  EXPECT_TRUE(QRect(panel->rect()).center() == card.center() || card.contains(panel->rect().center()));
  // The rounded corners are cut too.
  EXPECT_FALSE(panel->mask().contains(card.topLeft()));
  EXPECT_TRUE(panel->mask().contains(card.center()));

  // The staged desktop's strip: the whole bar, corners cut.
  controller->goToSetupStage(DesktopSetupStage::intro);
  controller->chooseStarterDesktop(std::nullopt);
  ASSERT_EQ(view->page(), DesktopTourView::Page::modulesBar);
  // The bounding box leaves out the rounded corners, so it can equal the panel's area although the
  // corner pixel checked below is cut.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->mask().boundingRect() == panel->rect(); }, 5000));
  EXPECT_FALSE(panel->mask().contains(QPoint(0, 0)));

  composited = true;
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->mask().isEmpty(); }, 5000));
  controller->finish();
}

// The measurement ends when the test says so, which makes both states visible: the general text
// while the size is unknown, and the figure afterwards.
TEST_F(LaunchViewTest, TheAboutSectionShowsTheInstalledSizeOnceMeasured) {
  EXPECT_EQ(DesktopTourView::sizeText(std::nullopt), QStringLiteral("A lightweight native computer app"));
  // The controller gets this promise's future, and nothing arrives until the promise is finished
  // below.
  QPromise<std::optional<std::int64_t>> measuring;
  int asked = 0;
  controller->measureInstalledBytes = [&] {
    ++asked;
    return measuring.future();
  };
  installDesktopOnboardingViews(*controller);
  controller->makeChooserContent = {};
  controller->begin(model(), false);
  auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_NE(view, nullptr);
  controller->goToSetupStage(DesktopSetupStage::intro);
  auto* pill = view->findChild<QLabel*>(QStringLiteral("sizePill"));
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->text(), QStringLiteral("A lightweight native computer app"));
  measuring.start();
  measuring.addResult(std::optional<std::int64_t>(48'250'000));
  measuring.finish();
  // 48'250'000 bytes are 48.25 decimal megabytes, shown with one place as 48.3. The result comes
  // through the event loop, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pill->text() == QStringLiteral("App size on this computer: 48.3 MB"); }, 5000));
  // Moving on to another setup stage must not start a second measurement.
  EXPECT_EQ(asked, 1);
  controller->finish();
}

// The key goes to the panel and not to a button, so the panel has to find the default button of
// the page it shows. The second press proves that it does not stay with the first page's button.
TEST_F(LaunchViewTest, ReturnPressesTheShownPagesDefaultButton) {
  installDesktopOnboardingViews(*controller);
  controller->makeChooserContent = {};
  controller->begin(model(), false);
  controller->goToSetupStage(DesktopSetupStage::intro);
  controller->chooseStarterDesktop(std::nullopt);
  ASSERT_EQ(controller->setupStage(), DesktopSetupStage::modules);
  QTest::keyClick(controller->panel(), Qt::Key_Return);
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::backdrop);
  QTest::keyClick(controller->panel(), Qt::Key_Return);
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::personalizing);
  controller->finish();
}
