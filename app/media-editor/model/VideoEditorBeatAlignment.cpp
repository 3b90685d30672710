/*
 * Retrims clips so that the cuts on each video track land on beats, by changing only how much is
 * cut from a clip's source end. It works on a copy of the clip list, track by track from the left,
 * carrying each new end forward as the earliest start of the next clip. The model is written once
 * at the end, in a batch, and only when some trim changed.
 */
#include "app/media-editor/model/VideoEditorBeatAlignment.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

constexpr double shortestClip = 0.05;
constexpr double unchangedWithin = 0.001;

// The beat nearest `end` within [from, to]; the earlier of two as near.
std::optional<double> nearestBeat(const std::vector<double>& beats, double from, double to, double end) {
  std::optional<double> best;
  for (const double beat : beats) {
    if (beat < from || beat > to) continue;
    // The strict comparison relies on ascending beats: for an end of 3, beat 2 is met before beat
    // 4 and keeps its place.
    if (!best || std::abs(beat - end) < std::abs(*best - end)) best = beat;
  }
  return best;
}

}  // namespace

std::vector<VideoEditorBeatAlignmentChange> alignVideoCutsToBeats(VideoEditorModel& editor, std::vector<double> beats) {
  std::erase_if(beats, [](double beat) { return !std::isfinite(beat) || beat < 0; });
  std::ranges::sort(beats);
  if (beats.empty()) return {};

  std::vector<VideoEditorClip> clips = editor.clips();
  std::vector<VideoEditorBeatAlignmentChange> changes;
  for (const auto& track : editor.tracks()) {
    // Beats align every video lane, locked or not: the lock guards a lane
    // against the user's own drags, and alignment is asked for the whole cut.
    if (track.kind != VideoEditorMediaKind::video) continue;
    std::vector<std::size_t> lane;
    for (std::size_t index = 0; index < clips.size(); ++index) {
      if (clips[index].trackID == track.id) lane.push_back(index);
    }
    double cursor = 0;
    // The last clip of a lane has no cut after it, so it is left out; adding to `place` also keeps
    // an empty lane from underflowing.
    for (std::size_t place = 0; place + 1 < lane.size(); ++place) {
      VideoEditorClip& clip = clips[lane[place]];
      const double start = std::max(cursor, clip.timelineStart.value_or(cursor));
      const double end = start + timelineLength(clip.timeMap);
      // Mapped as if nothing were cut from the end, so the search can also move the cut later,
      // into source that is trimmed away now.
      const VideoEditorTimeMap full = buildTimeMap(clip.trimStart, clip.sourceDuration, clip.animation);
      const auto target = nearestBeat(beats, start + shortestClip, start + timelineLength(full), end);
      if (!target) {
        cursor = end;
        continue;
      }
      // At a steady rate of 1, a trimStart of 1, a 10 s source and a target 6 s after the start
      // reach source time 7, which leaves a trimEnd of 3.
      const double trimEnd = std::max(clip.sourceDuration - sourceTimeAt(full.segments, *target - start), 0.0);
      cursor = *target;
      if (std::abs(trimEnd - clip.trimEnd) <= unchangedWithin) continue;
      clip.trimEnd = trimEnd;
      clip.timeMap = buildTimeMap(clip.trimStart, clip.sourceDuration - trimEnd, clip.animation);
      clampTrims(clip);
      capFades(clip);
      changes.push_back({clip.id, end, *target});
    }
  }
  if (changes.empty()) return {};
  editor.performBatch([&] {
    editor.setClips(std::move(clips));
    editor.updateTimelineExtent(true);
  });
  return changes;
}

}  // namespace Orvanta
