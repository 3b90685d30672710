#pragma once
// One timeline lane's clips placed along x at one zoom, and the entries to
// draw for the part on screen. Positions add up from widths and gaps, so a
// clip of no length still takes a point. An immutable value; built and read
// on the main thread.
#include <QHash>
#include <QSet>
#include <QUuid>

#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

struct VideoEditorLaneLayout {
  struct Entry {
    // The clip's place in the list the layout was built from.
    int index = 0;
    QUuid id;
    double start = 0;
    // Empty seconds before the clip, at least 0.
    double gap = 0;
    // Points.
    double offset = 0;
    double end = 0;
    bool operator==(const Entry&) const = default;
  };

  // `clips` in timeline order.
  VideoEditorLaneLayout(const std::vector<VideoEditorClip>& clips, double pointsPerSecond);

  // What lies within 160 points of minX...maxX, and the clips of `including`
  // wherever they are; by index, each once.
  std::vector<Entry> visibleEntries(const QSet<QUuid>& including, double minX, double maxX) const;

  std::vector<Entry> entries;
  QHash<QUuid, int> indices;
  double pointsPerSecond = 0;
  double width = 0;
  double duration = 0;
};

}  // namespace Orvanta
