// The vehicle step's allocations: a suite of its own, as it replaces the
// executable's operator new and delete to count what the calling thread
// allocates while it is marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/games/rally-engine/RallyEngine.h"

namespace {

thread_local bool counting = false;
thread_local long allocations = 0;

void countAllocation() {
  if (counting) ++allocations;
}
void countFree(void*) {}

}  // namespace

#include "tests/app/support/ReplacedAllocation.h"

namespace {

using namespace Orvanta::Rally;

// A second of racing on the alpine stage, six computer racers, two of them
// with a leaning unit and wings that stand out of the chassis: the bodies'
// wheels and dents, the protruding modules' corners and the rock clusters'
// part boxes all run, and nothing of it allocates once the course around
// the racers is cached.
TEST(RallyStepAllocations, TheVehicleStepAllocatesNothing) {
  std::vector<RallySetup> setups;
  for (int i = 0; i < 6; ++i) setups.push_back(RallySetup::preset(i));
  for (int i : {1, 4}) {
    RallySetup& setup = setups[static_cast<std::size_t>(i)];
    setup.leaningUnit = true;
    int id = 0;
    while (std::any_of(setup.modules.begin(), setup.modules.end(), [&](const RallyModule& m) { return m.id == id; })) ++id;
    setup.modules.push_back({id, RallyModuleKind::wing, 0, -0.9});
    ASSERT_TRUE(setup.isValid()) << i;
    const RallyModule& wing = setup.modules.back();
    ASSERT_TRUE(protrudes(setup, setup.mountPoint(wing.x, wing.z, wing.kind), size(wing.kind))) << i;
  }
  RallyEngine engine(31, setups, RallyStage::alpine, 2000);
  const auto inputs = [&] {
    std::vector<RallyInput> all;
    for (int i = 0; i < static_cast<int>(engine.bodies.size()); ++i) all.push_back(engine.computerInput(i));
    return all;
  };
  while (engine.countdown > 0 || engine.elapsed < 4) engine.step(inputs());
  // The events and reactions the step appends may grow their lists; the
  // course's height patches fill on first lookup.
  engine.events.reserve(256);
  engine.reactions.reserve(256);
  for (const auto& body : engine.bodies) {
    for (double z = body.position.z - 20; z < body.position.z + 60; z += 4) (void)engine.groundHeight(body.position.x, z);
  }

  long total = 0;
  int nearRock = 0;
  for (int step = 0; step < 120; ++step) {
    const auto in = inputs();
    for (std::size_t i = 0; i < engine.bodies.size(); ++i) {
      if (engine.bodies[i].fallen) continue;
      for (const auto& o : engine.objects)
        nearRock += o.kind == RallyObstacleKind::cactus && std::fabs(o.z - engine.bodies[i].position.z) < 8;
      counting = true;
      engine.integrateBody(static_cast<int>(i), in[i]);
      counting = false;
      total += allocations;
      allocations = 0;
    }
    engine.elapsed += stepLength;
  }
  EXPECT_GT(nearRock, 0) << "no racer came near a rock cluster";
  EXPECT_EQ(total, 0);
}

}  // namespace
