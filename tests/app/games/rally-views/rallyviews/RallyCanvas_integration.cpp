// The race canvas against a session on a hand-driven clock, with a gate the
// test decides: frames come from the canvas's frame thread while the race
// runs and stop when it pauses, only the owning canvas ticks and a halt
// releases the session, losing the key window pauses without resuming,
// repeats of the press keys do nothing, a held key survives the repeat
// releases, and C turns the hood view only where it is available. And each stage's starting
// grid from the pre-race orbit against its golden; the garage's preview,
// drawn on a frame thread once the OpenGL driver is loaded. The canvases need OpenGL:
// these run in a second run of this executable on the two-screen dummy X
// server (Mesa's llvmpipe).
// The engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/created-modules/programs/programviews/SceneTestDoubles.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/games/rally-views/RallyGaragePreview.h"
#include "app/games/rally-views/RallyHeadsUp.h"
#include "app/games/rally-views/RallyWorkspace.h"
#include "app/platform/desktop/PositionalKeys.h"
#include "app/platform/settings/UserDefaults.h"
#include "TestPaths.h"
#include "app/games/rally-scene/RallyOrbit.h"
#include "app/games/rally-scene/RallyScene.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/support/DummyScreenChildRun.h"
#include "app/support/ImageGolden.h"
#include "app/support/ManualClock.h"
#include "app/terrain/FractalTerrainHeightMap.h"
#include "app/shell/wallpapers/views/WallpaperRenderThread.h"

using namespace Orvanta;
using OrvantaTest::FakeSceneEnvironment;
using OrvantaTest::ManualClock;

namespace {

constexpr const char* rallyScreenVariable = "ORVANTA_RALLY_CANVAS_ON_SCREEN";

class RallyCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty(rallyScreenVariable)) GTEST_SKIP() << "started by RallyOnDummyScreens";
    ASSERT_TRUE(home.isValid());
    defaults = std::move(*UserDefaults::open(QStringLiteral("rally"), home.path().toStdString()));
    session = std::make_unique<RallySession>(*defaults, RallySessionOptions{false, false}, clock, nullptr,
                                             [] { return std::int64_t{2026}; });
    window = std::make_unique<QWidget>();
    window->resize(480, 300);
    layout = new QVBoxLayout(window.get());
  }

  RallyCanvas* addCanvas() {
    auto* canvas = new RallyCanvas(*session, clock, environment, window.get());
    layout->addWidget(canvas);
    canvas->setRaceEnabled(true);
    return canvas;
  }

  void show() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  void key(RallyCanvas* canvas, QEvent::Type type, Qt::Key qtKey, bool repeat) {
    QKeyEvent event(type, qtKey, Qt::NoModifier, 0, 0, 0, QString(), repeat);
    QApplication::sendEvent(canvas, &event);
  }

  void tick() { clock->advance(1.0 / 30 + 1e-6); }

  QTemporaryDir home;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<FakeSceneEnvironment> environment = std::make_shared<FakeSceneEnvironment>();
  std::unique_ptr<RallySession> session;
  std::unique_ptr<QWidget> window;
  QVBoxLayout* layout = nullptr;
};

TEST_F(RallyCanvasTest, OnlyTheOwnerTicksAndAHaltReleasesTheSession) {
  auto* first = addCanvas();
  auto* second = addCanvas();
  show();
  EXPECT_FALSE(first->isTicking()) << "nothing runs before a race";
  session->startCountdown();
  ASSERT_TRUE(session->running());
  EXPECT_NE(first->isTicking(), second->isTicking()) << "exactly one canvas drives the race";
  RallyCanvas* owner = first->isTicking() ? first : second;
  RallyCanvas* watcher = owner == first ? second : first;
  EXPECT_TRUE(owner->ownsSession());
  for (int i = 0; i < 6; ++i) tick();
  EXPECT_LT(session->engine().countdown, 3) << "the owner's ticks step the race";
  EXPECT_FALSE(watcher->isTicking());

  owner->halt();
  EXPECT_FALSE(session->running()) << "a halt pauses the race";
  EXPECT_FALSE(owner->ownsSession());
  const double countdown = session->engine().countdown;
  for (int i = 0; i < 6; ++i) tick();
  EXPECT_EQ(session->engine().countdown, countdown) << "nobody steps a paused race";
  // The next start is taken by whichever canvas sees it first.
  session->startCountdown();
  EXPECT_TRUE(first->isTicking() || second->isTicking());
}

// The scene is drawn on the canvas's frame thread: the pre-race orbit first,
// then the race as it is stepped, and nothing more once it is paused.
TEST_F(RallyCanvasTest, FramesComeFromTheFrameThreadWhileTheRaceRuns) {
  auto* canvas = addCanvas();
  show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->frameCount() > 0; }, 30'000)) << "no pre-race frame arrived";
  const QImage grid = canvas->picture();
  EXPECT_EQ(grid.width(), canvas->width()) << "a small canvas draws at its own size";
  session->startCountdown();
  for (int i = 0; i < 30 * 5; ++i) tick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->picture() != grid; }, 30'000)) << "the race was not drawn";
  // The last frame asked for lands; then a paused race draws nothing.
  canvas->halt();
  QImage last = canvas->picture();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QTest::qWait(300);
        const bool held = canvas->picture() == last;
        last = canvas->picture();
        return held;
      },
      30'000));
  for (int i = 0; i < 10; ++i) tick();
  QTest::qWait(300);
  EXPECT_EQ(canvas->picture(), last) << "a paused race was drawn again";
}

TEST_F(RallyCanvasTest, LosingTheKeyWindowPausesAndDoesNotResume) {
  auto* canvas = addCanvas();
  show();
  session->startCountdown();
  ASSERT_TRUE(canvas->isTicking());
  environment->changeKey(false);
  EXPECT_FALSE(session->running());
  EXPECT_FALSE(canvas->isTicking());
  environment->changeKey(true);
  EXPECT_FALSE(session->running()) << "a paused race waits for the user";
  session->startCountdown();
  environment->suspend();
  EXPECT_FALSE(session->running()) << "screens asleep halt the race";
  session->startCountdown();
  environment->changeThermal(KestrelwoodCore::SystemThermalState::fair);
  EXPECT_FALSE(session->running()) << "any change of the thermal state halts the race";
}

// Race clicked while another window has the keys: as a click into an
// inactive window does on any desktop, the window comes forward and the race
// starts there, instead of stopping at once.
TEST_F(RallyCanvasTest, RaceClickedInAnInactiveWindowStartsOnceTheWindowHasTheKeys) {
  auto* workspace = new RallyWorkspace(*session, QStringLiteral("Rally"), clock, environment, window.get());
  layout->addWidget(workspace);
  window->resize(900, 760);
  show();
  environment->changeKey(false);
  auto* race = workspace->findChild<QPushButton*>(QStringLiteral("rallyRace"));
  ASSERT_NE(race, nullptr);
  race->click();
  EXPECT_FALSE(session->running());
  environment->changeKey(true);
  EXPECT_TRUE(session->running()) << "the click did nothing";
  EXPECT_TRUE(workspace->canvas()->isTicking());
  // In the active window Race pauses and starts at once.
  race->click();
  EXPECT_FALSE(session->running());
  race->click();
  EXPECT_TRUE(session->running());
}

TEST_F(RallyCanvasTest, RepeatsAndHeldKeys) {
  auto* canvas = addCanvas();
  show();
  session->startCountdown();
  const auto action = [&] { return session->input(false, {}).action; };
  const auto before = action();
  key(canvas, QEvent::KeyPress, Qt::Key_Space, true);
  EXPECT_EQ(action(), before) << "an auto-repeated Space does nothing";
  key(canvas, QEvent::KeyPress, Qt::Key_Space, false);
  EXPECT_EQ(action(), before + 1);

  key(canvas, QEvent::KeyPress, Qt::Key_D, false);
  EXPECT_TRUE(canvas->heldKeys().contains(MacKey::d));
  key(canvas, QEvent::KeyRelease, Qt::Key_D, true);
  key(canvas, QEvent::KeyPress, Qt::Key_D, true);
  EXPECT_TRUE(canvas->heldKeys().contains(MacKey::d)) << "a held D survives its repeats";
  EXPECT_EQ(session->input(false, canvas->heldKeys()).steering, -1);
  key(canvas, QEvent::KeyRelease, Qt::Key_D, false);
  EXPECT_FALSE(canvas->heldKeys().contains(MacKey::d));

  key(canvas, QEvent::KeyPress, Qt::Key_P, false);
  EXPECT_FALSE(session->running()) << "P pauses";
  EXPECT_FALSE(canvas->isTicking());
}

TEST_F(RallyCanvasTest, CTurnsTheHoodViewOnlyWhereItIsAvailable) {
  auto* canvas = addCanvas();
  show();
  session->setMode(RallyMode::local);
  ASSERT_FALSE(session->hasSingleDriver());
  key(canvas, QEvent::KeyPress, Qt::Key_C, false);
  EXPECT_FALSE(session->hoodView()) << "two drivers on the course share the chase camera";
  session->setMode(RallyMode::computer);
  key(canvas, QEvent::KeyPress, Qt::Key_C, true);
  EXPECT_FALSE(session->hoodView()) << "a repeat does nothing";
  key(canvas, QEvent::KeyPress, Qt::Key_C, false);
  EXPECT_TRUE(session->hoodView());
}

TEST_F(RallyCanvasTest, APreviewNeverTakesTheKeysOrTheRace) {
  auto* preview = new RallyCanvas(*session, clock, environment, window.get());
  layout->addWidget(preview);
  show();
  session->startCountdown();
  EXPECT_FALSE(preview->isTicking());
  EXPECT_EQ(preview->focusPolicy(), Qt::NoFocus);
  environment->changeKey(false);
  EXPECT_TRUE(session->running()) << "a preview never pauses the session";
}

TEST_F(RallyCanvasTest, TheHeadsUpFollowsTheRace) {
  auto state = rallyHeadsUp(*session);
  ASSERT_EQ(state.racers.size(), 2U);
  EXPECT_EQ(state.racers[0].index, 0);
  EXPECT_EQ(state.racers[1].index, 1);
  EXPECT_FALSE(state.centre.race) << "a duel shows the lead gap";
  EXPECT_EQ(rallyRaceTypeText(*session), QStringLiteral("Procedural course · local keyboard and computer opponents."));
  EXPECT_FALSE(state.countdown);
  session->startCountdown();
  EXPECT_EQ(rallyHeadsUp(*session).countdown, 3);
  EXPECT_TRUE(rallyKeyHelp(*session).startsWith(QStringLiteral("W accelerate")));
}

TEST(RallyStagesOnScreen, EachStartingGridMatchesItsGolden) {
  if (qEnvironmentVariableIsEmpty(rallyScreenVariable)) GTEST_SKIP() << "started by RallyOnDummyScreens";
  auto made = SceneOffscreenRenderer::make();
  if (!made) {
    if (OrvantaTest::runsInCI()) FAIL() << made.error().toStdString();
    GTEST_SKIP() << made.error().toStdString();
  }
  for (const auto stage : Rally::allRallyStages) {
    Rally::RallyEngine engine(2026, {Rally::RallySetup{}, Rally::RallySetup::preset(1), Rally::RallySetup::preset(2)},
                              stage, 2000);
    Rally::RallyScene scene;
    const auto pose = Rally::rallyOrbitPose(engine, 0, false, Rally::RallyOrbit{});
    scene.render(engine, 0, engine.bodies, false, {}, false, false, 1, 0, false, false, pose, 1.6);
    auto picture = (*made)->render(*scene.scene(), *scene.camera(), {640, 400});
    ASSERT_TRUE(picture) << picture.error().toStdString();
    const QString name = QString::fromUtf8(Rally::rawValue(stage).data()) + QStringLiteral(".png");
    EXPECT_TRUE(OrvantaTest::matchesGolden(
        *picture, QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/games/rally-views/rallyviews/goldens/") + name))
        << name.toStdString();
  }
}

// The rings' clipped feet (the outer one behind the inner, the inner one
// under the ground), the skirts' hidden feet and the sky drawn only past the
// skyline change no pixel:
// the grid, mid-race, and the eye turned steeply up and down.
TEST(RallyStagesOnScreen, TheSkylineCutsLeaveEveryPictureAsItWas) {
  if (qEnvironmentVariableIsEmpty(rallyScreenVariable)) GTEST_SKIP() << "started by RallyOnDummyScreens";
  auto made = SceneOffscreenRenderer::make();
  if (!made) {
    if (OrvantaTest::runsInCI()) FAIL() << made.error().toStdString();
    GTEST_SKIP() << made.error().toStdString();
  }
  const auto largestDifference = [](const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                            std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      }
    return largest;
  };
  for (const auto stage : Rally::allRallyStages) {
    SCOPED_TRACE(std::string(Rally::rawValue(stage)));
    Rally::RallyEngine engine(2026, {Rally::RallySetup{}, Rally::RallySetup::preset(1), Rally::RallySetup::preset(2)},
                              stage, 2000);
    Rally::RallyScene scene;
    const auto compare = [&](const char* view) {
      SCOPED_TRACE(view);
      auto cut = (*made)->render(*scene.scene(), *scene.camera(), {480, 300});
      ASSERT_TRUE(cut) << cut.error().toStdString();
      const auto& rings = scene.scene()->rootNode->childNode(QStringLiteral("rallySkyline"), SceneSearch::childrenOnly)->children();
      EXPECT_TRUE(rings[0]->hiddenBelow);
      const auto outer = std::exchange(rings[0]->hiddenBelow, std::nullopt);
      const auto inner = std::exchange(rings[1]->hiddenBelow, std::nullopt);
      const auto shape = std::exchange(scene.scene()->backgroundShape, nullptr);
      std::vector<std::pair<SceneNode*, bool>> feet;
      for (const auto& wall : scene.terrain().node()->children())
        if (const auto foot = wall->childNode(QStringLiteral("skirtFoot"), SceneSearch::childrenOnly))
          feet.emplace_back(foot.get(), std::exchange(foot->hidden, false));
      auto whole = (*made)->render(*scene.scene(), *scene.camera(), {480, 300});
      rings[0]->hiddenBelow = outer;
      rings[1]->hiddenBelow = inner;
      scene.scene()->backgroundShape = shape;
      for (const auto& [foot, hidden] : feet) foot->hidden = hidden;
      if (std::string_view(view) != "grid") {
        EXPECT_TRUE(feet.size() >= 1 && feet.front().second) << "the skirts' feet are cut";
      }
      ASSERT_TRUE(whole) << whole.error().toStdString();
      EXPECT_LE(largestDifference(*cut, *whole), 1);
    };
    const auto pose = Rally::rallyOrbitPose(engine, 0, false, Rally::RallyOrbit{});
    scene.render(engine, 0, engine.bodies, false, {}, false, false, 1, 0, false, false, pose, 1.6);
    compare("grid");
    for (int step = 0; step < 120 * 4; ++step) {
      std::vector<Rally::RallyInput> inputs;
      for (int i = 0; i < 3; ++i) inputs.push_back(engine.computerInput(i));
      engine.step(inputs);
    }
    scene.render(engine, 0, engine.bodies, true, {}, false, false, 1, engine.elapsed, false, false, std::nullopt, 1.6);
    compare("chase");
    const QVector3D eye = scene.camera()->position;
    scene.placeCamera(eye, QQuaternion::fromAxisAndAngle(1, 0, 0, 75));
    compare("up");
    scene.placeCamera(eye, QQuaternion::fromAxisAndAngle(1, 0, 0, -80));
    compare("down");
  }
}

// The preview's golden: a three-axle buggy named "Dune Fox" at 640 x 400.
Rally::RallySetup showGoldensBuggy(RallyGaragePreview& preview) {
  preview.resize(640, 400);
  Rally::RallySetup setup;
  setup.axles = 3;
  preview.show(setup, {QStringLiteral("Dune Fox"), std::nullopt});
  preview.QWidget::show();
  return setup;
}

bool matchesPreviewGolden(const RallyGaragePreview& preview) {
  return OrvantaTest::matchesGolden(
      preview.picture(), QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/games/rally-views/rallyviews/goldens/garage-preview.png"));
}

// The garage's preview: a three-axle buggy against its golden, drawn on its
// frame thread, the orbit's limits, a double click back to 11 m, and frames
// only on change.
TEST(RallyGaragePreviewOnScreen, DrawsTheSetupAndOrbitsOnlyOnChange) {
  if (qEnvironmentVariableIsEmpty(rallyScreenVariable)) GTEST_SKIP() << "started by RallyOnDummyScreens";
  if (auto made = SceneOffscreenRenderer::make(); !made) {
    if (OrvantaTest::runsInCI()) FAIL() << made.error().toStdString();
    GTEST_SKIP() << made.error().toStdString();
  }
  RallyGaragePreview preview;
  const Rally::RallySetup setup = showGoldensBuggy(preview);
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.frameCount() > 0; }, 20'000));
  EXPECT_TRUE(matchesPreviewGolden(preview));
  const QImage first = preview.picture();
  const auto frames = preview.frameCount();
  preview.show(setup, {QStringLiteral("Dune Fox"), std::nullopt});
  // The GUI thread only shows pictures: a paint right after the change
  // draws none, the frame thread's comes later.
  preview.repaint();
  EXPECT_EQ(preview.frameCount(), frames) << "a paint drew the frame on the GUI thread";
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.frameCount() > frames; }, 10'000));
  EXPECT_EQ(preview.picture(), first) << "the same setup draws the same picture";

  const auto drag = [&](QPointF from, QPointF to) {
    QMouseEvent press(QEvent::MouseButtonPress, from, preview.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&preview, &press);
    QMouseEvent move(QEvent::MouseMove, to, preview.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&preview, &move);
  };
  drag({300, 200}, {300, 2000});
  EXPECT_DOUBLE_EQ(preview.orbit().pitch, 1.25);
  drag({300, 2000}, {300, -5000});
  EXPECT_DOUBLE_EQ(preview.orbit().pitch, 0.08);
  drag({300, 200}, {-10000, 200});
  EXPECT_NEAR(preview.orbit().yaw, 0.35 + 10300 * 0.012, 1e-9) << "sideways without limit";
  for (int notch = 0; notch < 40; ++notch) {
    QWheelEvent wheel({300, 200}, preview.mapToGlobal(QPointF(300, 200)), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&preview, &wheel);
  }
  EXPECT_DOUBLE_EQ(preview.orbit().distance, 35);
  QTest::mouseDClick(&preview, Qt::LeftButton, {}, {300, 200});
  EXPECT_EQ(preview.orbit(), (Rally::RallyOrbit{0.35, 0.3, 11}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.framePending(); }, 10'000));
  EXPECT_NE(preview.picture(), first) << "the camera moved, a frame followed";
  const auto settled = preview.frameCount();
  QTest::qWait(300);
  EXPECT_EQ(preview.frameCount(), settled) << "nothing draws while nothing changes";
}

// Run alone in its own child, so that the preview is the process's first use
// of OpenGL: until the driver's load on a worker is done it makes no context
// and shows the plain ground, one destroyed meanwhile makes nothing, and then
// it draws its golden.
TEST(RallyGaragePreviewBeforeTheLoad, ShowsThePlainGroundUntilTheDriverIsLoaded) {
  if (qEnvironmentVariableIsEmpty(rallyScreenVariable)) GTEST_SKIP() << "started by RallyOnDummyScreens";
  {
    RallyGaragePreview gone;
    gone.resize(320, 200);
    gone.QWidget::show();
  }
  RallyGaragePreview preview;
  showGoldensBuggy(preview);
  // The load ends on the event loop, which has not run yet.
  const QImage waiting = preview.grab().toImage();
  EXPECT_EQ(preview.frameCount(), 0U);
  EXPECT_EQ(waiting.pixelColor(waiting.rect().center()), QColor(21, 47, 56));
  EXPECT_EQ(waiting.pixelColor(5, 5), QColor(21, 47, 56));

  QObject probe;
  bool loaded = false;
  whenOpenGLIsLoaded(&probe, [&] { loaded = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 60'000));
  if (auto made = SceneOffscreenRenderer::make(); !made) {
    if (OrvantaTest::runsInCI()) FAIL() << made.error().toStdString();
    GTEST_SKIP() << made.error().toStdString();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview.frameCount() > 0; }, 20'000));
  EXPECT_TRUE(matchesPreviewGolden(preview));
}


// Pause and New race in a workspace while a second canvas (a draft's
// summary) shows a race of its own and the terrain wallpaper draws on its
// thread: three threads draw through Mesa at once, contexts come and go
// with the canvases, and every one keeps drawing.
class RallyNewRaceBesideTheWallpaper : public RallyCanvasTest {};

TEST_F(RallyNewRaceBesideTheWallpaper, PauseAndNewRaceWithASecondCanvas) {
  QTemporaryDir summaryHome;
  auto summaryDefaults = std::move(*UserDefaults::open(QStringLiteral("summary"), summaryHome.path().toStdString()));
  RallySession summary(*summaryDefaults, RallySessionOptions{false, false}, clock, nullptr,
                       [] { return std::int64_t{7}; });
  auto* workspace = addCanvas();
  show();
  int wallpaperFrames = 0;
  bool wallpaperReady = false, wallpaperFailed = false;
  WallpaperRenderThread wallpaper([&](WallpaperRendered) { ++wallpaperFrames; }, [&] { wallpaperReady = true; },
                                  [&] { wallpaperFailed = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return wallpaperReady || wallpaperFailed; }, 60'000));
  ASSERT_FALSE(wallpaperFailed);
  const auto heights = std::make_shared<const FractalTerrainHeightMap>(11, 0.55);
  DesktopAnimatedWallpaperConfiguration terrain;
  terrain.isEnabled = true;
  terrain.animation = DesktopWallpaperAnimation::fractalTerrain;
  double t = 0;
  const auto drawWallpaper = [&] {
    if (wallpaper.isBusy()) return;
    WallpaperRenderJob job;
    job.size = QSize(800, 500);
    job.heights = heights;
    TerrainMeshFrame frame;
    frame.terrain = heights.get();
    frame.configuration = terrain;
    frame.t = t += 0.2;
    frame.width = 800;
    frame.height = 500;
    job.terrain = frame;
    wallpaper.render(std::move(job));
  };
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // The draft's summary is made anew with each change of the draft.
    auto draft = std::make_unique<RallyCanvas>(summary, clock, environment, window.get());
    layout->addWidget(draft.get());
    draft->show();
    session->startCountdown();
    for (int i = 0; i < 8; ++i) {
      tick();
      drawWallpaper();
      QTest::qWait(5);
    }
    // Pause, then New race.
    session->stop();
    const auto before = workspace->frameCount();
    session->refreshLobby();
    summary.refreshLobby();
    const bool drawn = QTest::qWaitFor(
        [&] {
          drawWallpaper();
          return workspace->frameCount() > before && draft->frameCount() > 0;
        },
        30'000);
    EXPECT_TRUE(drawn) << "a canvas stopped drawing";
    draft.reset();
  }
  const int frames = wallpaperFrames;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        drawWallpaper();
        return wallpaperFrames > frames;
      },
      20'000))
      << "the wallpaper stopped drawing";
}

class RallyOnDummyScreens : public OrvantaTest::DummyScreensParentRun {};

TEST_F(RallyOnDummyScreens, CanvasesAndStagesOnMesa) {
  start(rallyScreenVariable, {}, 209);
  if (IsSkipped() || HasFatalFailure()) return;
  OrvantaTest::runChildOnDummyScreens(server_, rallyScreenVariable,
                                      QStringLiteral("RallyCanvasTest.*:RallyStagesOnScreen.*:RallyGaragePreviewOnScreen.*"), 11);
}

TEST_F(RallyOnDummyScreens, NewRacesBesideASecondCanvasAndTheWallpaper) {
  start(rallyScreenVariable, {}, 209);
  if (IsSkipped() || HasFatalFailure()) return;
  OrvantaTest::runChildOnDummyScreens(server_, rallyScreenVariable, QStringLiteral("RallyNewRaceBesideTheWallpaper.*"), 1);
}

TEST_F(RallyOnDummyScreens, GaragePreviewWaitsForTheDriversLoad) {
  start(rallyScreenVariable, {}, 209);
  if (IsSkipped() || HasFatalFailure()) return;
  OrvantaTest::runChildOnDummyScreens(server_, rallyScreenVariable, QStringLiteral("RallyGaragePreviewBeforeTheLoad.*"), 1);
}

}  // namespace
