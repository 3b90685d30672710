#pragma once
// The laid-out timeline of a clip list, in one pass: each clip with a track
// starts at its own start but never before the previous clip of that track
// ends; each track's clips by place in the list; and the audible spans, one
// lane per track with sound, for finding what is heard at a time. Pure; any
// thread.
#include <QHash>
#include <QUuid>

#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

struct VideoEditorSegmentIndex {
  struct Entry {
    double start = 0;
    // Exclusive.
    double end = 0;
    // The clip's place in the list the index was built from.
    int index = 0;
  };
  // Each lane in start order, its spans apart; the lanes in no order.
  std::vector<std::vector<Entry>> lanes;

  // The clips heard at `time` (start <= time < end), at most one a lane,
  // places descending.
  std::vector<int> indicesAt(double time) const;
};

struct VideoEditorTimelineLayout {
  QHash<QUuid, double> positions;
  VideoEditorSegmentIndex audio;
  QHash<QUuid, std::vector<int>> laneIndices;
};

VideoEditorTimelineLayout layOutTimeline(const std::vector<VideoEditorClip>& clips);

}  // namespace Orvanta
