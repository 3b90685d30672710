#pragma once
// The composition's audio lanes: one per timeline track and pitch mode, and
// the one rule for which clips a lane plays. Plain values; any thread.
#include <QUuid>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

struct VideoEditorAudioLaneKey {
  QUuid trackID;
  bool preservesPitch = true;

  friend bool operator==(const VideoEditorAudioLaneKey&, const VideoEditorAudioLaneKey&) = default;
};

struct VideoEditorAudioLane {
  VideoEditorAudioLaneKey key;
  int compositionTrackID = 0;

  friend bool operator==(const VideoEditorAudioLane&, const VideoEditorAudioLane&) = default;
};

// Lanes, levels and the equaliser's spans all ask this, so a clip whose
// sound is left out is never heard and one that is heard always gets its
// lane's processing.
inline bool isHeard(const VideoEditorClip& clip) { return clip.hasAudio && clip.includesAudio; }

}  // namespace Orvanta
