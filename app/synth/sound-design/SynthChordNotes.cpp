/*
 * Turns a key and its settings into the set of MIDI notes to sound. The chord is picked as a list
 * of semitone offsets; each offset is shifted by inversion and spread, added to the key,
 * optionally moved onto a scale and then marked in a 128-entry table. Reading that table from low
 * to high yields the ascending, duplicate-free result, so the order in which notes are marked does
 * not matter. Sums that could overflow are clamped first, and a note that ends up outside 0 to 127
 * is dropped.
 */
#include "app/synth/sound-design/SynthChordNotes.h"

#include <cstdlib>
#include <limits>

namespace Orvanta {

namespace {

// Position matters as well as value in these tables: inversion raises the leading entries and
// spread raises those at odd indices, so reordering a table changes how its chord is voiced.
constexpr std::array<std::int64_t, 3> majorTriad{0, 4, 7};
constexpr std::array<std::int64_t, 3> minorTriad{0, 3, 7};
constexpr std::array<std::int64_t, 3> diminishedTriad{0, 3, 6};
constexpr std::array<std::int64_t, 3> augmentedTriad{0, 4, 8};
constexpr std::array<std::int64_t, 3> suspendedSecond{0, 2, 7};
constexpr std::array<std::int64_t, 3> suspendedFourth{0, 5, 7};
constexpr std::array<std::int64_t, 2> powerFifth{0, 7};
constexpr std::array<std::int64_t, 4> majorSixth{0, 4, 7, 9};
constexpr std::array<std::int64_t, 4> minorSixthChord{0, 3, 7, 9};
constexpr std::array<std::int64_t, 4> dominantSeventh{0, 4, 7, 10};
constexpr std::array<std::int64_t, 4> majorSeventhChord{0, 4, 7, 11};
constexpr std::array<std::int64_t, 4> minorSeventhChord{0, 3, 7, 10};
constexpr std::array<std::int64_t, 5> dominantNinth{0, 4, 7, 10, 14};
constexpr std::array<std::int64_t, 1> unison{0};

// Indexed by semitones above the scale's root, not by note name. No two neighbouring entries are
// false, so a note off the scale always has a scale note one semitone away.
constexpr std::array<bool, 12> majorScale{true, false, true, false, true, true, false, true, false, true, false, true};
constexpr std::array<bool, 12> minorScale{true, false, true, true, false, true, false, true, true, false, true, false};

// Offsets far outside the keyboard stay far outside it, without wrapping.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Two values overflow only when their signs agree, so the sign of b alone tells which limit was
  // crossed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturatingTimes12(std::int64_t value) {
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(value, std::int64_t{12}, &product)) return product;
  return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

std::span<const std::int64_t> synthChordIntervals(SynthChordKind kind) {
  switch (kind) {
    case SynthChordKind::major: return majorTriad;
    case SynthChordKind::minor: return minorTriad;
    case SynthChordKind::diminished: return diminishedTriad;
    case SynthChordKind::augmented: return augmentedTriad;
    case SynthChordKind::sus2: return suspendedSecond;
    case SynthChordKind::sus4: return suspendedFourth;
    case SynthChordKind::fifth: return powerFifth;
    case SynthChordKind::sixth: return majorSixth;
    case SynthChordKind::minorSixth: return minorSixthChord;
    case SynthChordKind::seventh: return dominantSeventh;
    case SynthChordKind::majorSeventh: return majorSeventhChord;
    case SynthChordKind::minorSeventh: return minorSeventhChord;
    case SynthChordKind::ninth: return dominantNinth;
    case SynthChordKind::custom: return unison;
  }
  // Reached only by a value that matches no enumerator; the switch has no default, so compilers
  // can warn when a new kind is left out.
  return unison;
}

SynthChordNotes synthChordNotes(const SynthNoteSettings& settings, std::int64_t key) {
  std::array<bool, 128> sounding{};
  const auto& scale = settings.minorScale ? minorScale : majorScale;
  // The remainder of a negative number is negative in C++, so 12 is added and the remainder taken
  // again: a root of -1 becomes 11.
  const std::int64_t root = (settings.root % 12 + 12) % 12;
  const auto onScale = [&](std::int64_t note) {
    const std::int64_t degree = ((note - root) % 12 + 12) % 12;
    return scale[static_cast<std::size_t>(degree)];
  };
  const auto sound = [&](std::int64_t note) {
    // The bounds admit just the notes within two semitones of 0 to 127, and they keep clamped
    // extremes away from the additions and subtractions below, which would overflow.
    if (settings.scaleAware && note > -3 && note < 130) {
      // The nearest of n - 2 ... n + 2 on the scale; the lower of two as near.
      std::int64_t best = note - 2;
      for (std::int64_t candidate = note - 1; candidate <= note + 2; ++candidate) {
        const bool candidateOn = onScale(candidate);
        const bool bestOn = onScale(best);
        // The strict comparison keeps the lower note on a tie. With root 0 in major, 61 lies
        // between 60 and 62, both one away, and becomes 60.
        if ((candidateOn && !bestOn) ||
            (candidateOn == bestOn && std::abs(candidate - note) < std::abs(best - note))) {
          best = candidate;
        }
      }
      if (onScale(best)) note = best;
    }
    // Tested after the move, so 128 still sounds when the scale takes it down to 127. Two chord
    // notes moved to the same place merge here.
    if (note >= 0 && note <= 127) sounding[static_cast<std::size_t>(note)] = true;
  };
  if (!settings.chordEnabled) {
    sound(key);
  } else {
    const std::span<const std::int64_t> intervals =
        settings.chord == SynthChordKind::custom ? std::span<const std::int64_t>(settings.intervals)
                                                 : synthChordIntervals(settings.chord);
    const std::int64_t spreadOffset = saturatingTimes12(settings.spread);
    for (std::size_t index = 0; index < intervals.size(); ++index) {
      std::int64_t offset = intervals[index];
      // Key 60 with a major chord and inversion 1 gives 72, 64 and 67, returned as 64, 67, 72. An
      // inversion beyond the chord's size raises every note one octave; a negative one raises
      // none.
      if (static_cast<std::int64_t>(index) < settings.inversion) offset = saturatingAdd(offset, 12);
      // Spread counts octaves: with spread 1 and no inversion, that same chord becomes 60, 76, 67.
      if (index % 2 == 1) offset = saturatingAdd(offset, spreadOffset);
      sound(saturatingAdd(key, offset));
    }
  }
  SynthChordNotes result;
  for (std::size_t note = 0; note < sounding.size(); ++note) {
    if (sounding[note]) result.notes[result.count++] = static_cast<std::uint8_t>(note);
  }
  return result;
}

}  // namespace Orvanta
