// The move drag: a single clip across lanes, a reorder of its own track, or a
// group (a multi-selection or a linked group) by one offset; everything the
// drag searches is fixed when it begins, and its end is one undo step.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

// Below this a move is no move.
constexpr double moveEpsilonSeconds = 0.0000001;

// Overlaps each range of one list with each of the other: 0–4 and 6–20 with 2–8 give 2–4 and 6–8.
// Ranges that only touch are kept as a single point, because a clip that exactly fills a gap has
// just one possible start.
std::vector<VideoEditorStartRange> intersectedRanges(const std::vector<VideoEditorStartRange>& a,
                                                     const std::vector<VideoEditorStartRange>& b) {
  std::vector<VideoEditorStartRange> both;
  for (const auto& x : a) {
    for (const auto& y : b) {
      const double lower = std::max(x.lower, y.lower);
      const double upper = std::min(x.upper, y.upper);
      if (lower <= upper) both.push_back({lower, upper});
    }
  }
  std::sort(both.begin(), both.end(), [](const auto& l, const auto& r) { return l.lower < r.lower; });
  return both;
}

// Each clip keeps the gap before it (from the drag's start) and the lane is
// laid end to end in `order` from 0.
QHash<QUuid, double> reorderedPositions(const std::vector<const VideoEditorClip*>& laneOrder,
                                        const std::vector<const VideoEditorClip*>& order,
                                        const QHash<QUuid, double>& positions) {
  // With A at 0–4 and B at 5–8 the gaps are 0 and 1. In the order B, A, B starts at 1 and ends at
  // 4, and A follows at 4–8.
  QHash<QUuid, double> gaps;
  double previousEnd = 0;
  for (const auto* clip : laneOrder) {
    // A clip that came after the drag began has no gap: it follows the one before.
    const double position = positions.value(clip->id, previousEnd);
    // Clips that overlapped would give a negative gap; it counts as none, so the new layout never
    // overlaps.
    gaps.insert(clip->id, std::max(position - previousEnd, 0.0));
    previousEnd = position + timelineLength(clip->timeMap);
  }
  QHash<QUuid, double> laidOut;
  double cursor = 0;
  for (const auto* clip : order) {
    const double position = cursor + gaps.value(clip->id, 0);
    laidOut.insert(clip->id, position);
    cursor = position + timelineLength(clip->timeMap);
  }
  return laidOut;
}

}  // namespace

// Counts in the displayed order, which the lane offsets of a drag refer to; a track not displayed
// has no index.
std::optional<int> VideoEditorModel::laneIndex(const QUuid& trackID) const {
  const auto lanes = displayedTracks();
  const auto it = std::find_if(lanes.begin(), lanes.end(), [&](const auto& t) { return t.id == trackID; });
  if (it == lanes.end()) return std::nullopt;
  return static_cast<int>(it - lanes.begin());
}

void VideoEditorModel::setLinkedMoveOffsets(QHash<QUuid, double> offsets) {
  assign(linkedMoveOffsets_, std::move(offsets), &VideoEditorModel::linkedMoveOffsetsChanged);
}

void VideoEditorModel::setGroupMoveTrackOffset(int offset) {
  assign(groupMoveTrackOffset_, offset, &VideoEditorModel::groupMoveTrackOffsetChanged);
}

// Returns the running drag of this clip or starts one, ending any other first. Null means the clip
// can't be dragged. The pointer leads into moveSession_ and is good only until that drag ends or
// is cancelled.
VideoEditorModel::MoveSession* VideoEditorModel::moveSession(const QUuid& clipID) {
  if (moveSession_ && moveSession_->original.id == clipID) {
    if (!movedFromElsewhere(*moveSession_)) return &*moveSession_;
    // The clip left the lane the drag began in: the drag goes on from where it stands now.
    cancelMove();
  }
  // A drag of another clip is applied here, not thrown away.
  if (moveSession_) endMove();
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips_->end() || !clip->trackID || isClipLocked(clipID)) return nullptr;
  const auto& layout = this->layout();
  const auto trackOf = [&](const QUuid& id) {
    return std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == id; });
  };
  const auto clipOf = [&](const QUuid& id) {
    return std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == id; });
  };
  // Where a clip of `length` fits on a track among the clips not in `moving`.
  const auto freeStarts = [&](const QUuid& trackID, double length, const QSet<QUuid>& moving) {
    // The moving clips don't count as obstacles, so a clip can stay or shift within the space it
    // already takes up.
    std::vector<std::pair<double, double>> occupied;
    for (int place : layout.laneIndices.value(trackID)) {
      const auto& other = (*clips_)[static_cast<std::size_t>(place)];
      if (!moving.contains(other.id)) occupied.emplace_back(layout.positions.value(other.id, 0), timelineLength(other.timeMap));
    }
    return allowedStartRanges(std::move(occupied), length);
  };

  MoveSession session;
  session.original = *clip;
  session.start = layout.positions.value(clipID, 0);
  session.positions = layout.positions;
  const double length = timelineLength(clip->timeMap);
  // Tracks of another kind and locked ones get no entry, which is how updateSingleMove later knows
  // to refuse them.
  for (const auto& track : tracks_) {
    if (track.kind == clip->kind && !track.locked.value_or(false)) {
      session.freeStarts.insert(track.id, freeStarts(track.id, length, {clipID}));
    }
  }
  // The first draft is the clip's own place, so a drag that ends without an update changes
  // nothing.
  session.draft = {session.start, *clip->trackID, 0, false, std::nullopt};

  // A multi-selection counts only if the dragged clip belongs to it; otherwise the clip moves
  // alone, or with its linked group.
  const QSet<QUuid> selection =
      selectedClipIDs_.contains(clipID) && selectedClipIDs_.size() >= 2 ? selectedClipIDs_ : QSet<QUuid>{clipID};
  QSet<QUuid> groups;
  for (const auto& other : *clips_) {
    if (selection.contains(other.id) && other.linkedGroupID) groups.insert(*other.linkedGroupID);
  }
  QSet<QUuid> group;
  // A second pass, since a linked clip may come earlier in the list than the selected one that
  // brings its group in. One such pass is enough: a clip has a single group, so those added bring
  // in no further ones.
  for (const auto& other : *clips_) {
    if (selection.contains(other.id) || (other.linkedGroupID && groups.contains(*other.linkedGroupID))) {
      group.insert(other.id);
    }
  }
  if (group.size() < 2) {
    session.snapTargets = snapTargets(clipID, true);
  } else {
    // One locked member holds back the whole group. The session is still a local here, so leaving
    // starts no drag.
    for (const auto& id : group) {
      if (isClipLocked(id)) return nullptr;
    }
    session.groupIDs = group;
    session.selectedIDs = selection;
    session.snapTargets = snapTargets(clipID, true, group);
    const auto lanes = displayedTracks();
    // Only a multi-selection may change lanes; a linked group moves in time alone. With 4 lanes,
    // offsets from -3 to 3 are tried.
    const int reach = selection.size() >= 2 ? static_cast<int>(lanes.size()) - 1 : 0;
    // Each lane offset is worked out in advance, and only those where all members fit are stored,
    // so the drag itself merely looks them up.
    for (int offset = -reach; offset <= reach; ++offset) {
      GroupMovePlacement placement;
      std::optional<std::vector<VideoEditorStartRange>> deltas;
      bool possible = true;
      for (const auto& id : group) {
        const auto member = clipOf(id);
        if (!member->trackID) {
          possible = false;
          break;
        }
        QUuid target = *member->trackID;
        if (offset != 0) {
          const auto lane = laneIndex(target);
          const int index = lane ? *lane + offset : -1;
          if (index < 0 || index >= static_cast<int>(lanes.size())) {
            possible = false;
            break;
          }
          target = lanes[static_cast<std::size_t>(index)].id;
        }
        const auto track = trackOf(target);
        if (track == tracks_.end() || track->kind != member->kind || track->locked.value_or(false)) {
          possible = false;
          break;
        }
        placement.tracksByClip.insert(id, target);
        const double position = layout.positions.value(id, 0);
        auto shifted = freeStarts(target, timelineLength(member->timeMap), group);
        // Free starts become shifts from the clip's present place: a clip at 5 that may start
        // between 3 and 9 can shift by -2 to 4. Shifts can be intersected across members, so one
        // offset suits them all and their spacing is kept.
        for (auto& range : shifted) {
          range.lower -= position;
          range.upper -= position;
        }
        deltas = deltas ? intersectedRanges(*deltas, shifted) : shifted;
        if (deltas->empty()) {
          possible = false;
          break;
        }
      }
      if (!possible || !deltas) continue;
      placement.deltas = std::move(*deltas);
      session.groupPlacements.emplace(offset, std::move(placement));
    }
    // updateGroupMove falls back on offset 0 with at(), which would throw if that placement were
    // absent.
    if (!session.groupPlacements.contains(0)) return nullptr;
  }
  // Stored only after the last check, so the earlier null returns leave no half-begun drag behind.
  moveSession_ = std::move(session);
  pause();
  emit isMovingChanged();
  return &*moveSession_;
}

// Compares the lanes of now with those at the start of the drag; a deleted clip also counts as
// moved. For a group, the placement at offset 0 holds the original track of each member.
bool VideoEditorModel::movedFromElsewhere(const MoveSession& session) const {
  const auto onTrack = [&](const QUuid& id, const std::optional<QUuid>& trackID) {
    return std::any_of(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == id && c.trackID == trackID; });
  };
  if (!onTrack(session.original.id, session.original.trackID)) return true;
  const auto still = session.groupPlacements.find(0);
  if (still == session.groupPlacements.end()) return false;
  for (auto it = still->second.tracksByClip.constBegin(); it != still->second.tracksByClip.constEnd(); ++it) {
    if (!onTrack(it.key(), it.value())) return true;
  }
  return false;
}

// Needs an open session, as it is dereferenced unchecked. On a track without free starts it
// returns nothing and the last draft stands.
std::optional<VideoEditorModel::MoveDraft> VideoEditorModel::updateSingleMove(double start, const QUuid& trackID,
                                                                              double pointsPerSecond) {
  auto& session = *moveSession_;
  const auto starts = session.freeStarts.constFind(trackID);
  if (!std::isfinite(start) || starts == session.freeStarts.constEnd()) return std::nullopt;
  const double length = timelineLength(session.original.timeMap);
  double t = std::max(start, 0.0);
  std::vector<double> candidates;
  for (double target : session.snapTargets) {
    if (std::isfinite(target)) candidates.push_back(target);
  }
  // The clip's end snaps as well as its start: for a target at 10 and a clip of 3, a start of 7 is
  // a candidate too.
  for (double target : session.snapTargets) candidates.push_back(target - length);
  if (const auto point = snapped(t, candidates, pointsPerSecond)) t = *point;
  if (session.original.kind == VideoEditorMediaKind::video && !isAudioMode_) t = alignedToFrame(t);
  // Comes last on purpose: snapping or rounding to a frame may push the clip into a neighbour, and
  // this brings it to the nearest start that fits.
  t = nearestAllowedStart(*starts, t);
  const int offset = laneIndex(trackID).value_or(0) - laneIndex(*session.original.trackID).value_or(0);
  session.draft = {t, trackID, offset, false, std::nullopt};
  return session.draft;
}

std::optional<VideoEditorModel::MoveDraft> VideoEditorModel::updateGroupMove(double timeDelta, int trackOffset,
                                                                             double pointsPerSecond) {
  auto& session = *moveSession_;
  // Where the group can't go to the requested lanes, it stays at the offset of the last draft.
  const int offset = session.groupPlacements.contains(trackOffset) ? trackOffset : session.draft.trackOffset;
  const auto found = session.groupPlacements.find(offset);
  const auto& placement = found != session.groupPlacements.end() ? found->second : session.groupPlacements.at(0);
  const int laneOffset = found != session.groupPlacements.end() ? offset : 0;
  const double requested = session.start + timeDelta;
  double t = std::isfinite(requested) ? std::max(requested, 0.0) : 0.0;
  if (const auto point = snapped(t, session.snapTargets, pointsPerSecond)) t = *point;
  if (session.original.kind == VideoEditorMediaKind::video && !isAudioMode_) t = alignedToFrame(t);
  // The dragged clip leads, and the group's limits decide: from 5 towards 9, with shifts allowed
  // up to 3, it lands on 8.
  const double delta = nearestAllowedStart(placement.deltas, t - session.start);
  session.draft = {session.start + delta, placement.tracksByClip.value(session.original.id), laneOffset, false,
                   std::nullopt};
  QHash<QUuid, double> offsets;
  for (const auto& id : session.groupIDs) offsets.insert(id, delta);
  setLinkedMoveOffsets(std::move(offsets));
  setGroupMoveTrackOffset(laneOffset);
  return session.draft;
}

std::optional<VideoEditorModel::MoveDraft> VideoEditorModel::updateMove(const QUuid& clipID, int trackOffset,
                                                                        double timeDelta, double pointsPerSecond) {
  if (!std::isfinite(timeDelta)) return std::nullopt;
  auto* session = moveSession(clipID);
  if (!session) return std::nullopt;
  const QUuid ownTrack = *session->original.trackID;
  const auto own = laneIndex(ownTrack);
  if (!own) return std::nullopt;
  const auto lanes = displayedTracks();
  // The sum is made in long long so that a huge offset can't overflow, then held to the first and
  // last lane.
  const auto& lane = lanes[static_cast<std::size_t>(
      std::clamp(static_cast<long long>(*own) + trackOffset, 0LL, static_cast<long long>(lanes.size()) - 1))];
  // Over a locked lane, or one of another kind, the clip stays on the last lane that would take
  // it.
  const QUuid target =
      lane.kind != session->original.kind || lane.locked.value_or(false) ? session->draft.trackID : lane.id;
  if (session->groupIDs.size() > 1) return updateGroupMove(timeDelta, trackOffset, pointsPerSecond);
  const double start = std::max(session->start + timeDelta, 0.0);
  if (target != ownTrack) return updateSingleMove(start, target, pointsPerSecond);

  std::vector<const VideoEditorClip*> laneClips;
  std::vector<const VideoEditorClip*> others;
  for (const auto& clip : *clips_) {
    if (clip.trackID != ownTrack) continue;
    laneClips.push_back(&clip);
    if (clip.id != clipID) others.push_back(&clip);
  }
  const double length = timelineLength(session->original.timeMap);
  // Positions from the start of the drag are used, so the neighbours don't shift under the pointer
  // while it moves.
  const auto positionOf = [&](const VideoEditorClip* c) { return session->positions.value(c->id, 0); };
  // Clips that merely touch don't overlap: a start at 4 beside a clip at 0–4 remains a plain move.
  const bool overlaps = std::any_of(others.begin(), others.end(), [&](const auto* c) {
    return start < positionOf(c) + timelineLength(c->timeMap) && positionOf(c) < start + length;
  });
  if (!overlaps) return updateSingleMove(start, target, pointsPerSecond);
  const double centre = start + length / 2;
  // Centres decide the new order, and equal centres count as passed in either direction. With A at
  // 0–4 and B at 4–8, moving A by 3 puts its centre at 5, still before B's 6; moving it by 4 puts
  // A behind B.
  const auto place = std::find_if(others.begin(), others.end(), [&](const auto* c) {
    const double otherCentre = positionOf(c) + timelineLength(c->timeMap) / 2;
    return timeDelta < 0 ? otherCentre >= centre : otherCentre > centre;
  });
  // No clip to insert before means the end of the lane.
  const std::optional<QUuid> insertBefore = place == others.end() ? std::nullopt : std::optional<QUuid>((*place)->id);
  const auto dragged = std::find_if(laneClips.begin(), laneClips.end(), [&](const auto* c) { return c->id == clipID; });
  std::vector<const VideoEditorClip*> order = others;
  order.insert(order.begin() + (place - others.begin()), *dragged);
  // The order hasn't changed, so the clip only slides to the nearest place that is free.
  if (order == laneClips) return updateSingleMove(start, target, pointsPerSecond);
  const auto laidOut = reorderedPositions(laneClips, order, session->positions);
  // The neighbour is kept by ID, not by pointer, because the clips may be replaced before endMove
  // uses it.
  session->draft = {laidOut.value(clipID, start), ownTrack, 0, true, insertBefore};
  return session->draft;
}

void VideoEditorModel::shiftLinkedTextClips(const QUuid& clipID, double offset) {
  if (offset == 0) return;
  auto texts = *textClips_;
  bool moved = false;
  for (auto& text : texts) {
    if (text.linkedClipID != clipID) continue;
    // Linked text moves by the clip's own offset but stops at 0: text at 1 with an offset of -3
    // ends at 0.
    text.timelineStart = std::max(text.timelineStart + offset, 0.0);
    moved = true;
  }
  if (moved) setTextClips(std::move(texts));
}

// The common end of the three kinds of move in endMove. `before` must date from ahead of the first
// change to the clips.
void VideoEditorModel::finishDrag(VideoEditorUndoState before) {
  pushUndo(std::move(before), std::nullopt);
  breakUndoCoalescing();
  updateTimelineExtent();
  editTail();
  requestTimelineRebuild();
}

// Drops the drag without touching the clips; endMove is the one that applies it.
void VideoEditorModel::cancelMove() {
  if (!moveSession_) return;
  moveSession_.reset();
  setLinkedMoveOffsets({});
  setGroupMoveTrackOffset(0);
  emit isMovingChanged();
}

void VideoEditorModel::endMove() {
  if (!moveSession_) return;
  // Taken out and cleared before anything else, so listeners to the signals and the calls below no
  // longer find a drag in progress.
  const MoveSession session = std::move(*moveSession_);
  moveSession_.reset();
  setLinkedMoveOffsets({});
  setGroupMoveTrackOffset(0);
  emit isMovingChanged();

  const auto& original = session.original;
  const auto& draft = session.draft;
  const auto trackUsable = [&](const QUuid& id) {
    const auto track = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == id; });
    return track != tracks_.end() && !track->locked.value_or(false);
  };
  // A clip moved to another lane since the drag began (by the assistant, say)
  // has a draft laid out against lanes that are gone.
  if (movedFromElsewhere(session) || isClipLocked(original.id) || !trackUsable(draft.trackID)) return;
  // Locks are checked again, since they may have been set after the drag began.
  for (const auto& id : session.groupIDs) {
    if (isClipLocked(id)) return;
  }
  // Gives a clip's start from when the drag began, or nothing for a clip that has arrived since.
  const auto pinned = [&](const QUuid& id) {
    const auto found = session.positions.constFind(id);
    return found == session.positions.constEnd() ? std::nullopt : std::optional<double>(*found);
  };

  if (session.groupIDs.size() > 1) {
    const auto found = session.groupPlacements.find(draft.trackOffset);
    if (found == session.groupPlacements.end()) return;
    const auto& placement = found->second;
    QSet<QUuid> ids;
    for (const auto& clip : *clips_) ids.insert(clip.id);
    QSet<QUuid> laidOut;
    for (auto it = session.positions.constBegin(); it != session.positions.constEnd(); ++it) laidOut.insert(it.key());
    // If a clip was added or deleted meanwhile, the stored positions no longer describe the
    // timeline, and the group move is dropped.
    if (ids != laidOut) return;
    for (const auto& track : placement.tracksByClip) {
      if (!trackUsable(track)) return;
    }
    const double offset = draft.start - session.start;
    if (std::abs(offset) <= moveEpsilonSeconds && draft.trackOffset == 0) return;
    auto before = makeUndoState();
    auto clips = *clips_;
    // The clips left behind also get their start written out, so they stay where the drag found
    // them and don't depend on an unset timelineStart.
    for (auto& clip : clips) {
      const double base = session.positions.value(clip.id, 0);
      clip.timelineStart = session.groupIDs.contains(clip.id) ? base + offset : base;
      if (const auto track = placement.tracksByClip.constFind(clip.id); track != placement.tracksByClip.constEnd()) {
        clip.trackID = *track;
      }
    }
    setClips(std::move(clips));
    sortClipsByTrackOrder();
    for (const auto& id : session.groupIDs) shiftLinkedTextClips(id, offset);
    selectClip(original.id);
    // selectClip has just chosen the dragged clip, so the selection from the start of the drag is
    // put back. Linked clips that only came along stay unselected, and the selected tracks are
    // taken from where the clips now lie.
    const auto mark = selectionMark();
    selectedClipIDs_ = session.selectedIDs;
    selectedTrackIDs_.clear();
    for (const auto& clip : *clips_) {
      if (session.selectedIDs.contains(clip.id) && clip.trackID) selectedTrackIDs_.insert(*clip.trackID);
    }
    noteSelection(mark);
    finishDrag(std::move(before));
    return;
  }

  if (draft.isReordering) {
    auto before = makeUndoState();
    // These point into *clips_ and are finished with before setClips replaces it; `reordered`
    // holds copies and can be used afterwards.
    std::vector<const VideoEditorClip*> laneOrder;
    std::vector<const VideoEditorClip*> lane;
    const VideoEditorClip* dragged = nullptr;
    for (const auto& clip : *clips_) {
      if (clip.trackID != original.trackID) continue;
      laneOrder.push_back(&clip);
      if (clip.id == original.id) {
        dragged = &clip;
      } else {
        lane.push_back(&clip);
      }
    }
    // An unset ID matches no clip, nor does that of one deleted since; either way the dragged clip
    // goes to the end of the lane.
    const auto place = std::find_if(lane.begin(), lane.end(), [&](const auto* c) { return c->id == draft.insertBeforeID; });
    lane.insert(place, dragged);
    const auto positions = reorderedPositions(laneOrder, lane, session.positions);
    std::vector<VideoEditorClip> reordered;
    for (const auto* clip : lane) {
      reordered.push_back(*clip);
      const auto position = positions.constFind(clip->id);
      reordered.back().timelineStart =
          position == positions.constEnd() ? std::nullopt : std::optional<double>(*position);
    }
    auto clips = *clips_;
    // Only the places this lane holds in the list are refilled, so clips of other tracks keep
    // theirs: A, X, B with the lane reordered to B, A becomes B, X, A.
    std::size_t next = 0;
    for (auto& clip : clips) {
      if (clip.trackID == original.trackID) clip = reordered[next++];
    }
    setClips(std::move(clips));
    // Unlike a group move, each clip here has its own shift, as neighbours give way in the other
    // direction.
    for (const auto& clip : reordered) {
      shiftLinkedTextClips(clip.id, clip.timelineStart.value_or(0) - session.positions.value(clip.id, 0));
    }
    selectClip(original.id);
    finishDrag(std::move(before));
    return;
  }

  // A click, or a drag that returns to its place, leaves no undo step.
  if (std::abs(draft.start - session.start) <= moveEpsilonSeconds && draft.trackID == original.trackID) return;
  auto before = makeUndoState();
  auto clips = *clips_;
  // All starts are fixed before the clip is taken out, so its removal can't pull the others along.
  for (auto& clip : clips) clip.timelineStart = pinned(clip.id);
  const auto it = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == original.id; });
  VideoEditorClip moved = *it;
  clips.erase(it);
  moved.timelineStart = draft.start;
  moved.trackID = draft.trackID;
  // Keeps the list in time order within the lane: the clip goes before the first one there that
  // starts later, or at the very end.
  const auto later = std::find_if(clips.begin(), clips.end(), [&](const auto& c) {
    return c.trackID == draft.trackID && c.timelineStart.value_or(0) > draft.start;
  });
  clips.insert(later, std::move(moved));
  setClips(std::move(clips));
  shiftLinkedTextClips(original.id, draft.start - session.start);
  selectClip(original.id);
  finishDrag(std::move(before));
}

// A complete drag in one call, so it follows the same rules: a group moves together, and
// neighbours stop the clip or are reordered. With a frame of 1/25 s, 3 frames are 0.12 s.
void VideoEditorModel::nudgeClip(const QUuid& clipID, int frames) {
  if (isClipLocked(clipID)) return;
  const auto frame = frameDuration(frameRate_);
  const double seconds = frames * static_cast<double>(frame.value) / static_cast<double>(frame.timescale);
  // A reach of microseconds: a nudge snaps to nothing.
  updateMove(clipID, 0, seconds, 1000000);
  endMove();
}

// Takes an absolute start and track. For a group these become offsets from the dragged clip: from
// lane 2 to lane 0 is -2. A track that isn't displayed counts as no change of lane.
void VideoEditorModel::placeClip(const QUuid& clipID, double start, const QUuid& trackID, double pointsPerSecond) {
  auto* session = moveSession(clipID);
  if (!session) return;
  if (session->groupIDs.size() > 1) {
    const int own = laneIndex(*session->original.trackID).value_or(0);
    const auto target = laneIndex(trackID);
    updateGroupMove(start - session->start, target ? *target - own : 0, pointsPerSecond);
  } else {
    updateSingleMove(start, trackID, pointsPerSecond);
  }
  endMove();
}

// Keeps one layout per track and replaces it when the scale differs. Only the scale is compared,
// so after a change to the clips the cached entry must be dropped for the new ones to show. The
// returned reference lasts as long as its entry.
const VideoEditorLaneLayout& VideoEditorModel::laneLayout(const QUuid& trackID, double pointsPerSecond) const {
  const auto cached = cachedLaneLayouts_.find(trackID);
  if (cached != cachedLaneLayouts_.end() && cached->second.pointsPerSecond == pointsPerSecond) return cached->second;
  return cachedLaneLayouts_.insert_or_assign(trackID, VideoEditorLaneLayout(clipsOnTrack(trackID), pointsPerSecond))
      .first->second;
}

// Applies an open move; it doesn't cancel it.
void VideoEditorModel::endDrags() {
  if (moveSession_) endMove();
  if (trimSession_) endTrim();
}

}  // namespace Orvanta
