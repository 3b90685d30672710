#pragma once
// A fixed moment of a four-fighter arena match, the same on every build:
// fox, moth, robot and golem on `stage`, every fighter played by the
// computer for `seconds` of match time from the start (countdown included).
#include <array>
#include <vector>

#include "app/games/arena-engine/DivaderaEngine.h"

namespace OrvantaTest {

inline Orvanta::Arena::DivaderaEngine arenaMatchMoment(Orvanta::Arena::DivaderaStage stage, double seconds) {
  using namespace Orvanta::Arena;
  DivaderaEngine engine(stage, std::array{DivaderaHero::fox, DivaderaHero::moth, DivaderaHero::robot,
                                          DivaderaHero::golem});
  std::vector<DivaderaInput> inputs(engine.fighters.size());
  const int steps = int(seconds / DivaderaEngine::stepLength + 0.5);
  for (int step = 0; step < steps && !engine.finished; ++step) {
    for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = engine.computerInput(int(i));
    engine.step(inputs, DivaderaEngine::stepLength);
  }
  return engine;
}

}  // namespace OrvantaTest
