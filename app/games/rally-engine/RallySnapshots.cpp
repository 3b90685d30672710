/*
 * Turns host frames arriving at uneven intervals into a body list for a given local moment.
 * `record` feeds both the sample buffer and the clock offset, and `bodies` subtracts that offset
 * to search the samples in host time. The search relies on `record` keeping sample times strictly
 * increasing.
 */
#include "app/games/rally-engine/RallySnapshots.h"

#include <algorithm>

#include "app/games/rally-engine/RallyEngine.h"

namespace Orvanta::Rally {

void RallySnapshots::record(std::vector<RallyBody> frame, double time, double now) {
  if (!samples.empty() && samples.back().time >= time) return;
  if (delays.size() >= capacity) delays.erase(delays.begin());
  delays.push_back(now - time);
  // The smallest delay in the window belongs to the least held-up frame. The offset eases 6%
  // toward it per frame: from 5.00 with a fastest delay of 4.90 it moves to 4.994.
  const double fastest = *std::min_element(delays.begin(), delays.end());
  offset = offset ? *offset + (fastest - *offset) * 0.06 : fastest;
  if (samples.size() >= capacity) samples.erase(samples.begin());
  samples.push_back({time, std::move(frame)});
}

std::optional<std::vector<RallyBody>> RallySnapshots::bodies(double now) const {
  if (samples.empty() || !offset) return std::nullopt;
  const double target = now - *offset - lag;
  if (samples.front().time >= target) return samples.front().bodies;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const Sample& before = samples[i - 1];
    const Sample& after = samples[i];
    // Frames with different body counts can't be paired by index, so such a pair is skipped.
    if (after.time < target || after.bodies.size() != before.bodies.size()) continue;
    const double f = clamp((target - before.time) / (after.time - before.time), 0, 1);
    std::vector<RallyBody> out;
    out.reserve(after.bodies.size());
    for (std::size_t k = 0; k < after.bodies.size(); ++k) out.push_back(interpolate(before.bodies[k], after.bodies[k], f));
    return out;
  }
  const Sample& newest = samples.back();
  // Past the newest frame, bodies coast for at most 0.1 s and then stand still.
  const double dt = clamp(target - newest.time, 0, 0.1);
  std::vector<RallyBody> out = newest.bodies;
  for (RallyBody& body : out) {
    if (body.fallen) continue;
    body.position += body.velocity * dt;
    body.travel += dt * dot(body.velocity, body.forward());
  }
  return out;
}

RallyBody RallySnapshots::interpolate(const RallyBody& a, const RallyBody& b, double f) {
  // Starting from the later frame gives whatever isn't mixed below its newer value.
  RallyBody r = b;
  auto mix = [f](double x, double y) { return x + (y - x) * f; };
  r.position = a.position + (b.position - a.position) * f;
  r.velocity = a.velocity + (b.velocity - a.velocity) * f;
  r.rotation = slerp(a.rotation, b.rotation, f);
  const std::size_t n = std::min(a.wheels.size(), b.wheels.size());
  r.wheels.resize(n);
  for (std::size_t k = 0; k < n; ++k) r.wheels[k] = a.wheels[k] + f * (b.wheels[k] - a.wheels[k]);
  r.travel = mix(a.travel, b.travel);
  r.steering = mix(a.steering, b.steering);
  if (a.leaningOffset && b.leaningOffset) {
    r.leaningOffset = RallyPlanar{mix(a.leaningOffset->x, b.leaningOffset->x), mix(a.leaningOffset->z, b.leaningOffset->z)};
  }
  if (a.aeroFlap && b.aeroFlap) r.aeroFlap = mix(*a.aeroFlap, *b.aeroFlap);
  return r;
}

}  // namespace Orvanta::Rally
