/*
 * Runs one landing attempt from start to finish and holds its state for the views: terrain,
 * flight, phase, camera, controls and sound. A one-shot timer drives each frame, which advances
 * the physics or the rover, moves the phase on, updates the sound and arms the next frame. Player
 * input, autopilot plans and the assistant share the same flight controls, and taking over through
 * one path clears the others. Changes of vehicle or environment dismiss the attempt first and
 * start a new one if it was on show. Signals tell observers when to read the state again.
 */
#include "app/games/moon-lander/session/LanderGameSession.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/games/moon-lander/flight/LanderCameraMoves.h"
#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/LanderVehicleModels.h"
#include "app/games/moon-lander/session/LanderSceneDrawing.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/Date.h"

namespace Orvanta {

namespace {

constexpr double frameSeconds = 1.0 / 60.0;
// One rover frame spans two of its 1/60 s drive steps.
constexpr double crawlerFrameSeconds = 1.0 / 30.0;
// Celebration and crash each last this long before the attempt is finished.
constexpr double phaseSeconds = 6;

LunarLanderCamera startCamera(double tilt) {
  LunarLanderCamera camera;
  // The tilt is a slope, so 0.52 becomes an elevation of about 0.48 rad. The base elevation keeps
  // the starting value for resetting the view and for telling whether the player has turned it.
  camera.elevation = camera.baseElevation = std::atan(tilt);
  return camera;
}

// Just inside the top edge of the main screen (or a 1440 by 900 view), in metres.
double startAltitude(double tilt, std::optional<QSizeF> screen, LanderVector ground, LanderVector above) {
  const LunarLanderCamera camera = startCamera(tilt);
  const double width = screen ? std::max(screen->width(), 1.0) : 1440;
  const double height = screen ? std::max(screen->height(), 1.0) : 900;
  const double y0 = project(camera, ground, width, height).y;
  const double y1 = project(camera, above, width, height).y;
  // Both points on one screen row would divide by zero, so a fixed altitude stands in.
  if (y0 == y1) return 550;
  return (y0 - 0.02 * height) / (y0 - y1) * 10;
}

}  // namespace

LanderGameSession::LanderGameSession(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {
  // The factory holds its own share of the clock and runs only when a first sound is needed, so a
  // silent session creates no audio.
  makeAudio_ = [clock = clock_] { return std::make_unique<LunarLanderAudio>(clock); };
  attempt_.flight = defaultFlight();
  camera_ = startCamera(0.52);
  landingCamera_ = camera_;
}

LanderGameSession::~LanderGameSession() = default;

MoonLanderPhysics LanderGameSession::defaultFlight() {
  MoonLanderPhysics flight;
  flight.x = -15;
  flight.y = 72;
  flight.vx = 1;
  flight.vy = -2;
  flight.fuel = 45;
  return flight;
}

LanderTerrainSettings LanderGameSession::terrainSettings() const {
  // The clamp comes before the narrowing to int, so a huge 64-bit setting ends at 64 and does not
  // wrap.
  return {configuration_.terrainSeed, configuration_.terrainSmoothness,
          static_cast<int>(std::clamp<std::int64_t>(configuration_.terrainDetail, 1, 64)),
          configuration_.terrainElevation};
}

void LanderGameSession::rebuildTerrain() {
  // The wallpaper's terrain holds still during an attempt, at the angle
  // this attempt froze it.
  terrain_ = LanderTerrain::make(terrainSettings(), terrainAngle_, attempt_.environment, attempt_.vehicle);
  // The counter moves whenever the terrain is replaced or dropped, so a holder of the old number
  // can tell its terrain is out of date. The attempt then takes the new terrain's tower, which
  // also discards the old tower's capture and settling state.
  ++terrainGeneration_;
  attempt_.catchTower = terrain_->catchTower;
}

void LanderGameSession::startFlight(const DesktopAnimatedWallpaperConfiguration& configuration,
                                    const MoonLanderPhysics& flight) {
  crawler_.reset();
  // The ground stands as the wallpaper's terrain has turned by now, so the
  // attempt starts over the terrain the desktop shows. Made anew each start:
  // it costs well under a millisecond.
  // The same terrain again goes on from where the last attempt's turn left it.
  const double now = KestrelwoodCore::secondsSinceReferenceDate(clock_->wallNow());
  // Must be worked out before the configuration is overwritten below, since it compares the old
  // settings with the new ones.
  const bool sameTerrain = terrain_ && configuration.animation == DesktopWallpaperAnimation::fractalTerrain &&
                           configuration.terrainSeed == configuration_.terrainSeed &&
                           configuration.terrainSmoothness == configuration_.terrainSmoothness;
  // The surface clock reads the old frozen time, rotation time and resume moment, so this comes
  // before they are reset. For a different terrain the time wraps each hour, which keeps the angle
  // small.
  frozenTime_ = sameTerrain ? surfaceClock(now) : std::fmod(now, 3600);
  configuration_ = configuration;
  resumedAt_.reset();
  rotatesDuringAttempt_ = false;
  attemptRotationTime_ = 0;
  // Speed 0.5 at 100 s gives 100 * 0.51 * 0.34 = 17.34 rad. The wallpaper's terrain has to turn by
  // the same formula for the two to line up.
  terrainAngle_ = frozenTime_ * (configuration_.speed * 0.78 + 0.12) * 0.34;
  // A non-finite speed would spoil each height made from the angle, so angle and time both fall
  // back to zero.
  if (!std::isfinite(terrainAngle_)) terrainAngle_ = frozenTime_ = 0;
  const Screens screens = screens_ ? screens_() : Screens{};
  attempt_.voidDepth = 600;
  if (!screens.all.empty()) {
    double tallest = 1;
    for (const QSizeF& frame : screens.all) {
      const double shorter = std::min(frame.width(), frame.height());
      // Portrait screens need a deeper void: 1080 by 1920 gives 1.78 and a depth of about 533,
      // while landscape screens stay at 300. A screen without area is skipped, which avoids
      // dividing by zero.
      if (shorter > 0) tallest = std::max(tallest, frame.height() / shorter);
    }
    attempt_.voidDepth = 300 * tallest;
  }
  // The terrain comes before the start position because the booster's start is measured from the
  // tower that the rebuild provides.
  rebuildTerrain();
  attempt_.flight = flight;
  attempt_.accumulator = 0;
  attempt_.steps = 0;
  attempt_.guidance.reset();
  attempt_.boosterGuidance.reset();
  attempt_.shipGuidance.reset();
  const double tilt = configuration_.terrainTilt;
  const bool onEarth = attempt_.environment == LanderEnvironment::earth;
  if (attempt_.catchTower) {
    const StarshipCatch& tower = *attempt_.catchTower;
    // The foot is in scene units, a tenth of the flight's metres, because the altitude helper
    // projects it with the camera. The booster starts 40 m in front of the tower, leaning 5
    // degrees and falling at 120 m/s.
    const LanderVector foot{tower.x / 10, 0, (tower.z + 40) / 10};
    MoonLanderPhysics start = defaultFlight();
    start.x = tower.x;
    start.y = startAltitude(tilt, screens.main, foot, foot + LanderVector{0, 1, 0});
    start.z = tower.z + 40;
    start.vx = 0;
    start.vy = -120;
    start.vz = onEarth ? -2 : 0;
    start.pitch = std::asin(-std::sin(5 * std::numbers::pi / 180));
    attempt_.flight = start;
  } else if (attempt_.vehicle == LanderVehicle::ship) {
    MoonLanderPhysics start = defaultFlight();
    start.x = 0;
    // The ship starts at 550 m or higher even on a short screen, which leaves room for the flip.
    // On Earth it starts lying flat with a pitch of 90 degrees, elsewhere upright.
    start.y = std::max(startAltitude(tilt, screens.main, {-9, 0, 6}, {-9, 1, 6}), 550.0);
    start.z = 0;
    start.vx = 0;
    start.vy = onEarth ? -45 : -20;
    start.pitch = onEarth ? std::numbers::pi / 2 : 0;
    attempt_.flight = start;
  }
  crash_.reset();
  // A fresh identity marks the new attempt, so work tied to the earlier one can be told apart.
  // Dismissing changes it as well.
  attemptID_ = QUuid::createUuid();
  dust_ = {};
  celebrationElapsed_ = 0;
  phaseElapsed_ = 0;
  // The flight and terrain are complete before the first of these signals goes out, so an observer
  // that reads the session at once sees the new attempt.
  setPhase(MoonLanderPhase::flight);
  camera_ = startCamera(tilt);
  dragOrigin_.reset();
  zoomOrigin_.reset();
  controlYaw_ = 0;
  setPaused(false);
  setPresented(true);
  resetControls();
  emit flightChanged();
  // Comes last because the loop's condition depends on the phase, pause and presented values set
  // above.
  startLoop();
}

std::optional<ModuleTerrainCrawlerReference> LanderGameSession::crawler() const {
  if (!crawler_) return std::nullopt;
  return ModuleTerrainCrawlerReference{crawler_->moduleID, crawler_->maximumSpeed};
}

void LanderGameSession::startCrawler(const QUuid& moduleID, const DesktopAnimatedWallpaperConfiguration& configuration,
                                     double maximumSpeed) {
  // Ends a running attempt first, so the changes of vehicle and environment below do not happen
  // under a live flight.
  dismiss();
  if (attempt_.vehicle != LanderVehicle::lunar) {
    attempt_.vehicle = LanderVehicle::lunar;
    terrain_.reset();
    ++terrainGeneration_;
    attempt_.catchTower.reset();
    emit vehicleChanged();
  }
  if (attempt_.environment != LanderEnvironment::moon) {
    attempt_.environment = LanderEnvironment::moon;
    terrain_.reset();
    ++terrainGeneration_;
    emit environmentChanged();
  }
  // Builds the terrain and presents the session. It also clears the rover, which is why the new
  // one is stored only after it has found a place.
  startFlight(configuration, defaultFlight());
  ModuleTerrainCrawler rover(moduleID, maximumSpeed);
  const auto ground = [this](double x, double z) { return terrainHeight(x, z); };
  static constexpr double candidates[] = {0, -8, 8, -16, 16};
  bool placed = false;
  // Tries up to 25 spots, starting at the origin, and stops at the first where the rover can
  // stand.
  for (const double x : candidates) {
    for (const double z : candidates) {
      if ((placed = rover.standAt(x, z, 0, ground))) break;
    }
    if (placed) break;
  }
  // The session is already on show by now, so a failed placement has to dismiss it again.
  if (!placed) {
    dismiss();
    return;
  }
  crawler_ = rover;
  // The flight mirrors the rover's position, so the camera focus and other readers of the flight
  // follow the rover without a case of their own.
  attempt_.flight.x = rover.x;
  attempt_.flight.y = rover.y;
  attempt_.flight.z = rover.z;
  attempt_.accumulator = 0;
  // The observers learn of the crawler (presented came before it).
  emit presentedChanged();
  emit flightChanged();
  // Starting the flight armed a timer at the lander's rate. The restart drops it, and a rover at
  // rest with no input gets no timer until a control wakes it.
  startLoop();
}

bool LanderGameSession::isCrawlerIdle() const {
  // Needs a rover to be present; callers test that first.
  return crawler_->speed == 0 && rollInput_ == 0 && pitchInput_ == 0;
}

// Fixed 1/60 s drive steps from the player's inputs; the lander's phases,
// dust and sounds do not run while a rover drives.
void LanderGameSession::driveCrawler(double seconds) {
  // Drives a copy, so a rover that did not move is noticed by comparison and no signal goes out.
  // Time short of a full step stays in the accumulator for the next frame.
  ModuleTerrainCrawler rover = *crawler_;
  const auto ground = [this](double x, double z) { return terrainHeight(x, z); };
  attempt_.accumulator += seconds;
  while (attempt_.accumulator >= ModuleTerrainCrawler::stepSeconds) {
    rover.drive(pitchInput_, rollInput_, attempt_.flight.throttle, ground);
    attempt_.accumulator -= ModuleTerrainCrawler::stepSeconds;
  }
  if (rover == *crawler_) return;
  crawler_ = rover;
  attempt_.flight.x = rover.x;
  attempt_.flight.y = rover.y;
  attempt_.flight.z = rover.z;
  emit flightChanged();
}

void LanderGameSession::dismiss() {
  if (!presented_) return;
  attemptID_ = QUuid::createUuid();
  // The terrain begins to turn again from the angle at which the attempt held it.
  resumeTerrain();
  // Must come before the session stops being presented: the celebration camera applies only while
  // it is, and the view would otherwise jump back to the stored camera.
  camera_ = displayCamera();
  setPresented(false);
  crawler_.reset();
  resetControls();
  // With the session no longer presented, this drops the timer and does not arm another.
  startLoop();
  if (audio_) audio_->stop();
  audio_.reset();
  crash_.reset();
  dust_ = {};
  dragOrigin_.reset();
  zoomOrigin_.reset();
  emit flightChanged();
}

void LanderGameSession::pause() {
  if (!presented_ || phase_ == MoonLanderPhase::finished) return;
  // Pausing twice does not resume. The second call only lets go of the controls.
  if (paused_) {
    resetControls();
  } else {
    togglePause();
  }
}

void LanderGameSession::togglePause() {
  if (!presented_ || phase_ == MoonLanderPhase::finished) return;
  setPaused(!paused_);
  // Pausing and resuming both drop held keys, autopilots and a running search, so the flight goes
  // on without input until a new command comes.
  resetControls();
  startLoop();
}

void LanderGameSession::setVehicle(std::optional<LanderVehicle> vehicle) {
  // Without a given vehicle this switches between the lunar lander and the booster; from the ship
  // it goes to the lunar lander.
  const LanderVehicle next =
      vehicle.value_or(attempt_.vehicle == LanderVehicle::lunar ? LanderVehicle::starship : LanderVehicle::lunar);
  if (next == attempt_.vehicle) return;
  // Read before the dismissal clears it, as it decides whether a new attempt starts at the end.
  const bool wasPresented = presented_;
  dismiss();
  attempt_.vehicle = next;
  const auto offered = supportedEnvironments(next);
  // A player's own choice of environment survives the switch if the new vehicle supports it.
  // Otherwise the lunar lander goes to the Moon and the others to Earth.
  if (!environmentExplicitlySelected_ ||
      std::find(offered.begin(), offered.end(), attempt_.environment) == offered.end()) {
    const LanderEnvironment fallback = next == LanderVehicle::lunar ? LanderEnvironment::moon : LanderEnvironment::earth;
    if (attempt_.environment != fallback) {
      attempt_.environment = fallback;
      emit environmentChanged();
    }
  }
  // Terrain is made for one vehicle and environment, so the old one and its tower cannot serve the
  // new vehicle.
  terrain_.reset();
  ++terrainGeneration_;
  attempt_.catchTower.reset();
  emit vehicleChanged();
  if (wasPresented) startFlight(configuration_, defaultFlight());
}

void LanderGameSession::setEnvironment(LanderEnvironment environment) {
  const auto offered = supportedEnvironments(attempt_.vehicle);
  if (std::find(offered.begin(), offered.end(), environment) == offered.end()) return;
  // Set even when the environment is already current, so picking the present one still counts as
  // the player's choice in a later change of vehicle.
  environmentExplicitlySelected_ = true;
  if (environment == attempt_.environment) return;
  const bool wasPresented = presented_;
  dismiss();
  terrain_.reset();
  ++terrainGeneration_;
  attempt_.environment = environment;
  emit environmentChanged();
  if (wasPresented) startFlight(configuration_, defaultFlight());
}

void LanderGameSession::updateTerrainSeed(std::int64_t seed) {
  // No plan searched over the old ground flies on; a flight already under
  // way keeps its controls and goes on over the new ground.
  if (planning_) resetControls();
  // The rover's ground is gone: it leaves with it.
  if (crawler_) dismiss();
  configuration_.terrainSeed = seed;
  // Rebuilds at the angle the attempt froze. Without terrain the seed is just stored.
  if (terrain_) rebuildTerrain();
  emit flightChanged();
}

void LanderGameSession::setSoundEnabled(bool enabled) {
  if (soundEnabled_ == enabled) return;
  soundEnabled_ = enabled;
  if (!enabled && audio_) audio_->stop();
  emit soundEnabledChanged();
}

void LanderGameSession::setSurfaceShown(bool shown) {
  // Counts surfaces, so hiding one of two keeps the loop running. A surplus hide stops at zero and
  // cannot cancel a later show.
  shownSurfaces_ = std::max(shownSurfaces_ + (shown ? 1 : -1), 0);
  if (shownSurfaces_ == 0) {
    resetControls();
    dragOrigin_.reset();
    zoomOrigin_.reset();
  }
  startLoop();
}

void LanderGameSession::setWallpaperSurfaceActive(bool active) {
  // The flag makes repeated calls harmless, so the wallpaper adds at most one to the count.
  if (wallpaperSurface_ == active) return;
  wallpaperSurface_ = active;
  setSurfaceShown(active);
}

DesktopAnimatedWallpaperConfiguration LanderGameSession::renderConfiguration() const {
  // Changes the hue on a copy, so the stored setting returns as soon as the environment is the
  // Moon again.
  DesktopAnimatedWallpaperConfiguration configuration = configuration_;
  if (attempt_.environment == LanderEnvironment::earth) configuration.hue = 0.46;
  if (attempt_.environment == LanderEnvironment::mars) configuration.hue = 0.055;
  return configuration;
}

void LanderGameSession::resumeTerrain() {
  // The first moment stands. The crash phase calls this on each frame after 6 s, and a fresh time
  // there would keep restarting the easing.
  if (!resumedAt_) resumedAt_ = KestrelwoodCore::secondsSinceReferenceDate(clock_->wallNow());
}

// The wallpaper's animation seconds for a moment: held while the attempt
// holds the terrain, then easing from rest to the normal turn over 2 s.
double LanderGameSession::surfaceClock(double referenceSeconds) const {
  const double held = frozenTime_ + attemptRotationTime_;
  if (!resumedAt_ || !std::isfinite(referenceSeconds)) return held;
  const double e = referenceSeconds - *resumedAt_;
  if (e < 0) return held;
  if (e < 2) {
    const double u = e / 2;
    // The curve reaches 1 at 2 s with a slope of one second per second, so it meets the straight
    // line below without a jump in angle or speed. At e = 1, u is 0.5 and the clock has gained
    // 0.1875 s.
    return held + 2 * u * u * u - u * u * u * u;
  }
  return held + e - 1;
}

void LanderGameSession::draw(QPainter& painter, QSizeF size, double rotation) const {
  drawLanderOverWallpaper(painter, *this, size.width(), size.height(), rotation);
}

QRect LanderGameSession::drawnReach(QSizeF size, double rotation) const {
  return landerOverWallpaperReach(*this, size.width(), size.height(), rotation);
}

void LanderGameSession::setPresented(bool value) {
  if (presented_ == value) return;
  presented_ = value;
  emit presentedChanged();
}

void LanderGameSession::setPaused(bool value) {
  if (paused_ == value) return;
  paused_ = value;
  emit pausedChanged();
}

void LanderGameSession::setPhase(MoonLanderPhase value) {
  if (phase_ == value) return;
  phase_ = value;
  emit phaseChanged();
}

// The loop runs only while an attempt moves on a visible surface. A change
// that may start or stop it restarts its frame clock, so paused or unseen
// time is never replayed; a running loop's next frame keeps the clock, so
// each frame's time counts from the previous frame's start, its work included.
void LanderGameSession::startLoop() {
  frameTimer_.reset();
  lastTick_ = clock_->uptime();
  attempt_.accumulator = 0;
  armFrame();
}

bool LanderGameSession::loopRuns() const {
  // A surface must be visible and the attempt unfinished. An idle rover also stops the loop, so a
  // parked one costs no frames.
  return presented_ && !paused_ && shownSurfaces_ > 0 && phase_ != MoonLanderPhase::finished &&
         !(crawler_ && isCrawlerIdle());
}

void LanderGameSession::armFrame() {
  if (!loopRuns()) {
    frameTimer_.reset();
    return;
  }
  // An armed timer is kept, so a repeated call cannot set up a second chain of frames.
  if (!frameTimer_) frameTimer_ = clock_->startTimer(crawler_ ? crawlerFrameSeconds : frameSeconds, [this] { tick(); });
}

// A touched control wakes an idle rover's loop. A running loop goes on
// untouched, its frame clock too: only a frame finds the rover at rest, so
// a held key whose repeats come as release and press pairs, one of them
// before every frame on a loaded machine, still gets its frames.
void LanderGameSession::wakeCrawler() {
  if (crawler_ && !frameTimer_) startLoop();
}

void LanderGameSession::tick() {
  // Clearing the spent timer first lets the call at the end arm a new one.
  frameTimer_.reset();
  const double now = clock_->uptime();
  const double elapsed = now - lastTick_;
  lastTick_ = now;
  // Kept from before the physics, so the sound update can see that the crash began on this very
  // frame.
  const MoonLanderPhase before = phase_;
  advance(elapsed);
  updateSound(before);
  armFrame();
}

// After the frame's physics: the loops follow the engines, and a crash on
// this frame plays its impact once.
void LanderGameSession::updateSound(MoonLanderPhase before) {
  if (!soundEnabled_ || crawler_) return;
  const MoonLanderPhysics& flight = attempt_.flight;
  const bool fuelled = flight.fuel > 0;
  const bool main = isFlying() && isEngineFiring();
  const bool rcs = isFlying() && fuelled && (flight.steering != 0 || flight.pitchControl != 0);
  const bool crashed = before != MoonLanderPhase::crash && phase_ == MoonLanderPhase::crash;
  // Audio is created at the first thrust or crash, and not at all while nothing can be heard.
  if (!audio_ && (main || rcs || crashed) && makeAudio_) audio_ = makeAudio_();
  if (!audio_) return;
  audio_->setThrust(main, rcs);
  if (crashed) audio_->playImpact(crash_ && crash_->exploded);
}

void LanderGameSession::advance(double seconds) {
  if (!presented_ || paused_ || !std::isfinite(seconds)) return;
  // Long gaps are cut to a quarter second, so a stall of 2 s moves the attempt by 0.25 s and
  // cannot set off a burst of catching up.
  const double dt = std::clamp(seconds, 0.0, 0.25);
  if (crawler_) {
    driveCrawler(dt);
    return;
  }
  if (rotatesDuringAttempt_ && !resumedAt_ && phase_ != MoonLanderPhase::finished) attemptRotationTime_ += dt;
  using Outcome = MoonLanderPhysics::Outcome;
  const LanderVehicle vehicle = attempt_.vehicle;
  const double g = gravity(attempt_.environment);
  const auto ground = [this](double x, double z) { return terrainHeight(x, z); };
  switch (phase_) {
    case MoonLanderPhase::flight: {
      attempt_.advance(dt, ground);
      const Outcome outcome = attempt_.flight.outcome;
      if (outcome != Outcome::flying) dust_ = {};
      // Dust is raised for the lunar lander alone, and it uses scene heights where the physics
      // uses the flight's.
      if (outcome == Outcome::flying && vehicle == LanderVehicle::lunar && terrain_) {
        const auto sceneGround = [this](double x, double z) { return terrain_->sceneTerrainHeight(x, z); };
        dust_.update(displayFrame(), dt, g, sceneGround);
      }
      if (outcome == Outcome::landed) {
        // The celebration camera starts from the view at touchdown, so that view is kept before
        // the phase changes.
        landingCamera_ = camera_;
        celebrationElapsed_ = 0;
        resetControls();
        setPhase(MoonLanderPhase::celebration);
      } else if (outcome == Outcome::crashed) {
        // Builds the wreck from the flight as it stood at impact, before the controls are reset
        // below.
        crash_.emplace(attempt_.flight, meshParts(vehicle), vehicle != LanderVehicle::lunar);
        phaseElapsed_ = 0;
        resetControls();
        setPhase(MoonLanderPhase::crash);
      } else if (outcome == Outcome::missed) {
        resetControls();
        // A miss has no closing animation: the terrain resumes at once and the attempt is over.
        resumeTerrain();
        setPhase(MoonLanderPhase::finished);
      }
      break;
    }
    case MoonLanderPhase::celebration:
      celebrationElapsed_ += dt;
      if (celebrationElapsed_ >= phaseSeconds) {
        camera_ = startCamera(configuration_.terrainTilt);
        // A drag held through the celebration starts afresh from the default view.
        dragOrigin_.reset();
        zoomOrigin_.reset();
        controlYaw_ = 0;
        resumeTerrain();
        setPhase(MoonLanderPhase::finished);
      }
      break;
    case MoonLanderPhase::crash: {
      phaseElapsed_ += dt;
      bool resting = true;
      if (crash_) {
        const auto parts = vehicle == LanderVehicle::lunar ? std::nullopt
                                                           : std::optional<std::span<const LunarLanderMeshPart>>(
                                                                 meshParts(vehicle));
        // The void depth is in scene units and is scaled to the vehicle's metres for the debris.
        crash_->update(parts, dt, attempt_.voidDepth * landerWorldScale(vehicle), g, ground);
        resting = std::none_of(crash_->fragments.begin(), crash_->fragments.end(),
                               [](const LunarLanderFragment& fragment) { return fragment.life > 0; });
      }
      // The terrain turns again 6 s in, while the debris may still fly.
      if (phaseElapsed_ >= phaseSeconds) resumeTerrain();
      // Both conditions must hold, so the phase lasts 6 s at the least and longer while a fragment
      // still has life left.
      if (phaseElapsed_ >= phaseSeconds && resting) setPhase(MoonLanderPhase::finished);
      break;
    }
    case MoonLanderPhase::finished: break;
  }
  emit flightChanged();
}

std::optional<double> LanderGameSession::terrainHeight(double x, double z) const {
  // Without terrain there is no height, and callers get an empty value instead of zero, which
  // would look like level ground.
  if (!terrain_) return std::nullopt;
  return terrain_->terrainHeight(x, z, attempt_.vehicle);
}

std::optional<double> LanderGameSession::surfaceHeight(double x, double z) const {
  if (!terrain_) return std::nullopt;
  return terrain_->sceneTerrainHeight(x, z);
}

bool LanderGameSession::handleKey(std::string_view key, bool isDown) {
  if (!presented_) return false;
  static constexpr std::pair<std::string_view, std::string_view> controls[] = {
      {"space", "thrust"}, {"up", "away"},   {"w", "away"},  {"down", "toward"}, {"s", "toward"},
      {"left", "left"},    {"a", "left"},    {"right", "right"}, {"d", "right"},
  };
  for (const auto& [name, control] : controls) {
    if (name == key) {
      // The key counts as handled even when the control is ignored, for example during the
      // celebration, so it does not reach other handlers.
      setControl(control, isDown);
      return true;
    }
  }
  if (key == "p") {
    // Only the press toggles. The release is swallowed as well, so one tap does not pause and
    // resume.
    if (isDown && phase_ != MoonLanderPhase::finished) togglePause();
    return true;
  }
  return false;
}

void LanderGameSession::setControl(std::string_view control, bool pressed) {
  if (!isFlying()) return;
  if (pressed) {
    heldKeys_.emplace(control);
  } else if (const auto found = heldKeys_.find(control); found != heldKeys_.end()) {
    heldKeys_.erase(found);
  }
  // The inputs are rebuilt from the whole held set at each change, so left and right together
  // cancel to 0, and releasing one brings back the other. Left and toward are positive.
  const auto held = [this](std::string_view name) { return heldKeys_.contains(name) ? 1.0 : 0.0; };
  setThrottle(heldKeys_.contains(std::string_view("thrust")));
  setControlInput(TiltAxis::roll, held("left") - held("right"));
  setControlInput(TiltAxis::pitch, held("toward") - held("away"));
}

void LanderGameSession::setThrottle(bool on) {
  // A manual command takes the flight over from an autopilot and from the assistant.
  dropAutopilots();
  aiControlID_.reset();
  attempt_.flight.throttle = on && isFlying();
  emit flightChanged();
  wakeCrawler();
}

void LanderGameSession::setControlInput(TiltAxis axis, double value) {
  dropAutopilots();
  aiControlID_.reset();
  // A non-finite value counts as no input, since clamping would let NaN through into the physics.
  const double input = isFlying() && std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0;
  (axis == TiltAxis::roll ? rollInput_ : pitchInput_) = input;
  applyTiltInput();
  wakeCrawler();
}

void LanderGameSession::calibrateControls() {
  if (!presented_ || phase_ != MoonLanderPhase::flight) return;
  resetControls();
  // Makes the current view the heading for later input, so pushing away moves away from the
  // viewer. The reset comes first so that no input given under the old heading is still held.
  controlYaw_ = camera_.yaw;
  emit flightChanged();
}

LanderPlanningSnapshot LanderGameSession::planningSnapshot() const {
  // The search runs on a pool thread, so it gets this snapshot and does not read the session,
  // which goes on changing meanwhile.
  LanderPlanningSnapshot snapshot;
  snapshot.flight = attempt_.flight;
  snapshot.vehicle = attempt_.vehicle;
  snapshot.environment = attempt_.environment;
  snapshot.catchTower = attempt_.catchTower;
  if (terrain_) snapshot.grid = terrain_->grid;
  return snapshot;
}

QCoro::Task<LanderPlanResult<LanderLandingPlan>> LanderGameSession::searchLandingPlan(std::optional<double> x,
                                                                                      std::optional<double> z) {
  if (!isFlying() || crawler_) {
    co_return std::unexpected(LanderPlanError{LanderPlanError::Kind::unavailable, "No flight to plan"});
  }
  // One search runs at a time: a new one asks the previous one to stop and takes its place.
  if (planning_) planning_->request_stop();
  std::stop_source source;
  planning_ = source;
  QPointer<LanderGameSession> self(this);
  // Named: GCC 12 may destroy a co_await temporary twice.
  ThreadPoolWork<LanderPlanResult<LanderLandingPlan>> search{
      [snapshot = planningSnapshot(), x, z, stop = source.get_token()] { return planLanding(snapshot, x, z, stop); }};
  auto result = co_await search;
  // The session may be gone, or a later search running.
  if (self && planning_ && planning_->get_token() == source.get_token()) planning_.reset();
  co_return result;
}

// For searches run by a caller, who passes the returned source to endPlanning when done. A reset
// of the controls requests a stop through the same source.
std::stop_source LanderGameSession::beginPlanning() {
  if (planning_) planning_->request_stop();
  std::stop_source source;
  planning_ = source;
  return source;
}

void LanderGameSession::endPlanning(const std::stop_source& search) {
  if (planning_ && planning_->get_token() == search.get_token()) planning_.reset();
}

bool LanderGameSession::flyPlan(const LanderLandingPlan& plan) {
  if (!isFlying()) return false;
  const LanderVehicle vehicle = attempt_.vehicle;
  const bool fits = (vehicle == LanderVehicle::lunar && std::holds_alternative<LunarLanderGuidance>(plan)) ||
                    (vehicle == LanderVehicle::starship && std::holds_alternative<StarshipGuidance>(plan)) ||
                    (vehicle == LanderVehicle::ship && std::holds_alternative<StarshipShipGuidance>(plan));
  // A plan for another vehicle is refused before anything changes, so the current controls stay as
  // they are.
  if (!fits) return false;
  // The reset also clears the autopilots, so it has to run before the new guidance is stored.
  resetControls();
  if (const auto* lunar = std::get_if<LunarLanderGuidance>(&plan)) attempt_.guidance = *lunar;
  if (const auto* booster = std::get_if<StarshipGuidance>(&plan)) attempt_.boosterGuidance = *booster;
  if (const auto* ship = std::get_if<StarshipShipGuidance>(&plan)) attempt_.shipGuidance = *ship;
  emit flightChanged();
  return true;
}

bool LanderGameSession::isEngineFiring() const {
  const MoonLanderPhysics& flight = attempt_.flight;
  // Under an autopilot the throttle may pulse, so the guidance's own flag decides, and an empty
  // tank overrules it.
  if (attempt_.guidance) return attempt_.guidance->engineActive && flight.fuel > 0;
  if (attempt_.boosterGuidance) return attempt_.boosterGuidance->engineActive && flight.fuel > 0;
  if (attempt_.shipGuidance) return attempt_.shipGuidance->engineActive && flight.fuel > 0;
  return landerFrame(flight, 0).engine;
}

LunarLanderFrame LanderGameSession::displayFrame() const {
  // Steps become seconds at 120 a second, so 240 steps read as 2 s.
  LunarLanderFrame frame = landerFrame(attempt_.flight, static_cast<double>(attempt_.steps) / 120);
  frame.engine = isEngineFiring();
  return frame;
}

bool LanderGameSession::showsControlDirections() const {
  if (!presented_ || phase_ != MoonLanderPhase::flight) return false;
  // Directions are shown when the view has been turned, since the keys may then no longer match
  // what the player sees. The small tolerance ignores rounding.
  return paused_ || std::abs(camera_.yaw) > 0.001 || std::abs(camera_.elevation - camera_.baseElevation) > 0.001;
}

void LanderGameSession::applyTiltInput() {
  MoonLanderPhysics& flight = attempt_.flight;
  const double c = std::cos(controlYaw_), s = std::sin(controlYaw_);
  // Turns the input from the viewer's heading into the flight's axes. With a yaw of 90 degrees, a
  // roll of 1 becomes steering 0 and pitch control 1.
  flight.steering = rollInput_ * c - pitchInput_ * s;
  flight.pitchControl = rollInput_ * s + pitchInput_ * c;
  if (attempt_.vehicle == LanderVehicle::starship) {
    // The booster steers by its engines as well: full input asks for pi / 12, which is 15 degrees.
    flight.gimbalX = flight.steering * std::numbers::pi / 12;
    flight.gimbalZ = -flight.pitchControl * std::numbers::pi / 12;
  }
  emit flightChanged();
}

void LanderGameSession::dropAutopilots() {
  attempt_.guidance.reset();
  attempt_.boosterGuidance.reset();
  attempt_.shipGuidance.reset();
}

void LanderGameSession::resetControls() {
  // The one place that lets go of everything: search, autopilots, assistant, sound, keys and
  // flight controls. The control heading stays, and it sends no signal of its own.
  if (planning_) {
    planning_->request_stop();
    planning_.reset();
  }
  dropAutopilots();
  aiControlID_.reset();
  if (audio_) audio_->stop();
  heldKeys_.clear();
  rollInput_ = pitchInput_ = 0;
  MoonLanderPhysics& flight = attempt_.flight;
  flight.throttle = false;
  flight.steering = flight.pitchControl = flight.gimbalX = flight.gimbalZ = 0;
}

void LanderGameSession::setTiltInputs(double roll, double pitch) {
  if (!isFlying()) return;
  dropAutopilots();
  aiControlID_.reset();
  // Held keys are forgotten, so a later key event does not mix them into the values set here. The
  // throttle is left as it was.
  heldKeys_.clear();
  rollInput_ = std::clamp(roll, -1.0, 1.0);
  pitchInput_ = std::clamp(pitch, -1.0, 1.0);
  applyTiltInput();
}

void LanderGameSession::setGimbal(double x, double z) {
  // Only the booster steers its engines; no other vehicle has a gimbal.
  if (!isFlying() || attempt_.vehicle != LanderVehicle::starship) return;
  dropAutopilots();
  aiControlID_.reset();
  // Holds until the next tilt input on the booster, which writes the same two fields.
  attempt_.flight.gimbalX = x;
  attempt_.flight.gimbalZ = z;
  emit flightChanged();
}

void LanderGameSession::setCameraOrientation(double yaw, double elevation) {
  // Brings the yaw into -pi to pi, so 270 degrees becomes -90. Dropping the drag origin makes a
  // drag in progress go on from this view.
  camera_.yaw = std::remainder(yaw, 2 * std::numbers::pi);
  camera_.elevation = elevation;
  dragOrigin_.reset();
  emit flightChanged();
}

void LanderGameSession::releaseControls() {
  dragOrigin_.reset();
  zoomOrigin_.reset();
  // An autopilot, or the assistant holding the controls, keeps flying when
  // the player's focus leaves.
  if (hasAutopilot() || aiControlID_) {
    // Clears just the keys; a full reset would end the autopilot or the assistant's hold.
    heldKeys_.clear();
  } else {
    resetControls();
  }
  emit flightChanged();
}

void LanderGameSession::resetView() {
  camera_.yaw = 0;
  camera_.elevation = camera_.baseElevation;
  camera_.zoom = 1;
  camera_.target = {};
  dragOrigin_.reset();
  zoomOrigin_.reset();
  controlYaw_ = 0;
  // Held input follows the new heading at once; the assistant's does not.
  if (!hasAutopilot() && !aiControlID_) {
    // With an autopilot or the assistant in control, this would overwrite their steering with the
    // player's input, so it runs for the player alone.
    applyTiltInput();
    wakeCrawler();
  }
  emit flightChanged();
}

void LanderGameSession::orbitCamera(double dx, double dy) {
  if (!presented_ || phase_ == MoonLanderPhase::celebration) return;
  if (!dragOrigin_) dragOrigin_ = camera_;
  // The distances count from the start of the drag, not from the last event, because they apply to
  // the view saved then. Moving 100 to the right turns the yaw by -0.6 rad from that view.
  camera_.yaw = std::remainder(dragOrigin_->yaw - 0.006 * dx, 2 * std::numbers::pi);
  // The limits keep the camera above the ground plane and short of looking straight down.
  camera_.elevation = std::clamp(dragOrigin_->elevation + 0.004 * dy, 0.15, 1.25);
  emit flightChanged();
}

void LanderGameSession::setZoom(double zoom) {
  if (!presented_ || phase_ == MoonLanderPhase::celebration || !std::isfinite(zoom)) return;
  camera_.zoom = std::clamp(zoom, 1.0, 5.0);
  // The target moves toward the vehicle as the zoom grows: not at all at 1, half way at 2 and 80%
  // at 5. It uses the vehicle's position at the time of the call.
  const LanderVector target = (1 - 1 / camera_.zoom) * sceneFocus();
  camera_.target = {target.x, target.y, target.z};
  emit flightChanged();
}

LanderVector LanderGameSession::sceneFocus() const {
  const double scale = landerWorldScale(attempt_.vehicle);
  const MoonLanderPhysics& flight = attempt_.flight;
  return {flight.x / scale, flight.y / scale, flight.z / scale};
}

LunarLanderCamera LanderGameSession::displayCamera() const {
  // With reduced motion the camera stays still through the celebration.
  if (presented_ && phase_ == MoonLanderPhase::celebration && !(reducesMotion_ && reducesMotion_())) {
    return celebrationCamera(landingCamera_, celebrationElapsed_, sceneFocus());
  }
  return camera_;
}

QString LanderGameSession::statusText() const {
  // The order decides what shows: a pause hides the phase's text, and in flight a caught booster
  // reads as settling even with an autopilot set.
  if (paused_) return QStringLiteral("Paused");
  const LanderVehicle vehicle = attempt_.vehicle;
  switch (phase_) {
    case MoonLanderPhase::celebration:
      return vehicle == LanderVehicle::starship ? QStringLiteral("Caught by chopsticks")
                                                : QStringLiteral("Soft touchdown");
    case MoonLanderPhase::flight:
      switch (vehicle) {
        case LanderVehicle::lunar:
          return attempt_.guidance ? QStringLiteral("AI assisted landing") : QStringLiteral("Powered descent");
        case LanderVehicle::starship:
          if (attempt_.catchTower && attempt_.catchTower->captured) return QStringLiteral("Catch settling");
          return attempt_.boosterGuidance ? QStringLiteral("AI assisted catch") : QStringLiteral("Booster descent");
        case LanderVehicle::ship:
          // Above 0.7 rad, about 40 degrees, the ship counts as lying on its belly, whoever is
          // flying it.
          if (tilt(attempt_.flight) > 0.7) return QStringLiteral("Belly-flop descent · tilt to flip");
          return attempt_.shipGuidance ? QStringLiteral("AI assisted ship landing")
                                       : QStringLiteral("Ship landing burn");
      }
      break;
    case MoonLanderPhase::crash:
      return crash_ && crash_->exploded ? QStringLiteral("Hull breakup") : QStringLiteral("Landing leg failed");
    case MoonLanderPhase::finished: return attempt_.flight.reason;
  }
  return {};
}

QMetaObject::Connection LanderGameSession::observe(QObject* context, std::function<void()> observer) {
  // One connection stands for the four: each carries the same observer.
  for (const auto signal : {&LanderGameSession::pausedChanged, &LanderGameSession::phaseChanged}) {
    connect(this, signal, context, observer);
  }
  // The returned handle covers this last connection alone. Destroying the context ends them all.
  return connect(this, &LanderGameSession::presentedChanged, context, std::move(observer));
}

QMetaObject::Connection LanderGameSession::observeScene(QObject* context, std::function<void()> observer) {
  for (const auto signal : {&LanderGameSession::presentedChanged, &LanderGameSession::vehicleChanged,
                            &LanderGameSession::environmentChanged}) {
    connect(this, signal, context, observer);
  }
  // This signal comes with each frame, so the observer should be quick. One change of vehicle can
  // call it several times.
  return connect(this, &LanderGameSession::flightChanged, context, std::move(observer));
}

}  // namespace Orvanta
