#pragma once
// A guest's jitter buffer of the host's race frames: the last eight frames
// stamped with the host's race clock, a smoothed estimate of how far the
// local clock runs ahead of it, and the bodies to draw at a local moment,
// 0.12 s behind the host, interpolated or briefly extrapolated.
//
// Owner: the rally session, one per race. Thread: main thread only.
#include <optional>
#include <vector>

#include "app/games/rally-engine/RallyRecords.h"

namespace Orvanta::Rally {

struct RallySnapshots {
  struct Sample {
    double time = 0;
    std::vector<RallyBody> bodies;
  };
  static constexpr std::size_t capacity = 8;
  static constexpr double lag = 0.12;

  std::vector<Sample> samples;
  std::optional<double> offset;
  std::vector<double> delays;

  // Frames that do not advance the race clock are dropped before any measurement.
  void record(std::vector<RallyBody> bodies, double time, double now);
  std::optional<std::vector<RallyBody>> bodies(double now) const;
  static RallyBody interpolate(const RallyBody& a, const RallyBody& b, double fraction);
};

}  // namespace Orvanta::Rally
