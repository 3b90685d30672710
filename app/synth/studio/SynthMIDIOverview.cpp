/*
 * Reduces notes to pitch extremes per column without visiting every column a note covers. Each
 * page is quantized, clipped to the range and recorded on a few tree nodes; after the last page
 * the values are pushed down to the leaves and read out.
 */
#include "app/synth/studio/SynthMIDIOverview.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvanta {

namespace {
constexpr int columnCount = 256;
}

std::optional<std::vector<SynthMIDIOverviewColumn>> synthMIDIOverviewColumns(
    std::size_t noteCount, const SynthQuantization& quantization, double from, double to,
    const SynthOverviewFetch& fetch, const std::function<bool()>& cancelled) {
  const double span = to - from;
  if (!(span > 0) || !std::isfinite(span)) return std::vector<SynthMIDIOverviewColumn>{};
  // Bottom-up segment trees over the columns (leaves 256...511).
  std::array<std::int16_t, 2 * columnCount> low;
  std::array<std::int16_t, 2 * columnCount> high;
  // Both start values lie outside the MIDI pitches 0...127, so the first mark replaces them and a
  // high of -1 still means empty at the end.
  low.fill(128);
  high.fill(-1);
  for (std::size_t first = 0; first < noteCount; first += SynthNoteStorage::pageSize) {
    if (cancelled()) return std::nullopt;
    const auto notes = fetch(first, std::min(first + SynthNoteStorage::pageSize, noteCount));
    if (!notes) return std::nullopt;
    for (const SynthTrackNote& note : *notes) {
      // Only the start is quantized; the length stays as stored.
      const double begin = quantization.apply(note.beat);
      const double end = begin + note.duration;
      // Touching is not overlapping: a note that ends exactly at `from` or starts at `to` is
      // skipped.
      if (!(begin < to && from < end)) continue;
      const int firstColumn =
          std::clamp(static_cast<int>((std::max(begin, from) - from) / span * columnCount), 0, columnCount - 1);
      // The end is exclusive. With a range of 0 to 256, a note from 2 to 4 fills columns 2 and 3.
      const int lastColumn = std::clamp(
          static_cast<int>(std::ceil((std::min(end, to) - from) / span * columnCount)) - 1, 0, columnCount - 1);
      if (lastColumn < firstColumn) continue;
      const auto pitch = static_cast<std::int16_t>(note.pitch);
      auto mark = [&](int node) {
        low[node] = std::min(low[node], pitch);
        high[node] = std::max(high[node], pitch);
      };
      // Columns 2 to 5 start as nodes 258 and 261, move up to 129 and 130, and need only those two
      // marks.
      for (int l = firstColumn + columnCount, r = lastColumn + columnCount; l <= r; l /= 2, r /= 2) {
        if (l % 2 == 1) mark(l++);
        if (r % 2 == 0) mark(r--);
      }
    }
  }
  if (noteCount > 0 && cancelled()) return std::nullopt;
  // Parents have lower indices than their children, so each node has its ancestors' values before
  // passing them on.
  for (int node = 1; node < columnCount; ++node) {
    for (int child : {2 * node, 2 * node + 1}) {
      low[child] = std::min(low[child], low[node]);
      high[child] = std::max(high[child], high[node]);
    }
  }
  std::vector<SynthMIDIOverviewColumn> columns;
  for (int leaf = columnCount; leaf < 2 * columnCount; ++leaf)
    if (high[leaf] >= 0) columns.push_back({leaf - columnCount, low[leaf], high[leaf]});
  return columns;
}

}  // namespace Orvanta
