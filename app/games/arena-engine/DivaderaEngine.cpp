/*
 * Advances a platform-fighting match in fixed small steps, with the whole match state held in the
 * snapshot base, so it can be copied out and put back. A step moves each fighter from its input,
 * then resolves close attacks, then runs items and projectiles, and last looks for an end of the
 * match. Both close attacks and projectiles report contacts to applyHit, which alone decides
 * between counter, shield, armour and launch. Timers count down to exactly zero, and a button
 * counts as pressed only against the input stored by the step before. The computer player reads
 * the same state and returns an ordinary input.
 */
#include "app/games/arena-engine/DivaderaEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/games/arena-engine/DivaderaPose.h"

namespace Orvanta::Arena {

namespace {

using H = DivaderaHero;
using M = DivaderaMove;
using Action = DivaderaMoveSpec::Action;

struct HeroMotion {
  double topSpeed, accelFactor, jumpSpeed, gravity;
};
// Indexed by the hero's enum value, so the rows must stay in the enum's order. accelFactor is the
// row's top speed over the first row's: 7.4 / 8.4 = 0.88 and 6.1 / 8.4 = 0.726.
constexpr HeroMotion motions[4] = {{8.4, 1, 12.5, 29},
                                   {7.4, 0.8809523809523809, 14.2, 24},
                                   {7.4, 0.8809523809523809, 12.5, 29},
                                   {6.1, 0.7261904761904762, 12.5, 34}};
const HeroMotion& motion(H hero) { return motions[static_cast<int>(hero)]; }

// Depends on move, attackAir and hero together, so changing one of them in mid-move switches the
// timings that the running attack is measured against.
const DivaderaMoveSpec& specOf(const DivaderaFighter& f) {
  return DivaderaMoveSpec::lookup(f.move, f.attackAir, f.hero);
}

// Stops at exactly 0, which is what lets the rest of the engine test timers with == 0.
double down(double value, double dt) { return std::max(0.0, value - dt); }
double approach(double value, double target, double amount) {
  return value < target ? std::min(value + amount, target) : std::max(value - amount, target);
}

// Up wins over down, and both win over the sideways axis, when a press carries no aim of its own.
DivaderaAim derivedAim(const DivaderaInput& input) {
  if (input.up) return DivaderaAim::up;
  if (input.down) return DivaderaAim::down;
  if (input.axis < 0) return DivaderaAim::left;
  if (input.axis > 0) return DivaderaAim::right;
  return DivaderaAim::neutral;
}

// A fighter waiting to respawn still has stocks but can't be hit, targeted or given items.
bool live(const DivaderaFighter& f) { return f.stocks >= 1 && f.respawn <= 0; }

struct Vec {
  double x, y;
};
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

// The lower bound on the squared length keeps a segment of no length from dividing by zero; the
// result is then its start.
Vec closestPointOnSegment(Vec p, Vec a, Vec b) {
  const Vec ab = sub(b, a);
  const double t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / std::max(ab.x * ab.x + ab.y * ab.y, 1e-6),
                              0.0, 1.0);
  return {a.x + ab.x * t, a.y + ab.y * t};
}
bool near(Vec p, Vec a, Vec b, double threshold) {
  const Vec c = closestPointOnSegment(p, a, b);
  return std::hypot(p.x - c.x, p.y - c.y) <= threshold;
}
// Whether two segments cross or come within the threshold. Parallel segments have a cross product
// near 0 and skip the crossing test; if segments don't cross, their smallest distance lies at one
// of the four endpoints, so those four checks are enough.
bool touches(Vec a, Vec b, Vec c, Vec d, double threshold) {
  const Vec r = sub(b, a), s = sub(d, c);
  const double denom = cross(r, s);
  if (std::fabs(denom) > 1e-6) {
    const double t = cross(sub(c, a), s) / denom, u = cross(sub(c, a), r) / denom;
    if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
  }
  return near(a, c, d, threshold) || near(b, c, d, threshold) || near(c, a, b, threshold) ||
         near(d, a, b, threshold);
}

double effectDuration(DivaderaEffectKind kind) {
  if (kind == DivaderaEffectKind::knockout) return 1.8;
  if (kind == DivaderaEffectKind::impact) return 0.75;
  return 0.45;
}

struct ShotTraits {
  double half;  // box half size, or disc radius for the disc kinds
  double damage;
  bool disc, pierces;
};
// A piercing shot goes on after a hit and relies on its hitMask not to strike the same fighter
// twice.
ShotTraits traits(DivaderaShot kind) {
  switch (kind) {
    case DivaderaShot::star: return {0.18, 16, false, false};
    case DivaderaShot::foxfire: return {0.18, 5, false, false};
    case DivaderaShot::moon: return {0.18, 12, false, false};
    case DivaderaShot::pulse: return {0.18, 13, false, false};
    case DivaderaShot::fist: return {0.18, 15, false, true};
    case DivaderaShot::mine: return {3.2, 21, true, false};
    case DivaderaShot::boulder: return {0.55, 23, false, false};
    case DivaderaShot::root: return {0.45, 16, false, false};
    case DivaderaShot::vortex: return {0.85, 11, true, true};
    case DivaderaShot::shockwave: return {0.45, 14, false, false};
  }
  return {0.18, 0, false, false};
}

}  // namespace

double weight(DivaderaHero hero) {
  switch (hero) {
    case H::moth: return 0.82;
    case H::golem: return 1.25;
    default: return 1.0;
  }
}

// attack counts down, so the time into the move is duration - attack. With a duration of 0.5, a
// startup of 0.1 and 0.15 active, attack = 0.35 gives t = 0.15, which is active; t = 0.25 no
// longer is, as the end is excluded.
bool attackIsActive(const DivaderaFighter& f) {
  if (f.attack <= 0) return false;
  const auto& spec = specOf(f);
  const double t = spec.duration - f.attack;
  return spec.startup <= t && t < spec.startup + spec.active;
}

// Heroes past the fourth are ignored, and a list of fewer than two is replaced as a whole by fox
// and robot. Even slots start on the left facing right, odd ones opposite; the third and fourth
// start higher up.
DivaderaEngine::DivaderaEngine(DivaderaStage stage_, std::span<const DivaderaHero> heroes, KestrelwoodCore::UUID id)
    : DivaderaSnapshot{.match = id, .stage = stage_, .countdown = 3, .remaining = 180} {
  std::vector<DivaderaHero> roster(heroes.begin(), heroes.begin() + std::min<std::size_t>(heroes.size(), 4));
  if (roster.size() < 2) roster = {H::fox, H::robot};
  for (std::size_t i = 0; i < roster.size(); ++i) {
    DivaderaFighter f;
    f.hero = roster[i];
    const bool even = i % 2 == 0;
    f.x = even ? -5 : 5;
    f.y = i < 2 ? 2 : 6;
    f.facing = even ? 1 : -1;
    fighters.push_back(f);
  }
}

// serial is shared with the items, so an effect also shifts which item comes next and where. Over
// the limit, the oldest effects go first.
void DivaderaEngine::addEffect(DivaderaEffectKind kind, int player, double x, double y, double angle, double power) {
  serial += 1;
  const double duration = effectDuration(kind);
  effects.push_back({serial, kind, x, y, duration, player, duration, angle, power});
  if (effects.size() > maximumEffects) effects.erase(effects.begin(), effects.end() - maximumEffects);
}

// At the limit the new shot is dropped silently; those in flight stay.
void DivaderaEngine::addProjectile(DivaderaShot kind, int owner, double x, double y, double vx, double vy) {
  if (projectiles.size() >= maximumProjectiles) return;
  const double life = kind == DivaderaShot::mine ? 5.0 : kind == DivaderaShot::vortex ? 1.7 : 1.8;
  projectiles.push_back({x, y, vx, life, owner, vy, 0, kind, 0});
}

// More stocks first, then less damage. The sort is stable, so equal fighters keep their slot
// order.
std::vector<int> DivaderaEngine::standings() const {
  std::vector<int> order(fighters.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    const auto &fa = fighters[a], &fb = fighters[b];
    if (fa.stocks != fb.stocks) return fa.stocks > fb.stocks;
    return fa.damage < fb.damage;
  });
  return order;
}

DivaderaSnapshot DivaderaEngine::snapshot() const { return *this; }

// Replaces the complete snapshot part, stage and timers included; the next step goes on from
// there.
void DivaderaEngine::apply(const DivaderaSnapshot& s) { static_cast<DivaderaSnapshot&>(*this) = s; }

void DivaderaEngine::step(std::span<const DivaderaInput> inputs, double dt) {
  // Written as a negated range so that a NaN dt is refused too. A step longer than 1/30 s is
  // ignored, not split, so the caller has to divide longer times.
  if (finished || !(dt > 0 && dt <= 1.0 / 30)) return;
  for (auto& e : effects) e.life -= dt;
  std::erase_if(effects, [](const DivaderaEffect& e) { return !(e.life > 0); });
  // Effects still age during the countdown, but fighters, clock and items stand still.
  if (countdown > 0) {
    countdown = down(countdown, dt);
    return;
  }
  elapsed += dt;
  remaining = down(remaining, dt);
  const int count = static_cast<int>(fighters.size());
  for (int i = 0; i < count; ++i) {
    // A missing input, or an axis that is not finite or outside -1 to 1, becomes a default input,
    // so a bad value never reaches the positions.
    const bool usable = i < static_cast<int>(inputs.size()) && std::isfinite(inputs[i].axis) &&
                        std::fabs(inputs[i].axis) <= 1;
    updateFighter(i, usable ? inputs[i] : DivaderaInput{}, dt);
  }
  // Runs after all fighters have moved, so each attack is tested against this step's final
  // positions. Lower slots strike first, and a launched victim loses its attack before its own
  // turn comes.
  for (int i = 0; i < count; ++i) resolveMelee(i, dt);
  updateItemsAndProjectiles(dt);

  const auto alive = std::count_if(fighters.begin(), fighters.end(), [](const auto& f) { return f.stocks >= 1; });
  // If the last fighters fall in the same step, nobody has stocks and winner stays empty.
  if (alive < 2) {
    finished = true;
    winner.reset();
    for (int i = 0; i < count; ++i)
      if (fighters[i].stocks >= 1) winner = i;
  }
  // Not finished here means at least two fighters have stocks, so order[1] exists. Equal stocks
  // and damage less than 0.01 apart make a draw.
  if (remaining <= 0 && !finished) {
    finished = true;
    const auto order = standings();
    const auto &first = fighters[order[0]], &second = fighters[order[1]];
    if (first.stocks == second.stocks && std::fabs(first.damage - second.damage) < 0.01) winner.reset();
    else winner = order[0];
  }
}

// Damage is kept until the respawn, so standings still count it while the fighter is away. The
// position is clamped onto the bounds, which are themselves inside: x = 24 becomes 23, with the
// effect shown at 22.
void DivaderaEngine::knockOutIfOutside(int i) {
  auto& f = fighters[i];
  if (!(std::fabs(f.x) > 23 || f.y < -12 || f.y > 23)) return;
  addEffect(DivaderaEffectKind::knockout, i, std::clamp(f.x, -22.0, 22.0), std::clamp(f.y, -11.0, 22.0), 0, 1.0);
  f.stocks -= 1;
  f.respawn = 1.3;
  f.attack = f.stun = f.roll = 0;
  f.vx = f.vy = 0;
  f.shielding = f.crouching = f.fastFalling = false;
  f.landingLag = 0;
  f.item.reset();
  f.jumpBuffer = f.coyote = f.landingPulse = f.attackBuffer = f.shieldStun = 0;
  f.x = std::clamp(f.x, -23.0, 23.0);
  f.y = std::clamp(f.y, -12.0, 23.0);
}

// The order matters: presses are buffered first, then pauses and timers run, then stance, actions
// and speed, and only then movement and landing. Each way out stores the input as previous;
// without that, a held button would count as a new press.
void DivaderaEngine::updateFighter(int i, const DivaderaInput& input, double dt) {
  auto& f = fighters[i];
  if (f.stocks < 1) {
    f.previous = input;
    return;
  }
  if (f.respawn > 0) {
    f.respawn = down(f.respawn, dt);
    if (f.respawn <= 0) {
      f.x = i % 2 == 0 ? -3 : 3;
      f.y = 8;
      f.vx = f.vy = 0;
      f.damage = 0;
      f.shield = 100;
      f.grounded = f.recovered = f.crouching = f.fastFalling = false;
      f.jumps = 0;
      f.invincible = 2.0;
      f.landingLag = f.jumpBuffer = f.coyote = f.landingPulse = f.attackBuffer = f.shieldStun = 0;
    }
    f.previous = input;
    return;
  }

  // A reference into the fighter, not a copy, so previous may only be overwritten after the last
  // use of was.
  const DivaderaInput& was = f.previous;
  const bool jumpPress = input.jump && !was.jump, attackPress = input.attack && !was.attack;
  const bool specialPress = input.special && !was.special, rollPress = input.roll && !was.roll;
  const bool downPress = input.down && !was.down;
  // Buffers are filled before the hit pause returns, and they don't run down during it, so a press
  // made in the pause takes effect right after it.
  if (jumpPress) f.jumpBuffer = 0.12;
  if (attackPress) {
    f.attackBuffer = 0.14;
    f.bufferedAim = input.attackAim.value_or(derivedAim(input));
    f.bufferedSpecial = false;
  } else if (specialPress) {
    f.attackBuffer = 0.14;
    f.bufferedAim = input.specialAim.value_or(derivedAim(input));
    f.bufferedSpecial = true;
  }
  if (f.hitPause > 0) {
    f.hitPause = down(f.hitPause, dt);
    f.previous = input;
    return;
  }

  // Has to follow the hit pause: a paused fighter's attack, stun and invincibility stay frozen
  // with it.
  for (double* t : {&f.jumpBuffer, &f.attackBuffer, &f.landingPulse, &f.stun, &f.invincible, &f.shieldStun,
                    &f.cooldown, &f.attack, &f.roll, &f.drop, &f.landingLag})
    *t = down(*t, dt);
  // Keeps a full ground jump available for 0.08 s after leaving a platform.
  f.coyote = f.grounded ? 0.08 : down(f.coyote, dt);

  // During a ground attack the crouch follows the move, not the stick, so a low attack keeps its
  // low body to the end.
  if (f.grounded && f.stun == 0 && f.roll == 0 && !input.shield) {
    f.crouching = f.attack > 0 ? f.move == M::down : input.down && !input.up;
    f.shielding = false;
  } else {
    f.crouching = false;
    f.shielding = input.shield && f.grounded && f.stun == 0 && f.landingLag == 0 && f.roll == 0 && f.attack == 0 &&
                  f.shield > 0;
  }
  // A full shield lasts about 100 / 26 = 3.8 s when held, and an empty one needs 100 / 18 = 5.6 s
  // to refill.
  f.shield = std::clamp(f.shield + (f.shielding ? -26 * dt : 18 * dt), 0.0, 100.0);
  bool broke = false;
  if (f.shielding && f.shield <= 0) {
    f.stun = 1.2;
    f.shielding = false;
    broke = true;
  }

  const HeroMotion& hero = motion(f.hero);
  bool jumped = false;
  // No jump, roll or attack can start in here, but the buffers keep counting down and may still
  // fire if the lock ends in time. The slide fades fast on the ground (9) and slowly in the air
  // (0.7); only stun allows a little steering.
  if (broke || f.stun > 0 || f.landingLag > 0 || f.shieldStun > 0) {
    const double k = f.grounded ? 9 : 0.7;
    f.vx = f.vx * std::exp(-k * dt) + (f.stun > 0 ? input.axis * 6 * dt : 0);
  } else {
    if (f.grounded && input.axis != 0 && f.roll == 0 && f.attack == 0 && !f.crouching)
      f.facing = input.axis > 0 ? 1 : -1;
    bool rolled = false;
    // The roll costs 15 shield, so it needs more than that. Its 0.3 s of invincibility ends before
    // the 0.42 s roll does, which leaves the tail open to hits.
    if (rollPress && f.grounded && f.cooldown == 0 && f.shield > 15) {
      f.roll = 0.42;
      f.cooldown = 0.7;
      f.invincible = 0.3;
      f.shield -= 15;
      f.shielding = false;
      rolled = true;
      addEffect(DivaderaEffectKind::dash, i, f.x, f.y, 0, 0.75);
    }
    if (!rolled && f.jumpBuffer > 0 && f.jumps < 2 && f.roll == 0 && f.attack == 0) {
      // Dropping through needs both the nudge below the platform's top and the drop timer: landing
      // is skipped while it runs, and afterwards the fighter starts from underneath. At a height
      // of 0.5 or less, down and jump give a normal jump.
      if (input.down && !input.up && f.grounded && f.y > 0.5) {
        f.drop = 0.24;
        f.grounded = false;
        f.y -= 0.15;
      } else {
        // A fighter that walked off and let the coyote time pass goes straight to jumps = 2, so it
        // has one air jump, not two.
        if (f.grounded || f.coyote > 0) {
          f.vy = hero.jumpSpeed;
          f.jumps = 1;
        } else {
          f.vy = 0.94 * hero.jumpSpeed;
          f.jumps = 2;
        }
        // A buffered jump can start after the button was let go; it then gets the short height at
        // once, as the release test further down skips a jump made in this step.
        if (!input.jump) f.vy *= 0.55;
        f.grounded = f.shielding = f.fastFalling = false;
        f.coyote = 0;
        jumped = true;
        addEffect(DivaderaEffectKind::jump, i, f.x, f.y, 0, 1.0);
      }
      f.crouching = false;
      f.jumpBuffer = 0;
    }
    // The buffer is cleared even if startAttack refuses the move, so a refused press is not tried
    // again.
    if (!rolled && f.attackBuffer > 0 && f.cooldown == 0 && !f.shielding && f.roll == 0) {
      startAttack(i, f.bufferedAim, f.bufferedSpecial);
      f.attackBuffer = 0;
    }
    // The fired flag makes the move's effect happen once, on the first step at or past its
    // startup. A move without startup fires in the step that started it.
    if (f.attack > 0 && !f.fired && specOf(f).startup <= specOf(f).duration - f.attack) {
      f.fired = true;
      fireMove(i);
    }

    const double control = f.attack > 0 ? specOf(f).control : 1;
    if (f.roll > 0) {
      f.vx = f.facing * 12;
    } else if (f.hero == H::fox && f.move == M::sideSpecial && attackIsActive(f)) {
      f.vx = f.facing * 22;
    } else {
      const bool still = f.shielding || f.crouching;
      const double target = still ? 0 : input.axis * hero.topSpeed;
      // On the ground, stopping brakes at 94, turning against the motion at 110 and speeding up at
      // 72, scaled by hero and move: with both factors 1, a step of 1/60 s adds 1.2. In the air, a
      // fighter beyond its top speed keeps the excess while steering along with it, so a launch
      // isn't cut short.
      if (f.grounded) {
        double a = input.axis == 0 || still ? 94 : target * f.vx < 0 ? 110 : 72;
        a *= hero.accelFactor * control;
        f.vx = approach(f.vx, target, a * dt);
      } else if (input.axis == 0) {
        f.vx *= std::exp(-0.45 * dt);
      } else if (!(input.axis * f.vx < 0) && std::fabs(f.vx) >= hero.topSpeed) {
        // already at full speed the way it steers
      } else {
        f.vx = approach(f.vx, target, 26 * control * dt);
      }
    }
    if (f.hero == H::golem && f.move == M::downSpecial && f.attack > 0 && f.fired && !f.grounded) f.vy = -23;
  }

  // Letting go early cuts the rise to 55 percent, for a lower jump. Below a speed of 4 the jump is
  // nearly over and is left alone.
  if (!jumped && !input.jump && was.jump && f.vy > 4 && f.jumps >= 1 && f.attack == 0 && f.stun == 0) f.vy *= 0.55;
  if (downPress && !f.grounded && f.vy <= 0 && f.attack == 0 && f.stun == 0) f.fastFalling = true;

  const double g = hero.gravity * (f.fastFalling ? 1.7 : f.stun == 0 && f.vy < 0 ? 1.18 : 1);
  const bool firedDive = f.fired && f.attack > 0 &&
                         (f.move == M::downAir || (f.hero == H::golem && f.move == M::downSpecial));
  // The fall limit is highest in stun, so a downward launch isn't slowed to the normal 22.
  const double limit = f.stun > 0 ? 36 : f.fastFalling || firedDive ? 32 : 22;
  f.vy = std::max(f.vy - g * dt, -limit);
  const double x0 = f.x, y0 = f.y;
  const bool wasGrounded = f.grounded;
  f.x += f.vx * dt;
  f.y += f.vy * dt;
  f.travel += std::fabs(f.vx) * dt;
  f.grounded = false;
  const double x1 = f.x, y1 = f.y;

  bool caught = false;
  // Standing is found anew each step: gravity pulls a resting fighter slightly below the top, and
  // this test puts it back. At 1/60 s and gravity 29 that is a fall of about 0.008.
  if (f.vy <= 0 && f.drop == 0) {
    for (const auto& p : platforms(stage)) {
      const double top = p.y, reach = p.width / 2 + 0.25;
      if (!(y0 >= top - 0.000001 && y1 <= top)) continue;
      // The share of the step at which the top was crossed, so the edge test uses x at that
      // moment. Falling from 1 above to 3 below gives t = 0.25, and x is taken a quarter of the
      // way along.
      const double t = std::clamp((y0 - top) / std::max(y0 - y1, 0.000001), 0.0, 1.0);
      if (!(std::fabs(x0 + (x1 - x0) * t - p.x) < reach)) continue;
      caught = true;
      f.y = top;
      // Clearing attackAir lets the waves start once per dive and makes specOf look the move up as
      // a grounded one from here on.
      if (f.hero == H::golem && f.move == M::downSpecial && f.attack > 0 && f.attackAir && f.fired) {
        addEffect(DivaderaEffectKind::impact, i, x1, top + 0.15, 0, 2.6);
        addProjectile(DivaderaShot::shockwave, i, x1, top + 0.5, 12, 0);
        addProjectile(DivaderaShot::shockwave, i, x1, top + 0.5, -12, 0);
        f.attackAir = false;
      }
      if (!wasGrounded) {
        // Landing ends an air attack and turns it into lag. Up to the end of the active time the
        // lag is full; later it shrinks with the recovery left, but not below 35 percent. With 0.3
        // s of recovery, 0.15 s left and a landing of 0.2, the lag is 0.1 s.
        if (f.attack > 0 && isAir(f.move)) {
          const auto& spec = specOf(f);
          const double moment = spec.duration - f.attack;
          const double ratio =
              moment <= spec.startup + spec.active
                  ? 1
                  : std::clamp(f.attack / std::max(spec.duration - spec.startup - spec.active, 0.01), 0.35, 1.0);
          f.landingLag = f.cooldown = spec.landing * ratio;
          f.attack = 0;
          f.hitMask = 0;
        }
        const double s = std::clamp(std::fabs(f.vy) / 18, 0.25, 1.5);
        f.landingPulse = 0.18 * s;
        addEffect(DivaderaEffectKind::landing, i, x1, top + 0.04, 0, s);
      }
      // The platform was met at the crossing point, but the step may end past its edge; the
      // fighter then keeps the top's height and its fresh jumps but isn't grounded.
      f.grounded = std::fabs(x1 - p.x) < reach;
      f.vy = 0;
      f.jumps = 0;
      f.recovered = f.fastFalling = false;
      f.coyote = 0.08;
      if (!f.grounded) f.crouching = false;
      break;
    }
  }
  if (!caught) f.crouching = false;
  knockOutIfOutside(i);
  f.previous = input;
}

// Air attacks other than specials keep the facing and choose forward or back from it; grounded
// attacks and specials turn the fighter towards the aim.
void DivaderaEngine::startAttack(int i, DivaderaAim aim, bool special) {
  auto& f = fighters[i];
  M chosen = M::neutral;
  if (!f.grounded && !special) {
    switch (aim) {
      case DivaderaAim::neutral: chosen = M::neutralAir; break;
      case DivaderaAim::up: chosen = M::upAir; break;
      case DivaderaAim::down: chosen = M::downAir; break;
      case DivaderaAim::left:
      case DivaderaAim::right: {
        const bool ahead = (aim == DivaderaAim::right) == (f.facing > 0);
        chosen = ahead ? M::forwardAir : M::backAir;
        break;
      }
    }
  } else {
    switch (aim) {
      case DivaderaAim::neutral: chosen = special ? M::neutralSpecial : M::neutral; break;
      case DivaderaAim::up: chosen = special ? M::upSpecial : M::up; break;
      case DivaderaAim::down: chosen = special ? M::downSpecial : M::down; break;
      case DivaderaAim::left:
      case DivaderaAim::right: chosen = special ? M::sideSpecial : M::side; break;
    }
    // Leaves before anything on the fighter is changed. recovered is set by a rising move and
    // cleared by landing or respawning.
    if (chosen == M::upSpecial && f.recovered) return;
    if (aim == DivaderaAim::left) f.facing = -1;
    if (aim == DivaderaAim::right) f.facing = 1;
  }
  // Must come before the move is stored, as the spec and its timings are looked up from it.
  // Specials neither use nor consume a held item.
  if (!isSpecial(chosen) && f.item == DivaderaItemKind::hammer) chosen = M::hammer;
  f.move = chosen;
  f.attackAir = !f.grounded;
  f.crouching = chosen == M::down && f.grounded;
  const auto& spec = specOf(f);
  f.attack = spec.duration;
  // Outlasts the move by 0.1 s, which puts a short gap between attacks.
  f.cooldown = spec.duration + 0.1;
  f.hitMask = 0;
  f.fired = f.counterUsed = false;
  if (isSpecial(chosen)) return;
  if (f.item == DivaderaItemKind::hammer) {
    f.item.reset();
  } else if (f.item == DivaderaItemKind::star) {
    // The speed is 18 along the aim, so vx / 18 places the star one unit ahead, or not at all
    // sideways when it is thrown up or down.
    const double vx = aim == DivaderaAim::up || aim == DivaderaAim::down ? 0 : f.facing * 18;
    const double vy = aim == DivaderaAim::up ? 18 : aim == DivaderaAim::down ? -18 : 0;
    addProjectile(DivaderaShot::star, i, f.x + vx / 18, f.y + 0.9, vx, vy);
    f.item.reset();
  }
}

// The one-time part of a move at the end of its startup. The pose is taken before the impulse
// changes the speed, and the hands' offsets are added to the fighter's position to place the
// shots.
void DivaderaEngine::fireMove(int i) {
  auto& f = fighters[i];
  const auto& spec = specOf(f);
  const DivaderaPose pose = DivaderaPose::make(f, 0, true);
  const double forward = f.facing;
  // The back attack pushes towards the side it strikes, against the facing.
  const double along = f.move == M::backAir ? -f.facing : f.facing;
  f.vx = std::clamp(f.vx + along * spec.impulseX, -30.0, 30.0);
  if (!f.grounded) f.vy = std::clamp(f.vy + spec.impulseY, -32.0, 26.0);
  if (spec.rise > 0) {
    f.vy = spec.rise;
    f.grounded = false;
    f.recovered = true;
  }
  const double hx = f.x + pose.rightHand.x, hy = f.y + pose.rightHand.y;
  const double mx = f.x + (pose.leftHand.x + pose.rightHand.x) / 2, my = f.y + (pose.leftHand.y + pose.rightHand.y) / 2;
  switch (spec.action) {
    case Action::shot:
      switch (spec.shot) {
        case DivaderaShot::foxfire:
          for (double vy : {-3.0, 0.0, 3.0}) addProjectile(DivaderaShot::foxfire, i, hx, hy, forward * 13, vy);
          break;
        case DivaderaShot::moon: addProjectile(DivaderaShot::moon, i, mx, my, forward * 7, 1); break;
        case DivaderaShot::pulse: addProjectile(DivaderaShot::pulse, i, hx, hy, forward * 25, 0); break;
        case DivaderaShot::fist: addProjectile(DivaderaShot::fist, i, hx, hy, forward * 16, 0); break;
        case DivaderaShot::mine: addProjectile(DivaderaShot::mine, i, hx, hy, 0, 0); break;
        case DivaderaShot::boulder: addProjectile(DivaderaShot::boulder, i, mx, my, forward * 10, 9); break;
        case DivaderaShot::root: addProjectile(DivaderaShot::root, i, hx, hy, forward * 12, 0); break;
        case DivaderaShot::vortex:
          addProjectile(DivaderaShot::vortex, i, f.x + forward * 2.5, f.y + 1.0, 0, 0);
          break;
        case DivaderaShot::star:
        case DivaderaShot::shockwave: break;
      }
      addEffect(DivaderaEffectKind::cast, i, f.x, f.y + 0.9, 0, 1.2);
      break;
    case Action::blink:
      addEffect(DivaderaEffectKind::cast, i, f.x, f.y + 1.0, 0, 1.5);
      // Clamped to 22, inside the knockout bound of 23, so the blink alone can't carry a fighter
      // out. The cast effect stays at the point of departure.
      f.x = std::clamp(f.x + forward * 3.4, -22.0, 22.0);
      f.invincible = 0.12;
      break;
    case Action::armour:
      // In the air no wave starts here; updateFighter sends the pair out when the dive lands.
      if (f.grounded) {
        addEffect(DivaderaEffectKind::impact, i, f.x, f.y + 0.1, 0, 2.0);
        addProjectile(DivaderaShot::shockwave, i, f.x, f.y + 0.5, 10, 0);
        addProjectile(DivaderaShot::shockwave, i, f.x, f.y + 0.5, -10, 0);
      }
      break;
    case Action::strike:
    case Action::dash:
    case Action::counter: break;
  }
}

void DivaderaEngine::resolveMelee(int i, double dt) {
  const auto& f = fighters[i];
  if (!live(f) || f.attack <= 0 || !attackIsActive(f) || f.stun != 0 || f.hitPause != 0) return;
  const auto& spec = specOf(f);
  if (!(spec.damage > 0)) return;
  // A cheap sideways check first, so the poses are built only if someone could be in reach.
  const int count = static_cast<int>(fighters.size());
  bool anyone = false;
  for (int j = 0; j < count; ++j) {
    if (j == i || !live(fighters[j])) continue;
    const auto& v = fighters[j];
    if (std::fabs(v.x - f.x) <= std::fabs(f.vx * dt) + 4 + (v.hitPause > 0 ? 0 : std::fabs(v.vx * dt))) anyone = true;
  }
  if (!anyone) return;

  const double now = spec.duration - f.attack;
  const DivaderaPose current = DivaderaPose::make(f, 0, true);
  // Clamped to the startup, so the sweep doesn't include the wind-up pose from before the attack
  // became active.
  const DivaderaPose earlier = DivaderaPose::make(f, std::max(spec.startup, now - dt), false);
  // Copied before the loop: a counter from one victim can change this fighter's speed, and the
  // rest of the sweep must not shift with it.
  const double x = f.x, y = f.y, dx = f.vx * dt, dy = f.vy * dt;
  const bool free = f.hitPause == 0;
  const std::optional<DivaderaHitVolume>* nowVolumes[3] = {&current.volume1, &current.volume2, &current.volume3};
  const std::optional<DivaderaHitVolume>* thenVolumes[3] = {&earlier.volume1, &earlier.volume2, &earlier.volume3};

  for (int j = 0; j < count; ++j) {
    if (j == i) continue;
    if (fighters[i].hitMask & (1 << j)) continue;
    const auto& v = fighters[j];
    if (!live(v)) continue;
    const double ux = v.hitPause > 0 ? 0 : v.vx * dt;
    const double uy = v.hitPause > 0 || v.grounded ? 0 : v.vy * dt;
    if (!(std::fabs(v.x - x) <= std::fabs(ux) + std::fabs(dx) + 4 && std::fabs(v.y - y) <= std::fabs(uy) + std::fabs(dy) + 5))
      continue;
    // The body is an upright segment from h0 to h1, shorter when crouching; the 0.39 added to the
    // volume's radius is its thickness.
    const Vec h0{v.x, v.y + (v.crouching ? 0.34 : 0.43)}, h1{v.x, v.y + (v.crouching ? 0.69 : 1.43)};
    std::optional<Vec> strikeEnd;
    for (int k = 0; k < 3 && !strikeEnd; ++k) {
      if (!*nowVolumes[k]) continue;
      const auto& c = **nowVolumes[k];
      const Vec p{x + c.x1, y + c.y1}, q{x + c.x2, y + c.y2};
      const double threshold = c.radius + 0.39;
      bool hit = touches(p, q, h0, h1, threshold);
      if (!hit && free && *thenVolumes[k]) {
        const auto& b = **thenVolumes[k];
        // Sweeps the volume's ends from the earlier pose to this one, so a fast swing can't skip
        // over a body between steps. Adding ux and uy puts the old point into the victim's present
        // frame: victim from 4.5 to 5, old hand at 4, so the hand counts as 4.5 and the gap of 0.5
        // is kept.
        const Vec p0{x - dx + b.x1 + ux, y - dy + b.y1 + uy}, q0{x - dx + b.x2 + ux, y - dy + b.y2 + uy};
        hit = touches(p0, p, h0, h1, threshold) || touches(q0, q, h0, h1, threshold);
      }
      if (hit) strikeEnd = q;
    }
    if (!strikeEnd) continue;
    const Vec contact = closestPointOnSegment(*strikeEnd, h0, h1);
    // Marked before the outcome is known, so a victim that was invincible at first contact isn't
    // struck later by the same swing.
    fighters[i].hitMask |= 1 << j;
    const double launchX = v.x - x >= 0 ? spec.launchX : -spec.launchX;
    applyHit(j, spec.damage, i, true, launchX, spec.launchY, contact.x, contact.y, false);
  }
}

// Tried in this order: out of play or invincible, counter, shield, then damage. lx and ly are the
// launch direction; atBody places the effect on the victim instead of at cx, cy.
void DivaderaEngine::applyHit(int victim, double d, int attacker, bool melee, double lx, double ly, double cx,
                              double cy, bool atBody) {
  const int count = static_cast<int>(fighters.size());
  if (victim < 0 || victim >= count || attacker < 0 || attacker >= count) return;
  auto& v = fighters[victim];
  auto& a = fighters[attacker];
  if (!live(v) || v.invincible != 0) return;

  if (v.hero == H::fox && v.move == M::downSpecial && v.attack > 0 && !v.counterUsed) {
    const double moment = specOf(v).duration - v.attack;
    if (moment >= 0.06 && moment < 0.52) {
      // Both set before the nested call: if the attacker counters too, its answer meets an
      // invincible victim and the exchange ends there.
      v.counterUsed = true;
      v.invincible = 0.15;
      addEffect(DivaderaEffectKind::counter, victim, v.x, v.y + 1.0, 0, 2.0);
      // From 4 units or further the hit is still cancelled, but nothing is returned. A hit of 10
      // comes back as 1.4 * 10 + 5 = 19.
      if (std::fabs(a.x - v.x) < 4)
        applyHit(attacker, 1.4 * d + 5, victim, false, v.x < a.x ? 1 : -1, 0.8, 0, 0, true);
      return;
    }
  }
  const double wv = weight(v.hero), wa = weight(a.hero);
  if (v.shielding) {
    // A hit of 16 takes 35.2 from the shield and none of it reaches the damage.
    v.shield = std::max(0.0, v.shield - 2.2 * d);
    v.vx = std::clamp(v.vx + lx * std::min(1.8 + 0.15 * d, 7.0) / wv, -15.0, 15.0);
    const double pause = std::min(0.025 + 0.0015 * d, 0.075);
    v.shieldStun = std::max(v.shieldStun, std::min(0.055 + 0.004 * d, 0.22));
    v.hitPause = std::max(v.hitPause, pause);
    if (melee) {
      // The recoil grows with the victim's share of the two weights, so striking a heavy shield
      // pushes the attacker back further.
      a.vx = std::clamp(a.vx - lx * (1 + 0.14 * d) * wv / (wv + wa), -30.0, 30.0);
      a.hitPause = std::max(a.hitPause, pause);
    }
    addEffect(DivaderaEffectKind::shield, victim, v.x, v.y + 0.8, lx < 0 ? std::numbers::pi : 0, 1.0);
    if (v.shield == 0) {
      v.stun = 1.2;
      v.shielding = false;
    }
    return;
  }
  // Armour takes 45 percent of the damage and keeps the move going, with no launch or stun; the
  // hit pause still applies.
  const bool armoured = v.hero == H::golem && v.move == M::downSpecial && v.attack > 0;
  v.damage = std::min(v.damage + d * (armoured ? 0.45 : 1), 999.0);
  if (!armoured) {
    // Uses the damage after this hit. At 50 damage, d = 10 and weight 1 it is 5 + 4.75 + 2 =
    // 11.75, which gives 0.308 s of stun.
    const double power = (5 + 0.095 * v.damage + 0.2 * d) / wv;
    v.vx = lx * std::min(power, 36.0) + 0.22 * v.vx + (melee ? 0.18 * a.vx : 0);
    // A grounded victim can't be driven into the floor, so a downward launch bounces it up
    // instead.
    v.vy = ly >= 0 ? ly * power + 3 : v.grounded ? std::min(1 + 0.45 * power, 12.0) : ly * power - 2;
    v.vx = std::clamp(v.vx, -36.0, 36.0);
    v.vy = std::clamp(v.vy, -28.0, 26.0);
    v.stun = std::min(0.12 + 0.016 * power, 0.75);
    v.attack = 0;
    v.grounded = v.crouching = v.fastFalling = false;
    v.landingLag = v.coyote = v.shieldStun = 0;
  }
  v.hitPause = d >= 16 ? 0.065 : 0.04;
  a.hitPause = std::max(a.hitPause, 0.035);
  addEffect(DivaderaEffectKind::hit, attacker, atBody ? v.x : cx, atBody ? v.y + 0.8 : cy, std::atan2(ly, lx),
            std::min(d / 12 + 0.7, 3.0));
}

void DivaderaEngine::updateItemsAndProjectiles(double dt) {
  const auto stagePlatforms = platforms(stage);
  if (elapsed >= nextItem) {
    // Moves on even when three items are already out, so a full stage skips a turn and doesn't
    // save it up. Kind and platform follow from serial, so the same state gives the same item.
    nextItem += 8;
    if (items.size() < 3) {
      serial += 1;
      constexpr DivaderaItemKind kinds[3] = {DivaderaItemKind::star, DivaderaItemKind::heart, DivaderaItemKind::hammer};
      const auto& p = stagePlatforms[static_cast<std::size_t>(serial / 2) % stagePlatforms.size()];
      items.push_back({serial, kinds[(serial / 3) % 3], p.x, p.y + 0.55, 14});
    }
  }

  const int count = static_cast<int>(fighters.size());
  // Runs backwards so that an erase moves only entries already handled.
  for (int n = static_cast<int>(items.size()) - 1; n >= 0; --n) {
    DivaderaItem item = items[n];
    item.life -= dt;
    bool taken = false;
    for (int j = 0; j < count && !taken; ++j) {
      auto& f = fighters[j];
      if (!live(f) || f.stun != 0 || !(std::fabs(f.x - item.x) < 0.85) || !(std::fabs(f.y + 0.6 - item.y) < 1.1))
        continue;
      // A heart works at once, whatever the fighter holds. Other items need empty hands; if they
      // are full, the next fighter in reach may take it.
      if (item.kind == DivaderaItemKind::heart) f.damage = std::max(0.0, f.damage - 30);
      else if (!f.item) f.item = item.kind;
      else continue;
      taken = true;
      items.erase(items.begin() + n);
      addEffect(DivaderaEffectKind::pickup, j, item.x, item.y, 0, 1.0);
    }
    if (taken) continue;
    if (item.life > 0) items[n] = item;
    else items.erase(items.begin() + n);
  }

  auto isHomingTarget = [this](int j, const DivaderaProjectile& p) { return j != p.owner && live(fighters[j]); };
  for (int n = static_cast<int>(projectiles.size()) - 1; n >= 0; --n) {
    // A working copy, written back or erased at the end. applyHit changes fighters and effects but
    // adds no projectiles, so n stays right throughout.
    DivaderaProjectile p = projectiles[n];
    p.life -= dt;
    p.age += dt;
    if (p.kind == DivaderaShot::moon) {
      std::optional<int> target;
      double best = 0;
      for (int j = 0; j < count; ++j) {
        if (!isHomingTarget(j, p)) continue;
        const double d = std::hypot(fighters[j].x - p.x, fighters[j].y + 1.0 - p.y);
        if (!target || d < best) {
          target = j;
          best = d;
        }
      }
      if (target) {
        const double ex = fighters[*target].x - p.x, ey = fighters[*target].y + 1.0 - p.y;
        const double l = std::max(std::hypot(ex, ey), 0.1);
        // Bends the velocity gradually towards speed 8 at the nearest opponent, so the moon curves
        // and can be outrun round a turn.
        p.vx += dt * 2.5 * (8 * ex / l - p.vx);
        p.vy += dt * 2.5 * (8 * ey / l - p.vy);
      }
    } else if (p.kind == DivaderaShot::fist && p.age > 0.65) {
      const auto& owner = fighters[p.owner];
      const double ex = owner.x - p.x, ey = owner.y + 1.0 - p.y;
      const double l = std::max(std::hypot(ex, ey), 0.1);
      p.vx = 19 * ex / l;
      p.vy = 19 * ey / l;
      if (l < 0.5) p.life = 0;
    } else if (p.kind == DivaderaShot::boulder) {
      p.vy = std::max(p.vy - 19 * dt, -30.0);
    }
    p.x += p.vx * dt;
    p.y += p.vy * dt;

    bool exploding = false;
    // These follow a platform's surface and end as soon as no platform is beneath them, such as
    // past its edge.
    if (p.kind == DivaderaShot::root || p.kind == DivaderaShot::shockwave) {
      bool riding = false;
      for (const auto& pl : stagePlatforms) {
        if (std::fabs(pl.x - p.x) < pl.width / 2 && std::fabs(pl.y + 0.5 - p.y) < 0.8) {
          p.y = pl.y + 0.5;
          riding = true;
          break;
        }
      }
      if (!riding) p.life = 0;
    } else if (p.kind == DivaderaShot::mine) {
      p.vy = std::max(p.vy - 24 * dt, -20.0);
      for (const auto& pl : stagePlatforms) {
        if (std::fabs(pl.x - p.x) < pl.width / 2 && pl.y <= p.y && p.y <= pl.y + 0.25) {
          p.y = pl.y + 0.25;
          p.vy = 0;
          break;
        }
      }
      // Armed after 0.4 s and set off by an opponent within 2.1; the blast then reaches the larger
      // radius of 3.2.
      if (p.age > 0.4) {
        for (int j = 0; j < count && !exploding; ++j) {
          const auto& f = fighters[j];
          exploding = j != p.owner && live(f) && std::hypot(f.x - p.x, f.y + 0.8 - p.y) < 2.1;
        }
      }
    }

    const ShotTraits shot = traits(p.kind);
    bool spent = false;
    for (int j = 0; j < count; ++j) {
      if (j == p.owner || (p.hitMask & (1 << j))) continue;
      auto& f = fighters[j];
      if (!live(f)) continue;
      const double c = f.crouching ? 0.525 : 0.9;
      const double r = std::hypot(f.x - p.x, f.y + c - p.y);
      // Pulls towards the centre, more strongly with distance, up to a radius of 4; damage needs
      // the smaller disc.
      if (p.kind == DivaderaShot::vortex && r < 4 && f.invincible == 0) {
        f.vx -= 10 * dt * (f.x - p.x);
        f.vy -= 5 * dt * (f.y + c - p.y);
      }
      bool hit;
      if (shot.disc) {
        hit = (p.kind != DivaderaShot::mine || exploding) && r < shot.half;
      } else {
        const double h = shot.half;
        hit = std::fabs(f.x - p.x) < h + 0.45 && f.y + 0.1 < p.y + h && p.y - h < f.y + (f.crouching ? 1.05 : 1.8);
      }
      if (!hit) continue;
      // Mine and vortex push away from their centre, the others along their flight.
      const bool away = p.kind == DivaderaShot::mine || p.kind == DivaderaShot::vortex;
      const double s = away ? (f.x >= p.x ? 1 : -1) : (p.vx >= 0 ? 1 : -1);
      applyHit(j, shot.damage, p.owner, false, s, 0.65, 0, 0, true);
      p.hitMask |= 1 << j;
      if (shot.pierces) continue;
      spent = true;
      // Other shots that don't pierce stop at the first fighter hit, while a mine goes on to
      // everyone in its blast.
      if (p.kind != DivaderaShot::mine) break;
    }
    if (exploding) {
      addEffect(DivaderaEffectKind::impact, p.owner, p.x, p.y, 0, 2.8);
      spent = true;
    }
    // A life left below a billionth of a second would outlast the longest
    // life by rounding alone and make the state implausible for a step.
    const bool gone = spent || !(p.life >= 1e-9) || std::fabs(p.x) > 25 || p.y < -14 || p.y > 25;
    if (gone) projectiles.erase(projectiles.begin() + n);
    else projectiles[n] = p;
  }
}

// Reads only the match state, elapsed time included, and draws no random numbers, so the same
// state gives the same input.
DivaderaInput DivaderaEngine::computerInput(int index) const {
  const int count = static_cast<int>(fighters.size());
  if (index < 0 || index >= count) return {};
  const auto& me = fighters[index];
  if (!live(me)) return {};
  // With nobody to fight it stands still, off the stage as well.
  std::optional<int> targetIndex;
  for (int j = 0; j < count; ++j) {
    if (j == index || !live(fighters[j])) continue;
    if (!targetIndex || std::fabs(fighters[j].x - me.x) < std::fabs(fighters[*targetIndex].x - me.x)) targetIndex = j;
  }
  if (!targetIndex) return {};
  const auto stagePlatforms = platforms(stage);
  const bool over = std::any_of(stagePlatforms.begin(), stagePlatforms.end(), [&](const DivaderaPlatform& p) {
    return std::fabs(me.x - p.x) < p.width / 2 - 0.5 && me.y >= p.y - 0.2;
  });
  // Off the stage, getting back comes before fighting. The jump is let go after each step in which
  // it was held, since only a new press counts; once both jumps are spent, up with special asks
  // for the rising move.
  if (!over && !me.grounded) {
    const DivaderaPlatform* nearest = &stagePlatforms[0];
    for (const auto& p : stagePlatforms)
      if (std::fabs(p.x - me.x) < std::fabs(nearest->x - me.x)) nearest = &p;
    DivaderaInput back;
    back.axis = me.x < nearest->x ? 1 : -1;
    back.jump = me.vy < 0 && me.jumps < 2 && !me.previous.jump;
    back.special = back.up = me.jumps >= 2 && me.vy < 0 && !me.recovered;
    return back;
  }

  const auto& target = fighters[*targetIndex];
  const double dx = target.x - me.x, adx = std::fabs(dx), dy = target.y - me.y;
  DivaderaInput in;
  in.axis = adx > 1.3 ? (dx > 0 ? 1 : -1) : 0;

  // Three beats a second in a cycle of four, shifted by the slot so that several computer players
  // don't act in unison. At elapsed 2.5 and index 1: floor(8.5) = 8, beat 0. Beat 0 also releases
  // attack, which makes the next one a new press.
  const int beat = static_cast<int>(std::floor(elapsed * 3 + index)) % 4;
  const int guard = static_cast<int>(std::floor(elapsed * 5 + index)) % 3;
  const bool isNear = adx < 2.2 && std::fabs(dy) < 1.5 && beat != 0;
  if (target.attack > 0 && adx < 2.6 && guard == 0) {
    in.shield = true;
    in.roll = me.shield < 40;
  }
  in.special = beat == 2 && ((adx < 1.8 && dy > 1.4) || (adx > 3 && adx < 10));
  // At a distance the special alternates each second between neutral and sideways; closer in, the
  // aim is left to the held directions.
  if (adx > 3)
    in.specialAim = static_cast<long long>(std::floor(elapsed + index)) % 2 == 0
                        ? DivaderaAim::neutral
                        : (dx > 0 ? DivaderaAim::right : DivaderaAim::left);
  in.up = dy > 1.4 && (isNear || in.special);
  in.jump = dy > 1.8 && me.grounded && beat == 0;
  if (me.grounded) {
    in.down = adx < 2.0 && beat == 1;
    // Down held together with jump drops through the platform towards a target below.
    if (dy < -2) {
      in.down = true;
      in.jump = beat == 0;
    }
    in.attack = isNear;
  } else if (adx >= 2.0) {
    in.down = false;
    in.attack = isNear;
  } else {
    in.down = dy < -0.8;
    in.up = dy > 1.0;
    in.attack = std::fabs(dy) < 3 && beat != 0;
    // Without an explicit aim the steering axis could turn this press into a forward or back
    // attack.
    if (beat == 1 && dy >= -0.8 && dy <= 1.0) in.attackAim = DivaderaAim::neutral;
  }
  return in;
}

}  // namespace Orvanta::Arena
