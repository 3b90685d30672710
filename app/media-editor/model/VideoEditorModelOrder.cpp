// Moves by order rather than by time: a clip put into a track's sequence
// (in front of another clip, else at the track's end), and a title moved in
// time together with its linked clip's group, where that group fits.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

// Puts the clip into trackID's sequence, directly in front of beforeID, or behind the track's last
// clip when beforeID is absent or not on that track. Nothing changes when the clip or target track
// is locked or unknown, when their kinds differ, or when the clip would go in front of itself.
void VideoEditorModel::moveClip(QUuid clipID, std::optional<QUuid> beforeID, QUuid trackID) {
  // An open drag is its own step first: committed after this move, it would
  // pin the clips where they stood before it.
  endDrags();
  if (isClipLocked(clipID)) return;
  const auto target = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == trackID; });
  if (target != tracks_.end() && target->locked.value_or(false)) return;
  const auto found = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (found == clips_->end() || target == tracks_.end() || found->kind != target->kind || beforeID == clipID) return;

  // Positions are taken before the edit, because the titles are later shifted by the difference
  // between a clip's old and new place.
  const auto positions = layout().positions;
  QSet<QUuid> anchors;
  for (const auto& text : *textClips_) {
    if (text.linkedClipID) anchors.insert(*text.linkedClipID);
  }
  auto before = makeUndoState();
  auto clips = *clips_;
  VideoEditorClip moved = *found;
  clips.erase(clips.begin() + (found - clips_->begin()));
  const std::optional<QUuid> source = moved.trackID;
  moved.trackID = trackID;
  // The old start would pin the clip to its former time; without it the place in the sequence
  // decides.
  moved.timelineStart.reset();
  auto place = clips.end();
  const auto ahead = beforeID ? std::find_if(clips.begin(), clips.end(),
                                             [&](const auto& c) { return c.id == *beforeID && c.trackID == trackID; })
                              : clips.end();
  if (ahead != clips.end()) {
    place = ahead;
  } else if (const auto last = std::find_if(clips.rbegin(), clips.rend(), [&](const auto& c) { return c.trackID == trackID; });
             last != clips.rend()) {
    // The base of a reverse iterator points one past the element found. With A and C on the target
    // track and B and D on another, in the order A, B, C, D, the clip goes between C and D. An
    // empty track leaves place at the end of the list.
    place = last.base();
  }
  clips.insert(place, moved);
  // Video, and everything in audio mode, closes up end to end from 0.
  if (moved.kind == VideoEditorMediaKind::video || isAudioMode_) {
    for (auto& clip : clips) {
      // The source track is included so that the gap left by the clip closes too.
      if (clip.trackID == trackID || clip.trackID == source) clip.timelineStart.reset();
    }
  }
  setClips(std::move(clips));
  const auto& placed = layout().positions;
  for (const auto& clip : *clips_) {
    if (!anchors.contains(clip.id) || !(clip.trackID == trackID || clip.trackID == source)) continue;
    // Titles follow the clip they are linked to, including clips that were merely pushed along. A
    // clip that went from 4 to 10 moves its titles by 6.
    if (const auto now = placed.find(clip.id); now != placed.end()) shiftLinkedTextClips(clip.id, *now - positions.value(clip.id));
  }
  const auto selection = selectionMark();
  setSelectedClipID(clipID);
  selectionKind_ = VideoEditorSelectionKind::media;
  setSelectedTrackID(trackID);
  noteSelection(selection);
  updateTimelineExtent(true);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  requestTimelineRebuild();
}

// Finds the track for the other overload: that of beforeID's clip, else the clip's own. An unknown
// beforeID thus ends up as a move to the end of the clip's own track, and with no track from
// either clip nothing happens.
void VideoEditorModel::moveClip(QUuid clipID, std::optional<QUuid> beforeID) {
  const auto found = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (found == clips_->end()) return;
  std::optional<QUuid> trackID;
  if (beforeID) {
    const auto ahead = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == *beforeID; });
    if (ahead != clips_->end()) trackID = ahead->trackID;
  }
  if (!trackID) trackID = found->trackID;
  if (trackID) moveClip(clipID, beforeID, *trackID);
}

// Moves the title, the linked group of its clip and the other titles linked to that group by one
// common shift, so their distances stay the same. An unlinked title has an empty group and is
// bound only by the start of the timeline.
void VideoEditorModel::moveTextClip(QUuid textClipID, double start) {
  if (!std::isfinite(start)) return;
  const auto title = std::find_if(textClips_->begin(), textClips_->end(), [&](const auto& t) { return t.id == textClipID; });
  if (title == textClips_->end()) return;
  const auto anchor = title->linkedClipID ? std::find_if(clips_->begin(), clips_->end(),
                                                         [&](const auto& c) { return c.id == *title->linkedClipID; })
                                          : clips_->end();
  QSet<QUuid> group;
  if (anchor != clips_->end()) {
    for (const auto& clip : *clips_) {
      if (isInLinkedGroup(clip, *anchor)) group.insert(clip.id);
    }
  }
  // One locked clip in the group holds back the whole move, the title included.
  if (std::any_of(group.begin(), group.end(), [&](const auto& id) { return isClipLocked(id); })) return;
  QSet<QUuid> moving;
  double earliest = std::numeric_limits<double>::infinity();
  for (const auto& text : *textClips_) {
    if (text.id != textClipID && !(text.linkedClipID && group.contains(*text.linkedClipID))) continue;
    moving.insert(text.id);
    earliest = std::min(earliest, text.timelineStart);
  }
  const auto positions = layout().positions;
  // The ranges hold shifts, not starts. The lower bound keeps the earliest moving title at 0 or
  // later: with titles at 2 and 6, nothing may move by less than -2.
  std::vector<VideoEditorStartRange> shifts{{-earliest, std::numeric_limits<double>::infinity()}};
  for (const auto& clip : *clips_) {
    if (!group.contains(clip.id)) continue;
    std::vector<std::pair<double, double>> occupied;
    for (const auto& other : *clips_) {
      // Members of the group don't block each other, since they move together.
      if (other.trackID == clip.trackID && !group.contains(other.id)) {
        occupied.emplace_back(positions.value(other.id, 0), timelineLength(other.timeMap));
      }
    }
    const double at = positions.value(clip.id, 0);
    const auto allowed = allowedStartRanges(std::move(occupied), timelineLength(clip.timeMap));
    std::vector<VideoEditorStartRange> narrowed;
    for (const auto& shift : shifts) {
      for (const auto& range : allowed) {
        // Turns allowed starts into shifts and intersects them with what earlier clips left over.
        // A clip at 5 that may start in 0 to 3 or from 10 on allows -5 to -2 or 5 and up; with a
        // lower bound of -2 that leaves exactly -2, or 5 and up.
        const double lower = std::max(shift.lower, range.lower - at);
        const double upper = std::min(shift.upper, range.upper - at);
        if (lower <= upper) narrowed.push_back({lower, upper});
      }
    }
    shifts = std::move(narrowed);
  }
  if (!group.isEmpty() && shifts.empty()) return;
  // Asking for 3 with the title at 6 wants a shift of -3; if -2 is the nearest one left, the title
  // lands at 4.
  const double shift = nearestAllowedStart(shifts, std::max(start, 0.0) - title->timelineStart);
  // Returning before the undo state is made keeps a move that goes nowhere out of the undo
  // history.
  if (std::abs(shift) <= 1e-7) return;

  auto before = makeUndoState();
  if (!group.isEmpty()) {
    auto clips = *clips_;
    // Clips outside the group are pinned at their laid-out positions as well, so that they stay
    // put while the group moves away from or past them.
    for (auto& clip : clips) clip.timelineStart = positions.value(clip.id, 0) + (group.contains(clip.id) ? shift : 0);
    setClips(std::move(clips));
    sortClipsByTrackOrder();
  }
  auto texts = *textClips_;
  for (auto& text : texts) {
    if (moving.contains(text.id)) text.timelineStart += shift;
  }
  setTextClips(std::move(texts));
  const auto selection = selectionMark();
  setSelectedTextClipID(textClipID);
  selectionKind_ = VideoEditorSelectionKind::text;
  noteSelection(selection);
  pushUndo(std::move(before), QStringLiteral("moveText:") + videoEditorUUIDText(textClipID));
  updateTimelineExtent(true);
  editTail();
  requestTimelineRebuild();
}

}  // namespace Orvanta
