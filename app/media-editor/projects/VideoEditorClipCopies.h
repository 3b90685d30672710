#pragma once
// New clips made from an existing one (a duplicate, the right part of a
// split, the sound taken out of a video clip) all pass one sanitizing
// construction: a fresh id, every value brought back into its range, the
// time map rebuilt, no linked group. Pure; any thread. The callers place the
// results and record the undo step.
#include <optional>
#include <utility>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

// Brings every value of the clip into the range the editor relies on (source
// at least 0.05 s, levels, zoom and pan, orientation and keyframes by kind,
// at most 180 peaks, sound and colour, trims, fades) and rebuilds its time
// map. Restoring a saved clip and every copy below go through it.
void sanitizeClip(VideoEditorClip& clip);

// The same clip, id new, keeping its track and start (a negative start as 0).
VideoEditorClip duplicated(const VideoEditorClip& clip);
// Cut at `fraction` of the timeline length: the left part keeps the clip's id
// and place; the right part starts where the cut is. None unless both parts
// last 0.05 s or more.
std::optional<std::pair<VideoEditorClip, VideoEditorClip>> split(const VideoEditorClip& clip, double fraction);
// The sound of a video clip that has and includes it, as an audio clip with
// no track and no start; none otherwise.
std::optional<VideoEditorClip> detachedAudio(const VideoEditorClip& clip);

}  // namespace Orvanta
