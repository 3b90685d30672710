// The lander game's attempts on a hand-driven clock: start and dismissal,
// vehicle and world switches, keys, and the frame loop that runs only while
// a flying attempt is seen.
#include <gtest/gtest.h>

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

#include "app/games/moon-lander/flight/LanderCameraMoves.h"
#include "app/games/moon-lander/flight/LanderPlanner.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "core/Date.h"
#include "tests/app/support/ManualClock.h"

namespace {

using Orvanta::LanderEnvironment;
using Orvanta::LanderGameSession;
using Orvanta::LanderVehicle;
using Orvanta::MoonLanderPhase;

Orvanta::DesktopAnimatedWallpaperConfiguration terrainConfiguration() {
  Orvanta::DesktopAnimatedWallpaperConfiguration configuration;
  configuration.animation = Orvanta::DesktopWallpaperAnimation::fractalTerrain;
  return configuration;
}

struct LanderGameSessionTest : ::testing::Test {
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  LanderGameSession game{clock};
  // Sound made for no stream: the suite plays nothing on the machine's server.
  LanderGameSessionTest() {
    game.setAudioFactory([clock = clock] {
      return std::make_unique<Orvanta::LunarLanderAudio>(clock, Orvanta::GameVoiceMixer::Output::none);
    });
  }

  void start() { game.startFlight(terrainConfiguration(), LanderGameSession::defaultFlight()); }
};

TEST_F(LanderGameSessionTest, VehicleSwitchesFollowTheEnvironmentRules) {
  game.setVehicle(std::nullopt);
  EXPECT_EQ(game.vehicle(), LanderVehicle::starship);
  EXPECT_EQ(game.environment(), LanderEnvironment::earth);
  game.setEnvironment(LanderEnvironment::earth);
  game.setVehicle(std::nullopt);
  // Earth is no lunar world, even when chosen.
  EXPECT_EQ(game.vehicle(), LanderVehicle::lunar);
  EXPECT_EQ(game.environment(), LanderEnvironment::moon);
  game.setEnvironment(LanderEnvironment::earth);
  EXPECT_EQ(game.environment(), LanderEnvironment::moon);
  game.setEnvironment(LanderEnvironment::mars);
  game.setVehicle(LanderVehicle::starship);
  EXPECT_EQ(game.environment(), LanderEnvironment::mars);
}

TEST_F(LanderGameSessionTest, StartsPlaceEachVehicle) {
  start();
  EXPECT_TRUE(game.isPresented());
  // The ground is turned as the wallpaper's terrain stands at the start.
  const double wallpaperTime = std::fmod(KestrelwoodCore::secondsSinceReferenceDate(clock->wall), 3600);
  const double angle = wallpaperTime * (terrainConfiguration().speed * 0.78 + 0.12) * 0.34;
  ASSERT_TRUE(game.terrain());
  EXPECT_DOUBLE_EQ(game.terrain()->grid.cosine, std::cos(angle));
  EXPECT_DOUBLE_EQ(game.terrain()->grid.sine, std::sin(angle));
  EXPECT_EQ(game.flight().y, 72);
  EXPECT_EQ(game.statusText().toStdString(), "Powered descent");

  game.setVehicle(LanderVehicle::ship);
  ASSERT_TRUE(game.isPresented());
  EXPECT_GE(game.flight().y, 550);
  EXPECT_EQ(game.flight().vy, -45);
  EXPECT_DOUBLE_EQ(game.flight().pitch, M_PI / 2);
  EXPECT_EQ(game.statusText().toStdString(), "Belly-flop descent · tilt to flip");
  game.setEnvironment(LanderEnvironment::moon);
  EXPECT_EQ(game.flight().vy, -20);
  EXPECT_EQ(game.flight().pitch, 0);

  game.setVehicle(LanderVehicle::starship);
  ASSERT_TRUE(game.catchTower());
  EXPECT_EQ(game.flight().x, game.catchTower()->x);
  EXPECT_EQ(game.flight().z, game.catchTower()->z + 40);
  EXPECT_EQ(game.flight().vy, -120);
  EXPECT_EQ(game.statusText().toStdString(), "Booster descent");
}

TEST_F(LanderGameSessionTest, KeysDriveControlsOnlyWhileFlying) {
  EXPECT_FALSE(game.handleKey("space", true));
  start();
  EXPECT_TRUE(game.handleKey("space", true));
  EXPECT_TRUE(game.flight().throttle);
  game.handleKey("left", true);
  game.handleKey("right", true);
  EXPECT_EQ(game.rollInput(), 0);
  game.handleKey("right", false);
  EXPECT_EQ(game.rollInput(), 1);
  EXPECT_EQ(game.flight().steering, 1);
  game.handleKey("up", true);
  game.handleKey("w", false);
  EXPECT_EQ(game.pitchInput(), 0);
  EXPECT_FALSE(game.handleKey("q", true));

  EXPECT_TRUE(game.handleKey("p", true));
  EXPECT_TRUE(game.isPaused());
  EXPECT_FALSE(game.flight().throttle);
  EXPECT_TRUE(game.handleKey("space", true));
  EXPECT_TRUE(game.heldKeys().empty());
  EXPECT_EQ(game.statusText().toStdString(), "Paused");
}

TEST_F(LanderGameSessionTest, LoopRunsOnlyWhileSeenAndFlying) {
  start();
  EXPECT_FALSE(game.isLoopRunning());
  game.setSurfaceShown(true);
  ASSERT_TRUE(game.isLoopRunning());
  const double y = game.flight().y;
  clock->advance(0.5);
  EXPECT_LT(game.flight().y, y);

  game.togglePause();
  EXPECT_FALSE(game.isLoopRunning());
  const auto paused = game.flight();
  clock->advance(10);
  game.togglePause();
  clock->advance(1.0 / 60);
  // The paused time is not replayed: one frame's fall, not ten seconds'.
  EXPECT_NEAR(game.flight().y, paused.y, 0.1);

  game.setSurfaceShown(false);
  EXPECT_FALSE(game.isLoopRunning());
  // Clearing ends the attempt: it is no longer the one the assistant read.
  const QUuid attempt = game.attemptID();
  game.dismiss();
  EXPECT_NE(game.attemptID(), attempt);
  game.setSurfaceShown(true);
  EXPECT_FALSE(game.isLoopRunning());
}

TEST_F(LanderGameSessionTest, FreeFallEndsInCrashThenFinished) {
  start();
  game.setSurfaceShown(true);
  for (int second = 0; second < 120 && game.phase() == MoonLanderPhase::flight; ++second) clock->advance(1);
  ASSERT_EQ(game.phase(), MoonLanderPhase::crash);
  EXPECT_TRUE(game.crash());
  // A fall from 72 m strikes far above the leg-break speed.
  EXPECT_EQ(game.statusText().toStdString(), "Hull breakup");
  for (int second = 0; second < 60 && game.phase() == MoonLanderPhase::crash; ++second) clock->advance(1);
  EXPECT_EQ(game.phase(), MoonLanderPhase::finished);
  EXPECT_FALSE(game.isLoopRunning());
  EXPECT_FALSE(game.statusText().isEmpty());
  EXPECT_FALSE(game.handleKey("p", true) && game.isPaused());
}

// The wallpaper's terrain holds still from the start until the attempt ends
// (6 s into the crash), then eases back into its turn over 2 s; the next
// attempt on the same terrain starts from where the turn has got to.
TEST_F(LanderGameSessionTest, TheTerrainHeldDuringAnAttemptTurnsAgainAfterItEnds) {
  start();
  game.setSurfaceShown(true);
  const double frozen = game.frozenTime();
  const auto now = [&] { return KestrelwoodCore::secondsSinceReferenceDate(clock->wallNow()); };
  EXPECT_FALSE(game.resumedAt());
  for (int second = 0; second < 120 && game.phase() == MoonLanderPhase::flight; ++second) clock->advance(1);
  ASSERT_EQ(game.phase(), MoonLanderPhase::crash);
  EXPECT_EQ(game.surfaceClock(now() + 100), frozen);
  for (int step = 0; step < 600 && !game.resumedAt(); ++step) clock->advance(0.1);
  ASSERT_TRUE(game.resumedAt());
  const double resumed = *game.resumedAt();
  for (const auto& [after, turned] : {std::pair{-1.0, 0.0}, {0.0, 0.0}, {1.0, 0.1875}, {2.0, 1.0}, {3.0, 2.0}}) {
    EXPECT_NEAR(game.surfaceClock(resumed + after), frozen + turned, 1e-9) << after;
  }
  for (int second = 0; second < 60 && game.phase() != MoonLanderPhase::finished; ++second) clock->advance(1);
  clock->advance(5);
  const double turnedTo = game.surfaceClock(now());
  start();
  EXPECT_NEAR(game.frozenTime(), turnedTo, 1e-9);
  EXPECT_FALSE(game.resumedAt());
  EXPECT_EQ(game.surfaceClock(now() + 10), game.frozenTime());
}

// A craft flown to no number has no ground under it, and the ground it is
// clamped onto holds no number either: no lookup reads outside the grid.
TEST_F(LanderGameSessionTest, APositionThatIsNoNumberHasNoGround) {
  start();
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  for (const auto& [x, z] : {std::pair{nan, 0.0}, std::pair{0.0, nan}, std::pair{inf, 0.0}, std::pair{-inf, inf}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << z);
    EXPECT_FALSE(game.terrainHeight(x, z));
    EXPECT_TRUE(std::isfinite(game.terrain()->collisionHeight(x, z)));
  }
  EXPECT_TRUE(game.terrainHeight(0, 0));
}

TEST_F(LanderGameSessionTest, CameraOrbitsAndZoomsWithinLimits) {
  start();
  game.orbitCamera(100, 1000);
  EXPECT_NEAR(game.currentCamera().yaw, -0.6, 1e-9);
  EXPECT_EQ(game.currentCamera().elevation, 1.25);
  game.setZoom(0.5);
  EXPECT_EQ(game.currentCamera().zoom, 1);
  EXPECT_EQ(game.currentCamera().target.x, 0);
  game.setZoom(std::nan(""));
  EXPECT_EQ(game.currentCamera().zoom, 1);
  game.setZoom(9);
  EXPECT_EQ(game.currentCamera().zoom, 5);
}

TEST_F(LanderGameSessionTest, TheScreensSetTheBoostersStartAltitudeAndTheDepthOfTheVoid) {
  const auto altitude = [&](double width, double height) {
    Orvanta::LunarLanderCamera camera;
    camera.elevation = camera.baseElevation = std::atan(terrainConfiguration().terrainTilt);
    const auto& tower = *game.catchTower();
    const Orvanta::LanderVector foot{tower.x / 10, 0, (tower.z + 40) / 10};
    const double y0 = Orvanta::project(camera, foot, width, height).y;
    const double y1 = Orvanta::project(camera, foot + Orvanta::LanderVector{0, 1, 0}, width, height).y;
    return (y0 - 0.02 * height) / (y0 - y1) * 10;
  };
  // Without screens: a 1440 by 900 view and a void 600 units deep.
  start();
  game.setVehicle(LanderVehicle::starship);
  ASSERT_TRUE(game.catchTower());
  EXPECT_NEAR(game.flight().y, altitude(1440, 900), 1e-9);
  EXPECT_EQ(game.attempt().voidDepth, 600);

  game.setScreens([] {
    return LanderGameSession::Screens{QSizeF(900, 1600), {QSizeF(1920, 1080), QSizeF(900, 1600)}};
  });
  start();
  ASSERT_TRUE(game.catchTower());
  EXPECT_NEAR(game.flight().y, altitude(900, 1600), 1e-9);
  EXPECT_GT(std::abs(altitude(900, 1600) - altitude(1440, 900)), 1);
  EXPECT_NEAR(game.attempt().voidDepth, 300 * 1600.0 / 900, 1e-9);
  game.setScreens([] { return LanderGameSession::Screens{QSizeF(1920, 1080), {QSizeF(1920, 1080)}}; });
  start();
  EXPECT_EQ(game.attempt().voidDepth, 300);
}

TEST_F(LanderGameSessionTest, TiltInputTurnsWithTheCalibratedHeadingAndResetViewTurnsItBack) {
  start();
  EXPECT_FALSE(game.showsControlDirections());
  // A drag that turns the view a quarter turn.
  game.orbitCamera(-(M_PI / 2) / 0.006, 0);
  game.endCameraGesture();
  EXPECT_TRUE(game.showsControlDirections());
  game.calibrateControls();
  EXPECT_NEAR(game.controlYaw(), M_PI / 2, 1e-12);
  game.handleKey("left", true);
  EXPECT_NEAR(game.flight().steering, 0, 1e-12);
  EXPECT_NEAR(game.flight().pitchControl, 1, 1e-12);
  game.resetView();
  EXPECT_EQ(game.controlYaw(), 0);
  EXPECT_EQ(game.currentCamera().yaw, 0);
  EXPECT_EQ(game.currentCamera().elevation, game.currentCamera().baseElevation);
  EXPECT_FALSE(game.showsControlDirections());
  // The held key follows the new heading at once.
  EXPECT_EQ(game.flight().steering, 1);
  EXPECT_EQ(game.flight().pitchControl, 0);
  game.togglePause();
  EXPECT_TRUE(game.showsControlDirections());

  // Buttons' inputs: clamped while flying, nothing otherwise.
  game.setControlInput(LanderGameSession::TiltAxis::pitch, 1);
  EXPECT_EQ(game.pitchInput(), 0);
  game.togglePause();
  game.setControlInput(LanderGameSession::TiltAxis::pitch, 3);
  EXPECT_EQ(game.pitchInput(), 1);

  game.setVehicle(LanderVehicle::starship);
  game.setControlInput(LanderGameSession::TiltAxis::roll, 1);
  EXPECT_DOUBLE_EQ(game.flight().gimbalX, M_PI / 12);
  // Calibration is a flight's: not once the attempt is over.
  game.dismiss();
  game.calibrateControls();
  EXPECT_EQ(game.controlYaw(), 0);
}

// Only the booster has a gimbal: for the other vehicles the call changes
// nothing at all, not even who holds the controls.
TEST_F(LanderGameSessionTest, OnlyTheBoosterTakesAGimbal) {
  for (const LanderVehicle vehicle : {LanderVehicle::lunar, LanderVehicle::ship, LanderVehicle::starship}) {
    SCOPED_TRACE(static_cast<int>(vehicle));
    game.dismiss();
    game.setVehicle(vehicle);
    ASSERT_EQ(game.vehicle(), vehicle);
    start();
    ASSERT_TRUE(game.isFlying());
    const QUuid assistant = QUuid::createUuid();
    game.claimAIControl(assistant);
    const double x = game.flight().gimbalX, z = game.flight().gimbalZ;
    int changes = 0;
    const auto counter = QObject::connect(&game, &LanderGameSession::flightChanged, [&] { ++changes; });
    game.setGimbal(0.1, -0.2);
    QObject::disconnect(counter);
    const bool booster = vehicle == LanderVehicle::starship;
    EXPECT_EQ(game.flight().gimbalX, booster ? 0.1 : x);
    EXPECT_EQ(game.flight().gimbalZ, booster ? -0.2 : z);
    EXPECT_EQ(game.aiControlID().has_value(), !booster);
    EXPECT_EQ(changes, booster ? 1 : 0);
  }
}

TEST_F(LanderGameSessionTest, TheAssistantsHeldControlsOutlastThePlayersFocusAndAViewReset) {
  start();
  game.orbitCamera(-(M_PI / 2) / 0.006, 0);
  game.endCameraGesture();
  game.calibrateControls();
  // The assistant's burn and tilt, held for its duration.
  game.setThrottle(true);
  game.setTiltInputs(0.5, 0);
  const QUuid owner = QUuid::createUuid();
  game.claimAIControl(owner);
  EXPECT_NEAR(game.flight().pitchControl, 0.5, 1e-12);
  game.releaseControls();
  EXPECT_EQ(game.aiControlID(), owner);
  EXPECT_TRUE(game.flight().throttle);
  game.resetView();
  EXPECT_NEAR(game.flight().pitchControl, 0.5, 1e-12);
  EXPECT_NEAR(game.flight().steering, 0, 1e-12);
  // Without the assistant the same release lets go of everything.
  game.clearAIControl();
  game.releaseControls();
  EXPECT_FALSE(game.flight().throttle);
  EXPECT_EQ(game.flight().pitchControl, 0);
}

TEST_F(LanderGameSessionTest, ADragHeldThroughTheCelebrationStartsFromTheDefaultViewAfterIt) {
  auto flat = terrainConfiguration();
  flat.terrainElevation = 0;
  auto resting = LanderGameSession::defaultFlight();
  resting.x = resting.z = 0;
  resting.y = 3;
  resting.vx = resting.vy = resting.vz = 0;
  game.startFlight(flat, resting);
  game.setCameraOrientation(1.0, 0.5);
  // The drag begins before the touchdown and is still held after the celebration.
  game.orbitCamera(100, 0);
  EXPECT_NEAR(game.currentCamera().yaw, 0.4, 1e-9);
  game.setSurfaceShown(true);
  for (int frame = 0; frame < 10 * 60 && game.phase() != MoonLanderPhase::finished; ++frame) clock->advance(1.0 / 60);
  ASSERT_EQ(game.phase(), MoonLanderPhase::finished) << game.flight().reason.toStdString();
  EXPECT_EQ(game.flight().reason.toStdString(), "Soft touchdown");
  EXPECT_EQ(game.currentCamera().yaw, 0);
  game.orbitCamera(100, 0);
  EXPECT_NEAR(game.currentCamera().yaw, -0.6, 1e-9);
  EXPECT_EQ(game.controlYaw(), 0);
}

TEST_F(LanderGameSessionTest, APlannedAutopilotLandsAndKeepsFlyingWhenTheFocusLeaves) {
  start();
  EXPECT_FALSE(game.flyPlan(Orvanta::StarshipGuidance{}));
  const auto plan = Orvanta::planLanding(game.planningSnapshot(), std::nullopt, std::nullopt);
  ASSERT_TRUE(plan.has_value()) << plan.error().message;
  ASSERT_TRUE(game.flyPlan(*plan));
  EXPECT_EQ(game.statusText().toStdString(), "AI assisted landing");
  game.releaseControls();
  // Focus loss clears only the player's keys, not the autopilot.
  EXPECT_TRUE(game.hasAutopilot());
  game.setSurfaceShown(true);
  for (int frame = 0; frame < 200 * 60 && game.phase() == MoonLanderPhase::flight; ++frame) clock->advance(1.0 / 60);
  EXPECT_EQ(game.phase(), MoonLanderPhase::celebration) << game.flight().reason.toStdString();

  // A player's control takes over from the autopilot.
  start();
  ASSERT_TRUE(game.flyPlan(*plan));
  game.setThrottle(true);
  EXPECT_FALSE(game.hasAutopilot());
  EXPECT_TRUE(game.flight().throttle);
  game.releaseControls();
  EXPECT_FALSE(game.flight().throttle);
}

TEST_F(LanderGameSessionTest, ACrawlerDrivesOnTheTerrainByTheFlightControlsAndRestsWithoutFrames) {
  game.setVehicle(LanderVehicle::ship);
  const QUuid module = QUuid::createUuid();
  game.startCrawler(module, terrainConfiguration(), 10);
  ASSERT_TRUE(game.isPresentingCrawler());
  EXPECT_EQ(game.vehicle(), LanderVehicle::lunar);
  EXPECT_EQ(game.environment(), LanderEnvironment::moon);
  ASSERT_TRUE(game.crawler());
  EXPECT_EQ(game.crawler()->moduleID, module);
  EXPECT_EQ(game.crawler()->maximumSpeed, 4);
  const auto& rover = *game.terrainCrawler();
  const double candidates[] = {0, -8, 8, -16, 16};
  EXPECT_NE(std::find(std::begin(candidates), std::end(candidates), rover.x), std::end(candidates));
  EXPECT_NE(std::find(std::begin(candidates), std::end(candidates), rover.z), std::end(candidates));
  EXPECT_NEAR(rover.y, game.terrainHeight(rover.x, rover.z).value() + 1, 0.8);
  // At rest: no frames even on a seen surface.
  game.setSurfaceShown(true);
  EXPECT_FALSE(game.isLoopRunning());

  ASSERT_TRUE(game.handleKey("up", true));
  EXPECT_TRUE(game.isLoopRunning());
  for (int frame = 0; frame < 30; ++frame) clock->advance(1.0 / 30);
  const auto& driving = *game.terrainCrawler();
  ASSERT_FALSE(driving.blocked);
  EXPECT_NEAR(driving.speed, 1.2, 0.05);
  EXPECT_GT(driving.distance, 0.4);
  // The thrust key brakes, also with "away" held.
  game.handleKey("space", true);
  for (int frame = 0; frame < 15; ++frame) clock->advance(1.0 / 30);
  EXPECT_EQ(game.terrainCrawler()->speed, 0);
  game.handleKey("space", false);
  game.handleKey("up", false);
  clock->advance(1.0 / 30);
  EXPECT_FALSE(game.isLoopRunning());
  // A rover plays no engine.
  EXPECT_EQ(game.audio(), nullptr);

  // A new terrain takes the rover's ground away: the session is dismissed.
  game.updateTerrainSeed(99);
  EXPECT_FALSE(game.isPresented());
  EXPECT_FALSE(game.terrainCrawler());
}

// A frame's time runs from the previous frame's start, its work included;
// a held key's repeats restart nothing, so the rover covers what the clock
// says it drove.
TEST_F(LanderGameSessionTest, TheFramesCountTheirOwnWorkAndAKeysRepeatsTakeNoTime) {
  game.startCrawler(QUuid::createUuid(), terrainConfiguration(), 1);
  ASSERT_TRUE(game.isPresentingCrawler());
  game.setSurfaceShown(true);
  ASSERT_TRUE(game.handleKey("up", true));
  clock->advance(2);  // at its full 1 m/s after 5/6 s
  ASSERT_DOUBLE_EQ(game.terrainCrawler()->speed, 1);
  const auto driven = [&](const std::function<void()>& twoSeconds) {
    const double from = game.terrainCrawler()->distance;
    twoSeconds();
    EXPECT_FALSE(game.terrainCrawler()->blocked);
    return game.terrainCrawler()->distance - from;
  };
  // Each frame's work takes 10 ms of the clock.
  const auto work = QObject::connect(&game, &LanderGameSession::flightChanged, [this] { clock->up += 0.01; });
  EXPECT_NEAR(driven([&] { clock->advance(2); }), 2, 0.06);
  QObject::disconnect(work);
  // The key repeats every 40 ms while it is held.
  EXPECT_NEAR(driven([&] {
                for (int repeat = 0; repeat < 50; ++repeat) {
                  clock->advance(0.04);
                  ASSERT_TRUE(game.handleKey("up", true));
                }
              }),
              2, 0.06);
  // Let go, it coasts to rest and the frames stop.
  game.handleKey("up", false);
  clock->advance(1);
  EXPECT_FALSE(game.isLoopRunning());

  // At rest again: a held key whose repeats come as release and press
  // pairs, each pair before the next frame is due, still gets its frames.
  for (int repeat = 0; repeat < 20; ++repeat) {
    ASSERT_TRUE(game.handleKey("up", true));
    clock->advance(0.02);
    game.handleKey("up", false);
    EXPECT_TRUE(game.isLoopRunning()) << "a release before the frame stopped it: " << repeat;
    clock->advance(0.005);
  }
  EXPECT_GT(game.terrainCrawler()->distance, 0.01);
}

// A new terrain under a flight keeps its controls and flies on over the new
// ground; only a plan searched over the old ground lets them go.
TEST_F(LanderGameSessionTest, ANewTerrainKeepsTheFlightsControlsUnlessAPlanIsSearched) {
  start();
  game.setSurfaceShown(true);
  ASSERT_TRUE(game.handleKey("space", true));
  const auto flight = game.flight();
  game.updateTerrainSeed(99);
  EXPECT_TRUE(game.isPresented());
  EXPECT_EQ(game.phase(), MoonLanderPhase::flight);
  EXPECT_TRUE(game.flight().throttle);
  EXPECT_EQ(game.flight().y, flight.y) << "nothing restarts";
  EXPECT_TRUE(game.isLoopRunning());
  const auto search = game.beginPlanning();
  game.updateTerrainSeed(100);
  EXPECT_FALSE(game.flight().throttle);
  EXPECT_TRUE(game.heldKeys().empty());
  EXPECT_TRUE(game.isPresented());
  game.endPlanning(search);
}

TEST_F(LanderGameSessionTest, ACrawlerWithoutASafeStartLeavesTheSessionDismissed) {
  auto steep = terrainConfiguration();
  steep.terrainElevation = 60;
  game.startCrawler(QUuid::createUuid(), steep, 2);
  EXPECT_FALSE(game.isPresented());
  EXPECT_FALSE(game.terrainCrawler());
  // A flight afterwards carries no rover.
  game.startCrawler(QUuid::createUuid(), terrainConfiguration(), std::nan(""));
  ASSERT_TRUE(game.crawler());
  EXPECT_EQ(game.crawler()->maximumSpeed, 2);
  start();
  EXPECT_FALSE(game.crawler());
  EXPECT_TRUE(game.isPresented());
}

TEST_F(LanderGameSessionTest, TheEngineSoundsFollowTheControlsAndACrashPlaysItsImpactOnce) {
  using Orvanta::LunarLanderAudio;
  start();
  game.setSurfaceShown(true);
  clock->advance(0.1);
  // Nothing to hear yet: no sound object.
  EXPECT_EQ(game.audio(), nullptr);
  game.handleKey("space", true);
  clock->advance(1.0 / 60);
  ASSERT_NE(game.audio(), nullptr);
  EXPECT_TRUE(game.audio()->isMainOn());
  EXPECT_FALSE(game.audio()->isRCSOn());
  game.handleKey("left", true);
  clock->advance(1.0 / 60);
  EXPECT_TRUE(game.audio()->isRCSOn());
  const auto sent = game.audio()->mixer().commandsSent();
  clock->advance(5.0 / 60);
  // Frames with the same request restart nothing.
  EXPECT_EQ(game.audio()->mixer().commandsSent(), sent);
  game.handleKey("space", false);
  game.handleKey("left", false);
  clock->advance(1.0 / 60);
  EXPECT_FALSE(game.audio()->isMainOn());
  EXPECT_FALSE(game.audio()->mixer().isRunning());

  // Muted, a crash plays nothing.
  game.setSoundEnabled(false);
  for (int second = 0; second < 120 && game.phase() == MoonLanderPhase::flight; ++second) clock->advance(1);
  ASSERT_EQ(game.phase(), MoonLanderPhase::crash);
  EXPECT_FALSE(game.audio()->isImpacting());

  game.setSoundEnabled(true);
  start();
  // Frame by frame: the impact's release comes within a quarter second.
  for (int frame = 0; frame < 120 * 60 && game.phase() == MoonLanderPhase::flight; ++frame) clock->advance(1.0 / 60);
  ASSERT_EQ(game.phase(), MoonLanderPhase::crash);
  EXPECT_TRUE(game.audio()->isImpacting());
  const bool exploded = game.crash() && game.crash()->exploded;
  const auto effect = exploded ? LunarLanderAudio::Effect::breakup : LunarLanderAudio::Effect::leg;
  EXPECT_EQ(game.audio()->mixer().sound(LunarLanderAudio::impactVoice)->frameLength(),
            LunarLanderAudio::frameCount(effect));
  clock->advance(LunarLanderAudio::releaseWait(effect) + 0.02);
  EXPECT_FALSE(game.audio()->isImpacting());
  EXPECT_FALSE(game.audio()->mixer().isRunning());

  game.dismiss();
  EXPECT_EQ(game.audio(), nullptr);
}

}  // namespace
