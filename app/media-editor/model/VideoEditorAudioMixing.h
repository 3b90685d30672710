#pragma once
// The preview's audio mix from the project: each clip's level after the
// tracks' mute and solo, and per composition audio lane (one timeline track's
// clips that share a pitch mode) the volume points and fade ramps at the
// clips' laid-out places, the lane's pitch algorithm and its tap. Pure; any
// thread (the model calls it on the main thread).
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/media-editor/composition/VideoEditorAudioLanes.h"
#include "app/platform/media/MediaAudioMix.h"
#include "app/platform/media/MediaComposition.h"

namespace Orvanta {

// The lane's tap (the equaliser and, when `metered`, the output meter); null
// for none.
using VideoEditorLaneTapMaker =
    std::function<std::shared_ptr<MediaAudioTap>(const VideoEditorAudioLaneKey& lane, bool metered)>;

// Mute beats solo: a muted track is silent; with any track soloed only the
// soloed tracks sound. A clip without a known track plays at its level.
double effectiveVolume(const VideoEditorClip& clip, const std::vector<VideoEditorTrack>& tracks);

// Lanes whose track is gone, or whose composition track is missing, get no
// input.
MediaAudioMix makeAudioMix(const MediaComposition& composition, const std::vector<VideoEditorAudioLane>& lanes,
                           const std::vector<VideoEditorTrack>& tracks, const std::vector<VideoEditorClip>& clips,
                           bool metered, const VideoEditorLaneTapMaker& tapMaker);

}  // namespace Orvanta
