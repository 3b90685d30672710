#pragma once
// One rally race: every racer's setup and body, the course (terrain, canyon,
// obstacles, salvage), the countdown, the race clock, the events and the
// result. It advances in fixed steps of 1/120 s, reads no clock and draws no
// random number, so two engines built alike and fed the same inputs stay
// identical to the bit (the room is built without fused multiply-add).
//
// Owner: its session or created module. Thread: one at a time. Nothing
// fails: bad construction input is replaced, bad step input skipped.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyContact.h"
#include "app/games/rally-engine/RallyDriver.h"
#include "app/games/rally-engine/RallyRecords.h"
#include "app/terrain/NativeTerrainStream.h"

namespace Orvanta::Rally {

inline constexpr double stepLength = 1.0 / 120;
inline constexpr double courseHalfWidth = 31.68;
inline constexpr double courseWidth = 63.36;

class RallyEngine {
 public:
  RallyEngine(std::int64_t seed, std::vector<RallySetup> setups, RallyStage stage, double distance);

  // One fixed step; does nothing when finished or when the inputs do not
  // match the racers or lie out of bounds.
  void step(const std::vector<RallyInput>& inputs);
  RallyInput computerInput(int index);
  void checkFinish();
  // Three vehicles or more race to the distance, fallen or not; two duel
  // for a lead, on a course without end.
  bool endsAtDistance() const { return bodies.size() >= 3; }

  int driverStyle(int index) const;

  // Course queries.
  // The caches behind these fill on lookup; the course itself never changes.
  std::optional<double> groundHeight(double x, double z) const;
  Vec3 groundNormal(double x, double z) const;
  std::optional<double> waterLevel(double x, double z) const;
  void refreshObjects();
  std::vector<RallyObstacle> obstacles(std::int64_t cell) const;
  void collectSalvage(const std::vector<RallyBody>& previous);
  RallyBody resolveCanyonWall(RallyBody body, const RallySetup& setup, int player);
  Vec3 angularAcceleration(int index, Vec3 torque) const;
  // The course hash of the obstacles.
  std::uint64_t courseHash(std::uint64_t n) const;
  // Crate s's x on the course.
  double crateX(int crate) const;

  void integrateBody(int index, const RallyInput& input);
  void resolveVehicleCollisions(const std::vector<RallyBody>& previous);

  void emit(RallyEventKind kind, int player, std::optional<double> intensity, std::optional<RallyEventMaterial> material,
            double cooldown);
  void impact(RallyImpactContacts::Key key, double speed, double threshold, int player, RallyEventKind kind,
              std::optional<RallyEventMaterial> material);

  double distance;
  RallyStage stage;
  std::vector<RallyEvent> events;
  std::int64_t eventID = 0;
  std::vector<std::int64_t> actions;
  std::vector<std::int64_t> lights;
  std::vector<double> recoveryAt;
  std::vector<std::int64_t> horns;
  std::vector<double> jumpAt;
  std::map<std::string, double> effectAt;
  RallyImpactContacts impactContacts;
  std::vector<RallyReaction> reactions;
  std::shared_ptr<NativeTerrainStream> terrain;
  std::shared_ptr<RallyCanyonTerrain> canyon;
  std::int64_t seed;
  std::vector<RallySetup> setups;
  std::vector<RallyBody> bodies;
  double elapsed = 0;
  double countdown = 3.0;
  std::optional<int> winner;
  bool finished = false;
  std::vector<RallyObstacle> objects;
  std::set<std::int64_t> cells;
  std::vector<RallyDriver> drivers;

 private:
  void contacts(int index, RallyBody& body, const RallySetup& setup, const RallyInput& input, double upBefore,
                bool grounded);
  bool touching(int i, int j, const RallyBody& a, const RallyBody& b) const;
  std::optional<RallyContact> deepest(int i, int j, const RallyBody& a, const RallyBody& b) const;

  // Each racer's working copy for integrateBody, reused from step to step.
  std::vector<RallyBody> working_;
};

// Shortest-arc interpolation of two rotations.
Quat slerp(Quat a, Quat b, double t);

}  // namespace Orvanta::Rally
