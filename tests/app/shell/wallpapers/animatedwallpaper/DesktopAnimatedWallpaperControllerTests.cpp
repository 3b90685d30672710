#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QUuid>
#include <QSignalSpy>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/kit/desktop-panels/DesktopUnderlay.h"
#include "app/shell/wallpapers/views/DesktopAnimatedWallpaperController.h"
#include "tests/app/support/EventWait.h"
#include "tests/app/support/ManualClock.h"

namespace Orvanta {
namespace {

// Two side-by-side offscreen screens, set before the suite's application is
// made.
const bool twoScreens = [] {
  const QString path = QDir::temp().filePath(QStringLiteral("orvanta-wallpaper-screens-%1.json").arg(getpid()));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly))
    file.write(R"({"screens": [
      {"name": "LEFT", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
      {"name": "RIGHT", "x": 1600, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
  file.close();
  return qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.toUtf8());
}();

class AnimatedWallpaperControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    controller.isScreenVisible = [this](QScreen* screen) { return !covered.contains(screen->name()); };
    controller.activityDidChange = [this](bool active) { published.push_back(active); };
  }
  // Terrains are made on the pool and resume from a posted call: they end
  // here, while their layers stand, so none is left waiting at exit.
  void TearDown() override {
    QThreadPool::globalInstance()->waitForDone(30000);
    QCoreApplication::sendPostedEvents();
  }

  // The frames asked so far are drawn (however late the render thread or a
  // repaint lands): what the layer draws from here is new.
  static void settleFrames(const AnimatedWallpaperLayer& layer) {
    ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !layer.isDrawing(); }));
    ASSERT_TRUE(OrvantaTest::waitUntilSteady([&] { return layer.framesDrawn(); }, std::chrono::milliseconds(50)));
  }

  DesktopAnimatedWallpaperConfiguration enabled(DesktopWallpaperAnimation animation) {
    DesktopAnimatedWallpaperConfiguration configuration;
    configuration.isEnabled = true;
    configuration.animation = animation;
    return configuration;
  }

  std::vector<AnimatedWallpaperLayer*> layers() const {
    std::vector<AnimatedWallpaperLayer*> result;
    for (const auto& entry : controller.entries()) result.push_back(entry.layer);
    return result;
  }

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  DesktopBackdrop backdrop{nullptr, [] { return QColor(Qt::gray); }};
  DesktopAnimatedWallpaperController controller{backdrop, clock};
  std::set<QString> covered;
  std::vector<bool> published;
};

TEST_F(AnimatedWallpaperControllerTest, SwitchingOnBuildsOneActiveLayerPerScreenAndOffRemovesThem) {
  controller.apply(enabled(DesktopWallpaperAnimation::fluidSilk), true);
  ASSERT_EQ(controller.entries().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    AnimatedWallpaperLayer* layer = layers()[i];
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isActive());
    EXPECT_TRUE(layer->isRunning());
    EXPECT_EQ(layer->window(), backdrop.window(QGuiApplication::screens()[static_cast<int>(i)]));
  }
  EXPECT_EQ(published, std::vector<bool>{true});
  auto off = controller.configuration();
  off.isEnabled = false;
  controller.apply(off, true);
  EXPECT_TRUE(controller.entries().empty());
  EXPECT_EQ(published, (std::vector<bool>{true, false}));
}

TEST_F(AnimatedWallpaperControllerTest, HueKeepsLayersAndTerrainWhileASeedRebuildsOnlyTheTerrain) {
  auto configuration = enabled(DesktopWallpaperAnimation::fractalTerrain);
  controller.apply(configuration, true);
  const auto before = layers();
  // The height maps are made on the thread pool.
  const auto made = [&](std::int64_t seed) {
    return std::ranges::all_of(before, [&](AnimatedWallpaperLayer* layer) {
      return layer->terrain() && *layer->terrain() == FractalTerrainHeightMap(seed, configuration.terrainSmoothness);
    });
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return made(configuration.terrainSeed); }, 5000));
  const FractalTerrainHeightMap* terrain = before[0]->terrain();
  configuration.hue = 0.1;
  controller.apply(configuration, false);
  EXPECT_EQ(layers(), before);
  EXPECT_EQ(before[0]->terrain(), terrain);
  EXPECT_EQ(before[0]->configuration().hue, 0.1);
  EXPECT_FALSE(before[1]->usesDarkAppearance());
  configuration.terrainSeed = 99;
  controller.apply(configuration, false);
  EXPECT_EQ(layers(), before);
  EXPECT_TRUE(QTest::qWaitFor([&] { return made(99); }, 5000));
}

TEST_F(AnimatedWallpaperControllerTest, CoveringTheLastActiveScreenReportsFalseOnce) {
  controller.apply(enabled(DesktopWallpaperAnimation::glassOrbits), true);
  covered.insert(QStringLiteral("LEFT"));
  controller.occlusionChanged();
  EXPECT_FALSE(layers()[0]->isActive());
  EXPECT_FALSE(layers()[0]->isRunning());
  EXPECT_TRUE(layers()[1]->isRunning());
  covered.insert(QStringLiteral("RIGHT"));
  controller.occlusionChanged();
  controller.occlusionChanged();
  EXPECT_EQ(published, (std::vector<bool>{true, false}));
  covered.clear();
  controller.occlusionChanged();
  EXPECT_EQ(published, (std::vector<bool>{true, false, true}));
}

TEST_F(AnimatedWallpaperControllerTest, SleepAndSessionSwitchPauseEveryScreen) {
  controller.apply(enabled(DesktopWallpaperAnimation::auroraVeil), true);
  controller.systemWillSleep();
  for (auto* layer : layers()) EXPECT_FALSE(layer->isRunning());
  controller.systemDidWake();
  controller.sessionDidResignActive();
  controller.sessionDidBecomeActive();
  EXPECT_EQ(published, (std::vector<bool>{true, false, true, false, true}));
  for (auto* layer : layers()) EXPECT_TRUE(layer->isRunning());
}

TEST_F(AnimatedWallpaperControllerTest, OverlappingUsesStartOneRippleThatFinishesItsPeriod) {
  controller.apply(enabled(DesktopWallpaperAnimation::fractalTerrain), true);
  const auto now = [&] { return KestrelwoodCore::secondsSinceReferenceDate(clock->wallNow()); };
  const double start = now();
  controller.moduleUse(true);
  clock->advance(0.5);
  controller.moduleUse(true);
  AnimatedWallpaperLayer* layer = layers()[0];
  EXPECT_EQ(layer->moduleRippleStartedAt, start);
  EXPECT_EQ(layer->activeModuleUses, 2);
  clock->advance(2.0);
  controller.moduleUse(false);
  controller.moduleUse(false);
  EXPECT_EQ(layer->activeModuleUses, 0);
  EXPECT_NEAR(layer->moduleRippleStartedAt, start + 1.8, 1e-6);
  // Within one period of the (re-phased) start a new use keeps it.
  clock->advance(0.5);
  controller.moduleUse(true);
  EXPECT_NEAR(layer->moduleRippleStartedAt, start + 1.8, 1e-6);
  controller.moduleUse(false);
  // The running ripple brightens the frame with gradients.
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->terrain() != nullptr; }, 5000));
  EXPECT_TRUE(std::holds_alternative<WallpaperGradient>(layer->currentFrame().primitives.front().paint));
  // Reduce Motion: the count moves, no ripple starts, nothing runs.
  controller.setReducesMotion(true);
  clock->advance(10);
  controller.moduleUse(true);
  EXPECT_EQ(layer->activeModuleUses, 1);
  EXPECT_NEAR(layer->moduleRippleStartedAt, start + 1.8, 1e-6);
  for (auto* each : layers()) EXPECT_FALSE(each->isRunning());
}

TEST_F(AnimatedWallpaperControllerTest, TheTerrainReadsTheChooserLiftEachFrameAndAStillFrameTakesTheSettledOne) {
  std::vector<std::optional<double>> asked;
  double rising = 0.05;
  controller.inputs.lift = [&](std::optional<double> at) {
    asked.push_back(at);
    return at ? rising : 0.18;
  };
  controller.apply(enabled(DesktopWallpaperAnimation::fractalTerrain), true);
  AnimatedWallpaperLayer* layer = layers()[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->terrain() != nullptr; }, 5000));
  ASSERT_TRUE(layer->isRunning());
  EXPECT_DOUBLE_EQ(layer->currentTerrainFrame()->lift, 0.05);
  EXPECT_EQ(asked.back(), clock->uptime());
  rising = 7;  // out of range: held to the most the chooser lifts
  EXPECT_DOUBLE_EQ(layer->currentTerrainFrame()->lift, 0.18);
  controller.setReducesMotion(true);
  EXPECT_DOUBLE_EQ(layer->currentTerrainFrame()->lift, 0.18);
  EXPECT_EQ(asked.back(), std::nullopt);
  // The still frame is drawn again when the chooser opens or closes.
  ASSERT_NO_FATAL_FAILURE(settleFrames(*layer));
  const int still = layer->framesDrawn();
  controller.refreshStillFrames();
  EXPECT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() > still; }, 5000));
}

TEST_F(AnimatedWallpaperControllerTest, APausedWallpaperDrawsNoFrames) {
  controller.apply(enabled(DesktopWallpaperAnimation::fluidTracers), true);
  AnimatedWallpaperLayer* layer = layers()[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() >= 3; }, 5000));
  controller.setReducesMotion(true);
  // One still frame at time 0 for the change, then nothing more.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !layer->isRunning(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(settleFrames(*layer));
  const int still = layer->framesDrawn();
  QTest::qWait(200);
  EXPECT_EQ(layer->framesDrawn(), still);
  EXPECT_EQ(layer->currentFrame(),
            AnimatedWallpaperScenes::fluidTracers(layer->configuration(), 0, layer->width(), layer->height()));
}

TEST_F(AnimatedWallpaperControllerTest, ANewSceneIsAChangeUnderTheColumnsAndItsFramesAreNot) {
  controller.apply(enabled(DesktopWallpaperAnimation::fluidTracers), true);
  AnimatedWallpaperLayer* layer = layers()[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() >= 3; }, 5000));
  QSignalSpy changes(&DesktopUnderlay::shared(), &DesktopUnderlay::changed);
  const int drawn = layer->framesDrawn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() >= drawn + 3; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(changes.count(), 0);  // a moving scene's frames keep the columns' still
  controller.apply(enabled(DesktopWallpaperAnimation::glassOrbits), false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0; }, 5000));
}

// An instrument whose form the test sets; it counts what it is asked.
struct FakeInstrument final : WallpaperInstrumentDrawing {
  WallpaperInstrumentForm* shown;
  std::vector<std::pair<WallpaperInstrumentForm, bool>>* drawn;  // form, still
  int* resets;
  const bool* synthesizerFillsDesktop = nullptr;
  WallpaperInstrumentForm form(const DesktopAnimatedWallpaperConfiguration&) const override { return *shown; }
  bool holdsWallpaperStill() const override { return synthesizerFillsDesktop && *synthesizerFillsDesktop; }
  void draw(QPainter& painter, const QSizeF& size, WallpaperInstrumentForm form,
            const DesktopAnimatedWallpaperConfiguration&, double, std::optional<double> uptime, bool) override {
    drawn->emplace_back(form, !uptime);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::magenta);
  }
  void reset() override { ++*resets; }
};

// The layers' maker of fake instruments that share the test's values.
std::function<std::unique_ptr<WallpaperInstrumentDrawing>()> fakeInstruments(
    WallpaperInstrumentForm& shown, std::vector<std::pair<WallpaperInstrumentForm, bool>>& drawn, int& resets,
    const bool* synthesizerFillsDesktop = nullptr) {
  return [&shown, &drawn, &resets, synthesizerFillsDesktop]() -> std::unique_ptr<WallpaperInstrumentDrawing> {
    auto instrument = std::make_unique<FakeInstrument>();
    instrument->shown = &shown;
    instrument->drawn = &drawn;
    instrument->resets = &resets;
    instrument->synthesizerFillsDesktop = synthesizerFillsDesktop;
    return instrument;
  };
}

TEST_F(AnimatedWallpaperControllerTest, TheInstrumentTakesOverTheFramesAndGivesThemBack) {
  WallpaperInstrumentForm shown = WallpaperInstrumentForm::none;
  std::vector<std::pair<WallpaperInstrumentForm, bool>> drawn;
  int resets = 0;
  controller.inputs.instrument = fakeInstruments(shown, drawn, resets);
  controller.apply(enabled(DesktopWallpaperAnimation::fluidSilk), true);
  AnimatedWallpaperLayer* layer = layers()[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() >= 2; }, 5000));
  EXPECT_TRUE(drawn.empty());

  // The abstract form replaces the animation's frames.
  shown = WallpaperInstrumentForm::abstract;
  controller.refreshInstrument();
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.size() >= 2; }, 5000));
  EXPECT_EQ(drawn.back(), std::pair(WallpaperInstrumentForm::abstract, false));
  EXPECT_EQ(layer->grab().toImage().pixelColor(20, 20), QColor(Qt::magenta));

  // Given back: the animation draws again and the states are cleared.
  shown = WallpaperInstrumentForm::none;
  controller.refreshInstrument();
  ASSERT_TRUE(QTest::qWaitFor([&] { return resets > 0; }, 5000));
  const auto before = drawn.size();
  const int frames = layer->framesDrawn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() >= frames + 2; }, 5000));
  EXPECT_EQ(drawn.size(), before);
  EXPECT_NE(layer->grab().toImage().pixelColor(20, 20), QColor(Qt::magenta));

  // Under reduced motion the abstract form is one still frame.
  controller.setReducesMotion(true);
  shown = WallpaperInstrumentForm::abstract;
  controller.refreshInstrument();
  EXPECT_FALSE(layer->isRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.size() > before; }, 5000));
  EXPECT_EQ(drawn.back(), std::pair(WallpaperInstrumentForm::abstract, true));
}

// While the synthesizer's own full-desktop visualizer draws, the wallpaper
// under it rests on a still frame and runs again once it is gone.
TEST_F(AnimatedWallpaperControllerTest, TheSynthesizersFullDesktopVisualizerHoldsTheWallpaperStill) {
  WallpaperInstrumentForm shown = WallpaperInstrumentForm::none;
  std::vector<std::pair<WallpaperInstrumentForm, bool>> drawn;
  int resets = 0;
  bool fillsDesktop = false;
  controller.inputs.instrument = fakeInstruments(shown, drawn, resets, &fillsDesktop);
  controller.apply(enabled(DesktopWallpaperAnimation::fluidSilk), true);
  AnimatedWallpaperLayer* layer = layers()[0];
  ASSERT_TRUE(layer->isActive());
  EXPECT_TRUE(layer->isRunning());

  fillsDesktop = true;
  controller.refreshInstrument();
  for (auto* each : layers()) EXPECT_FALSE(each->isRunning());
  ASSERT_NO_FATAL_FAILURE(settleFrames(*layer));
  const int still = layer->framesDrawn();
  QTest::qWait(200);
  EXPECT_EQ(layer->framesDrawn(), still);
  EXPECT_EQ(layer->currentFrame(),
            AnimatedWallpaperScenes::fluidSilk(layer->configuration(), 0, layer->width(), layer->height()));

  fillsDesktop = false;
  controller.refreshInstrument();
  EXPECT_TRUE(layer->isRunning());
}

// The lander over the wallpaper: the layers take input only while it is
// presented, its drags and keys reach it there, its loop runs on the seen
// surface, and covering the last screen lets go of its controls.
TEST_F(AnimatedWallpaperControllerTest, ThePresentedLanderTakesInputAndCoveringEveryScreenLetsGoOfIt) {
  auto lander = std::make_shared<LanderGameSession>(clock);
  controller.inputs.landerKeyName = [](const QKeyEvent& event) -> std::optional<std::string_view> {
    if (event.key() == Qt::Key_Space) return "space";
    return std::nullopt;
  };
  controller.setMoonLander(lander);
  const auto configuration = enabled(DesktopWallpaperAnimation::fractalTerrain);
  controller.apply(configuration, true);
  ASSERT_EQ(layers().size(), 2u);
  const auto takesInput = [&](AnimatedWallpaperLayer* layer) {
    auto* window = dynamic_cast<DesktopBackdropWindow*>(layer->window());
    return window && window->takesInput() && !layer->testAttribute(Qt::WA_TransparentForMouseEvents);
  };
  EXPECT_TRUE(lander->isSurfaceActive());
  for (auto* layer : layers()) {
    EXPECT_FALSE(takesInput(layer));
    EXPECT_TRUE(layer->isRunning());
  }

  lander->startFlight(configuration, LanderGameSession::defaultFlight());
  EXPECT_TRUE(lander->isLoopRunning());
  AnimatedWallpaperLayer* layer = layers()[0];
  for (auto* each : layers()) {
    EXPECT_TRUE(takesInput(each));
    // The lander's frames redraw the wallpaper; its own timer rests.
    EXPECT_FALSE(each->isRunning());
    auto* scene = each->findChild<QWidget*>(QStringLiteral("wallpaperLanderScene"));
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->isVisible());
  }
  // The frames are the lander's: its configuration and its ground, through its camera.
  EXPECT_EQ(layer->frameConfiguration(), lander->renderConfiguration());
  const auto presented = layer->currentTerrainFrame();
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->terrain, lander->terrainHeightMap());
  EXPECT_EQ(presented->camera, lander->currentCamera());
  EXPECT_EQ(presented->configuration, lander->renderConfiguration());

  const double yaw = lander->currentCamera().yaw;
  QTest::mousePress(layer, Qt::LeftButton, {}, QPoint(400, 400));
  QTest::mouseMove(layer, QPoint(460, 400));
  QTest::mouseRelease(layer, Qt::LeftButton, {}, QPoint(460, 400));
  EXPECT_NE(lander->currentCamera().yaw, yaw);

  QTest::keyPress(layer, Qt::Key_Space);
  EXPECT_TRUE(lander->heldKeys().contains("thrust"));
  QTest::keyRelease(layer, Qt::Key_Space);
  EXPECT_FALSE(lander->heldKeys().contains("thrust"));
  QTest::keyPress(layer, Qt::Key_Space);
  ASSERT_TRUE(lander->heldKeys().contains("thrust"));

  covered = {QStringLiteral("LEFT"), QStringLiteral("RIGHT")};
  controller.occlusionChanged();
  EXPECT_FALSE(lander->isSurfaceActive());
  EXPECT_FALSE(lander->isLoopRunning());
  EXPECT_TRUE(lander->heldKeys().empty());
  covered.clear();
  controller.occlusionChanged();
  EXPECT_TRUE(lander->isLoopRunning());

  // Dismissed, the wallpaper lets every click through and animates again.
  lander->dismiss();
  for (auto* each : layers()) {
    EXPECT_FALSE(takesInput(each));
    EXPECT_TRUE(each->isRunning());
  }
  // A created module's crawler drives on the same field.
  lander->startCrawler(QUuid::createUuid(), configuration, 2);
  ASSERT_TRUE(lander->isPresentingCrawler());
  EXPECT_TRUE(takesInput(layer));
  EXPECT_FALSE(lander->drawnReach(QSizeF(layer->size()), 0).isEmpty());
  lander->dismiss();
  controller.setMoonLander(nullptr);
  EXPECT_FALSE(lander->isSurfaceActive());
}

// Once the game is closed the lander keeps its ground (the flattened pad),
// and the wallpaper goes on showing it, through the lander's camera and on
// its clock, for as long as the wallpaper's seed and smoothness are the
// lander's; the module ripple runs over it again.
TEST_F(AnimatedWallpaperControllerTest, TheClosedLandersGroundStaysTheTerrainWhileSeedAndSmoothnessMatch) {
  auto lander = std::make_shared<LanderGameSession>(clock);
  controller.setMoonLander(lander);
  const auto configuration = enabled(DesktopWallpaperAnimation::fractalTerrain);
  controller.apply(configuration, true);
  AnimatedWallpaperLayer* layer = layers()[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->terrain() != nullptr; }, 5000));
  lander->setVehicle(LanderVehicle::starship);
  lander->startFlight(configuration, LanderGameSession::defaultFlight());
  clock->wall += std::chrono::seconds(7);
  lander->dismiss();
  clock->wall += std::chrono::seconds(5);
  ASSERT_FALSE(layer->presentsLander());
  ASSERT_TRUE(layer->isRunning());
  const FractalTerrainHeightMap* ground = lander->terrainHeightMap();
  ASSERT_NE(ground, nullptr);
  ASSERT_NE(*ground, *layer->terrain());  // the pad is flattened into it

  const double speedFactor = configuration.speed * 0.78 + 0.12;
  const auto now = [&] { return KestrelwoodCore::secondsSinceReferenceDate(clock->wallNow()); };
  layer->moduleRippleStartedAt = now() - 0.9;
  auto frame = layer->currentTerrainFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->terrain, ground);
  EXPECT_EQ(frame->camera, lander->currentCamera());
  EXPECT_DOUBLE_EQ(frame->t, lander->surfaceClock(now()) * speedFactor);
  EXPECT_NE(frame->t, lander->surfaceClock(-1e12) * speedFactor);  // it turns again
  EXPECT_NEAR(frame->pulse, 0.32, 1e-9);
  EXPECT_TRUE(frame->highlight);

  // A still frame stands at the lander's held turn.
  layer->setReducesMotion(true);
  frame = layer->currentTerrainFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->terrain, ground);
  EXPECT_DOUBLE_EQ(frame->t, lander->surfaceClock(KestrelwoodCore::secondsSinceReferenceDate(
                                 KestrelwoodCore::distantPast())) * speedFactor);
  EXPECT_EQ(frame->pulse, 0);
  layer->setReducesMotion(false);

  // Another seed or smoothness: the wallpaper's own map, its own view and clock.
  struct Case {
    const char* change;
    std::function<void(DesktopAnimatedWallpaperConfiguration&)> apply;
  };
  for (const Case& c : {Case{"seed", [](auto& each) { each.terrainSeed += 1; }},
                        Case{"smoothness", [](auto& each) { each.terrainSmoothness = 0.81; }}}) {
    auto other = configuration;
    c.apply(other);
    controller.apply(other, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return layer->terrain() && *layer->terrain() == FractalTerrainHeightMap(other.terrainSeed,
                                                                                      other.terrainSmoothness); },
        5000))
        << c.change;
    frame = layer->currentTerrainFrame();
    ASSERT_TRUE(frame) << c.change;
    EXPECT_EQ(frame->terrain, layer->terrain()) << c.change;
    EXPECT_FALSE(frame->camera) << c.change;
    EXPECT_DOUBLE_EQ(frame->t, std::fmod(now(), 3600) * speedFactor) << c.change;
  }
  // Back on the lander's seed and smoothness, its ground again.
  controller.apply(configuration, true);
  frame = layer->currentTerrainFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->terrain, ground);
  controller.setMoonLander(nullptr);
}

// A crash turns the terrain again 6 s in while its debris may still fly:
// the lander's own frames, which then drive the wallpaper, draw the ground
// turning (each comes from inside the lander's loop).
TEST_F(AnimatedWallpaperControllerTest, TheLandersFramesTurnTheGroundOnceTheCrashLetsItTurn) {
  auto lander = std::make_shared<LanderGameSession>(clock);
  controller.setMoonLander(lander);
  const auto configuration = enabled(DesktopWallpaperAnimation::fractalTerrain);
  controller.apply(configuration, true);
  AnimatedWallpaperLayer* layer = layers()[0];
  lander->startFlight(configuration, LanderGameSession::defaultFlight());
  for (int second = 0; second < 120 && lander->phase() == MoonLanderPhase::flight; ++second) clock->advance(1);
  ASSERT_EQ(lander->phase(), MoonLanderPhase::crash);
  for (int step = 0; step < 600 && !lander->resumedAt(); ++step) clock->advance(0.1);
  ASSERT_TRUE(lander->resumedAt());
  ASSERT_EQ(lander->phase(), MoonLanderPhase::crash) << "no debris left flying";
  ASSERT_TRUE(lander->isLoopRunning());
  ASSERT_FALSE(layer->isRunning());

  std::vector<double> drawn;
  QObject context;
  lander->observeScene(&context, [&] {
    if (const auto frame = layer->currentTerrainFrame()) drawn.push_back(frame->t);
  });
  for (int step = 0; step < 10 && lander->phase() == MoonLanderPhase::crash; ++step) clock->advance(0.1);
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_GT(drawn.back(), drawn.front()) << "the lander's frames drew the ground held";
  controller.setMoonLander(nullptr);
}

// Where nothing composites, the panels over the desktop keep a still of it:
// the presented lander's moves say where they are, within the screens, so
// that those panels take that part again.
TEST_F(AnimatedWallpaperControllerTest, ThePresentedLandersMovesAreAnnouncedWhereTheyAre) {
  auto lander = std::make_shared<LanderGameSession>(clock);
  controller.setMoonLander(lander);
  const auto configuration = enabled(DesktopWallpaperAnimation::fractalTerrain);
  controller.apply(configuration, true);
  ASSERT_EQ(layers().size(), 2u);
  QRegion screens;
  for (auto* layer : layers()) screens += QRect(layer->mapToGlobal(QPoint(0, 0)), layer->size());
  lander->startFlight(configuration, LanderGameSession::defaultFlight());
  QCoreApplication::processEvents();
  QSignalSpy moved(&DesktopUnderlay::shared(), &DesktopUnderlay::changedIn);
  QRegion announced;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        lander->advance(0.05);
        for (const auto& arguments : moved) announced += arguments.at(0).value<QRegion>();
        moved.clear();
        return !announced.isEmpty();
      },
      5000));
  // Within the screens, also while the lander is still above the top edge.
  EXPECT_TRUE((announced - screens).isEmpty());
  lander->dismiss();
  controller.setMoonLander(nullptr);
}

}  // namespace
}  // namespace Orvanta
