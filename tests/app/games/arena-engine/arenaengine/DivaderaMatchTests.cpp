// Whole matches: seeded random inputs keep every step's state plausible and
// its JSON form exact, computer fighters finish a match on every stage, and a
// stored short match is computed to the bit by every build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "app/games/arena-engine/DivaderaEngine.h"
#include "core/JSONWriter.h"

using namespace Orvanta::Arena;

namespace {

std::string snapshotText(const DivaderaSnapshot& s) { return KestrelwoodCore::writeJSON(encode(s)).value(); }

std::optional<DivaderaAim> someAim(std::mt19937_64& random) {
  const auto pick = random() % 8;
  if (pick >= allDivaderaAims.size()) return std::nullopt;
  return allDivaderaAims[pick];
}

// Buttons held for a while and let go, so that presses, holds and releases
// all happen; now and then a computer fighter's choice instead.
DivaderaInput randomInput(const DivaderaEngine& engine, int i, std::mt19937_64& random, const DivaderaInput& held) {
  if (random() % 4 == 0) return engine.computerInput(i);
  if (random() % 6 != 0) return held;
  DivaderaInput in;
  const auto axis = random() % 5;
  in.axis = axis == 0 ? -1 : axis == 1 ? 1 : axis == 2 ? 0 : (static_cast<double>(random() % 2001) - 1000) / 1000;
  in.jump = random() % 4 == 0;
  in.attack = random() % 3 == 0;
  in.special = random() % 5 == 0;
  in.shield = random() % 8 == 0;
  in.roll = random() % 10 == 0;
  in.down = random() % 5 == 0;
  in.up = random() % 5 == 0;
  in.attackAim = someAim(random);
  in.specialAim = someAim(random);
  return in;
}

DivaderaEngine storedMatch() {
  const DivaderaHero heroes[] = {DivaderaHero::fox, DivaderaHero::moth, DivaderaHero::robot, DivaderaHero::golem};
  return DivaderaEngine(DivaderaStage::shrine, heroes, *KestrelwoodCore::UUID::parse("7A3F2C10-5B6D-4E8F-9A1B-2C3D4E5F6071"));
}

void playByComputer(DivaderaEngine& engine, int steps) {
  for (int n = 0; n < steps && !engine.finished; ++n) {
    std::vector<DivaderaInput> inputs;
    for (int i = 0; i < static_cast<int>(engine.fighters.size()); ++i) inputs.push_back(engine.computerInput(i));
    engine.step(inputs, DivaderaEngine::stepLength);
  }
}

}  // namespace

TEST(DivaderaMatchRun, RandomInputsKeepEveryStepPlausibleAndItsJSONExact) {
  std::mt19937_64 random(61);
  int match = 0;
  for (auto stage : allDivaderaStages) {
    for (std::size_t count = 2; count <= 4; ++count) {
      std::vector<DivaderaHero> heroes;
      for (std::size_t i = 0; i < count; ++i) heroes.push_back(allDivaderaHeroes[(i + match) % 4]);
      DivaderaEngine engine(stage, heroes, KestrelwoodCore::UUID::random());
      ++match;
      std::vector<DivaderaInput> held(count);
      for (int n = 0; n < 3000 && !engine.finished; ++n) {
        for (std::size_t i = 0; i < count; ++i) held[i] = randomInput(engine, static_cast<int>(i), random, held[i]);
        engine.step(held, DivaderaEngine::stepLength);
        const auto snapshot = engine.snapshot();
        ASSERT_TRUE(snapshot.isPlausible()) << rawValue(stage) << " " << count << " step " << n << "\n"
                                            << snapshotText(snapshot);
        if (n % 50 != 0 && !engine.finished) continue;  // the text form is the slow part
        auto json = KestrelwoodCore::parseJSON(snapshotText(snapshot));
        ASSERT_TRUE(json);
        auto back = decode<DivaderaSnapshot>(*json);
        ASSERT_TRUE(back) << back.error().message();
        ASSERT_EQ(*back, snapshot) << "step " << n;
      }
    }
  }
}

TEST(DivaderaMatchRun, FourComputerFightersFinishOnEveryStage) {
  for (auto stage : allDivaderaStages) {
    const DivaderaHero heroes[] = {DivaderaHero::golem, DivaderaHero::fox, DivaderaHero::moth, DivaderaHero::robot};
    DivaderaEngine engine(stage, heroes);
    playByComputer(engine, 360 + 180 * 120 + 10);
    EXPECT_TRUE(engine.finished) << rawValue(stage);
    int knockOuts = 0;
    for (const auto& f : engine.fighters) knockOuts += 3 - f.stocks;
    EXPECT_GT(knockOuts, 0) << rawValue(stage);
  }
}

// The state after 15 s of a four-fighter computer match, as every build
// (debug with sanitizers, release) must compute it to the bit. Written by
// ORVANTA_WRITE_ARENA_GOLDEN=1 after a deliberate change to the rules.
TEST(DivaderaMatchRun, EveryBuildComputesTheSameMatch) {
  const std::string path =
      ORVANTA_SOURCE_DIR "/tests/app/games/arena-engine/arenaengine/fixtures/shrine-computers-15s.json";
  auto engine = storedMatch();
  playByComputer(engine, 360 + 15 * 120);
  const std::string written = snapshotText(engine.snapshot()) + "\n";
  if (const char* write = std::getenv("ORVANTA_WRITE_ARENA_GOLDEN"); write && std::string_view(write) == "1") {
    std::ofstream(path, std::ios::binary) << written;
  }
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  const std::string golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, golden);
}
