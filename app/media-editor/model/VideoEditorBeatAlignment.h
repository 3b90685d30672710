#pragma once
// Moves the cuts between consecutive clips of each unlocked video lane onto
// the nearest beat the clip's source can reach, as one undo step; the later
// clips of a lane follow, since a lane's clips lie end to end.
//
// Thread: main thread.
#include <QUuid>

#include <vector>

namespace Orvanta {

class VideoEditorModel;

struct VideoEditorBeatAlignmentChange {
  QUuid clipID;
  double previousEnd = 0;
  double alignedEnd = 0;

  friend bool operator==(const VideoEditorBeatAlignmentChange&, const VideoEditorBeatAlignmentChange&) = default;
};

// Beats in timeline seconds, any order; non-finite and negative ones are
// dropped. No change records, saves or rebuilds nothing.
std::vector<VideoEditorBeatAlignmentChange> alignVideoCutsToBeats(VideoEditorModel& editor, std::vector<double> beats);

}  // namespace Orvanta
