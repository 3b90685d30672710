/*
 * Walks the clip list once to give each clip on a track its start, and answers which audible spans
 * cover a time. Clamping a start to the track's end keeps the spans of a lane sorted and apart,
 * and indicesAt needs that order for its binary search.
 */
#include "app/media-editor/projects/VideoEditorTimelineLayout.h"

#include <algorithm>
#include <functional>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

std::vector<int> VideoEditorSegmentIndex::indicesAt(double time) const {
  std::vector<int> heard;
  for (const auto& lane : lanes) {
    if (lane.empty()) continue;
    std::size_t lower = 0;
    std::size_t upper = lane.size();
    // Finds the first span starting after the time; only the span before it can cover the time.
    // For spans 0 to 2 and 2 to 5 at time 2, lower ends at 2 and the second is heard.
    while (lower < upper) {
      const std::size_t middle = (lower + upper) / 2;
      if (lane[middle].start > time) {
        upper = middle;
      } else {
        lower = middle + 1;
      }
    }
    if (lower >= 1 && time < lane[lower - 1].end) heard.push_back(lane[lower - 1].index);
  }
  std::sort(heard.begin(), heard.end(), std::greater<>());
  return heard;
}

VideoEditorTimelineLayout layOutTimeline(const std::vector<VideoEditorClip>& clips) {
  VideoEditorTimelineLayout layout;
  QHash<QUuid, double> trackEnds;
  QHash<QUuid, std::vector<VideoEditorSegmentIndex::Entry>> lanes;
  for (std::size_t place = 0; place < clips.size(); ++place) {
    const auto& clip = clips[place];
    if (!clip.trackID) continue;
    const QUuid track = *clip.trackID;
    const int index = static_cast<int>(place);
    layout.laneIndices[track].push_back(index);
    // On a track ending at 5, a clip stored at 3 starts at 5, while one stored at 7 keeps its gap.
    const double start = std::max(clip.timelineStart.value_or(0), trackEnds.value(track, 0));
    layout.positions.insert(clip.id, start);
    const double end = start + timelineLength(clip.timeMap);
    // Silent clips move the end too, so they also push later clips.
    trackEnds.insert(track, end);
    if (clip.hasAudio && clip.includesAudio) lanes[track].push_back({start, end, index});
  }
  for (auto& lane : lanes) layout.audio.lanes.push_back(std::move(lane));
  return layout;
}

}  // namespace Orvanta
