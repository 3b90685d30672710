/*
 * Runs the assistant's commands on the lunar lander session. A command is looked up in a table
 * that also lists its argument keys, then either answered at once with telemetry or run as a
 * coroutine: a timed pulse of the controls, or a landing that is planned on the thread pool and
 * then flown. The long commands claim the session under a fresh ID and compare it after waiting,
 * so a flight that someone else has claimed meanwhile is not paused. After a wait they check that
 * the session still exists before using it again.
 */
#include "app/commands/audio-game-control/AILunarLanderControl.h"

#include <QPointer>

#include <cmath>
#include <numbers>
#include <stop_token>

#include "app/commands/audio-game-control/AIGameInputArguments.h"
#include "app/commands/audio-game-control/AILunarLanderTelemetry.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/platform/clocks/ClockSleep.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/model/AppModel.h"

namespace Orvanta {
namespace landercommands {

AIAppControlError invalid(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }
AIAppControlError unavailable(const char* text) { return AIAppControlError::unavailable(QString::fromUtf8(text)); }

// "key must be a finite number" (the key bare); absent: the default, or missing.
AIAppControlResult<double> landerNumber(const char* key, std::optional<double> fallback,
                                        const AIControlArguments& arguments) {
  // An empty fallback marks the key as required: absent "duration" gives a missing error, while
  // absent "roll" gives 0. A key that is present with the wrong type is an error even when there
  // is a fallback.
  const auto found = arguments.find(key);
  if (found == arguments.end()) {
    if (fallback) return *fallback;
    return std::unexpected(AIAppControlError::missing(QString::fromUtf8(key)));
  }
  if (!found->is_number() || !std::isfinite(found->get<double>())) {
    return std::unexpected(AIAppControlError::invalid(QString::fromUtf8(key) + QStringLiteral(" must be a finite number")));
  }
  return found->get<double>();
}

// Stricter than unfinishedFlight about the surface, which must be active; the pulse and the
// autoland need this.
bool activeVisibleFlight(const LanderGameSession& session) {
  return session.isPresented() && session.phase() == MoonLanderPhase::flight && session.isSurfaceActive();
}

// Does not ask for an active surface, but the physics must still report the craft as flying, so a
// flight that has already ended cannot be resumed.
bool unfinishedFlight(const LanderGameSession& session) {
  return session.isPresented() && session.phase() == MoonLanderPhase::flight &&
         session.flight().outcome == MoonLanderPhysics::Outcome::flying;
}

// `keys` is the full list of accepted argument names; handleModuleCommand refuses a command that
// carries any other. A new argument must be added here as well as read in its command.
struct LanderCommand {
  const char* name;
  std::initializer_list<const char*> keys;
};

// Every command with the argument keys it accepts.
const LanderCommand landerCommands[] = {
    {"status", {}},
    {"terrain", {}},
    {"set_mode", {"vehicle"}},
    {"set_environment", {"environment"}},
    {"regenerate_terrain", {}},
    {"start_landing", {}},
    {"retry", {}},
    {"start", {}},
    {"clear", {}},
    {"pause", {}},
    {"cancel", {}},
    {"resume", {}},
    {"calibrate", {}},
    {"reset_view", {}},
    {"set_view", {"yaw", "elevation", "zoom"}},
    {"pulse", {"thrust", "roll", "pitch", "duration", "gimbal_x_rad", "gimbal_z_rad"}},
    {"autoland", {"x", "z"}},
};

// Shows the module first, then starts the flight.
void startAttempt(AppModel& model) {
  model.setShowsMoonLanderModule(true);
  model.startLanderFlightOverWallpaper();
}

AIControlReply telemetry(const AppModel& model, const LanderGameSession& session, bool terrain = false) {
  return lunarLanderTelemetryJSON(session, terrain, model.clock()->wallNow());
}

// Values left out are filled from the current camera, so the assistant can change one of them
// alone. All three are read and range-checked before the camera is touched, so a refused command
// leaves the view as it was.
AIControlReply setView(const AppModel& model, LanderGameSession& session, const AIControlArguments& arguments) {
  const LunarLanderCamera camera = session.currentCamera();
  const auto yaw = landerNumber("yaw", camera.yaw, arguments);
  if (!yaw) return std::unexpected(yaw.error());
  const auto elevation = landerNumber("elevation", camera.elevation, arguments);
  if (!elevation) return std::unexpected(elevation.error());
  const auto zoom = landerNumber("zoom", camera.zoom, arguments);
  if (!zoom) return std::unexpected(zoom.error());
  if (std::abs(*yaw) > std::numbers::pi || *elevation < 0.15 || *elevation > 1.25 || *zoom < 1 || *zoom > 5) {
    return std::unexpected(invalid("yaw must be -pi...pi; elevation 0.15...1.25 radians; zoom 1...5"));
  }
  session.setCameraOrientation(*yaw, *elevation);
  // Zoom is set just when it was supplied; the orientation is written on each call, with the
  // current angles standing in for absent ones.
  if (arguments.contains("zoom")) session.setZoom(*zoom);
  return telemetry(model, session);
}

// Holds the engine and tilt for a given time and then pauses the flight. All arguments and the
// flight's state are checked before the first change to the session, so a refusal leaves the
// flight alone.
QCoro::Task<AIControlReply> pulse(AppModel& model, LanderGameSession& session, AIControlArguments arguments,
                                  std::stop_token stop) {
  const auto thrust = arguments.find("thrust");
  if (thrust == arguments.end() || !thrust->is_boolean()) co_return std::unexpected(invalid("thrust must be boolean"));
  const auto roll = landerNumber("roll", 0.0, arguments);
  if (!roll) co_return std::unexpected(roll.error());
  const auto pitch = landerNumber("pitch", 0.0, arguments);
  if (!pitch) co_return std::unexpected(pitch.error());
  const auto duration = landerNumber("duration", std::nullopt, arguments);
  if (!duration) co_return std::unexpected(duration.error());
  if (std::abs(*roll) > 1 || std::abs(*pitch) > 1 || *duration < 0.05 || *duration > 2) {
    co_return std::unexpected(invalid("roll/pitch must be -1...1; duration 0.05...2 seconds"));
  }
  const auto gimbalX = landerNumber("gimbal_x_rad", 0.0, arguments);
  if (!gimbalX) co_return std::unexpected(gimbalX.error());
  const auto gimbalZ = landerNumber("gimbal_z_rad", 0.0, arguments);
  if (!gimbalZ) co_return std::unexpected(gimbalZ.error());
  // Either key makes this a gimbal command, with the other axis at 0. Without both, the session's
  // gimbal is not touched.
  const bool gimbal = arguments.contains("gimbal_x_rad") || arguments.contains("gimbal_z_rad");
  // The limit applies to the combined angle, not to each axis: 0.2 and 0.2 rad give about 0.283
  // and are refused, though each alone would pass.
  if (gimbal && (session.vehicle() != LanderVehicle::starship || std::hypot(*gimbalX, *gimbalZ) > 0.2617993877991494)) {
    co_return std::unexpected(
        invalid("Gimbal commands require Starship and a combined deflection no greater than 15 degrees"));
  }
  if (!activeVisibleFlight(session)) co_return std::unexpected(unavailable("An active visible flight is required"));

  // togglePause flips the state, so it is called just for a paused flight; otherwise it would stop
  // a running one.
  if (session.isPaused()) session.togglePause();
  session.setRotatesDuringAttempt(true);
  session.setThrottle(thrust->get<bool>());
  session.setTiltInputs(*roll, *pitch);
  if (gimbal) session.setGimbal(*gimbalX, *gimbalZ);
  // A fresh ID for this pulse. If another command or the user takes the session over during the
  // sleep, the ID no longer matches and the end of the pulse leaves the flight alone.
  const QUuid owner = QUuid::createUuid();
  session.claimAIControl(owner);
  const std::shared_ptr<Clock> clock = model.clock();
  QPointer<LanderGameSession> alive(&session);
  ClockSleepSlot slot;
  co_await ClockSleep{*clock, *duration, slot, &stop};
  // The session may be destroyed during the sleep, which would leave the `session` reference
  // dangling, so this test must come before any use of it.
  if (!alive) co_return std::unexpected(unavailable("An active visible flight is required"));
  // Pausing lets go of the engine and the keys.
  if (session.aiControlID() == owner) session.pause();
  // Tested after the pause, so a cancelled pulse also lets go of the controls before it answers.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  co_return telemetry(model, session);
}

// Keeps the planner's own text and maps its kind to the matching control error. A cancelled search
// is reported as unavailable, with a default text when the planner gave none.
AIAppControlError planError(const LanderPlanError& error) {
  const QString text = QString::fromStdString(error.message);
  switch (error.kind) {
    case LanderPlanError::Kind::invalid: return AIAppControlError::invalid(text);
    case LanderPlanError::Kind::unavailable: return AIAppControlError::unavailable(text);
    case LanderPlanError::Kind::cancelled: break;
  }
  return AIAppControlError::unavailable(text.isEmpty() ? QStringLiteral("Landing planning was cancelled") : text);
}

// The flight held still while a copy of it is planned on the thread pool;
// the plan counts only when nothing moved meanwhile.
QCoro::Task<AIAppControlResult<LanderLandingPlan>> planLanding(LanderGameSession& session, std::optional<double> x,
                                                              std::optional<double> z, std::stop_token stop) {
  // The pause comes before the snapshot, so the copy describes a flight at rest, and before
  // beginPlanning, because a pause makes the session let go of a search.
  session.pause();
  const QUuid attempt = session.attemptID();
  const std::int64_t seed = session.configuration().terrainSeed;
  const QUuid planning = QUuid::createUuid();
  // The worker gets this copy by value and never reads the live session, which stays on its own
  // thread.
  const LanderPlanningSnapshot snapshot = session.planningSnapshot();
  session.claimAIControl(planning);
  QPointer<LanderGameSession> alive(&session);
  // The planner stops early when the tool call is cancelled, or when the
  // session lets go of the search (a pause, a new attempt, the user's controls).
  std::stop_source search = session.beginPlanning();
  // Copies of a stop source share one state, so a stop requested here reaches the token the worker
  // holds. If `stop` was already requested, the callback runs at once and the search starts out
  // cancelled.
  const std::stop_callback cancelled(stop, [search]() mutable { search.request_stop(); });
  ThreadPoolWork<LanderPlanResult<LanderLandingPlan>> work{
      [snapshot, x, z, token = search.get_token()] { return Orvanta::planLanding(snapshot, x, z, token); }};
  auto plan = co_await work;
  if (!alive) co_return std::unexpected(unavailable("Flight changed during planning; read fresh telemetry"));
  // Done before the cancellation test, so the session's search is closed on both paths.
  session.endPlanning(search);
  if (stop.stop_requested()) {
    if (session.aiControlID() == planning) session.clearAIControl();
    co_return std::unexpected(controlCancelled());
  }
  const MoonLanderPhysics& flight = session.flight();
  // Must be worked out before the claim is cleared below, since it compares the claim ID.
  // Positions are compared exactly: the flight was paused, so any difference means that it moved.
  const bool unchanged = session.aiControlID() == planning && session.attemptID() == attempt &&
                         session.configuration().terrainSeed == seed && session.isPresented() && session.isPaused() &&
                         session.isSurfaceActive() && session.phase() == MoonLanderPhase::flight &&
                         session.vehicle() == snapshot.vehicle && session.environment() == snapshot.environment &&
                         flight.x == snapshot.flight.x && flight.y == snapshot.flight.y && flight.z == snapshot.flight.z;
  // Clears just its own claim; one made by someone else during the search stays in place.
  if (session.aiControlID() == planning) session.clearAIControl();
  // A search the session stopped was stopped because the flight changed.
  if (!plan && !(unchanged || plan.error().kind != LanderPlanError::Kind::cancelled)) {
    co_return std::unexpected(unavailable("Flight changed during planning; read fresh telemetry"));
  }
  if (!plan) co_return std::unexpected(planError(plan.error()));
  // A finished plan is thrown away if the flight changed, because it was worked out for a state
  // that no longer holds.
  if (!unchanged) co_return std::unexpected(unavailable("Flight changed during planning; read fresh telemetry"));
  co_return std::move(*plan);
}

// Plans a landing from the current state, lets the autopilot fly it and waits for the end. The
// answer is telemetry whether the flight ended, was taken over or ran out of time, so the caller
// has to read the outcome from it.
QCoro::Task<AIControlReply> autoland(AppModel& model, LanderGameSession& session, AIControlArguments arguments,
                                     std::stop_token stop) {
  const LanderVehicle vehicle = session.vehicle();
  std::optional<double> x, z;
  if (vehicle == LanderVehicle::lunar) {
    // A target needs both coordinates. With neither, x and z stay empty and the planner is called
    // without a target.
    if (arguments.contains("x") != arguments.contains("z")) co_return std::unexpected(invalid("Supply both x and z, or neither"));
    if (arguments.contains("x")) {
      const auto readX = landerNumber("x", std::nullopt, arguments);
      if (!readX) co_return std::unexpected(readX.error());
      const auto readZ = landerNumber("z", std::nullopt, arguments);
      if (!readZ) co_return std::unexpected(readZ.error());
      x = *readX;
      z = *readZ;
    }
  } else if (arguments.is_object() && !arguments.empty()) {
    // The command table accepts x and z for any vehicle, so the other two vehicles have to refuse
    // them here.
    co_return std::unexpected(invalid("Unknown Lunar Lander argument"));
  }
  // A flight that already has an autopilot is refused, so a second autoland does not replace the
  // first.
  const bool free = activeVisibleFlight(session) && !session.hasAutopilot();
  if (vehicle == LanderVehicle::lunar && !free) {
    co_return std::unexpected(unavailable("An active visible flight without an existing landing controller is required"));
  }
  // The booster is caught by a tower, so a flight without one is refused before any planning.
  if (vehicle == LanderVehicle::starship && (!free || !session.catchTower())) {
    co_return std::unexpected(unavailable("An active visible booster flight is required"));
  }
  if (vehicle == LanderVehicle::ship && !free) co_return std::unexpected(unavailable("An active visible ship flight is required"));

  QPointer<LanderGameSession> alive(&session);
  auto planning = planLanding(session, x, z, stop);
  auto plan = co_await planning;
  if (!plan) co_return std::unexpected(plan.error());
  if (!alive) co_return std::unexpected(unavailable("Flight changed during planning; read fresh telemetry"));
  // The plan is a variant whose index tells its vehicle: 0 for lunar, 1 for starship, 2 for ship.
  // A plan of another kind is not flown.
  const std::size_t expected = vehicle == LanderVehicle::lunar ? 0 : vehicle == LanderVehicle::starship ? 1 : 2;
  if (plan->index() != expected) co_return std::unexpected(controlCancelled());
  // planLanding returns a plan just for a session that is still paused, so this toggle sets the
  // flight going again.
  session.togglePause();
  session.setRotatesDuringAttempt(true);
  if (!session.flyPlan(*plan)) co_return std::unexpected(unavailable("The landing plan does not fit the vehicle"));
  // The landing the assistant flies comes into view, as its other games do.
  revealRunningGame(model, DesktopModule::moonLander);
  // planLanding has cleared its claim, so the flight gets a new one, which the loop below watches.
  const QUuid landing = QUuid::createUuid();
  session.claimAIControl(landing);
  // 120 s for the lunar landing and the booster catch, 150 s for the ship.
  const int limit = vehicle == LanderVehicle::ship ? 600 : 480;
  const std::shared_ptr<Clock> clock = model.clock();
  ClockSleepSlot slot;
  for (int count = 0; count < limit && !stop.stop_requested(); ++count) {
    co_await ClockSleep{*clock, 0.25, slot, &stop};
    if (!alive) co_return std::unexpected(unavailable("An active visible flight is required"));
    // Ends the wait when someone else claims the session, when it is paused, or when the flight
    // phase is over.
    if (session.aiControlID() != landing || session.isPaused() || session.phase() != MoonLanderPhase::flight) break;
  }
  // Pausing drops the autopilot and lets go of the engine.
  if (session.aiControlID() == landing) session.pause();
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  co_return telemetry(model, session);
}

// Handles the commands that finish without waiting, and answers with telemetry taken after the
// change. Bad arguments return before the session is changed.
AIControlReply control(AppModel& model, LanderGameSession& session, const QString& command,
                       const AIControlArguments& arguments) {
  const auto is = [&](const char* name) { return command == QLatin1String(name); };
  if (is("status")) return telemetry(model, session);
  if (is("terrain")) return telemetry(model, session, true);
  if (is("set_mode")) {
    const auto found = arguments.find("vehicle");
    const auto vehicle = found != arguments.end() && found->is_string()
                             ? landerVehicle(found->get_ref<const std::string&>())
                             : std::nullopt;
    if (!vehicle) return std::unexpected(invalid("vehicle must be lunar, starship (booster), or ship (upper stage)"));
    session.setVehicle(*vehicle);
    return telemetry(model, session);
  }
  if (is("set_environment")) {
    const auto found = arguments.find("environment");
    const auto environment = found != arguments.end() && found->is_string()
                                 ? landerEnvironment(found->get_ref<const std::string&>())
                                 : std::nullopt;
    if (!environment) return std::unexpected(invalid("environment must be moon, earth or mars"));
    // What is offered depends on the vehicle now selected, so for Earth a set_mode to a Starship
    // vehicle has to come first.
    const auto offered = supportedEnvironments(session.vehicle());
    if (std::ranges::find(offered, *environment) == offered.end()) {
      return std::unexpected(invalid("Lunar Lander supports Moon and Mars. Switch to a Starship vehicle for Earth."));
    }
    session.setEnvironment(*environment);
    return telemetry(model, session);
  }
  if (is("regenerate_terrain")) {
    model.rollLanderTerrain();
    return telemetry(model, session);
  }
  if (is("start_landing") || is("retry") || is("start")) {
    startAttempt(model);
    // "start" leaves the new attempt paused, unlike "start_landing" and "retry". The pulse,
    // autoland and resume commands lift that pause themselves.
    if (is("start")) {
      // The assistant's own flight: the terrain keeps turning under it.
      session.setRotatesDuringAttempt(true);
      session.pause();
    }
    return telemetry(model, session);
  }
  if (is("clear")) {
    session.dismiss();
    return telemetry(model, session);
  }
  if (is("pause") || is("cancel")) {
    session.pause();
    return telemetry(model, session);
  }
  if (is("resume")) {
    // Tested first so that a finished or dismissed flight is answered with an error. Resuming a
    // flight that is already running changes nothing and still answers with telemetry.
    if (!unfinishedFlight(session)) {
      return std::unexpected(unavailable("No unfinished flight to resume; use start_landing or retry for a new attempt"));
    }
    if (session.isPaused()) session.togglePause();
    return telemetry(model, session);
  }
  if (is("calibrate")) {
    session.calibrateControls();
    return telemetry(model, session);
  }
  if (is("reset_view")) {
    session.resetView();
    return telemetry(model, session);
  }
  // Reached by set_view alone: the caller has refused unknown names and sent pulse and autoland
  // elsewhere, so a new table entry needs its own branch above.
  return setView(model, session, arguments);
}

}  // namespace landercommands

// Null when the model holds no lander or one of another type, so callers must test the result.
LanderGameSession* lunarLanderSession(const AppModel& model) {
  return dynamic_cast<LanderGameSession*>(model.moonLander.get());
}

// Checks run in order: session, command name, argument keys. Values are checked later by the
// command itself.
QCoro::Task<AIControlReply> AILunarLanderControl::handleModuleCommand(AppModel& model, QString command,
                                                                      AIControlArguments arguments,
                                                                      AIControlProgress, std::stop_token stop) {
  using namespace landercommands;
  LanderGameSession* session = lunarLanderSession(model);
  if (!session) co_return std::unexpected(controlNotAvailableYet(QStringLiteral("Lunar Lander")));
  const auto found = std::ranges::find_if(landerCommands, [&](const LanderCommand& entry) {
    return command == QLatin1String(entry.name);
  });
  if (found == std::end(landerCommands)) co_return std::unexpected(invalid("Unsupported Lunar Lander command"));
  if (arguments.is_object()) {
    for (const auto& [key, value] : arguments.items()) {
      // For set_view, "zoom" passes and "x" is refused. Commands with an empty list refuse any
      // key.
      if (std::ranges::none_of(found->keys, [&](const char* accepted) { return key == accepted; })) {
        co_return std::unexpected(invalid("Unknown Lunar Lander argument"));
      }
    }
  }
  // These two wait on the clock, so they run as their own coroutines and take over the arguments
  // and the stop token; the rest finish in one call.
  if (command == QLatin1String("pulse")) {
    auto pulsing = pulse(model, *session, std::move(arguments), std::move(stop));
    co_return co_await pulsing;
  }
  if (command == QLatin1String("autoland")) {
    auto landing = autoland(model, *session, std::move(arguments), std::move(stop));
    co_return co_await landing;
  }
  co_return control(model, *session, command, arguments);
}

// Registers one shared handler for the module; it holds no state of its own and looks the session
// up on each command.
void installLunarLanderControl() {
  installModuleCommandHandler(DesktopModule::moonLander, std::make_shared<AILunarLanderControl>());
}

}  // namespace Orvanta
