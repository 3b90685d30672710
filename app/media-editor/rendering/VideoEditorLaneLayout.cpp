/*
 * Places clips left to right and finds those to draw by binary search. The constructor advances
 * two running positions, seconds and points, which can drift apart because a very short clip still
 * takes one point; x positions must therefore come from the entries, not from start times zoom.
 */
#include "app/media-editor/rendering/VideoEditorLaneLayout.h"

#include <algorithm>
#include <set>

namespace Orvanta {

namespace {

// Entries this near the screen are drawn already.
constexpr double laneDrawMargin = 160;

double laneClipLength(const VideoEditorClip& clip) {
  const auto& segments = clip.timeMap.segments;
  return segments.empty() ? 0 : segments.back().start + segments.back().duration;
}

}  // namespace

VideoEditorLaneLayout::VideoEditorLaneLayout(const std::vector<VideoEditorClip>& clips, double zoom)
    : pointsPerSecond(zoom) {
  double cursor = 0;
  double x = 0;
  for (std::size_t place = 0; place < clips.size(); ++place) {
    const auto& clip = clips[place];
    // A clip that would start before the previous one ends is pushed to that end, so the gap stays
    // at 0 or more.
    const double start = std::max(clip.timelineStart.value_or(cursor), cursor);
    const double gap = start - cursor;
    const double length = laneClipLength(clip);
    const double offset = x + zoom * gap;
    const double end = offset + std::max(zoom * length, 1.0);
    entries.push_back({static_cast<int>(place), clip.id, start, gap, offset, end});
    indices.insert(clip.id, static_cast<int>(place));
    x = end;
    cursor = start + length;
  }
  width = x;
  duration = cursor;
}

std::vector<VideoEditorLaneLayout::Entry> VideoEditorLaneLayout::visibleEntries(const QSet<QUuid>& including,
                                                                                double minX, double maxX) const {
  std::set<int> picked;
  // With a zoom of 0 or more, entry ends rise by at least a point, which this search needs. The
  // loop then tests the left edge of the gap before a clip, so a clip whose gap alone is in view
  // is still returned.
  auto it = std::lower_bound(entries.begin(), entries.end(), minX - laneDrawMargin,
                             [](const Entry& entry, double x) { return entry.end < x; });
  for (; it != entries.end() && it->offset - it->gap * pointsPerSecond <= maxX + laneDrawMargin; ++it) {
    picked.insert(it->index);
  }
  for (const auto& id : including) {
    if (const auto found = indices.constFind(id); found != indices.constEnd()) picked.insert(*found);
  }
  std::vector<Entry> visible;
  for (int index : picked) visible.push_back(entries[static_cast<std::size_t>(index)]);
  return visible;
}

}  // namespace Orvanta
