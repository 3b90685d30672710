// Turning a clip around: everything measured in source time is mirrored, so
// the same stretch of source stays selected and its automation keeps its
// meaning backwards.
#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/media/MediaProbe.h"

namespace Orvanta {

namespace {

// The same easing read from its other end.
VideoEditorKeyframeCurve mirroredCurve(const VideoEditorKeyframeCurve& curve) {
  return {curve.eased, 1 - curve.x2, 1 - curve.y2, 1 - curve.x1, 1 - curve.y1};
}

// A segment's easing sits on its earlier keyframe: after the mirror, the
// keyframe that now starts a segment takes the mirrored curve of the one
// that started it before, and the new last one (which starts none) the
// default curve. Mirroring twice gives back every segment's easing.
std::vector<VideoEditorKeyframe> mirroredKeyframes(const std::vector<VideoEditorKeyframe>& keyframes, double source) {
  const std::size_t count = keyframes.size();
  std::vector<VideoEditorKeyframe> mirrored;
  mirrored.reserve(count);
  for (std::size_t j = 0; j < count; ++j) {
    VideoEditorKeyframe keyframe = keyframes[count - 1 - j];
    keyframe.time = std::max(source - keyframe.time, 0.0);
    keyframe.curve = j + 1 < count ? mirroredCurve(keyframes[count - 2 - j].curve) : defaultKeyframeCurve();
    mirrored.push_back(keyframe);
  }
  return mirrored;
}

void reverse(VideoEditorClip& clip) {
  const double source = clip.sourceDuration;
  std::swap(clip.trimStart, clip.trimEnd);
  clip.animation.pan = mirroredKeyframes(clip.animation.pan, source);
  clip.animation.speed = mirroredKeyframes(clip.animation.speed, source);
  clip.timeMap = buildTimeMap(clip.trimStart, source - clip.trimEnd, clip.animation);
  auto& points = clip.sound.volumePoints;
  std::reverse(points.begin(), points.end());
  for (auto& point : points) point.sourceTime = std::max(source - point.sourceTime, 0.0);
  std::reverse(clip.waveformPeaks.begin(), clip.waveformPeaks.end());
  // Made from the clip as it played; prepared again for the new direction.
  clip.stereoAudio = {};
  clip.isReversed = !clip.isReversed;
  // Turned forward again, the clip plays its own media.
  if (!clip.isReversed) clip.reversedMedia = {};
}

}  // namespace

void VideoEditorModel::reverseClip(const QUuid& clipID) {
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips_->end() || clip->isOffline || isImageFile(clip->url.toLocalFile()) || isClipLocked(clipID)) return;
  commitCropGesture();
  breakUndoCoalescing();
  // The peaks turn around below; a running extraction would write them forwards.
  if (auto task = waveformTasks_.find(clipID); task != waveformTasks_.end()) {
    task->request_stop();
    waveformTasks_.erase(task);
  }
  updateClips(clipID, {.rebuildsTimeline = true, .reach = VideoEditorEditReach::clipAlone}, reverse);
  breakUndoCoalescing();
}

}  // namespace Orvanta
