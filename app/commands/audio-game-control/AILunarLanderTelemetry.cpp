/*
 * Turns the lander session's present state into one JSON text for the assistant. The public
 * function first fills a document with base fields, then lets the ship, booster, ground and
 * terrain sections add to it or replace values in it, so the order of those steps decides what is
 * finally written. The helpers share nothing but that document and a const session, and they keep
 * no state between calls. Ground and terrain data are written only while the game is presented.
 */
#include "app/commands/audio-game-control/AILunarLanderTelemetry.h"

#include <cmath>
#include <numbers>

#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/StarshipShipGuidance.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "core/JSONWriter.h"

namespace Orvanta {
namespace landertelemetry {

using Json = nlohmann::json;

// Full tank in the same unit as flight.fuel, used only to report the capacity and the fraction:
// 22.5 left reads as 0.5.
constexpr double fuelCapacity = 45;
// 15 degrees in radians, matching the cone that gimbal_command_frame describes in words.
constexpr double gimbalLimit = 0.2617993877991494;

Json vector(double x, double y, double z) { return Json::array({x, y, z}); }
Json vector(const LanderVector& v) { return vector(v.x, v.y, v.z); }
// An absent value becomes an explicit JSON null, so the key stays in the document and a reader can
// tell "unknown" from 0.
Json orNull(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

std::string text(std::string_view raw) { return std::string(raw); }

// The returned words are part of the document's contract with its reader. The switch has no
// default label, so a compiler's switch warning can point out a newly added phase; the return
// after it covers values outside the enum.
std::string_view phaseName(MoonLanderPhase phase) {
  switch (phase) {
    case MoonLanderPhase::flight: return "flight";
    case MoonLanderPhase::celebration: return "celebration";
    case MoonLanderPhase::crash: return "crash";
    case MoonLanderPhase::finished: return "finished";
  }
  return "flight";
}

// Sea-level density (kg/m³) and scale height (m) of each world's air.
std::pair<double, double> atmosphere(LanderEnvironment environment) {
  // The moon's scale height is 0, so callers must test the density before dividing by it. Earth's
  // pair gives 1.225 / e, about 0.45 kg/m³, at 8500 m.
  switch (environment) {
    case LanderEnvironment::moon: return {0, 0};
    case LanderEnvironment::earth: return {1.225, 8500};
    case LanderEnvironment::mars: return {0.02, 11100};
  }
  return {0, 0};
}

// Largest arrival values: the booster's tilt limit is 4 degrees, the other vehicles' 12 degrees,
// both given in radians.
Json limits(bool booster) {
  if (booster) return {{"descent_mps", 2.0}, {"drift_mps", 1.0}, {"tilt_rad", 0.06981317007977318}};
  return {{"descent_mps", 3.25}, {"drift_mps", 1.95}, {"tilt_rad", 0.20943951023931953}};
}

// Must run after the base document is filled, because it replaces the limits, fuel unit, burn rate
// and engine acceleration written there. Without a catch tower only the limits change.
void addBoosterSection(Json& document, const LanderGameSession& session) {
  const MoonLanderPhysics& flight = session.flight();
  document["limits"] = limits(true);
  const auto& tower = session.catchTower();
  if (!tower) return;
  // The target is for the craft's centre, 62 m over the tower's ground, while the arms are
  // reported at 90 m, so the centre hangs 28 m below the arms at the catch.
  const double cx = tower->x, cz = tower->z, catchHeight = tower->ground + 62;
  const int engines = tower->propulsion.engineCount;
  document["catch_target_m"] = vector(cx, catchHeight, cz);
  document["approach_side"] = "Open +Z side, opposite the mast; enter toward -Z after braking outside";
  document["approach_target_m"] = vector(cx, catchHeight, cz + 3);
  document["tower_front_clearance_m"] = tower->towerClearance(flight);
  document["minimum_autoland_tower_clearance_m"] = 5;
  // Target minus position, so each component points the way the craft still has to go. With the
  // target at 62 m and the craft at 100 m the y error is -38, while centre_height_above_catch_m
  // below has the opposite sign and gives 38.
  document["catch_error_m"] = vector(cx - flight.x, catchHeight - flight.y, cz - flight.z);
  document["catch_horizontal_distance_m"] = std::hypot(cx - flight.x, cz - flight.z);
  document["centre_height_above_catch_m"] = flight.y - catchHeight;
  document["catch_angular_speed_limit_rad_s"] = 0.04;
  document["engine_stage"] = engines == 13 ? "braking_13" : "final_3";
  document["stage_rule"] = "One-way 13 to 3 once vy > -25 m/s and moving toward tower (or within 1 m).";
  document["gimbal_command_frame"] =
      "Body frame radians, combined 15-degree cone; independent of camera/calibration. Powered positive X produces "
      "positive roll torque; positive Z produces negative pitch torque.";
  document["arm_height_m"] = tower->ground + 90;
  document["arm_half_gap_m"] = tower->armGap;
  document["captured"] = tower->captured;
  document["configured_engine_count"] = engines;
  // The configured stage counts as firing only with throttle on, fuel left and no capture yet;
  // otherwise 0 is reported while configured_engine_count keeps its value.
  document["firing_engine_count"] = flight.throttle && flight.fuel > 0 && !tower->captured ? engines : 0;
  // Scaled from a three-engine base: 3 engines give 28 m/s² and burn 1 unit a second, 13 give
  // about 121.3 m/s² and 4.33 units. The 3.0 keeps the division out of integer arithmetic, where
  // 13 / 3 would be 4.
  document["engine_acceleration_mps2"] = engines / 3.0 * 28;
  document["fuel_burn_main_per_second"] = engines / 3.0;
  document["fuel_unit"] = "three-engine full-thrust seconds";
  document["gimbal_x_rad"] = tower->propulsion.gimbalX;
  document["gimbal_z_rad"] = tower->propulsion.gimbalZ;
  document["gimbal_limit_rad"] = gimbalLimit;
}

// The clearances of the craft and its contact points over the ground.
void addSurfaceSection(Json& document, const LanderGameSession& session) {
  const MoonLanderPhysics& flight = session.flight();
  const auto ground = [&](double x, double z) { return session.terrainHeight(x, z); };
  // Empty when there is no ground under the centre; the height and the ground level then become
  // null and over_terrain false.
  const auto below = ground(flight.x, flight.z);
  document["centre_height_above_ground_m"] = below ? Json(flight.y - *below) : Json(nullptr);
  document["over_terrain"] = below.has_value();
  document["ground_below_m"] = orNull(below);
  const LanderVector position{flight.x, flight.y, flight.z};
  const LanderVector velocity{flight.vx, flight.vy, flight.vz};
  const LanderVector spin = angularVelocity(flight);
  const auto& tower = session.catchTower();
  Json contacts = Json::array();
  Json clearances = Json::array();
  // The points the game itself lands on: the legs, or the booster's catch pins.
  for (const LanderVector& foot : contactPoints(session.vehicle())) {
    // The offset is turned into world axes first, because both the point's position and its
    // rotational speed need the world-frame arm from the centre.
    const LanderVector r = rotateToWorld(flight.angle, flight.pitch, foot);
    const LanderVector point = position + r;
    const auto under = ground(point.x, point.z);
    const Json clearance = under ? Json(point.y - *under) : Json(nullptr);
    // A contact point moves with the craft's velocity plus spin × arm, so a rotating craft can
    // have a foot that descends faster than its centre.
    Json contact{{"position_m", vector(point)},
                 {"velocity_mps", vector(velocity + cross(spin, r))},
                 {"terrain_clearance_m", clearance}};
    if (session.vehicle() == LanderVehicle::starship && tower) contact["arm_clearance_m"] = point.y - tower->armHeight();
    contacts.push_back(std::move(contact));
    // Kept in the order of contact_points, nulls included, so equal indexes in the two arrays mean
    // the same foot.
    clearances.push_back(clearance);
  }
  document["contact_points"] = std::move(contacts);
  document["feet_clearance_m"] = std::move(clearances);
}

Json siteJSON(const LunarLandingSite& site) {
  return {{"x", site.x},
          {"z", site.z},
          {"height", site.height},
          {"tilt_rad", std::atan(std::hypot(site.slopeX, site.slopeZ))},
          {"roughness_m", site.roughness}};
}

void addTerrainSurvey(Json& document, const LanderGameSession& session) {
  const auto& terrain = session.terrain();
  const LanderVehicle vehicle = session.vehicle();
  // Made an array from the start, so the booster, or a game without terrain, reports an empty
  // list; a default Json would be written as null.
  Json sites = Json::array();
  if (terrain && vehicle == LanderVehicle::lunar) {
    for (const auto& site : landingSiteCandidates(session.flight(), terrain->grid)) sites.push_back(siteJSON(site));
  } else if (terrain && vehicle == LanderVehicle::ship) {
    const auto ground = [&](double x, double z) { return session.terrainHeight(x, z); };
    for (const auto& site : shipLandingSites(session.flight(), ground)) sites.push_back(siteJSON(site));
  }
  document["candidate_sites"] = std::move(sites);
  // The angle the game turned its ground by: the samples fall on the nodes
  // of its own height grid.
  const double yaw = session.terrainAngle();
  document["terrain_yaw_rad"] = yaw;
  // The grid below is walked in local units from -40 to 40; for every vehicle but the lunar one a
  // unit is 10 m, hence the extent of 400 m.
  const bool large = vehicle != LanderVehicle::lunar;
  const char* extent = large ? "400.0" : "40.0";
  document["grid_description"] =
      std::string("Rows local z, columns local x, each from -") + extent + " to +" + extent +
      " metres inclusive. Rotate local x,z by terrain_yaw_rad into world coordinates. Bilinear collision "
      "interpolation. Outside square is void. Sites are candidates, not confirmed landings.";
  // Before any terrain exists there is no ground to sample: a grid of
  // zeros would read as flat ground at height 0.
  if (!terrain) {
    document["height_grid_m"] = nullptr;
    return;
  }
  // At least 1, since the steps below divide by n. The loops include both ends: a detail of 80
  // gives 81 × 81 samples, one local unit apart.
  const int n = static_cast<int>(std::max<std::int64_t>(session.configuration().terrainDetail, 1));
  const double scale = large ? 10 : 1;
  Json rows = Json::array();
  for (int i = 0; i <= n; ++i) {
    Json row = Json::array();
    const double zl = i * 80.0 / n - 40;
    for (int j = 0; j <= n; ++j) {
      const double xl = j * 80.0 / n - 40;
      // Local x and z are turned by the terrain yaw before sampling. Only the returned height is
      // multiplied by the scale, as the lookup takes unscaled coordinates.
      const double wx = xl * std::cos(yaw) - zl * std::sin(yaw), wz = xl * std::sin(yaw) + zl * std::cos(yaw);
      row.push_back(terrain->collisionHeight(wx, wz) * scale);
    }
    rows.push_back(std::move(row));
  }
  document["height_grid_m"] = std::move(rows);
}

}  // namespace landertelemetry

QString lunarLanderTelemetryJSON(const LanderGameSession& session, bool includeTerrain, KestrelwoodCore::Date now) {
  using namespace landertelemetry;
  const MoonLanderPhysics& flight = session.flight();
  const LanderVehicle vehicle = session.vehicle();
  const LanderEnvironment environment = session.environment();
  const LunarLanderCamera camera = session.currentCamera();
  const auto [seaLevel, scaleHeight] = atmosphere(environment);
  Json worlds = Json::array();
  for (LanderEnvironment world : supportedEnvironments(vehicle)) worlds.push_back(text(rawValue(world)));
  Json feet = Json::array();
  for (const LanderVector& foot : contactPoints(vehicle)) feet.push_back(vector(foot));
  // The two lean vectors come from this yaw. At 0, positive roll leans toward -X and positive
  // pitch toward +Z; at a quarter turn, roll leans toward +Z and pitch toward +X.
  const double yaw = session.controlYaw();
  // Cosine of the angle between the craft's own up axis and the world's. Rounding can push it just
  // past 1, where acos gives NaN, hence the clamp.
  const double c = std::clamp(std::cos(flight.angle) * std::cos(flight.pitch), -1.0, 1.0);

  // Values that later sections may replace. Descent speed is 0 while climbing. Air density is
  // tested for zero first, which keeps the moon's zero scale height out of the division, and below
  // y = 0 it stays at the sea-level value instead of growing.
  Json document{
      {"schema_version", 2},
      {"vehicle", text(rawValue(vehicle))},
      {"environment", text(rawValue(environment))},
      {"available_environments", std::move(worlds)},
      {"coordinate_frame",
       "World metres; +Y up; +X right and +Z near at Reset View. Camera orbit does not remap controls; calibrate "
       "does."},
      {"captured_at", KestrelwoodCore::formatISO8601(now)},
      {"attempt_id", session.attemptID().toString(QUuid::WithoutBraces).toUpper().toStdString()},
      {"simulation_running", session.isLoopRunning()},
      {"active", session.isPresented()},
      {"paused", session.isPaused()},
      {"surface_visible", session.isSurfaceActive()},
      {"phase", text(phaseName(session.phase()))},
      {"outcome", text(rawValue(flight.outcome))},
      {"reason", flight.reason.toStdString()},
      {"terrain_seed", session.configuration().terrainSeed},
      {"position_m", vector(flight.x, flight.y, flight.z)},
      {"velocity_mps", vector(flight.vx, flight.vy, flight.vz)},
      {"horizontal_speed_mps", std::hypot(flight.vx, flight.vz)},
      {"descent_speed_mps", flight.vy <= 0 ? -flight.vy : 0.0},
      {"roll_rad", flight.angle},
      {"pitch_rad", flight.pitch},
      {"roll_rate_rad_s", flight.spin},
      {"pitch_rate_rad_s", flight.pitchSpin},
      {"tilt_rad", std::acos(c)},
      {"fuel", flight.fuel},
      {"fuel_capacity", fuelCapacity},
      {"fuel_fraction", flight.fuel / fuelCapacity},
      {"fuel_unit", "main-engine full-thrust seconds"},
      {"fuel_burn_main_per_second", 1},
      {"fuel_burn_per_rcs_axis_per_second", 0.12},
      {"engine", flight.throttle},
      {"engine_acceleration_mps2", engineAcceleration(vehicle)},
      {"rcs_acceleration_rad_s2", rcsAcceleration(vehicle)},
      {"gravity_mps2", gravity(environment)},
      {"relative_atmosphere_density", seaLevel / 1.225},
      {"air_density_kg_m3",
       seaLevel == 0 ? 0.0 : (flight.y < 0 ? seaLevel : seaLevel * std::exp(-flight.y / scaleHeight))},
      {"aerodynamic_acceleration_mps2", vector(drag(flight, vehicle, environment))},
      {"landing_foot_offsets_m", std::move(feet)},
      {"limits", limits(false)},
      {"assisted_landing", session.hasAutopilot()},
      {"control_inputs",
       {{"world_roll", flight.steering},
        {"world_pitch", flight.pitchControl},
        {"gimbal_x_rad", flight.gimbalX},
        {"gimbal_z_rad", flight.gimbalZ}}},
      {"control_yaw_rad", yaw},
      {"positive_roll_lean_world", vector(-std::cos(yaw), 0, std::sin(yaw))},
      {"positive_pitch_lean_world", vector(std::sin(yaw), 0, std::cos(yaw))},
      {"camera_yaw_rad", camera.yaw},
      {"camera_elevation_rad", camera.elevation},
      {"camera_zoom", camera.zoom},
  };
  // Pause is not part of this test and has to be read from its own field.
  document["flight_controls_available"] =
      session.isPresented() && session.phase() == MoonLanderPhase::flight && session.isSurfaceActive();
  const LanderAttempt& attempt = session.attempt();
  if (vehicle == LanderVehicle::ship) {
    // Only Earth gets the belly-flop profile; the ship's descent in any other environment is
    // reported as upright.
    document["ship_entry_profile"] =
        environment == LanderEnvironment::earth ? "belly_flop_then_flip" : "upright_powered_descent";
    document["ship_landing_target_m"] = attempt.shipGuidance ? vector(attempt.shipGuidance->target) : Json(nullptr);
    document["configured_engine_count"] = 3;
    document["fuel_unit"] = "three-engine full-thrust seconds";
  }
  if (attempt.shipGuidance) document["assisted_target_m"] = vector(attempt.shipGuidance->target);
  // Written after the ship's target under the same key, so this one would win if both guidances
  // existed. The site's height goes into the y place.
  if (attempt.guidance) {
    const auto& site = attempt.guidance->target;
    document["assisted_target_m"] = vector(site.x, site.height, site.z);
  }
  // LanderVehicle::starship is the booster here, and LanderVehicle::ship is the vehicle handled
  // above.
  if (vehicle == LanderVehicle::starship) addBoosterSection(document, session);
  if (session.isPresented()) {
    addSurfaceSection(document, session);
    if (includeTerrain) addTerrainSurvey(document, session);
  }
  // nlohmann::json keeps its objects sorted by key.
  const auto written = KestrelwoodCore::writeJSON(document, {.keyOrder = KestrelwoodCore::JSONKeyOrder::sorted,
                                                            .slashes = KestrelwoodCore::JSONSlashes::unescaped});
  if (!written) return QStringLiteral("Lunar Lander telemetry unavailable");
  return QString::fromStdString(*written);
}

}  // namespace Orvanta
