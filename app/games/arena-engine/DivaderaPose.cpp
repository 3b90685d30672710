/*
 * Computes where a fighter's joints, tail, wings, ribbon and weapon are at one moment, together
 * with the volumes that can hit. It starts from a resting pose; during an attack it turns the time
 * in the move into a few weights, applies a common stance and then the shape of the move and hero,
 * and eases that shape from and back to rest. A last pass derives shoulders, hips, elbows and
 * knees, adds a roll outside attacks and mirrors the result for a fighter facing left. Shapes are
 * therefore written facing right, and mirroring has to stay the final step.
 */
#include "app/games/arena-engine/DivaderaPose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/games/arena-engine/DivaderaMoves.h"

namespace Orvanta::Arena {

namespace {

using P = DivaderaPoint;
using H = DivaderaHero;
using M = DivaderaMove;
constexpr double pi = std::numbers::pi;

// Eases from 0 to 1 with a flat start and end; the input must already lie in 0 to 1. A quarter
// gives about 0.156, a half gives 0.5.
double ss(double v) { return v * v * (3 - 2 * v); }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
P add(P a, P b) { return {a.x + b.x, a.y + b.y}; }
// Turns the offset v counterclockwise, with y pointing up, and adds it to p: a quarter turn takes
// (1, 0) to (0, 1).
P turned(P p, double angle, P v) {
  return {p.x + v.x * std::cos(angle) - v.y * std::sin(angle), p.y + v.x * std::sin(angle) + v.y * std::cos(angle)};
}
DivaderaHitVolume capsule(P a, P b, double radius) { return {a.x, a.y, b.x, b.y, radius}; }
// A capsule of no length, so discs and capsules share one form.
DivaderaHitVolume disc(P a, double radius) { return capsule(a, a, radius); }
P lerp(P a, P b, double w) { return {a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w}; }
// Blends along the shorter arc. A spin that ended at 2.4 pi and goes back to 0 moves on by -0.4 pi
// to 2 pi, which looks like rest, instead of unwinding more than a whole turn. An exact half turn
// is always taken in the positive direction.
double arcLerp(double a, double b, double w) {
  double d = std::remainder(b - a, 2 * pi);
  if (d <= -pi) d += 2 * pi;
  return a + d * w;
}

// The twenty points from the left shoulder to the weapon head.
template <typename F>
void eachPoint(DivaderaPose& p, F f) {
  // The centre and the hit volumes aren't in this list, so a caller that moves the whole body must
  // treat them separately.
  for (P* q : {&p.leftShoulder, &p.rightShoulder, &p.leftElbow, &p.rightElbow, &p.leftHand, &p.rightHand, &p.leftHip,
               &p.rightHip, &p.leftKnee, &p.rightKnee, &p.leftFoot, &p.rightFoot, &p.tailBase, &p.tailTip,
               &p.leftWingTip, &p.rightWingTip, &p.ribbonBase, &p.ribbonTip, &p.weaponBase, &p.weaponHead})
    f(*q);
}

// The pose facing right, with crouching as a weight: the centre drops from 0.8 to 0.44 and the
// hands by 0.23.
DivaderaPose resting(const DivaderaFighter& f) {
  const double c = f.crouching ? 1 : 0;
  DivaderaPose p;
  p.center = {0, 0.8 - 0.36 * c};
  p.lean = -0.01 * f.vx;
  p.leftShoulder = {-0.48, 0.98};
  p.rightShoulder = {0.48, 0.98};
  p.leftElbow = {-0.55, 0.7};
  p.rightElbow = {0.55, 0.7};
  p.leftHand = {-0.52, 0.43 - 0.23 * c};
  p.rightHand = {0.52, 0.43 - 0.23 * c};
  p.leftHip = {-0.23, 0.48};
  p.rightHip = {0.23, 0.48};
  p.leftKnee = {-0.27, 0.28};
  p.rightKnee = {0.27, 0.28};
  p.leftFoot = {-0.46, 0.11};
  p.rightFoot = {0.46, 0.11};
  // Comes after the crouch values, so in the air these hands replace them.
  if (!f.grounded) {
    p.leftHand = {-0.75, 0.65};
    p.rightHand = {0.75, 0.65};
    p.leftFoot = {-0.4, 0.38};
    p.rightFoot = {0.48, 0.28};
  }
  p.tailBase = {-0.2, 0.65 - 0.3 * c};
  p.tailTip = {-1.0, 1.1};
  p.leftWingTip = {-1.25, 1.3};
  p.rightWingTip = {1.25, 1.3};
  p.ribbonBase = {0.2, 0.68};
  p.ribbonTip = {0.3, -0.12};
  p.weaponBase = {0.52, 0.43};
  p.weaponHead = {0.52, 1.32};
  return p;
}

// t is the time in the move; w, a and r are the progress through startup, hit window and recovery,
// each from 0 to 1. e is how far the strike is out, s the tension of the wind-up, and k the path
// of a swing: back to -0.35, through to 1 at the end of the hit window, then on to 1.2.
struct Phase {
  double t, w, a, r, e, s, k;
  bool windUp, isActive;
};

void hands(DivaderaPose& p, P left, P right) {
  p.leftHand = left;
  p.rightHand = right;
}
void feet(DivaderaPose& p, P left, P right) {
  p.leftFoot = left;
  p.rightFoot = right;
}
void wings(DivaderaPose& p, P left, P right) {
  p.leftWingTip = left;
  p.rightWingTip = right;
}

// Changes only what differs from the common stance. Specials that release a shot, the fox's
// counter and their like set no volume; only those that strike with the body do. The last branch
// for each hero is downSpecial, as the caller sends just the four specials here.
void specialShape(DivaderaPose& p, M move, H hero, const Phase& ph) {
  const double e = ph.e, s = ph.s, k = ph.k;
  switch (hero) {
    case H::fox:
      if (move == M::neutralSpecial) {
        hands(p, {0.1 + 0.85 * e, 0.74}, {0.42 + 0.72 * e, 1.08});
        p.tailTip = {-1.12 - 0.25 * s, 1.42};
        p.lean = 0.12 * e + 0.12 * s;
      } else if (move == M::sideSpecial) {
        p.lean = -0.4 * e;
        hands(p, {-0.95, 0.88}, {0.45 + 1.32 * e, 0.7});
        feet(p, {-0.9, 0.23}, {0.6, 0.12});
        p.tailTip = {-1.55, 1.15};
        // Volumes copy coordinates, so each one must be built after the limb it covers has been
        // placed.
        p.volume1 = disc(p.rightHand, 0.28);
      } else if (move == M::upSpecial) {
        // The wind-up turns back 126 degrees, then the hit window carries the body to a full turn;
        // the hands turn by the same angle, so their volumes sweep around the centre.
        p.lean = 2 * pi * k;
        hands(p, turned(p.center, p.lean, {-1.1, -0.8}), turned(p.center, p.lean, {1.1, 0.8}));
        p.volume1 = disc(p.rightHand, 0.27);
        p.volume2 = disc(p.leftHand, 0.27);
      } else {
        hands(p, {0.36, 0.95}, {0.64, 1.25});
        p.tailTip = {-0.95, 1.72};
        p.lean = 0.12 * s;
        // Replaces the common charge, so the glow-up value stays high through the wind-up and
        // while the pose is held.
        p.charge = 0.65 * std::max(s, e);
      }
      break;
    case H::moth:
      if (move == M::neutralSpecial) {
        hands(p, {0.22 + 0.7 * e, 1.28}, {0.5 + 0.72 * e, 0.96});
        wings(p, {-(1.05 + 0.28 * s), 1.55}, {1.05 + 0.28 * s, 1.55});
      } else if (move == M::sideSpecial) {
        p.lean = -0.38 * e;
        p.rightHand = {0.3 + 1.25 * e, 1.1};
        wings(p, {-1.25, 1.6}, {1.1 + 0.65 * e, 1.04});
        p.volume1 = capsule(p.rightHand, p.rightWingTip, 0.28);
      } else if (move == M::upSpecial) {
        p.twist = 2 * pi * k;
        wings(p, {-(0.85 + 0.58 * e), 1.32 + 1.1 * e}, {0.85 + 0.58 * e, 1.32 + 1.1 * e});
        hands(p, {-0.6, 1.6}, {0.6, 1.6});
        p.volume1 = capsule(p.leftHand, p.leftWingTip, 0.26);
        p.volume2 = capsule(p.rightHand, p.rightWingTip, 0.26);
      } else {
        hands(p, {0.7 * e - 0.85, 1.15 - 0.65 * e}, {0.7 * e + 0.85, 1.15 - 0.65 * e});
        wings(p, {-1.6, 1.5}, {1.6, 1.5});
        p.center.y -= 0.1 * e;
      }
      break;
    case H::robot:
      if (move == M::neutralSpecial || move == M::sideSpecial) {
        hands(p, {0.28 + 0.25 * e, 0.8}, {0.48 + 0.65 * e, 1.07});
        p.lean = 0.1 * e + 0.16 * s;
        // Recoil: it cancels most of the stance's forward shift, leaving 0.16 - 0.12 = 0.04 at e =
        // 1.
        p.center.x -= 0.12 * e;
      } else if (move == M::upSpecial) {
        hands(p, {-0.9, 0.75}, {0.9, 0.75});
        feet(p, {-0.38, -0.13}, {0.38, -0.13});
        p.center.y += 0.12 * e;
        p.volume1 = capsule(p.leftFoot, p.rightFoot, 0.36);
      } else {
        p.center.y -= 0.24 * e;
        hands(p, {-0.56, 0.89}, {0.56, 0.78 - 0.64 * e});
      }
      break;
    case H::golem:
      if (move == M::neutralSpecial) {
        hands(p, {0.02 + 0.68 * e, 1.08 + 0.85 * s}, {0.52 + 0.75 * e, 1.1 + 0.85 * s});
        p.lean = 0.25 * s - 0.3 * e;
      } else if (move == M::sideSpecial) {
        p.center.y -= 0.2 * e;
        p.lean = -0.3 * e;
        hands(p, {-0.66, 0.94}, {0.4 + 0.85 * e, 0.72 - 0.6 * e});
      } else if (move == M::upSpecial) {
        hands(p, {-0.7, 1.2 + 1.12 * e}, {0.7, 1.2 + 1.12 * e});
        feet(p, {-0.36, -0.18}, {0.36, -0.18});
        p.volume1 = capsule(p.leftHand, p.rightHand, 0.4);
      } else {
        // The slam's body stands around the stance's centre, before the drop.
        const auto stance = p.center;
        p.center.y -= 0.22 * e;
        p.lean = 0.3 * k;
        hands(p, {-0.43, 0.84}, {0.43, 0.84});
        feet(p, {-0.35, 0.12}, {0.35, 0.12});
        // With the stance centre at 0.8 this covers heights from -0.25 to 1.85, whatever the
        // visible body does below.
        p.volume1 = capsule(add(stance, {0, -0.35}), add(stance, {0, 0.35}), 0.7);
      }
      break;
  }
}

void moveShape(DivaderaPose& p, M move, H hero, const Phase& ph, double duration) {
  // sk bends straight paths into arcs: it is 0 at k = 0 and k = 1 and 1 halfway. During the
  // wind-up k is negative, so limbs first move the opposite way.
  const double e = ph.e, s = ph.s, k = ph.k, sk = std::sin(pi * k);
  const bool golem = hero == H::golem;
  switch (move) {
    case M::neutral:
      if (hero == H::fox) {
        hands(p, {1.45 * e - 0.3, 1.18 - 0.18 * sk}, {0.38 + 1.18 * e, 0.98 + 0.25 * sk});
        p.volume1 = disc(p.rightHand, 0.23);
        p.volume2 = disc(p.leftHand, 0.21);
      } else if (hero == H::moth) {
        wings(p, {0.8 * e - 1.15, 1.4}, {1.2 + 0.76 * e, 1.05 + 0.4 * sk});
        p.rightHand = {0.5 + 0.7 * e, 1.12};
        p.volume1 = capsule({0.35, 1.05}, p.rightWingTip, 0.22);
      } else if (hero == H::robot) {
        hands(p, {-0.42, 1.28}, {0.42 + 1.42 * e, 0.98});
        p.volume1 = disc(p.rightHand, 0.32);
      } else {
        hands(p, {-0.65, 1.04}, {0.4 + 1.48 * e, 0.8 + 0.26 * e});
        p.twist = 0.45 * e - 0.5 * s;
        p.volume1 = disc(p.rightHand, 0.39);
      }
      break;
    case M::side:
      if (hero == H::fox) {
        p.twist = -0.95 * s + e * (0.6 + 0.45 * k);
        // The tip travels from 1 behind to 2.42 ahead at e = 1, and the capsule covers the whole
        // tail, not just its end.
        p.tailTip = {3.42 * e - 1, 0.72 + 0.48 * sk};
        hands(p, {-0.7, 1.13}, {0.6, 1.25});
        p.volume1 = capsule(p.tailBase, p.tailTip, 0.26);
      } else if (hero == H::moth) {
        p.rightHand = {0.38 + 1.04 * e, 1.12};
        p.ribbonBase = p.rightHand;
        p.ribbonTip = {0.35 + 2.7 * e, 0.94 + 0.5 * sk};
        wings(p, {-1.5, 1.45}, {1.1, 1.62});
        p.volume1 = capsule(p.rightHand, p.ribbonTip, 0.18);
      } else if (hero == H::robot) {
        hands(p, {-0.48, 1.26}, {0.38 + 2.1 * e, 1.06});
        p.twist = 0.65 * e - 0.5 * s;
        p.volume1 = disc(p.rightHand, 0.34);
      } else {
        hands(p, {-0.7, 0.9}, {0.3 + 2.47 * e, 1.24 - 0.42 * sk});
        p.lean = 0.28 * s - 0.38 * e;
        p.volume1 = capsule({0.5, 0.92}, p.rightHand, 0.34);
      }
      break;
    case M::up:
    case M::upAir:
      p.lean = 0.2 * s - 0.1 * e;
      if (hero == H::fox) {
        p.leftFoot = {-0.55, 0.14 + 0.65 * e};
        hands(p, {-0.8, 0.8}, {0.76, 0.9});
        p.rightFoot = {0.42 + 0.45 * sk, 0.12 + 2.35 * e};
        p.volume1 = disc(p.rightFoot, 0.26);
      } else if (hero == H::moth) {
        wings(p, {-0.68, 1.25 + 1.56 * e}, {0.68, 1.25 + 1.56 * e});
        hands(p, {-0.55, 1 + 1.12 * e}, {0.55, 1 + 1.12 * e});
        p.volume1 = capsule(p.leftHand, p.leftWingTip, 0.27);
        p.volume2 = capsule(p.rightHand, p.rightWingTip, 0.27);
      } else if (hero == H::robot) {
        hands(p, {-0.52, 0.86}, {0.35, 1.02 + 1.66 * e});
        p.twist = 0.55 * e - 0.35 * s;
        p.volume1 = disc(p.rightHand, 0.34);
      } else {
        hands(p, {-0.58, 0.95 + 1.64 * e}, {0.58, 0.95 + 1.64 * e});
        p.center.y += 0.13 * e;
        p.volume1 = capsule(p.leftHand, p.rightHand, 0.4);
      }
      break;
    case M::down:
      // Sets the height outright, so a low attack starts from the crouching height of 0.44 even if
      // the fighter stands.
      p.center.y = 0.44 - 0.1 * s;
      p.lean = 0.1 * s - 0.12 * e;
      if (hero == H::fox) {
        p.tailTip = {3.02 * e - 1, 0.28 + 0.16 * sk};
        p.volume1 = capsule(p.tailBase, p.tailTip, 0.24);
      } else if (hero == H::moth) {
        p.ribbonBase = {0.2, 0.45};
        p.ribbonTip = {0.3 + 1.9 * e, 0.23};
        p.rightWingTip = {1.2 + 0.7 * e, 0.38};
        p.volume1 = capsule(p.ribbonBase, p.ribbonTip, 0.2);
      } else {
        // Shared by robot and golem; at e = 1 the foot reaches 1.96 or 2.4.
        p.rightFoot = {0.4 + (golem ? 2.0 : 1.56) * e, 0.18 + 0.2 * s};
        hands(p, {-0.72, 0.82}, {0.62, 0.78});
        p.volume1 = disc(p.rightFoot, golem ? 0.37 : 0.28);
      }
      break;
    case M::hammer: {
      p.lean = 0.3 * s - 0.38 * e;
      p.rightHand = {0.28 + 0.65 * e, 1.12 + 0.22 * s - 0.12 * e};
      p.leftHand = add(p.rightHand, {-0.2, -0.12});
      p.weaponBase = p.rightHand;
      // The angle is measured from upright, positive to the front. It goes from 0 back to -1.25,
      // swings to 1.55, almost level, and returns to 0; the three pieces meet at their borders, so
      // the hammer doesn't jump between phases.
      const double beta = ph.windUp ? -1.25 * ss(ph.w) : ph.isActive ? 2.8 * ph.a - 1.25 : 1.55 * (1 - ss(ph.r));
      p.weaponHead = add(p.rightHand, {1.38 * std::sin(beta), 1.38 * std::cos(beta)});
      p.volume1 = disc(p.weaponHead, 0.37);
      break;
    }
    case M::neutralAir: {
      // One even turn over the whole move, not just the hit window, so the spin begins and ends
      // upright.
      const double phi = 2 * pi * ph.t / std::max(duration, 0.001);
      // Removes the stance's sideways shift, which would make the body wobble as it spins.
      p.center.x = 0;
      const double m = hero == H::robot ? 1.66 : golem ? 1.7 : 1.58;
      p.rightHand = turned(p.center, phi, {m, 0.3});
      p.leftHand = turned(p.center, phi, {-m, -0.3});
      p.rightFoot = turned(p.center, phi, {0.54, -1.32});
      p.leftFoot = turned(p.center, phi, {-0.54, 1.32});
      if (hero == H::moth) {
        p.lean = 0.18 * std::sin(phi);
        // The moth spins through twist while the lean stays small, so its shoulders and hips don't
        // tumble with the turn as the other heroes' do.
        p.twist = phi;
        wings(p, {-(1.25 + e), 0.9 - 0.65 * std::sin(phi)}, {1.25 + e, 0.9 + 0.65 * std::sin(phi)});
        p.volume1 = capsule({0.35, 0.98}, p.rightWingTip, 0.25);
        p.volume2 = capsule({-0.35, 0.98}, p.leftWingTip, 0.25);
      } else {
        p.lean = phi;
        const double r = golem ? 0.38 : 0.29;
        p.volume1 = disc(p.rightHand, r);
        p.volume2 = disc(p.leftHand, r);
        p.volume3 = capsule(p.leftFoot, p.rightFoot, 0.23);
      }
      break;
    }
    case M::forwardAir:
    case M::backAir: {
      // Mirrors the strike within the pose, so a back attack reaches behind while the fighter
      // keeps its facing.
      const double dir = move == M::backAir ? -1 : 1;
      p.lean = dir * (0.25 * s - (hero == H::fox ? 0.5 : 0.27) * e);
      if (hero == H::fox && move == M::backAir) {
        p.tailTip = {-1 - 1.54 * e, 1 + 0.32 * sk};
        feet(p, {0.32, 0.26}, {0.75, 0.46});
        p.volume1 = capsule(p.tailBase, p.tailTip, 0.28);
      } else if (hero == H::moth) {
        p.rightWingTip = {dir * (1.1 + 1.34 * e), 1.17 + 0.24 * sk};
        p.rightHand = {dir * (0.38 + 1.64 * e), 1.0};
        p.leftWingTip = {-1.3 * dir, 1.5};
        p.volume1 = capsule(p.rightHand, p.rightWingTip, 0.28);
      } else if (hero == H::fox || move == M::backAir) {
        // Reached by the fox's forward kick and by the back kicks of robot and golem, since the
        // fox's back attack and both moth attacks were taken above. Only the fox adds a second
        // foot with its own volume.
        p.rightFoot = {dir * (0.4 + (golem ? 1.88 : 1.96) * e), 0.89 + 0.15 * sk};
        p.leftFoot = {-0.58 * dir, 0.44};
        p.volume1 = disc(p.rightFoot, golem ? 0.38 : 0.28);
        if (hero == H::fox) {
          p.leftFoot = {dir * (0.3 + 1.65 * e), 0.56};
          p.volume2 = disc(p.leftFoot, 0.24);
        }
      } else {
        hands(p, {-0.6, 1.2}, {0.36 + (golem ? 2.28 : 1.96) * e, 1.04});
        p.volume1 = disc(p.rightHand, golem ? 0.43 : 0.34);
      }
      break;
    }
    case M::downAir:
      p.lean = -0.18 * e;
      if (hero == H::moth) {
        p.lean = 0.18 * s - 0.42 * e;
        wings(p, {-1.2, 1.6}, {1.2, 1.6});
      }
      // The foot drives below the fighter's base: to -1.58 at e = 1, or -1.84 for the golem.
      feet(p, {-0.45, 0.2 + 0.3 * s}, {0.2, 0.18 - (golem ? 2.02 : 1.76) * e});
      hands(p, {-0.92, 1.24}, {0.92, 1.24});
      p.volume1 = disc(p.rightFoot, golem ? 0.4 : 0.29);
      break;
    default: specialShape(p, move, hero, ph); break;
  }
}

// Works on final positions, so it must run after shaping and easing. The joints it derives would
// otherwise stay where the resting pose left them.
void finish(DivaderaPose& p, const DivaderaFighter& f, bool attackShape) {
  p.leftShoulder = turned(p.center, p.lean, {-0.48, 0.18});
  p.rightShoulder = turned(p.center, p.lean, {0.48, 0.18});
  p.leftHip = turned(p.center, p.lean, {-0.23, -0.32});
  p.rightHip = turned(p.center, p.lean, {0.23, -0.32});
  // Places a joint halfway between two ends and pushes it out at right angles. For a shoulder at
  // (0, 1) and a hand at (0, 0) with 0.15, the left elbow lands at (-0.15, 0.5) and the right one
  // at (0.15, 0.5). The lower limit on the length avoids dividing by zero when the ends meet.
  auto bend = [](P from, P to, double amount, bool outwardLeft) {
    const P d{to.x - from.x, to.y - from.y};
    const double l = std::max(std::hypot(d.x, d.y), 0.001);
    const P m{(from.x + to.x) / 2, (from.y + to.y) / 2};
    return outwardLeft ? P{m.x + amount * d.y / l, m.y - amount * d.x / l}
                       : P{m.x - amount * d.y / l, m.y + amount * d.x / l};
  };
  p.leftElbow = bend(p.leftShoulder, p.leftHand, 0.15, true);
  p.rightElbow = bend(p.rightShoulder, p.rightHand, 0.15, false);
  // Both knees use the same side, so they bend forwards together, unlike the elbows, which point
  // apart.
  p.leftKnee = bend(p.leftHip, p.leftFoot, 0.13, false);
  p.rightKnee = bend(p.rightHip, p.rightFoot, 0.13, false);
  // Only the hammer places its own weapon; otherwise it stands upright in the right hand.
  if (f.move != M::hammer) {
    p.weaponBase = p.rightHand;
    p.weaponHead = add(p.rightHand, {0, 0.88});
  }
  if (!attackShape) {
    // In an attack the tail base is left alone, because a tail volume may already have been built
    // from it.
    p.tailBase = add(p.center, {-0.2, -0.15});
    if (f.roll > 0) {
      // The roll value counts down: 0.42 is no turn, 0.21 half a turn, and close to 0 a full one,
      // so the roll ends upright.
      const double theta = 2 * pi * (0.42 - f.roll) / 0.42;
      const P c = p.center;
      eachPoint(p, [&](P& q) { q = turned(c, theta, {q.x - c.x, q.y - c.y}); });
      p.lean += theta;
    }
  }
  // Flips every point, volume and angle together; a new point or sideways value in the pose has to
  // be added here, or it will stay on the right. Heights, radii and charge have no side.
  if (f.facing < 0) {
    p.center.x = -p.center.x;
    eachPoint(p, [](P& q) { q.x = -q.x; });
    for (auto* v : {&p.volume1, &p.volume2, &p.volume3})
      if (*v) {
        (*v)->x1 = -(*v)->x1;
        (*v)->x2 = -(*v)->x2;
      }
    p.lean = -p.lean;
    p.twist = -p.twist;
    p.headTilt = -p.headTilt;
  }
}

}  // namespace

// With useTimer the moment comes from the fighter's remaining attack time, and no attack gives the
// resting pose. Without it, time is the position in the move and the attack is shaped even if the
// fighter isn't attacking.
DivaderaPose DivaderaPose::make(const DivaderaFighter& f, double time, bool useTimer) {
  DivaderaPose p = resting(f);
  const bool attackShape = !useTimer || f.attack > 0;
  if (!attackShape) {
    finish(p, f, false);
    return p;
  }
  const auto& spec = DivaderaMoveSpec::lookup(f.move, f.attackAir, f.hero);
  Phase ph{};
  // attack holds the time left, so a move of 0.26 with 0.2 left is at 0.06, just past a startup of
  // 0.055. The inner maximum keeps the upper bound from falling below the lower one, which clamp
  // requires.
  ph.t = std::clamp(useTimer ? spec.duration - f.attack : time, 0.0, std::max(spec.duration, 0.0));
  ph.w = clamp01(ph.t / std::max(spec.startup, 0.001));
  ph.a = clamp01((ph.t - spec.startup) / std::max(spec.active, 0.001));
  // The minimum divisor covers moves whose startup and hit window fill the whole duration.
  ph.r = clamp01((ph.t - spec.startup - spec.active) / std::max(spec.duration - spec.startup - spec.active, 0.001));
  ph.windUp = ph.t < spec.startup;
  ph.isActive = !ph.windUp && ph.t < spec.startup + spec.active;
  if (ph.windUp) {
    ph.e = 0;
    ph.s = ss(ph.w);
    ph.k = -0.35 * ss(ph.w);
  } else if (ph.isActive) {
    // The strike shoots out in the first 22 percent of the hit window, then holds with a slight
    // overshoot: e is 1.1 halfway and back to 1 at the end, where recovery takes over. s starts at
    // 1, where the wind-up left it, and fades as the strike goes out.
    const double g = ss(std::min(ph.a / 0.22, 1.0));
    ph.e = (1 + 0.1 * std::sin(pi * ph.a)) * g;
    ph.s = 1 - g;
    ph.k = 1.35 * ph.a - 0.35;
  } else {
    ph.e = 1 - ss(ph.r);
    ph.s = 0;
    ph.k = 1 + 0.2 * ss(ph.r);
  }
  // Common attack stance.
  p.center.y -= (f.hero == H::golem ? 0.18 : 0.09) * ph.s;
  p.center.x = 0.16 * ph.e - 0.12 * ph.s;
  p.lean = -0.01 * f.vx + 0.18 * ph.s - 0.2 * ph.e;
  // Taken from the stance's lean, before the move's shape may replace that lean with a full spin.
  p.headTilt = -0.6 * p.lean;
  p.charge = isSpecial(f.move) ? ph.s : 0.3 * ph.s;
  p.leftHand = {-0.5 - 0.18 * ph.s, 0.9 + 0.1 * ph.s};
  p.rightHand = {0.35 - 0.43 * ph.s, 0.96 + 0.12 * ph.s};
  moveShape(p, f.move, f.hero, ph, spec.duration);

  // Only outside the hit window: inside it limbs must stay exactly where the volumes were built.
  if (!ph.isActive) {
    // With attack at zero the inner call returns the resting pose at once, so this recurses a
    // single level. Facing and roll are reset because the blend happens before mirroring, which
    // finish then applies once.
    DivaderaFighter still = f;
    still.facing = 1;
    still.roll = 0;
    still.attack = 0;
    const DivaderaPose q = make(still, 0, true);
    // The weight of rest falls from 1 to 0 in the wind-up and climbs back to 1 in recovery, so a
    // move starts and ends in the resting pose without a jump.
    const double w = ph.windUp ? 1 - ss(ph.w) : ss(ph.r);
    p.center = lerp(p.center, q.center, w);
    // Shoulders, hips, elbows and knees are left out because finish derives them from the blended
    // points.
    for (auto [a, b] : {std::pair{&p.leftHand, &q.leftHand}, {&p.rightHand, &q.rightHand}, {&p.leftFoot, &q.leftFoot},
                        {&p.rightFoot, &q.rightFoot}, {&p.tailBase, &q.tailBase}, {&p.tailTip, &q.tailTip},
                        {&p.leftWingTip, &q.leftWingTip}, {&p.rightWingTip, &q.rightWingTip},
                        {&p.ribbonBase, &q.ribbonBase}, {&p.ribbonTip, &q.ribbonTip},
                        {&p.weaponBase, &q.weaponBase}, {&p.weaponHead, &q.weaponHead}})
      *a = lerp(*a, *b, w);
    p.lean = arcLerp(p.lean, q.lean, w);
    p.twist = arcLerp(p.twist, q.twist, w);
    p.headTilt = arcLerp(p.headTilt, q.headTilt, w);
  }
  finish(p, f, true);
  return p;
}

}  // namespace Orvanta::Arena
