#pragma once
// The piano roll's arithmetic: beats and pitches to points over the grid,
// a note's rectangle, snapping, the pitch window fitted to the notes, and
// what a finished drag on the grid does. Plain values, for the roll and its
// tests.
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <span>

#include "app/synth/studio/SynthMIDIOverview.h"
#include "app/synth/studio/SynthNoteStorage.h"
#include "app/synth/studio/SynthQuantization.h"

namespace Orvanta {

struct SynthRollWindow {
  // The pitch label column at the grid's left.
  static constexpr double labelWidth = 34;
  double start = 0;
  double beats = 16;
  int rows = 24;
  int topPitch = 71;
  double width = 500;
  double height = 168;

  double usable() const { return width - labelWidth > 1 ? width - labelWidth : 1; }
  double xOfBeat(double beat) const { return labelWidth + usable() * (beat - start) / beats; }
  // At the note's quantized start; never under 3 points either way.
  QRectF noteRect(const SynthTrackNote& note, const SynthQuantization& quantization) const;
};

// To the track's grid when its quantization is on, else to 1/32 beat.
double synthSnapBeat(double beat, const SynthQuantization& quantization);

// The lowest pitch and row count that show every note and overview column
// with two semitones to spare, at least 24 rows; none when there is
// nothing to fit.
std::optional<std::pair<int, int>> synthFittedPitchWindow(std::span<const SynthTrackNote> notes,
                                                          std::span<const SynthMIDIOverviewColumn> overview);

// What a drag (or click) on the grid asks of the service: a note to select
// and/or a note to commit (id 0 adds).
struct SynthRollGesture {
  std::optional<std::uint32_t> select;
  std::optional<SynthTrackNote> commit;
};
SynthRollGesture synthRollDragEnd(const SynthRollWindow& window, std::span<const SynthTrackNote> notes,
                                  const SynthQuantization& quantization, QPointF start, QPointF end);

}  // namespace Orvanta
