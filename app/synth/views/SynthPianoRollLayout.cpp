/*
 * Turns beats and pitches into rectangles on the note grid, and a finished drag back into a note.
 * synthRollDragEnd tests the press point against the rectangles from noteRect, so it needs the
 * window and quantization the grid was drawn with. It changes nothing itself: the caller gets a
 * note to select, a note to commit, or neither.
 */
#include "app/synth/views/SynthPianoRollLayout.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {

constexpr double hitMargin = 2;
constexpr double clickTolerance = 3;
constexpr double resizeZone = 8;
constexpr double shortestDuration = 1.0 / 32;

}  // namespace

QRectF SynthRollWindow::noteRect(const SynthTrackNote& note, const SynthQuantization& quantization) const {
  const double x = xOfBeat(quantization.apply(note.beat));
  const double w = std::max(usable() * note.duration / beats, 3.0);
  // Row 0 is topPitch. At the default 168 points and 24 rows a row is 7 high, so pitch 69 under
  // top 71 starts at 15 and is 5 high.
  const double y = height * (topPitch - note.pitch) / rows + 1;
  const double h = std::max(height / rows - 2, 3.0);
  return {x, y, w, h};
}

double synthSnapBeat(double beat, const SynthQuantization& quantization) {
  if (quantization.enabled) {
    const double step = synthGridSpacing(quantization.grid);
    return std::round(beat / step) * step;
  }
  return std::round(beat * 32) / 32;
}

std::optional<std::pair<int, int>> synthFittedPitchWindow(std::span<const SynthTrackNote> notes,
                                                          std::span<const SynthMIDIOverviewColumn> overview) {
  if (notes.empty() && overview.empty()) return std::nullopt;
  int low = 127;
  int high = 0;
  for (const SynthTrackNote& note : notes) {
    low = std::min<int>(low, note.pitch);
    high = std::max<int>(high, note.pitch);
  }
  for (const SynthMIDIOverviewColumn& column : overview) {
    low = std::min(low, column.lowestPitch);
    high = std::max(high, column.highestPitch);
  }
  // The search starts inverted, at 127 and 0, and stays so if there are no notes and no column has
  // a usable range.
  if (high < low) return std::nullopt;
  // The cap of 104 leaves room for 24 rows up to pitch 127. A single note at 60 gives lowest 58
  // and 24 rows, so 58 to 81.
  const int lowest = std::min(std::max(low - 2, 0), 104);
  const int top = std::min(high + 2, 127);
  return std::pair{lowest, std::max(top - lowest + 1, 24)};
}

SynthRollGesture synthRollDragEnd(const SynthRollWindow& window, std::span<const SynthTrackNote> notes,
                                  const SynthQuantization& quantization, QPointF start, QPointF end) {
  const QPointF moved = end - start;
  // The note drawn on top wins.
  for (auto hit = notes.rbegin(); hit != notes.rend(); ++hit) {
    const QRectF rect = window.noteRect(*hit, quantization);
    if (!rect.adjusted(-hitMargin, -hitMargin, hitMargin, hitMargin).contains(start)) continue;
    SynthRollGesture gesture{hit->id, std::nullopt};
    // The two distances are added: 2 across and 1 down is still a click, which selects without
    // committing.
    if (std::abs(moved.x()) + std::abs(moved.y()) <= clickTolerance) return gesture;
    const double beatDelta = moved.x() / window.usable() * window.beats;
    SynthTrackNote note = *hit;
    if (start.x() > rect.right() - resizeZone) {
      // Snapping can round a short note to zero, hence the floor.
      note.duration = std::max(synthSnapBeat(note.duration + beatDelta, quantization), shortestDuration);
    } else {
      // From the stored beat, not the drawn one.
      note.beat = std::max(synthSnapBeat(note.beat + beatDelta, quantization), 0.0);
      // Points grow downwards and pitches upwards, so the row change is subtracted.
      const auto rowDelta = static_cast<int>(std::round(moved.y() / window.height * window.rows));
      note.pitch = static_cast<std::uint8_t>(std::clamp(static_cast<int>(note.pitch) - rowDelta, 0, 127));
    }
    gesture.commit = note;
    return gesture;
  }
  // No note was hit: the release point, not the press, places the new one.
  if (end.x() < SynthRollWindow::labelWidth) return {};
  const double local = std::max((end.x() - SynthRollWindow::labelWidth) / window.usable() * window.beats, 0.0);
  SynthTrackNote note;
  note.beat = std::max(synthSnapBeat(window.start + local, quantization), 0.0);
  const auto row = static_cast<int>(end.y() / window.height * window.rows);
  note.pitch = static_cast<std::uint8_t>(std::clamp(window.topPitch - row, 0, 127));
  note.duration = synthGridSpacing(quantization.grid);
  note.seed = 1;
  note.velocity = 100;
  return {std::nullopt, note};
}

}  // namespace Orvanta
