#pragma once
// The moon lander's one game: the attempt it flies (vehicle, world, the
// flight and its phase), its terrain, pause and dismissal, the held keys and
// the camera, and the frame loop that runs only while an attempt flies on a
// surface someone sees; or, instead of a flight, a created module's rover
// driven by the same controls. The application creates it at start and
// installs it as the model's `moonLander`.
//
// Owner: the application (shared with the model). Thread: main thread only.
// No call fails; an operation that does not apply in the current state does
// nothing.
#include <QObject>
#include <QSizeF>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/interfaces/games/LanderEnvironment.h"
#include "app/interfaces/games/LanderVehicle.h"
#include "app/created-modules/worlds/lander/MoonLanderSession.h"
#include "app/games/moon-lander/flight/LanderAttempt.h"
#include "app/games/moon-lander/flight/LanderPlanner.h"
#include "app/games/moon-lander/flight/LanderTerrain.h"
#include "app/games/moon-lander/flight/LanderVector.h"
#include "app/games/moon-lander/flight/LunarLanderCrash.h"
#include "app/games/moon-lander/flight/LunarLanderDust.h"
#include "app/games/moon-lander/session/LunarLanderAudio.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class LanderGameSession final : public QObject, public MoonLanderSession {
  Q_OBJECT

 public:
  explicit LanderGameSession(std::shared_ptr<Clock> clock, QObject* parent = nullptr);
  ~LanderGameSession() override;

  // The flight every fresh attempt starts from.
  static MoonLanderPhysics defaultFlight();

  // MoonLanderSessionControlling
  std::optional<ModuleTerrainCrawlerReference> crawler() const override;
  bool isPresentingCrawler() const override { return crawler_ && presented_; }
  void dismiss() override;
  void pause() override;
  // A lunar attempt on the Moon whose rover stands on the first safe spot
  // of 25; none found, the session is dismissed.
  void startCrawler(const QUuid& moduleID, const DesktopAnimatedWallpaperConfiguration& configuration,
                    double maximumSpeed) override;
  void startFlight(const DesktopAnimatedWallpaperConfiguration& configuration, const MoonLanderPhysics& flight) override;
  void updateTerrainSeed(std::int64_t seed) override;

  // MoonLanderSession
  const std::optional<ModuleTerrainCrawler>& terrainCrawler() const override { return crawler_; }
  const DesktopAnimatedWallpaperConfiguration& configuration() const override { return configuration_; }
  bool isPresented() const override { return presented_; }
  bool isPaused() const override { return paused_; }
  MoonLanderPhase phase() const override { return phase_; }
  // The celebration's move after a touchdown, else the player's camera.
  LunarLanderCamera currentCamera() const override { return displayCamera(); }
  void advance(double seconds) override;
  std::optional<double> surfaceHeight(double x, double z) const override;
  bool handleKey(std::string_view key, bool isDown) override;
  void setControl(std::string_view control, bool pressed) override;
  void releaseControls() override;
  void resetView() override;
  void togglePause() override;
  QMetaObject::Connection observe(QObject* context, std::function<void()> observer) override;
  QMetaObject::Connection observeScene(QObject* context, std::function<void()> observer) override;
  void setWallpaperSurfaceActive(bool active) override;
  DesktopAnimatedWallpaperConfiguration renderConfiguration() const override;
  double frozenTime() const override { return frozenTime_; }
  // The angle the attempt's collision ground was made turned by.
  double terrainAngle() const { return terrainAngle_; }
  double surfaceClock(double referenceSeconds) const override;
  std::optional<double> resumedAt() const override { return resumedAt_; }
  // The wallpaper's terrain keeps turning during this attempt (the
  // assistant's flights); a new start clears it.
  void setRotatesDuringAttempt(bool rotates) { rotatesDuringAttempt_ = rotates; }
  bool rotatesDuringAttempt() const { return rotatesDuringAttempt_; }
  const FractalTerrainHeightMap* terrainHeightMap() const override {
    return terrain_ && terrain_->heightMap ? &*terrain_->heightMap : nullptr;
  }
  void cameraFocusLost() override { releaseControls(); }
  void draw(QPainter& painter, QSizeF size, double rotation) const override;
  QRect drawnReach(QSizeF size, double rotation) const override;

  LanderVehicle vehicle() const { return attempt_.vehicle; }
  LanderEnvironment environment() const { return attempt_.environment; }
  const MoonLanderPhysics& flight() const { return attempt_.flight; }
  const std::optional<StarshipCatch>& catchTower() const { return attempt_.catchTower; }
  const std::optional<LanderTerrain>& terrain() const { return terrain_; }
  // Counts the terrains made: a drawing of the old ground is stale when it moves on.
  std::uint64_t terrainGeneration() const { return terrainGeneration_; }
  const std::optional<LunarLanderCrash>& crash() const { return crash_; }
  // The surface dust the lunar lander's plume blows; empty otherwise.
  const LunarLanderDust& dust() const { return dust_; }
  // Whether the main engine is drawn burning: an autopilot's engine, else the throttle.
  bool isEngineFiring() const;
  // The pose drawing takes, at the attempt's step time, its engine flag the firing one.
  LunarLanderFrame displayFrame() const;
  bool soundEnabled() const { return soundEnabled_; }
  bool isFlying() const { return presented_ && !paused_ && phase_ == MoonLanderPhase::flight; }
  double rollInput() const { return rollInput_; }
  double pitchInput() const { return pitchInput_; }
  const std::set<std::string, std::less<>>& heldKeys() const { return heldKeys_; }
  bool isLoopRunning() const override { return frameTimer_ != nullptr; }

  // No vehicle toggles: the lunar lander to the booster, the others back.
  void setVehicle(std::optional<LanderVehicle> vehicle);
  // An environment the vehicle does not fly in is ignored.
  void setEnvironment(LanderEnvironment environment);
  void setSoundEnabled(bool enabled);
  // A view showing the scene became visible (true) or hidden; the loop runs
  // while at least one is visible.
  void setSurfaceShown(bool shown);
  bool isSurfaceActive() const override { return shownSurfaces_ > 0; }
  // Manual takeover: drops every autopilot.
  void setThrottle(bool on);
  enum class TiltAxis { roll, pitch };
  // Manual takeover; −1...1 while flying, else 0.
  void setControlInput(TiltAxis axis, double value);
  // The tilt controls turn with the camera's current heading (in flight).
  void calibrateControls();
  double controlYaw() const { return controlYaw_; }
  // The drag's total translation in points since it began.
  void orbitCamera(double dx, double dy) override;
  void endCameraGesture() override { dragOrigin_.reset(); }
  void setZoom(double zoom) override;
  // The zoom when the current pinch began; none between pinches.
  std::optional<double> zoomOrigin() const override { return zoomOrigin_; }
  void setZoomOrigin(std::optional<double> zoom) override { zoomOrigin_ = zoom; }
  // A frozen copy of the flight, its world and ground, for the planner's worker.
  LanderPlanningSnapshot planningSnapshot() const;
  // The plan search for the flight as it is now, on a worker over a copy;
  // a control reset, a new attempt or a later search cancels it.
  QCoro::Task<LanderPlanResult<LanderLandingPlan>> searchLandingPlan(std::optional<double> x,
                                                                     std::optional<double> z);
  bool isPlanning() const { return planning_.has_value(); }
  // A search run elsewhere (the assistant's) held as this session's: a
  // control reset, a new attempt or a later search stops it through the
  // returned source; `endPlanning` lets go of it when it is done.
  std::stop_source beginPlanning();
  void endPlanning(const std::stop_source& search);
  // Hands the flight to a plan's autopilot; false (nothing changes) unless
  // an attempt flies and the plan is the current vehicle's.
  bool flyPlan(const LanderLandingPlan& plan);
  bool hasAutopilot() const {
    return attempt_.guidance || attempt_.boosterGuidance || attempt_.shipGuidance;
  }
  // The markers on the terrain's rim: the view is turned away from the
  // default (or paused) during a flight.
  bool showsControlDirections() const;
  // Every control back to neutral, every autopilot dropped.
  void resetControls() override;

  // The assistant's side. Each attempt has its own identity; the assistant's
  // operation that holds the controls is named by `aiControlID`, which every
  // manual control and every release of the controls clears.
  const QUuid& attemptID() const { return attemptID_; }
  const std::optional<QUuid>& aiControlID() const { return aiControlID_; }
  void claimAIControl(const QUuid& id) { aiControlID_ = id; }
  void clearAIControl() { aiControlID_.reset(); }
  // The tilt commands in the control frame, -1...1, as held keys give them.
  void setTiltInputs(double roll, double pitch);
  // The booster's commanded gimbal, body radians.
  void setGimbal(double x, double z);
  void setCameraOrientation(double yaw, double elevation);
  const LanderAttempt& attempt() const { return attempt_; }

  // The first line of the heads-up display.
  QString statusText() const;
  // The camera to draw with: the celebration's move after a touchdown.
  LunarLanderCamera displayCamera() const;
  // The vehicle's position in scene units.
  LanderVector sceneFocus() const;
  // World metres; none off the terrain.
  std::optional<double> terrainHeight(double x, double z) const;

  // None until a frame first needs a sound; dropped when the game is dismissed.
  const LunarLanderAudio* audio() const { return audio_.get(); }
  // How the sound is made (the sound server's by default).
  void setAudioFactory(std::function<std::unique_ptr<LunarLanderAudio>()> factory) {
    makeAudio_ = std::move(factory);
  }

  // Asked at each celebration frame: with reduced motion the camera stays.
  void setReducesMotion(std::function<bool()> reduces) { reducesMotion_ = std::move(reduces); }
  // The screens' frame sizes, asked at each start: the main screen's places
  // a booster or ship just inside its top edge, and the tallest sets how
  // deep a vehicle off the terrain falls before it counts as lost.
  struct Screens {
    std::optional<QSizeF> main;
    std::vector<QSizeF> all;
  };
  void setScreens(std::function<Screens()> screens) { screens_ = std::move(screens); }

 signals:
  void vehicleChanged();
  void environmentChanged();
  void presentedChanged();
  void pausedChanged();
  void phaseChanged();
  void soundEnabledChanged();
  // Every frame step and every control or camera change.
  void flightChanged();

 private:
  void startLoop();
  bool loopRuns() const;
  void armFrame();
  void wakeCrawler();
  void tick();
  void driveCrawler(double seconds);
  bool isCrawlerIdle() const;
  void rebuildTerrain();
  void setPresented(bool value);
  void setPaused(bool value);
  void setPhase(MoonLanderPhase value);
  void applyTiltInput();
  void dropAutopilots();
  void updateSound(MoonLanderPhase before);
  LanderTerrainSettings terrainSettings() const;

  std::shared_ptr<Clock> clock_;
  LanderAttempt attempt_;
  QUuid attemptID_ = QUuid::createUuid();
  std::optional<QUuid> aiControlID_;
  bool environmentExplicitlySelected_ = false;
  bool presented_ = false;
  bool paused_ = false;
  MoonLanderPhase phase_ = MoonLanderPhase::flight;
  DesktopAnimatedWallpaperConfiguration configuration_;
  std::optional<LanderTerrain> terrain_;
  // The wallpaper terrain's turn when the attempt started, radians, and
  // the wallpaper's animation seconds that give it.
  double terrainAngle_ = 0;
  double frozenTime_ = 0;
  // The wallpaper's clock after the freeze: seconds the terrain turned
  // during the attempt, and when (seconds since the reference date) it was
  // let go to turn again once the attempt ended.
  double attemptRotationTime_ = 0;
  bool rotatesDuringAttempt_ = false;
  std::optional<double> resumedAt_;
  void resumeTerrain();
  bool wallpaperSurface_ = false;
  std::uint64_t terrainGeneration_ = 0;
  std::optional<LunarLanderCrash> crash_;
  LunarLanderDust dust_;
  std::optional<ModuleTerrainCrawler> crawler_;
  LunarLanderCamera camera_;
  LunarLanderCamera landingCamera_;
  std::optional<LunarLanderCamera> dragOrigin_;
  std::optional<double> zoomOrigin_;
  double celebrationElapsed_ = 0;
  double phaseElapsed_ = 0;
  double controlYaw_ = 0;
  double rollInput_ = 0;
  double pitchInput_ = 0;
  std::set<std::string, std::less<>> heldKeys_;
  bool soundEnabled_ = true;
  int shownSurfaces_ = 0;
  std::function<bool()> reducesMotion_;
  std::function<Screens()> screens_;
  double lastTick_ = 0;
  std::unique_ptr<ClockTimer> frameTimer_;
  std::function<std::unique_ptr<LunarLanderAudio>()> makeAudio_;
  std::unique_ptr<LunarLanderAudio> audio_;
  std::optional<std::stop_source> planning_;
};

}  // namespace Orvanta
