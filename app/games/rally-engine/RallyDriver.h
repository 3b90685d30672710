#pragma once
// The computer driver of one racer: picks one of nine lanes across the
// course, slows for bends, drops, rocks and trees, and backs out when stuck.
// No randomness of its own: the same race replays identically.
//
// Plain value kept in the engine's `drivers`; the engine's thread.
#include <optional>

#include "app/games/rally-engine/RallyRecords.h"

namespace Orvanta::Rally {

class RallyEngine;

struct RallyDriver {
  double plannedAt = -1.0;
  double progressAt = 0;
  double stuck = 0;
  double reverseUntil = 0;
  std::optional<Vec3> anchor;
  double target = 0;
  RallyInput command;

  // Plans at most every 0.08 s of engine time; `action` is the engine's
  // last seen counter, so the computer never requests an action itself.
  RallyInput drive(const RallyEngine& engine, int index, std::int64_t action);
  friend bool operator==(const RallyDriver&, const RallyDriver&) = default;
};

}  // namespace Orvanta::Rally
