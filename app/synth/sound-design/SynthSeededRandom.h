#pragma once
// The random source every sound generator, random effect chain and the
// chord and arpeggio generator draw from: a 64-bit linear congruential
// generator whose draws, taken in a fixed order, make the same sound from
// the same seed down to the identifiers of its routes and effects.
//
// A value; lives for one generation. Any thread; no allocation.
#include <QUuid>
#include <algorithm>
#include <cstdint>
#include <span>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

struct SynthSeededRandom {
  std::uint64_t state = 0;

  // In [0, 1 - 2^-53]: the advanced state's top 53 bits.
  double unit() {
    state = state * 6'364'136'223'846'793'005ULL + 1'442'695'040'888'963'407ULL;
    return static_cast<double>(state >> 11) * 0x1p-53;
  }

  // Two draws, each scaled to 64 bits: their bytes, big-endian, as they
  // are (no version or variant bits).
  QUuid uuid() {
    const auto hi = static_cast<std::uint64_t>(unit() * 0x1p64);
    const auto lo = static_cast<std::uint64_t>(unit() * 0x1p64);
    return QUuid(static_cast<uint>(hi >> 32), static_cast<ushort>(hi >> 16), static_cast<ushort>(hi),
                 static_cast<uchar>(lo >> 56), static_cast<uchar>(lo >> 48), static_cast<uchar>(lo >> 40),
                 static_cast<uchar>(lo >> 32), static_cast<uchar>(lo >> 24), static_cast<uchar>(lo >> 16),
                 static_cast<uchar>(lo >> 8), static_cast<uchar>(lo));
  }

  // One draw; `items` is not empty.
  template <typename T>
  const T& pick(std::span<const T> items) {
    const auto index = static_cast<std::size_t>(unit() * static_cast<double>(items.size()));
    return items[std::min(index, items.size() - 1)];
  }
};

// Seven draws, one for each field in order; depth scales orbit depth,
// ripple and width.
SynthProceduralSource::Journey synthRandomJourney(SynthSeededRandom& random, double depth);

}  // namespace Orvanta
