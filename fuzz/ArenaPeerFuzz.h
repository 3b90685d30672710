#pragma once
// One fuzz input as each of the arena's peer records: a snapshot, a frame,
// controls and a command. Aborts when a refusal carries no text, or when an
// accepted record does not come back equal through its own JSON form; a
// plausible snapshot is then played on for a few steps, and accepted
// controls drive them, which must hold under the sanitizers. Used by the libFuzzer
// target and by the replay test under the sanitizers.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/games/arena-engine/DivaderaMessages.h"
#include "core/JSONWriter.h"

namespace OrvantaFuzz {

template <typename T>
void fuzzArenaRoundTrip(const nlohmann::json& json) {
  const auto record = Orvanta::Arena::decode<T>(json);
  if (!record) {
    if (record.error().message().empty()) std::abort();
    return;
  }
  const auto again = KestrelwoodCore::parseJSON(KestrelwoodCore::writeJSON(encode(*record)).value());
  if (!again) std::abort();
  const auto decoded = Orvanta::Arena::decode<T>(*again);
  if (!decoded || !(*decoded == *record)) std::abort();
}

inline void fuzzArenaPeerJSON(std::string_view text) {
  using namespace Orvanta::Arena;
  const auto json = KestrelwoodCore::parseJSON(text);
  if (!json) return;
  fuzzArenaRoundTrip<DivaderaCommand>(*json);
  fuzzArenaRoundTrip<DivaderaFrame>(*json);
  const auto controls = decode<DivaderaControls>(*json);
  if (controls) fuzzArenaRoundTrip<DivaderaControls>(*json);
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
  DivaderaRemoteControls guest;
  if (controls) guest.accept(*controls, controls->match);
  for (int n = 0; n < 4; ++n) {
    std::vector<DivaderaInput> inputs;
    for (int i = 0; i < static_cast<int>(engine.fighters.size()); ++i)
      inputs.push_back(i == 1 ? guest.input(n == 0, engine.fighters[1]) : engine.computerInput(i));
    engine.step(inputs, DivaderaEngine::stepLength);
  }
}

}  // namespace OrvantaFuzz
