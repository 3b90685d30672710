#pragma once
// Runs one native world in fixed steps of 1/60 s: vehicles on their start
// lines, throttle, brakes and steering from the held keys (or the built-in
// driver), suspension over the streamed terrain, scenery kept beside the
// leader, contacts with scenery and between vehicles, and the objective that
// ends the run. It has no clock: its session's timer and the module's local
// checks step it.
//
// Owner: its session (or a local check). Thread: main thread only. Nothing
// fails: off-strip wheels fall, a rejected tuning changes nothing.
#include <QColor>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/created-modules/programs/ModuleWorld.h"
#include "app/terrain/NativeTerrainStream.h"

class QPainter;

namespace Orvanta {

// Held keys of a step: "left", "right", "up", "down", "space", "w", "a", "s", "d".
using ModuleWorldKeys = std::set<std::string, std::less<>>;

struct NativeWorldBody {
  double x = 0;
  double z = 0;
  double y = 0;
  double verticalSpeed = 0;
  double speed = 0;  // forward, never negative
  double lateralSpeed = 0;
  double pitch = 0;  // nose up positive
  double roll = 0;   // right side up positive
  bool alive = true;
  friend bool operator==(const NativeWorldBody&, const NativeWorldBody&) = default;
};

struct NativeWorldObject {
  std::int64_t id = 0;  // unique per placement slot
  std::string kind;
  double x = 0;
  double z = 0;
  double radius = 0;
  friend bool operator==(const NativeWorldObject&, const NativeWorldObject&) = default;
};

class ModuleWorldEngine {
 public:
  static constexpr double stepSeconds = 1.0 / 60.0;

  // The terrain's seed is the world's own, or `fallbackSeed` when that is 0
  // (at least 1 either way).
  ModuleWorldEngine(ModuleWorld definition, std::int64_t fallbackSeed);

  ModuleWorld definition;
  std::shared_ptr<NativeTerrainStream> terrain;
  std::vector<NativeWorldBody> bodies;
  double elapsed = 0;
  std::optional<std::int64_t> winner;
  bool finished = false;
  double center = 0;  // the greatest z of all bodies
  std::vector<NativeWorldObject> objects;
  std::int64_t sceneryCell = std::numeric_limits<std::int64_t>::min();

  void reset();
  // One step; nothing once finished.
  void step(const ModuleWorldKeys& keys);
  // Before a run only (elapsed exactly 0), finite values, clamped to the
  // sliders' ranges; kept only when the tuned world still validates.
  void tune(std::size_t vehicle, double rideHeight, double wheelbase, double trackWidth);
  std::optional<double> height(double x, double z) const;
  // Where an object stands now: tumbleweeds and rabbits sway sideways.
  std::pair<double, double> position(const NativeWorldObject& object) const;
  void refreshScenery();

  // One wireframe frame into (0, 0, width, height) in shades of `ink`; the
  // painter's state is left as it was.
  void draw(QPainter& painter, const QColor& ink, double width, double height) const;

 private:
  double steeringOfDriver(const NativeWorldBody& body, const ModuleWorld::Vehicle& vehicle) const;
  void decideOutcome();
};

// The creator's local check of a world section: an engine from the world
// and the fallback seed 1, 120 steps with "up" and "w" held, then every
// body's x, y, z and speed finite. None when it passed; a section that does
// not decode fails as a broken simulation would.
std::optional<ModuleCreatorError> checkModuleWorld(const nlohmann::json& world);

}  // namespace Orvanta
