/*
 * Derives new clips from an existing one and repairs clip values. A copy first takes its new id
 * and starting values, then goes through the shared repair, which settles the source length,
 * trims, time map and fades in that order because each rests on the one before. A split repairs
 * only its right part this way; the left part stays the original clip with its end, map and fades
 * adjusted.
 */
#include "app/media-editor/projects/VideoEditorClipCopies.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

double inRange(double value, double low, double high) { return std::min(std::max(value, low), high); }

double notNegative(double value) { return std::isfinite(value) ? std::max(value, 0.0) : 0; }

// The starting values a member gives the construction.
struct CopyStart {
  double trimStart;
  double fadeIn;
  bool asDetachedAudio = false;
};

VideoEditorClip sanitizedCopy(const VideoEditorClip& source, const CopyStart& start) {
  VideoEditorClip clip = source;
  clip.id = QUuid::createUuid();
  if (start.asDetachedAudio) {
    clip.title = QCoreApplication::translate("VideoEditor", "%1 Audio").arg(source.title);
    // The kind must be set before sanitizeClip runs, which then drops the orientation and the pan
    // keyframes that an audio clip does not carry.
    clip.kind = VideoEditorMediaKind::audio;
    clip.hasAudio = true;
    clip.includesAudio = true;
    clip.opacity = 1;
    clip.brightness = 0;
    clip.exposure = 0;
    clip.saturation = 1;
    clip.cropScale = 1;
    clip.cropOffset = {};
    clip.color = neutralColor();
  }
  clip.trimStart = start.trimStart;
  clip.fadeIn = start.fadeIn;
  sanitizeClip(clip);
  // Cleared here and not in sanitizeClip, so that repairing an existing clip leaves its group
  // alone.
  clip.linkedGroupID.reset();
  return clip;
}

}  // namespace

void sanitizeClip(VideoEditorClip& clip) {
  // NaN is tested apart because std::max would hand it back as its first argument.
  const double D = std::isnan(clip.sourceDuration) ? shortestClipSpan : std::max(clip.sourceDuration, shortestClipSpan);
  clip.sourceDuration = D;
  clip.volume = inRange(clip.volume, 0, 3);
  clip.opacity = inRange(clip.opacity, 0, 1);
  clip.brightness = inRange(clip.brightness, -1, 1);
  clip.exposure = inRange(clip.exposure, -2, 2);
  clip.saturation = inRange(clip.saturation, 0, 2);
  clip.cropScale = inRange(clip.cropScale, 1, 4);
  // The offset may reach half of the extra scale either way: scale 3 allows -1 to 1, and scale 1
  // allows only 0.
  const double pan = std::max((clip.cropScale - 1) / 2, 0.0);
  clip.cropOffset = {inRange(clip.cropOffset.x, -pan, pan), inRange(clip.cropOffset.y, -pan, pan)};
  if (clip.kind == VideoEditorMediaKind::audio) clip.orientation = {};

  auto& animation = clip.animation;
  animation.rate = inRange(std::isfinite(animation.rate) ? animation.rate : 1, 0.1, 4);
  for (auto* list : {&animation.pan, &animation.speed}) {
    // Times are capped at the repaired source length, so D has to be settled first.
    for (auto& keyframe : *list) keyframe.time = std::min(keyframe.time, D);
  }
  animation.pan = sanitizedKeyframes(std::move(animation.pan), VideoEditorKeyframeProperty::cropPan);
  animation.speed = sanitizedKeyframes(std::move(animation.speed), VideoEditorKeyframeProperty::speed);
  if (clip.kind == VideoEditorMediaKind::audio) animation.pan.clear();

  if (clip.waveformPeaks.size() > 180) clip.waveformPeaks.resize(180);
  for (auto& peak : clip.waveformPeaks) peak = std::isnan(peak) ? 0.0f : std::clamp(peak, 0.0f, 1.0f);
  normalize(clip.sound);
  normalize(clip.color);

  // The start trim is fitted first and the end trim gets what is left. With D 10 and a shortest
  // span of 0.05, a start of 4 lets the end trim be at most 5.95.
  clip.trimStart = std::min(std::max(D - shortestClipSpan, 0.0), notNegative(clip.trimStart));
  clip.trimEnd = std::min(std::max(D - clip.trimStart - shortestClipSpan, 0.0), notNegative(clip.trimEnd));
  // Built from the final trims and keyframes, and before capFades, which measures the clip by this
  // map.
  clip.timeMap = buildTimeMap(clip.trimStart, D - clip.trimEnd, animation);
  capFades(clip);
  if (clip.timelineStart) clip.timelineStart = notNegative(*clip.timelineStart);
}

VideoEditorClip duplicated(const VideoEditorClip& clip) {
  return sanitizedCopy(clip, {clip.trimStart, clip.fadeIn});
}

std::optional<std::pair<VideoEditorClip, VideoEditorClip>> split(const VideoEditorClip& clip, double fraction) {
  const double length = timelineLength(clip.timeMap);
  if (std::isnan(fraction) || fraction <= 0 || fraction > 1) return std::nullopt;
  const double cut = fraction * length;
  // Also turns away a fraction of 1, which leaves the right part no length. For a 10 s clip, 0.004
  // puts the cut at 0.04 s and is refused.
  if (cut < shortestClipSpan || length - cut < shortestClipSpan) return std::nullopt;
  const double sourceCut = sourceTimeAt(clip.timeMap.segments, cut);

  VideoEditorClip left = clip;
  // Puts the left part's source end at sourceCut, the same source time the right part takes as its
  // start trim, so the two meet without gap or overlap.
  const double trimEnd = clip.sourceDuration - sourceCut;
  if (trimEnd != left.trimEnd) {
    left.trimEnd = trimEnd;
    left.timeMap = buildTimeMap(left.trimStart, left.sourceDuration - left.trimEnd, left.animation);
  }
  // No fade is left at the cut: the left part loses its fade-out here and the right part is given
  // a fade-in of 0, while the outer fades stay, capped to the shorter lengths.
  left.fadeOut = 0;
  left.fadeIn = std::min(timelineLength(left.timeMap), notNegative(clip.fadeIn));

  VideoEditorClip right = sanitizedCopy(clip, {sourceCut, 0});
  right.timelineStart.reset();
  return std::pair{std::move(left), std::move(right)};
}

std::optional<VideoEditorClip> detachedAudio(const VideoEditorClip& clip) {
  if (clip.kind != VideoEditorMediaKind::video || !clip.hasAudio || !clip.includesAudio) return std::nullopt;
  auto audio = sanitizedCopy(clip, {clip.trimStart, clip.fadeIn, true});
  audio.trackID.reset();
  audio.timelineStart.reset();
  return audio;
}

}  // namespace Orvanta
