#pragma once
// One whole arena match as a plain value, advanced in fixed small steps:
// setup, countdown and clock, fighters' movement and moves, melee and
// projectile hits, pickups, knock-outs and respawns, the end of the match,
// and the computer fighters' inputs. No clock and no random source: the
// same inputs give the same match to the bit on every build.
//
// Plain value; one owner mutates it at a time, readers take copies.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/games/arena-engine/DivaderaMoves.h"
#include "app/games/arena-engine/DivaderaRecords.h"

namespace Orvanta::Arena {

// The move is inside its hit window.
bool attackIsActive(const DivaderaFighter& fighter);

// The engine is the snapshot's eleven fields plus two that never leave it.
class DivaderaEngine : public DivaderaSnapshot {
 public:
  static constexpr double stepLength = 1.0 / 120;
  static constexpr std::size_t maximumEffects = 32;
  static constexpr std::size_t maximumProjectiles = 12;

  // Two to four heroes; a shorter list becomes fox against robot, a longer
  // one keeps its first four. The caller gives the match its identity.
  DivaderaEngine(DivaderaStage stage, std::span<const DivaderaHero> heroes, KestrelwoodCore::UUID match = {});

  double nextItem = 6;
  std::int64_t serial = 0;

  // Refused (nothing changes) once finished or unless 0 < dt <= 1/30.
  void step(std::span<const DivaderaInput> inputs, double dt);

  void addEffect(DivaderaEffectKind kind, int player, double x, double y, double angle, double power);
  void addProjectile(DivaderaShot kind, int owner, double x, double y, double vx, double vy);
  // Fighter indices by stocks (more first), then damage (less first).
  std::vector<int> standings() const;

  DivaderaSnapshot snapshot() const;
  // Overwrites the shared fields; the item schedule and the serial stay.
  void apply(const DivaderaSnapshot& snapshot);

  // The input a computer fighter gives for the next step; changes nothing.
  DivaderaInput computerInput(int index) const;

  // The passes of one step, open for tests that set up a moment.
  void updateFighter(int index, const DivaderaInput& input, double dt);
  void startAttack(int index, DivaderaAim aim, bool special);
  void fireMove(int index);
  void resolveMelee(int index, double dt);
  void applyHit(int victim, double amount, int attacker, bool melee, double launchX, double launchY, double contactX,
                double contactY, bool atBody);
  void updateItemsAndProjectiles(double dt);

 private:
  void knockOutIfOutside(int index);
};

double weight(DivaderaHero hero);

}  // namespace Orvanta::Arena
