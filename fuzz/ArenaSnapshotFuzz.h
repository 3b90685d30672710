#pragma once
// One fuzz input as an arena snapshot from the online peer. Aborts when a
// refusal carries no text, or when a plausible snapshot does not come back
// equal through its own JSON form; a plausible one is then played on for a
// few steps, which must hold under the sanitizers. Used by the libFuzzer
// target and by the replay test under the sanitizers.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/games/arena-engine/DivaderaEngine.h"
#include "core/JSONWriter.h"

namespace OrvantaFuzz {

inline void fuzzArenaSnapshotJSON(std::string_view text) {
  using namespace Orvanta::Arena;
  const auto json = KestrelwoodCore::parseJSON(text);
  if (!json) return;
  const auto snapshot = decode<DivaderaSnapshot>(*json);
  if (!snapshot) {
    if (snapshot.error().message().empty()) std::abort();
    return;
  }
  if (!snapshot->isPlausible()) return;
  const auto again = KestrelwoodCore::writeJSON(encode(*snapshot));
  if (!again) std::abort();
  const auto reread = KestrelwoodCore::parseJSON(*again);
  if (!reread) std::abort();
  const auto decoded = decode<DivaderaSnapshot>(*reread);
  if (!decoded || !(*decoded == *snapshot)) std::abort();

  DivaderaEngine engine(snapshot->stage, {});
  engine.apply(*snapshot);
  for (int n = 0; n < 4; ++n) {
    std::vector<DivaderaInput> inputs;
    for (int i = 0; i < static_cast<int>(engine.fighters.size()); ++i) inputs.push_back(engine.computerInput(i));
    engine.step(inputs, DivaderaEngine::stepLength);
  }
}

}  // namespace OrvantaFuzz
