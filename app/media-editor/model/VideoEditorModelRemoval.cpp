// Taking material off the timeline: one clip or title, closing the gap in
// front of a clip, deleting the selection, and the ripple delete that cuts
// the selection's time out of every unlocked track and moves what follows
// (titles, captions, markers, the loop range and the playhead) left with it.
#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/pipeline/VideoEditorRemovalRanges.h"
#include "app/media-editor/projects/VideoEditorClipCopies.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

// Shorter pieces of a cut clip are dropped.
constexpr double shortestPiece = 0.05;

double notNegative(double value) { return std::max(value, 0.0); }

}  // namespace

// An unknown or locked clip changes nothing. Titles linked to the clip stay on the timeline and
// only lose their link.
void VideoEditorModel::removeClip(QUuid clipID) {
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips_->end() || isClipLocked(clipID)) return;
  auto before = makeUndoState();
  if (auto task = waveformTasks_.find(clipID); task != waveformTasks_.end()) {
    // The stop goes out before the entry is erased, because the entry is the handle used to send
    // it.
    task->request_stop();
    waveformTasks_.erase(task);
  }
  auto clips = *clips_;
  clips.erase(clips.begin() + (clip - clips_->begin()));
  setClips(std::move(clips));
  auto texts = *textClips_;
  bool unlinked = false;
  for (auto& text : texts) {
    if (text.linkedClipID != clipID) continue;
    text.linkedClipID.reset();
    unlinked = true;
  }
  if (unlinked) setTextClips(std::move(texts));
  preMuteVolumes_.remove(clipID);

  if (selectedClipID_ == clipID) {
    const auto selection = selectionMark();
    const auto& rest = *clips_;
    auto next = rest.begin();
    // Audio mode selects the first audio clip, then the first clip whose sound is included, and
    // otherwise nothing. Outside audio mode the first clip in the list is taken.
    if (isAudioMode_) {
      next = std::find_if(rest.begin(), rest.end(), [](const auto& c) { return c.kind == VideoEditorMediaKind::audio; });
      if (next == rest.end()) next = std::find_if(rest.begin(), rest.end(), [](const auto& c) { return c.hasAudio && c.includesAudio; });
    }
    setSelectedClipID(next != rest.end() ? std::optional<QUuid>(next->id) : std::nullopt);
    setSelectedTrackID(next != rest.end() ? next->trackID : std::nullopt);
    noteSelection(selection);
  } else if (selectedClipIDs_.remove(clipID)) {
    emit selectionChanged();
  }
  updateTimelineExtent(true);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  requestTimelineRebuild();
}

void VideoEditorModel::removeTextClip(QUuid textClipID) {
  if (std::none_of(textClips_->begin(), textClips_->end(), [&](const auto& t) { return t.id == textClipID; })) return;
  auto before = makeUndoState();
  auto texts = *textClips_;
  std::erase_if(texts, [&](const auto& text) { return text.id == textClipID; });
  setTextClips(std::move(texts));
  const auto selection = selectionMark();
  if (selectedTextClipID_ == textClipID) {
    // The first title left becomes the whole text selection.
    setSelectedTextClipID(textClips_->empty() ? std::nullopt : std::optional<QUuid>(textClips_->front().id));
  }
  selectedTextClipIDs_.remove(textClipID);
  noteSelection(selection);
  updateTimelineExtent();
  pushUndo(std::move(before), std::nullopt);
  editTail();
  requestTimelineRebuild();
}

// Moves the clip and those after it in list order on the same track left by the gap, along with
// their linked titles. Other tracks stay where they are.
void VideoEditorModel::closeGap(QUuid beforeClipID) {
  if (isClipLocked(beforeClipID)) return;
  const auto target = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == beforeClipID; });
  const double gap = gapBefore(beforeClipID);
  // With no gap to close, a leftover gap selection is still cleared.
  if (target == clips_->end() || !target->trackID || !(gap > 0)) {
    if (selectedGapBeforeClipID_) {
      selectedGapBeforeClipID_.reset();
      emit selectionChanged();
    }
    return;
  }
  auto before = makeUndoState();
  const QUuid trackID = *target->trackID;
  auto clips = *clips_;
  double laneEnd = 0;
  bool reached = false;
  std::vector<QUuid> moved;
  for (auto& clip : clips) {
    if (clip.trackID != trackID) continue;
    // A clip without a start follows the previous one, and none starts before the lane's end.
    // laneEnd tracks the old positions, so the gap is subtracted once per clip: with A at 0–4, B
    // at 6–9 and C unplaced, the gap is 2, B moves to 4 and C from 9 to 7.
    const double start = std::max(clip.timelineStart.value_or(laneEnd), laneEnd);
    laneEnd = start + timelineLength(clip.timeMap);
    if (clip.id == beforeClipID || reached) {
      clip.timelineStart = notNegative(start - gap);
      moved.push_back(clip.id);
      reached = true;
    }
  }
  setClips(std::move(clips));
  for (const auto& id : moved) shiftLinkedTextClips(id, -gap);
  if (selectedGapBeforeClipID_) {
    selectedGapBeforeClipID_.reset();
    emit selectionChanged();
  }
  pushUndo(std::move(before), std::nullopt);
  updateTimelineExtent();
  editTail();
  requestTimelineRebuild();
}

void VideoEditorModel::removeItems(const QSet<QUuid>& clipIDs, const QSet<QUuid>& textClipIDs) {
  for (const auto& id : clipIDs) removeClip(id);
  for (const auto& id : textClipIDs) removeTextClip(id);
}

void VideoEditorModel::deleteSelection() {
  if (selectedGapBeforeClipID_) {
    closeGap(*selectedGapBeforeClipID_);
    return;
  }
  // Copies are needed: removeClip and removeTextClip edit the selection sets, which would
  // otherwise change while removeItems iterates over them.
  const QSet<QUuid> clipIDs = selectedClipIDs_;
  const QSet<QUuid> textClipIDs = selectedTextClipIDs_;
  performBatch([&] { removeItems(clipIDs, textClipIDs); });
}

// Locked clips add no span, and if nothing remains the timeline is untouched. Positions are read
// before any edit, because rippleRemove works from the old layout.
void VideoEditorModel::rippleDeleteSelection() {
  const auto positions = layout().positions;
  std::vector<VideoEditorTimeRange> spans;
  for (const auto& clip : *clips_) {
    if (!selectedClipIDs_.contains(clip.id) || isClipLocked(clip.id)) continue;
    const double start = positions.value(clip.id, 0);
    spans.push_back({start, start + timelineLength(clip.timeMap)});
  }
  for (const auto& text : *textClips_) {
    if (selectedTextClipIDs_.contains(text.id)) spans.push_back({text.timelineStart, text.timelineStart + text.duration});
  }
  const auto removed = mergedRanges(std::move(spans));
  if (removed.empty()) return;
  performBatch([&] { rippleRemove(removed, positions); });
}

// Both removed and positions are in the timeline's old time, and shiftedTime converts to the new
// one, so each value must be shifted exactly once. No undo entry is pushed here; the caller wraps
// the call in performBatch.
void VideoEditorModel::rippleRemove(const std::vector<VideoEditorTimeRange>& removed,
                                    const QHash<QUuid, double>& positions) {
  std::vector<VideoEditorClip> clips;
  for (const auto& clip : *clips_) {
    const auto placed = positions.find(clip.id);
    if (isClipLocked(clip.id)) {
      auto kept = clip;
      // A locked clip gets its laid-out start written down, or one without an explicit start would
      // slide when the clips before it shrink.
      kept.timelineStart = placed != positions.end() ? std::optional<double>(*placed) : std::nullopt;
      clips.push_back(std::move(kept));
      continue;
    }
    const double start = placed != positions.end() ? *placed : 0;
    const double end = start + timelineLength(clip.timeMap);
    // A clip at 10–20 with 13–15 removed leaves 10–13 and 15–20; the second piece then starts at
    // 13.
    const auto pieces = remainingRanges(start, end, removed);
    for (std::size_t index = 0; index < pieces.size(); ++index) {
      const auto& piece = pieces[index];
      if (piece.end - piece.start < shortestPiece) continue;
      VideoEditorClip part = clip;
      if (index > 0) {
        part = duplicated(clip);
        // Later pieces are duplicates of the clip, so the group link is put back from the
        // original.
        part.linkedGroupID = clip.linkedGroupID;
      }
      const double sourceEnd = clip.sourceDuration - part.trimEnd;
      // Offsets are looked up in the original clip's map, since part's map is rebuilt below. At
      // normal speed with trimStart 2, a piece starting 5 s into the clip gets trimStart 7.
      const double trimStart = sourceTimeAt(clip.timeMap.segments, piece.start - start);
      if (trimStart != part.trimStart) {
        part.trimStart = trimStart;
        part.timeMap = buildTimeMap(part.trimStart, sourceEnd, part.animation);
      }
      const double trimEnd = clip.sourceDuration - sourceTimeAt(clip.timeMap.segments, piece.end - start);
      if (trimEnd != part.trimEnd) {
        part.trimEnd = trimEnd;
        part.timeMap = buildTimeMap(part.trimStart, part.sourceDuration - part.trimEnd, part.animation);
      }
      part.timelineStart = shiftedTime(piece.start, removed);
      // A fade survives only at an edge the cut left alone.
      if (piece.start > start) part.fadeIn = 0;
      if (piece.end < end) part.fadeOut = 0;
      const double length = timelineLength(part.timeMap);
      part.fadeIn = std::min(length, notNegative(part.fadeIn));
      // The fade-in has priority: in a 2 s piece with fades of 1.5 and 1, the fade-out becomes
      // 0.5.
      part.fadeOut = std::min(notNegative(length - part.fadeIn), notNegative(part.fadeOut));
      clips.push_back(std::move(part));
    }
  }
  QSet<QUuid> remaining;
  for (const auto& clip : clips) remaining.insert(clip.id);
  setClips(std::move(clips));

  std::vector<VideoEditorTextClip> texts;
  for (const auto& text : *textClips_) {
    auto adjusted = text;
    const double start = shiftedTime(text.timelineStart, removed);
    // Titles shrink instead of splitting: 4–10 with 6–8 removed becomes 4–8. One wholly inside a
    // removed range reaches zero length and is dropped.
    adjusted.duration = shiftedTime(text.timelineStart + text.duration, removed) - start;
    adjusted.timelineStart = start;
    if (adjusted.duration < shortestPiece) continue;
    if (adjusted.linkedClipID && !remaining.contains(*adjusted.linkedClipID)) adjusted.linkedClipID.reset();
    adjusted.fadeIn = std::min(adjusted.duration, notNegative(adjusted.fadeIn));
    adjusted.fadeOut = std::min(notNegative(adjusted.duration - adjusted.fadeIn), notNegative(adjusted.fadeOut));
    texts.push_back(std::move(adjusted));
  }
  setTextClips(std::move(texts));

  std::vector<VideoEditorCaption> captions;
  for (auto caption : captions_) {
    caption.start = shiftedTime(caption.start, removed);
    caption.end = shiftedTime(caption.end, removed);
    if (caption.end > caption.start) captions.push_back(std::move(caption));
  }
  assign(captions_, std::move(captions), &VideoEditorModel::captionsChanged);

  // Must run before the shift below, as the ranges are in old time. The range end is exclusive:
  // with 6–8 removed, a marker at 6 goes, while one at 8 stays and moves to 6.
  std::erase_if(markers_, [&](const auto& marker) {
    return std::any_of(removed.begin(), removed.end(),
                       [&](const auto& range) { return range.start <= marker.time && marker.time < range.end; });
  });
  for (auto& marker : markers_) marker.time = notNegative(shiftedTime(marker.time, removed));

  if (loopRange_) {
    const double start = notNegative(shiftedTime(loopRange_->start, removed));
    // contentDuration() is read after the clips and titles were replaced, so the loop is capped to
    // the shortened timeline. A loop left without length is cleared.
    const double end = std::min(contentDuration(), shiftedTime(loopRange_->end, removed));
    if (end > start) {
      loopRange_->start = start;
      loopRange_->end = end;
    } else {
      loopRange_.reset();
    }
  }

  const auto selection = selectionMark();
  setSelectedClipID(std::nullopt);
  setSelectedTextClipID(std::nullopt);
  noteSelection(selection);
  setCurrentTime(notNegative(shiftedTime(currentTime_, removed)));
}

}  // namespace Orvanta
