/*
 * Turns engine effects into sounds in two independent steps. newEffects picks what is new since
 * the last id the caller saw, and cueFor maps one effect to a cue or to none. Neither keeps state:
 * the caller stores `newest` and passes it back.
 */
#include "app/games/arena-session/DivaderaCues.h"

#include <algorithm>

namespace Orvanta::Arena {

std::optional<DivaderaCue> cueFor(const DivaderaEffect& effect) {
  using K = DivaderaEffectKind;
  switch (effect.kind) {
    case K::hit: return DivaderaCue{"bump", 0.7f};
    case K::jump: return DivaderaCue{"recover", 0.24f};
    case K::knockout: return DivaderaCue{"fall", 0.6f};
    case K::pickup: return DivaderaCue{"salvage", 0.5f};
    case K::shield: return DivaderaCue{"light", 0.35f};
    case K::cast: return DivaderaCue{"boost", 0.18f};
    case K::counter: return DivaderaCue{"light", 0.65f};
    case K::impact: return DivaderaCue{"bump", 0.9f};
    case K::landing:
      // Written as a negation so that a power of NaN is silent too.
      if (!(effect.power > 0.6)) return std::nullopt;
      // A power of 1 gives 0.14; the cap of 0.25 is reached at about 1.8.
      return DivaderaCue{"light", std::min(static_cast<float>(effect.power * 0.14), 0.25f)};
    case K::dash: return std::nullopt;
  }
  return std::nullopt;
}

DivaderaNewEffects newEffects(std::span<const DivaderaEffect> effects, std::int64_t lastEffect) {
  DivaderaNewEffects found{lastEffect, false, {}};
  std::vector<DivaderaEffect> fresh;
  for (const auto& effect : effects) {
    if (effect.id <= lastEffect) continue;
    fresh.push_back(effect);
    found.newest = std::max(found.newest, effect.id);
  }
  found.any = !fresh.empty();
  // With five new effects the first two are skipped; `newest` still counts them, so they do not
  // sound later.
  const std::size_t first = fresh.size() > 3 ? fresh.size() - 3 : 0;
  found.sounded.assign(fresh.begin() + static_cast<std::ptrdiff_t>(first), fresh.end());
  return found;
}

}  // namespace Orvanta::Arena
