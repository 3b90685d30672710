#pragma once
// The clips of the retired audio workspace as saved clips of the media
// editor: audio on the new project's audio tracks, the used part of the
// source as trims, the gain as a volume within 0...3, short fades. Pure;
// any thread.
// Failures: a clip with a length that is not a positive finite number, or
// a start, end, timeline start or gain that is not finite, is refused as
// unreadable data, and so is the whole workspace.
#include <expected>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRestartState.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"

namespace Orvanta {

// `tracks` is not empty; a track index past it lands on the last track.
std::expected<VideoEditorSavedClip, VideoEditorArchiveError> recoveredClip(const RetiredAudioWorkspace::Clip& clip,
                                                                          const std::vector<VideoEditorTrack>& tracks);

// 1 + the largest track index (at most 3) or the workspace's own count,
// whichever is more, within 1...4.
int recoveredTrackCount(const RetiredAudioWorkspace& workspace);

}  // namespace Orvanta
