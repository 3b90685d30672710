#pragma once
// A match's sounds: the rally player's named one-shot cue for each kind of
// engine effect, the choice of which new effects sound in one call, and the
// player a session plays them through.
//
// Plain values and an interface; main thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/games/arena-engine/DivaderaRecords.h"

namespace Orvanta::Arena {

struct DivaderaCue {
  std::string_view name;
  float intensity = 0;
  friend bool operator==(const DivaderaCue&, const DivaderaCue&) = default;
};

// None for a dash, and for a landing of power 0.6 or less.
std::optional<DivaderaCue> cueFor(const DivaderaEffect& effect);

// The effects newer than `lastEffect`, in list order: `newest` is the largest
// id among them (or `lastEffect` when there are none), `sounded` the last
// three of them.
struct DivaderaNewEffects {
  std::int64_t newest = 0;
  bool any = false;
  std::vector<DivaderaEffect> sounded;
};
DivaderaNewEffects newEffects(std::span<const DivaderaEffect> effects, std::int64_t lastEffect);

// What plays the cues: the game sound mixer's one-shot voices. Made by the
// session on the first cue it would sound and kept for its life; a player
// whose sound server cannot start stays silent.
class DivaderaCuePlayer {
 public:
  virtual ~DivaderaCuePlayer() = default;
  // `variant` and `pan` are always false and 0 for the arena.
  virtual void play(std::string_view name, bool variant, float intensity, float pan) = 0;
  // Silences every voice; a later play starts the output again.
  virtual void stop() = 0;
};

}  // namespace Orvanta::Arena
