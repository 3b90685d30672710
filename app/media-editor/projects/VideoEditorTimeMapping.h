#pragma once
// A clip's animation as time: the easing of keyframe curves, the keyframe
// lists cleaned for their property, the value between keyframes, and the one
// builder of a clip's time map with its lookups. Pure; any thread (the
// compositor calls the lookups per frame).
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

enum class VideoEditorKeyframeProperty { cropPan, speed };

template <>
struct RawValues<VideoEditorKeyframeProperty> {
  static constexpr std::array<std::string_view, 2> values{"cropPan", "speed"};
};

// The property's keyframe list.
inline std::vector<VideoEditorKeyframe>& keyframesOf(VideoEditorClipAnimation& animation,
                                                     VideoEditorKeyframeProperty property) {
  return property == VideoEditorKeyframeProperty::cropPan ? animation.pan : animation.speed;
}
inline const std::vector<VideoEditorKeyframe>& keyframesOf(const VideoEditorClip& clip,
                                                           VideoEditorKeyframeProperty property) {
  return property == VideoEditorKeyframeProperty::cropPan ? clip.animation.pan : clip.animation.speed;
}

// The place of the later of two neighbours around `time` in a list sorted by
// `timeOf`, whose first element lies before it and last after it: the
// earlier neighbour is the one before (the last of equal times).
template <typename List, typename TimeOf>
std::size_t laterNeighbour(const List& list, double time, TimeOf timeOf) {
  std::size_t lo = 0;
  std::size_t hi = list.size() - 1;
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (timeOf(list[mid]) <= time) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

// The curve a new keyframe gets: linear, handles ready for easing.
VideoEditorKeyframeCurve defaultKeyframeCurve();

// The eased fraction of `fraction` (clamped to 0...1).
double easedValue(const VideoEditorKeyframeCurve& curve, double fraction);

// Non-finite keyframes dropped, sorted by time (stable), the earliest of a
// repeated id kept, at most 64, every number clamped for the property.
std::vector<VideoEditorKeyframe> sanitizedKeyframes(std::vector<VideoEditorKeyframe> keyframes,
                                                    VideoEditorKeyframeProperty property);

// (value, y) at a source time; with a time map the easing runs in playing
// time. None for an empty list.
std::optional<VideoEditorPoint> interpolatedValue(const std::vector<VideoEditorKeyframe>& keyframes, double sourceTime,
                                                  const VideoEditorTimeMap* timeMap);

// The time map of the source span trimStart...sourceEnd under the clip's
// speed keyframes (or base rate) and pan keyframes (which only widen the
// full map).
VideoEditorTimeMap buildTimeMap(double trimStart, double sourceEnd, const VideoEditorClipAnimation& animation);

// Source time at a clip-local playing time, through `segments`; 0 when empty.
double sourceTimeAt(const std::vector<VideoEditorTimeMapSegment>& segments, double timelineTime);
// Clip-local playing time of a source time, less `origin`, through a full
// segment list; 0 when empty.
double timelineTimeAt(const std::vector<VideoEditorTimeMapSegment>& fullSegments, double sourceTime, double origin);
// Source seconds per playing second at a clip-local time; 1 when empty.
double rateAt(const std::vector<VideoEditorTimeMapSegment>& segments, double timelineTime);

// The end of the last segment: the clip's length on the timeline.
double timelineLength(const VideoEditorTimeMap& timeMap);

}  // namespace Orvanta
