// The editor's own clipboard: copying clips and titles, pasting them back
// (one clip after the selected one, a group at the free place nearest the
// playhead), and duplicating. Never the system pasteboard, never saved,
// never part of an undo snapshot; only shutdown empties it.
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipCopies.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

double notNegative(double value) { return std::max(value, 0.0); }

double clampedBetween(double value, double low, double high) { return std::min(std::max(value, low), high); }

}  // namespace

// Makes a title that can stand beside its source: a new ID, no link to a clip, and each number
// brought into the editor's range. insertPastedItems sets the link again when the linked clip is
// pasted too.
VideoEditorTextClip duplicated(const VideoEditorTextClip& text) {
  VideoEditorTextClip copy = text;
  copy.id = QUuid::createUuid();
  copy.linkedClipID.reset();
  copy.text = graphemePrefix(text.text, VideoEditorModel::textLimit);
  copy.timelineStart = notNegative(text.timelineStart);
  copy.duration = std::max(text.duration, 0.05);
  copy.fadeIn = std::min(notNegative(text.fadeIn), copy.duration);
  // The fade in has first claim on the length and the fade out gets the rest: with a duration of
  // 2, a fade in of 1.5 and a fade out of 1, the latter becomes 0.5.
  copy.fadeOut = std::min(notNegative(text.fadeOut), notNegative(copy.duration - copy.fadeIn));
  copy.fontSize = clampedBetween(text.fontSize, 18, 180);
  copy.characterSpacing = clampedBetween(text.characterSpacing, -5, 30);
  copy.position = {clampedBetween(text.position.x, 0, 1), clampedBetween(text.position.y, 0, 1)};
  // An unset opacity becomes an explicit 1 in the copy.
  copy.baseOpacity = clampedBetween(text.baseOpacity.value_or(1), 0, 1);
  return copy;
}

// Replaces the clipboard with the selected clips and titles. With nothing selected it is left
// empty and no message is shown.
void VideoEditorModel::copySelection() {
  const auto& positions = layout().positions;
  copiedMedia_.clear();
  copiedTexts_.clear();
  for (const auto& clip : *clips_) {
    if (!selectedClipIDs_.contains(clip.id)) continue;
    auto copy = clip;
    const auto placed = positions.find(clip.id);
    // Stores where the layout shows the clip, so the distances within the group survive even for
    // clips without a start of their own.
    copy.timelineStart = placed != positions.end() ? std::optional<double>(*placed) : std::nullopt;
    copiedMedia_.push_back(std::move(copy));
  }
  for (const auto& text : *textClips_) {
    if (selectedTextClipIDs_.contains(text.id)) copiedTexts_.push_back(text);
  }
  copiedClip_ = copiedMedia_.empty() ? std::nullopt : std::optional<VideoEditorClip>(copiedMedia_.front());
  if (copiedMedia_.empty() && copiedTexts_.empty()) return;
  setFeedback(QCoreApplication::translate("VideoEditor", "Clip copied."));
}

// A clip within the selection brings the whole selection along. Any other clip is kept alone and
// the group lists are emptied, which makes pasteClips take its single path; an unknown ID leaves
// the clipboard empty.
void VideoEditorModel::copyClip(QUuid clipID) {
  if (selectedClipIDs_.contains(clipID)) {
    copySelection();
    return;
  }
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  copiedClip_ = clip != clips_->end() ? std::optional<VideoEditorClip>(*clip) : std::nullopt;
  copiedMedia_.clear();
  copiedTexts_.clear();
}

bool VideoEditorModel::pasteClips() {
  // Several clips, or any title, keep their spacing and are placed as a group. A lone clip is
  // instead inserted in clip order next to the selected one.
  if (copiedMedia_.size() > 1 || !copiedTexts_.empty()) return pasteCopiedItems(std::nullopt);
  if (!copiedClip_) return false;
  const auto targetTrack = insertionTrackID(copiedClip_->kind);
  if (!targetTrack) return false;
  auto before = makeUndoState();
  VideoEditorClip clip = duplicated(*copiedClip_);
  auto clips = *clips_;
  const auto selected = selectedClipID_ ? std::find_if(clips.begin(), clips.end(),
                                                       [&](const auto& c) { return c.id == *selectedClipID_; })
                                        : clips.end();
  // Goes right behind the selected clip, on its track, if that clip is of the same kind and
  // unlocked; otherwise to the end of the insertion track.
  if (selected != clips.end() && selected->kind == clip.kind && !isClipLocked(selected->id)) {
    clip.trackID = selected->trackID;
    clips.insert(selected + 1, clip);
  } else {
    clip.trackID = targetTrack;
    // Searches from the back, so base() of the hit is the position just after that clip. In the
    // order A1, B1, A2, B2, a paste on track A goes between A2 and B2.
    const auto last = std::find_if(clips.rbegin(), clips.rend(), [&](const auto& c) { return c.trackID == targetTrack; });
    // After the track's last clip; on an empty track, after every clip.
    clips.insert(last == clips.rend() ? clips.end() : last.base(), clip);
  }
  setClips(std::move(clips));
  finishInsertedClip(std::move(before), clip.id);
  return true;
}

// Shared ending of a single paste and a duplicate. The caller must take `before` ahead of the
// insertion, or undo would keep the new clip.
void VideoEditorModel::finishInsertedClip(VideoEditorUndoState before, const QUuid& clipID) {
  selectClip(clipID);
  constrainSelectionToAudioMode();
  updateTimelineExtent(true);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  requestTimelineRebuild();
}

void VideoEditorModel::duplicateClip(QUuid clipID) {
  const auto source = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (source == clips_->end() || isClipLocked(clipID)) return;
  auto before = makeUndoState();
  const VideoEditorClip copy = duplicated(*source);
  auto clips = *clips_;
  // The source iterator belongs to the model's list, not to this copy, so its index is carried
  // over: a source at 2 puts the copy at 3.
  clips.insert(clips.begin() + (source - clips_->begin()) + 1, copy);
  setClips(std::move(clips));
  finishInsertedClip(std::move(before), copy.id);
}

// Borrows the clipboard to paste the selection at its own end, then puts back what the user had
// copied.
void VideoEditorModel::duplicateSelection() {
  auto keptClip = copiedClip_;
  auto keptMedia = copiedMedia_;
  auto keptTexts = copiedTexts_;
  const double end = selectionRange().second;
  copySelection();
  // Locked clips are taken out after the copy, so they are not duplicated with the rest; if
  // nothing is left, nothing is pasted.
  std::erase_if(copiedMedia_, [&](const auto& clip) { return isClipLocked(clip.id); });
  if (!copiedMedia_.empty() || !copiedTexts_.empty()) pasteCopiedItems(end);
  copiedClip_ = std::move(keptClip);
  copiedMedia_ = std::move(keptMedia);
  copiedTexts_ = std::move(keptTexts);
}

// Finds one start for the whole group at which each clip lies in free space on its track, then
// inserts everything in one batch. It returns false, with nothing changed, when a clip finds no
// unlocked track of its kind. Titles do not narrow the choice.
bool VideoEditorModel::pasteCopiedItems(std::optional<double> time) {
  double origin = std::numeric_limits<double>::infinity();
  for (const auto& clip : copiedMedia_) origin = std::min(origin, clip.timelineStart.value_or(0));
  for (const auto& text : copiedTexts_) origin = std::min(origin, text.timelineStart);
  if (!std::isfinite(origin)) origin = 0;
  // A copy, because the insertion changes the layout while the old positions are still needed.
  const auto positions = layout().positions;

  std::vector<VideoEditorClip> pasted;
  QHash<QUuid, QUuid> groups;
  QHash<QUuid, QUuid> clipIDs;
  std::vector<VideoEditorStartRange> candidates{{0, std::numeric_limits<double>::infinity()}};
  for (const auto& copied : copiedMedia_) {
    const auto unlocked = [](const VideoEditorTrack& track) { return !track.locked.value_or(false); };
    // Prefers the track the clip was copied from, if that still exists and is unlocked, and else
    // takes the first unlocked track of the same kind.
    auto track = std::find_if(tracks_.begin(), tracks_.end(),
                              [&](const auto& t) { return copied.trackID == t.id && unlocked(t); });
    if (track == tracks_.end()) {
      track = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.kind == copied.kind && unlocked(t); });
    }
    if (track == tracks_.end()) return false;
    VideoEditorClip clip = duplicated(copied);
    clip.trackID = track->id;
    const double offset = copied.timelineStart.value_or(0) - origin;
    clip.timelineStart = offset;
    if (copied.linkedGroupID) {
      // Each old group gets one new ID, so pasted clips stay linked to each other but not to their
      // originals.
      if (!groups.contains(*copied.linkedGroupID)) groups.insert(*copied.linkedGroupID, QUuid::createUuid());
      clip.linkedGroupID = groups.value(*copied.linkedGroupID);
    }
    clipIDs.insert(copied.id, clip.id);
    std::vector<std::pair<double, double>> occupied;
    for (const auto& existing : *clips_) {
      if (existing.trackID == track->id) occupied.emplace_back(positions.value(existing.id, 0), timelineLength(existing.timeMap));
    }
    const auto allowed = allowedStartRanges(std::move(occupied), timelineLength(clip.timeMap));
    // The group's starts that keep this clip clear, as well as the earlier ones.
    std::vector<VideoEditorStartRange> narrowed;
    for (const auto& candidate : candidates) {
      for (const auto& range : allowed) {
        // Subtracting the offset turns the clip's free range into starts for the group. With an
        // offset of 2, a free range of 5 to 8 allows group starts of 3 to 6; candidates of 0 to 4
        // then narrow to 3 to 4.
        const double lower = std::max(candidate.lower, range.lower - offset);
        const double upper = std::min(candidate.upper, range.upper - offset);
        if (lower <= upper) narrowed.push_back({lower, upper});
      }
    }
    candidates = std::move(narrowed);
    pasted.push_back(std::move(clip));
  }
  const double desired = time.value_or(currentTime_);
  const double start = nearestAllowedStart(candidates, desired);
  performBatch([&] { insertPastedItems(std::move(pasted), positions, clipIDs, start, origin); });
  return true;
}

// Writes the pasted clips and titles into the model and selects them. Clips arrive with starts
// relative to the group, titles still with their copied ones.
void VideoEditorModel::insertPastedItems(std::vector<VideoEditorClip> pasted, const QHash<QUuid, double>& positions,
                                         const QHash<QUuid, QUuid>& clipIDs, double start, double origin) {
  auto clips = *clips_;
  for (auto& clip : clips) {
    const auto placed = positions.find(clip.id);
    // Gives the existing clips their shown place as an explicit start, so the insertion does not
    // move them.
    clip.timelineStart = placed != positions.end() ? std::optional<double>(*placed) : std::nullopt;
  }
  QSet<QUuid> pastedIDs;
  QSet<QUuid> pastedTracks;
  for (auto& clip : pasted) {
    clip.timelineStart = start + clip.timelineStart.value_or(0);
    pastedIDs.insert(clip.id);
    if (clip.trackID) pastedTracks.insert(*clip.trackID);
    clips.push_back(clip);
  }
  setClips(std::move(clips));
  sortClipsByTrackOrder();

  std::vector<QUuid> textIDs;
  if (!copiedTexts_.empty()) {
    auto texts = *textClips_;
    for (const auto& copied : copiedTexts_) {
      auto copy = duplicated(copied);
      // The title's start is still absolute, so the origin is taken off: copied at 6 from a group
      // that began at 4 and pasted at 10, it lands at 12.
      copy.timelineStart = start + copied.timelineStart - origin;
      // A title follows its clip to the pasted copy; if the clip was not pasted too, the title
      // stays unlinked.
      if (copied.linkedClipID && clipIDs.contains(*copied.linkedClipID)) copy.linkedClipID = clipIDs.value(*copied.linkedClipID);
      textIDs.push_back(copy.id);
      texts.push_back(std::move(copy));
    }
    setTextClips(std::move(texts));
  }

  const auto before = selectionMark();
  if (pasted.empty()) {
    setSelectedClipID(std::nullopt);
    setSelectedTrackID(std::nullopt);
  } else {
    selectClip(pasted.front().id);
  }
  // Written after selectClip, which is given just the first clip, so that the whole group ends up
  // selected.
  selectedClipIDs_ = pastedIDs;
  selectedTrackIDs_ = pastedTracks;
  // The first pasted title, in paste order.
  setSelectedTextClipID(textIDs.empty() ? std::nullopt : std::optional<QUuid>(textIDs.front()));
  selectedTextClipIDs_ = QSet<QUuid>(textIDs.begin(), textIDs.end());
  selectionKind_ = pasted.empty() ? VideoEditorSelectionKind::text : VideoEditorSelectionKind::media;
  noteSelection(before);
  constrainSelectionToAudioMode();
}

}  // namespace Orvanta
