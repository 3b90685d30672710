/*
 * Edits the segment lists that make up a timeline and maps composition time back to source time.
 * An edit cuts segments at its edges, shifts what follows, changes the list between, then tidies
 * it, so segments stay sorted and back to back. The file-local helpers do this on one track's
 * list, and the class methods choose which tracks they run on. Lookups and durations rely on that
 * order and don't check it.
 */
#include "app/platform/media/MediaComposition.h"

#include <algorithm>

namespace Orvanta {

namespace {

using CompositionSegments = std::vector<MediaCompositionSegment>;

// offset * numerator / denominator, rounded to the nearest tick of the
// finest of the three timescales; 128-bit so that hours at 600,000 ticks a
// second never overflow.
MediaTime compositionScaled(MediaTime offset, MediaTime numerator, MediaTime denominator) {
  // All three go to one timescale first, so the numerator's and denominator's units cancel and the
  // result is in ticks of `scale`. An offset of 1 s with 2 s over 4 s gives 0.5 s.
  const std::int32_t scale = std::max({offset.timescale, numerator.timescale, denominator.timescale});
  __int128 product = static_cast<__int128>(offset.convertedTo(scale).value) * numerator.convertedTo(scale).value;
  __int128 bottom = denominator.convertedTo(scale).value;
  if (bottom == 0) return offset;
  // The sign moves to the product so that `half` is never negative and the rounding below depends
  // on the product's sign alone.
  if (bottom < 0) {
    bottom = -bottom;
    product = -product;
  }
  // Half away from zero, as MediaTime rounds.
  const __int128 half = bottom / 2;
  // Integer division truncates toward zero, so half is added away from zero first: 7 / 2 becomes
  // (7 + 1) / 2 = 4, and -7 / 2 becomes (-7 - 1) / 2 = -4.
  const __int128 quotient = product >= 0 ? (product + half) / bottom : (product - half) / bottom;
  return {static_cast<std::int64_t>(quotient), scale};
}

MediaTime compositionTrackEnd(const CompositionSegments& segments) {
  return segments.empty() ? MediaTime{} : segments.back().targetRange.end();
}

MediaCompositionSegment compositionEmptySegment(MediaTime start, MediaTime duration) {
  MediaCompositionSegment segment;
  segment.targetRange = {start, duration};
  return segment;
}

// Cuts the segment that strictly contains `time` in two, so that an edit
// at `time` falls on a boundary. Returns the index of the first segment that
// starts at or after `time` (the segment count past the end).
std::size_t compositionSplitAt(CompositionSegments& segments, MediaTime time) {
  for (std::size_t index = 0; index < segments.size(); ++index) {
    const MediaCompositionSegment segment = segments[index];
    // A time already on a boundary returns here without a cut, so no zero-length piece is made.
    if (segment.targetRange.start >= time) return index;
    if (time >= segment.targetRange.end()) continue;
    MediaCompositionSegment head = segment;
    MediaCompositionSegment tail = segment;
    head.targetRange.duration = time - segment.targetRange.start;
    tail.targetRange = {time, segment.targetRange.end() - time};
    // The source is cut at the matching point. With target 0 to 10 s playing source 20 to 25 s, a
    // cut at 4 s falls at source 22 s: the head keeps 20 to 22, the tail 22 to 25. Both pieces use
    // the same `cut`, so rounding neither repeats nor drops source time. Empty time has no source
    // to divide.
    if (!segment.isEmpty()) {
      const MediaTime cut = segment.sourceTime(time);
      head.sourceRange.duration = cut - segment.sourceRange.start;
      tail.sourceRange = {cut, segment.sourceRange.end() - cut};
    }
    segments[index] = head;
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(index) + 1, tail);
    return index + 1;
  }
  return segments.size();
}

// Only starts move, so lengths and source ranges stay as they were. A negative delta pulls content
// forward.
void compositionShift(CompositionSegments& segments, std::size_t from, MediaTime delta) {
  for (std::size_t index = from; index < segments.size(); ++index) {
    segments[index].targetRange.start = segments[index].targetRange.start + delta;
  }
}

// Drops segments that lost all their length and joins neighbouring empty
// time, so that equal timelines compare equal however they were edited.
void compositionTidy(CompositionSegments& segments) {
  CompositionSegments tidy;
  tidy.reserve(segments.size());
  for (const MediaCompositionSegment& segment : segments) {
    if (segment.targetRange.duration.value <= 0) continue;
    // Only empty neighbours are joined. Two pieces of the same source stay separate after a cut.
    if (segment.isEmpty() && !tidy.empty() && tidy.back().isEmpty()) {
      tidy.back().targetRange.duration = segment.targetRange.end() - tidy.back().targetRange.start;
      continue;
    }
    tidy.push_back(segment);
  }
  segments = std::move(tidy);
}

// Empty time from the track's end up to `time`, when the track ends before it.
void compositionPadTo(CompositionSegments& segments, MediaTime time) {
  const MediaTime end = compositionTrackEnd(segments);
  if (time > end) segments.push_back(compositionEmptySegment(end, time - end));
}

void compositionRemove(CompositionSegments& segments, MediaTimeRange range) {
  const MediaTime end = compositionTrackEnd(segments);
  if (range.isEmpty() || range.start >= end) return;
  // Clamped to the track's end, so the shift below covers only time that was really there.
  const MediaTime stop = std::min(range.end(), end);
  // The start is cut first: the later cut at `stop` adds its piece behind `first`, so that index
  // stays valid. Removing 3 to 5 s from one segment of 0 to 10 s gives first = 1 and last = 2;
  // index 1 is erased and the piece at 5 s moves to 3 s.
  const std::size_t first = compositionSplitAt(segments, range.start);
  const std::size_t last = compositionSplitAt(segments, stop);
  segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(first),
                 segments.begin() + static_cast<std::ptrdiff_t>(last));
  compositionShift(segments, first, range.start - stop);
  compositionTidy(segments);
}

void compositionInsertEmpty(CompositionSegments& segments, MediaTimeRange range) {
  if (range.isEmpty()) return;
  compositionPadTo(segments, range.start);
  const std::size_t at = compositionSplitAt(segments, range.start);
  // Shifted before the insertion, so that the new segment itself stays at range.start.
  compositionShift(segments, at, range.duration);
  segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(at),
                  compositionEmptySegment(range.start, range.duration));
  compositionTidy(segments);
}

void compositionScale(CompositionSegments& segments, MediaTimeRange range, MediaTime duration) {
  const MediaTime end = compositionTrackEnd(segments);
  if (range.isEmpty() || duration.value <= 0 || range.start >= end) return;
  // Only the edge is clamped; the ratio still uses the whole range. Scaling 2 to 6 s down to 2 s
  // on a track that ends at 4 s makes it end at 3 s, not at 4 s.
  const MediaTime stop = std::min(range.end(), end);
  const std::size_t first = compositionSplitAt(segments, range.start);
  const std::size_t last = compositionSplitAt(segments, stop);
  // Both edges of every segment map through the same line, so neighbours
  // stay back to back whatever the rounding.
  const auto mapped = [&](MediaTime time) {
    return range.start + compositionScaled(time - range.start, duration, range.duration);
  };
  for (std::size_t index = first; index < last; ++index) {
    // The source range is left alone, so the changed target length is what changes the speed.
    MediaTimeRange& target = segments[index].targetRange;
    const MediaTime start = mapped(target.start);
    target = {start, mapped(target.end()) - start};
  }
  // What follows moves by exactly as much as the mapped edge did, so it meets the last scaled
  // segment without a gap or overlap.
  compositionShift(segments, last, mapped(stop) - stop);
  compositionTidy(segments);
}

// Without an id the edit runs on every track; an id that matches none changes nothing.
template <typename Edit>
void compositionEachTrack(std::vector<MediaCompositionTrack>& tracks, std::optional<int> trackID, Edit edit) {
  for (MediaCompositionTrack& track : tracks) {
    if (!trackID || track.trackID == *trackID) edit(track.segments);
  }
}

}  // namespace

MediaTime MediaCompositionSegment::sourceTime(MediaTime compositionTime) const {
  const MediaTime offset = compositionTime - targetRange.start;
  if (isEmpty()) return offset;
  // At normal speed the offset carries over directly, with no scaling and no rounding.
  if (sourceRange.duration == targetRange.duration) return sourceRange.start + offset;
  return sourceRange.start + compositionScaled(offset, sourceRange.duration, targetRange.duration);
}

// Ends are exclusive, so at a boundary the later segment is found: at 5 s, with segments 0 to 5
// and 5 to 10, it is the second. The contains() check rejects times before the first segment.
const MediaCompositionSegment* MediaCompositionTrack::segmentAt(MediaTime time) const {
  // Segments are sorted and back to back: the first that ends after `time`.
  const auto found = std::upper_bound(segments.begin(), segments.end(), time,
                                      [](MediaTime t, const MediaCompositionSegment& s) { return t < s.targetRange.end(); });
  if (found == segments.end() || !found->targetRange.contains(time) || found->isEmpty()) return nullptr;
  return &*found;
}

MediaTime MediaCompositionTrack::duration() const { return compositionTrackEnd(segments); }

// The reference points into the track vector, so adding another track may invalidate it, as it may
// pointers from track() and tracksOf(). Uniqueness of the id isn't checked here; track() returns
// the first match.
MediaCompositionTrack& MediaComposition::addTrack(MediaTrackKind kind, int trackID) {
  MediaCompositionTrack& added = tracks_.emplace_back();
  added.kind = kind;
  added.trackID = trackID;
  return added;
}

MediaCompositionTrack* MediaComposition::track(int trackID) {
  for (MediaCompositionTrack& candidate : tracks_) {
    if (candidate.trackID == trackID) return &candidate;
  }
  return nullptr;
}

const MediaCompositionTrack* MediaComposition::track(int trackID) const {
  // The other overload only reads, so casting const away changes nothing.
  return const_cast<MediaComposition*>(this)->track(trackID);
}

std::vector<const MediaCompositionTrack*> MediaComposition::tracksOf(MediaTrackKind kind) const {
  std::vector<const MediaCompositionTrack*> found;
  for (const MediaCompositionTrack& candidate : tracks_) {
    if (candidate.kind == kind) found.push_back(&candidate);
  }
  return found;
}

std::expected<void, MediaError> MediaComposition::insertTimeRange(int trackID, const MediaAsset& asset, int streamIndex,
                                                                  MediaTimeRange sourceRange, MediaTime at) {
  MediaCompositionTrack* target = track(trackID);
  if (target == nullptr) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadUnknown, QStringLiteral("no track %1").arg(trackID)});
  }
  const MediaTrack* source = asset.track(streamIndex);
  if (source == nullptr || source->kind != target->kind) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadUnknown,
                                      QStringLiteral("stream %1 of %2 cannot go on track %3")
                                          .arg(streamIndex)
                                          .arg(asset.path)
                                          .arg(trackID)});
  }
  // Comes after the checks, so an empty range on a missing track still fails.
  if (sourceRange.isEmpty()) return {};
  if (at.value < 0) at = MediaTime{0, at.timescale};
  CompositionSegments& segments = target->segments;
  // The order matters: padding makes the track reach `at`, the cut puts a boundary there, and the
  // shift opens the gap the new segment fills. Inserting 4 s at 6 s into a segment of 0 to 10 s
  // leaves 0 to 6, the new 6 to 10, and the old tail at 10 to 14.
  compositionPadTo(segments, at);
  const std::size_t index = compositionSplitAt(segments, at);
  compositionShift(segments, index, sourceRange.duration);
  MediaCompositionSegment placed;
  placed.sourcePath = asset.path;
  placed.sourceStreamIndex = streamIndex;
  placed.sourceRange = sourceRange;
  // Source and target lengths are equal, so a new segment plays at normal speed until it is
  // scaled.
  placed.targetRange = {at, sourceRange.duration};
  if (target->kind == MediaTrackKind::video) placed.sourceTransform = source->preferredTransform;
  segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(index), placed);
  compositionTidy(segments);
  // These follow the latest insertion, wherever it lands in time, and removing segments doesn't
  // reset them. They take part in the track's equality, so tracks with equal segments can still
  // differ.
  if (target->kind == MediaTrackKind::video) {
    target->preferredTransform = source->preferredTransform;
    target->naturalSize = source->naturalSize;
    target->nominalFrameRate = source->nominalFrameRate;
  }
  return {};
}

void MediaComposition::insertEmptyTimeRange(MediaTimeRange range, std::optional<int> trackID) {
  compositionEachTrack(tracks_, trackID, [&](CompositionSegments& segments) { compositionInsertEmpty(segments, range); });
}

void MediaComposition::removeTimeRange(MediaTimeRange range, std::optional<int> trackID) {
  compositionEachTrack(tracks_, trackID, [&](CompositionSegments& segments) { compositionRemove(segments, range); });
}

void MediaComposition::scaleTimeRange(MediaTimeRange range, MediaTime duration, std::optional<int> trackID) {
  compositionEachTrack(tracks_, trackID,
                       [&](CompositionSegments& segments) { compositionScale(segments, range, duration); });
}

// Empty time at a track's end counts toward its length.
MediaTime MediaComposition::duration() const {
  MediaTime longest;
  for (const MediaCompositionTrack& candidate : tracks_) longest = std::max(longest, candidate.duration());
  return longest;
}

}  // namespace Orvanta
