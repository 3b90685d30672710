/*
 * Turns button presses into rising totals on the sending side and back into single presses on the
 * receiving side. The sender adds one when a button goes from up to held; the receiver marks a
 * button pending when its total has risen and releases it on a frame's first step. Several presses
 * between two accepted messages therefore become one.
 */
#include "app/games/arena-engine/DivaderaMessages.h"

#include <algorithm>
#include <cmath>

namespace Orvanta::Arena {

bool acceptsFrame(const DivaderaEngine& engine, const DivaderaFrame& frame) {
  return frame.state.isPlausible() && frame.state.match == engine.match && engine.elapsed <= frame.state.elapsed;
}

DivaderaControls DivaderaPressCounter::record(const KestrelwoodCore::UUID& match, DivaderaInput held) {
  held.attackAim.reset();
  held.specialAim.reset();
  const bool now[4] = {held.jump, held.attack, held.special, held.roll};
  const bool before[4] = {lastControl.jump, lastControl.attack, lastControl.special, lastControl.roll};
  // Vertical wins over sideways: up held with right gives up.
  const DivaderaAim aim = held.up          ? DivaderaAim::up
                          : held.down      ? DivaderaAim::down
                          : held.axis > 0  ? DivaderaAim::right
                          : held.axis < 0  ? DivaderaAim::left
                                           : DivaderaAim::neutral;
  for (int i = 0; i < 4; ++i) {
    if (!now[i] || before[i]) continue;
    presses[i] = std::min(presses[i] + 1, maximumPressCount);
    if (i == 1) pressAims[0] = aim;
    if (i == 2) pressAims[1] = aim;
  }
  lastControl = held;
  return {match, held, {presses.begin(), presses.end()}, {pressAims.begin(), pressAims.end()}};
}

bool DivaderaRemoteControls::accept(const DivaderaControls& c, const KestrelwoodCore::UUID& match) {
  // The sizes are tested before anything is indexed; isfinite is needed because NaN would pass the
  // range comparison.
  if (!std::isfinite(c.input.axis) || std::fabs(c.input.axis) > 1.0 || c.aims.size() != 2 || c.presses.size() != 4)
    return false;
  if (std::any_of(c.presses.begin(), c.presses.end(), [](std::int64_t n) { return n < 0 || n > maximumPressCount; }))
    return false;
  if (c.match != match) return false;
  // All four totals are compared before the first write, so a refusal leaves no half-updated
  // state. Equal totals pass, which lets the held buttons change without a new press.
  for (int i = 0; i < 4; ++i)
    if (c.presses[i] < received[i]) return false;
  remote = c.input;
  remoteAims = {c.aims[0], c.aims[1]};
  for (int i = 0; i < 4; ++i) {
    if (c.presses[i] > received[i]) pending[i] = true;
    received[i] = c.presses[i];
  }
  return true;
}

DivaderaInput DivaderaRemoteControls::input(bool firstStepOfFrame, DivaderaFighter& fighter) {
  DivaderaInput in = remote;
  if (!firstStepOfFrame) return in;
  if (pending[0]) {
    in.jump = true;
    fighter.previous.jump = false;
  }
  if (pending[1]) {
    in.attack = true;
    fighter.previous.attack = false;
    in.attackAim = remoteAims[0];
  }
  if (pending[2]) {
    in.special = true;
    fighter.previous.special = false;
    in.specialAim = remoteAims[1];
  }
  if (pending[3]) {
    in.roll = true;
    fighter.previous.roll = false;
  }
  pending = {};
  return in;
}

}  // namespace Orvanta::Arena
