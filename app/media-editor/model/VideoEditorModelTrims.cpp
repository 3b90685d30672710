// Snapping to edit points and the frame grid, the edit-point jump, and the
// trim drag: a live draft over the clip's whole source, written as one step.
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

namespace {

// Seven points on screen; below one point a second the reach stays 7 s.
double snapReachSeconds(double pointsPerSecond) { return pointsPerSecond >= 1 ? 7 / pointsPerSecond : 7; }

double frameSeconds(VideoEditorFrameRate rate) {
  const auto frame = frameDuration(rate);
  return static_cast<double>(frame.value) / static_cast<double>(frame.timescale);
}

}  // namespace

// An injected modifier source takes the place of the keyboard. Without a GUI application there is
// no keyboard to ask, so the key counts as up.
bool VideoEditorModel::optionHeld() const {
  if (modifierSource_) return modifierSource_().testFlag(Qt::AltModifier);
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

// Finds the nearest target in reach, or nothing when snapping is off or Option is held. At 100
// points a second the reach is 0.07 s, so a target at 2 s catches 2.06 but not 2.08. Of two
// equally near targets the earlier in the list wins.
std::optional<double> VideoEditorModel::snapped(double time, const std::vector<double>& targets,
                                                double pointsPerSecond) const {
  if (!snappingEnabled_ || optionHeld()) return std::nullopt;
  std::optional<double> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (double target : targets) {
    if (!std::isfinite(target)) continue;
    const double distance = std::abs(target - time);
    if (distance < bestDistance) {
      best = target;
      bestDistance = distance;
    }
  }
  if (!best || bestDistance > snapReachSeconds(pointsPerSecond)) return std::nullopt;
  return best;
}

double VideoEditorModel::alignedToFrame(double time) const {
  const double frame = frameSeconds(frameRate_);
  const double aligned = std::round(time / frame) * frame;
  return std::isfinite(aligned) ? std::max(aligned, 0.0) : 0.0;
}

std::vector<double> VideoEditorModel::snapTargets(const std::optional<QUuid>& excluding, bool includesPlayhead,
                                                  const QSet<QUuid>& excludedIDs) const {
  // An empty excluding leaves nothing out, because no id equals an empty optional.
  const auto left = [&](const QUuid& id) { return id != excluding && !excludedIDs.contains(id); };
  std::vector<double> targets{0};
  if (includesPlayhead) targets.push_back(currentTime_);
  const auto& positions = layout().positions;
  for (const auto& clip : *clips_) {
    // A clip without a track is not on the timeline.
    if (!clip.trackID || !left(clip.id)) continue;
    // A clip the layout gives no position counts as starting at 0.
    const double start = positions.value(clip.id, 0);
    targets.push_back(start);
    targets.push_back(start + timelineLength(clip.timeMap));
  }
  for (const auto& text : *textClips_) {
    // A title linked to the clip being trimmed stays where it is: its edges are targets.
    if (!left(text.id) || (text.linkedClipID && excludedIDs.contains(*text.linkedClipID))) continue;
    targets.push_back(text.timelineStart);
    targets.push_back(text.timelineStart + text.duration);
  }
  for (const auto& caption : captions_) {
    if (!left(caption.id)) continue;
    targets.push_back(caption.start);
    targets.push_back(caption.end);
  }
  return targets;
}

double VideoEditorModel::snappedTime(double time, const std::optional<QUuid>& excluding, bool includesPlayhead,
                                     double pointsPerSecond, bool alignsToFrames) const {
  const double t = std::isfinite(time) && time >= 0 ? time : 0;
  // Audio mode has no frame grid: times there stay where the snap or the pointer put them.
  const bool aligns = alignsToFrames && !isAudioMode_;
  if (const auto point = snapped(t, snapTargets(excluding, includesPlayhead), pointsPerSecond)) {
    // The grid comes after the snap and has the last word, so the result can lie up to half a
    // frame from the target.
    return aligns ? alignedToFrame(*point) : *point;
  }
  return aligns ? alignedToFrame(t) : t;
}

// The set sorts the edges and merges equal ones. Any direction that is not negative jumps forward,
// and with no point on that side the playhead stays.
void VideoEditorModel::jumpToEdit(int direction) {
  std::set<double> points{0, contentDuration()};
  const auto& positions = layout().positions;
  for (const auto& clip : *clips_) {
    const double start = positions.value(clip.id, 0);
    points.insert(start);
    points.insert(start + timelineLength(clip.timeMap));
  }
  for (const auto& text : *textClips_) {
    points.insert(text.timelineStart);
    points.insert(text.timelineStart + text.duration);
  }
  // Keeps rounding from trapping the jump on its own point: with the playhead at 5.000001 and
  // edges at 3 and 5, going back must reach 3, not 5.
  constexpr double slack = 0.00001;
  if (direction < 0) {
    const auto it = points.lower_bound(currentTime_ - slack);
    if (it != points.begin()) seek(*std::prev(it));
  } else if (const auto it = points.upper_bound(currentTime_ + slack); it != points.end()) {
    seek(*it);
  }
}

// Returns the open session of this clip or opens one; null for a locked or unknown clip. The
// pointer leads into trimSession_ and holds only until endTrim clears it.
VideoEditorModel::TrimSession* VideoEditorModel::trimSession(const QUuid& clipID) {
  if (isClipLocked(clipID)) return nullptr;
  if (trimSession_ && trimSession_->original.id == clipID) return &*trimSession_;
  // Another clip's drag is written first. That can replace the clip list, so the lookup below must
  // come after it.
  if (trimSession_) endTrim();
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips_->end()) return nullptr;
  const auto& layout = this->layout();
  TrimSession session;
  session.original = *clip;
  // Mapped over the whole source rather than the trimmed part, so an edge can also be dragged
  // outwards over material that was cut.
  session.map = buildTimeMap(0, clip->sourceDuration, clip->animation);
  session.positions = layout.positions;
  session.timelineStart = layout.positions.value(clipID, 0);
  session.latestEnd = std::numeric_limits<double>::infinity();
  if (clip->trackID) {
    // Lane order splits the neighbours: the ends of clips before this one set the earliest start,
    // and the starts of those after it set the latest end. With a neighbour ending at 4 s and the
    // next starting at 11 s, the clip may fill 4 to 11 s.
    bool before = true;
    for (int place : layout.laneIndices.value(*clip->trackID)) {
      const auto& other = (*clips_)[static_cast<std::size_t>(place)];
      if (other.id == clipID) {
        before = false;
        continue;
      }
      const double start = layout.positions.value(other.id, 0);
      if (before) {
        session.earliestStart = std::max(session.earliestStart, start + timelineLength(other.timeMap));
      } else {
        session.latestEnd = std::min(session.latestEnd, start);
      }
    }
  }
  // Collected once for the whole drag and without the clip itself, whose old edges would otherwise
  // catch the moving one.
  session.snapTargets = snapTargets(clipID, true);
  session.draft = {clip->trimStart, clip->trimEnd, timelineLength(clip->timeMap), session.timelineStart};
  trimSession_ = std::move(session);
  pause();
  emit isTrimmingChanged();
  return &*trimSession_;
}

// Needs an open session. The value is the seconds cut from the source at the dragged edge: trimEnd
// counts back from the source's end, so 2 on a 10 s source ends the clip at source second 8. The
// result is a draft; the clip list is written in endTrim.
VideoEditorModel::TrimDraft VideoEditorModel::applyTrimEdge(double value, bool isStart) {
  auto& session = *trimSession_;
  const auto& original = session.original;
  const auto& segments = session.map.fullSegments;
  const auto timeOf = [&](double source) { return timelineTimeAt(segments, source, 0); };
  const auto sourceOf = [&](double timeline) { return sourceTimeAt(segments, timeline); };
  const double source = original.sourceDuration;
  // Timeline time of the old start point within the full map. It corresponds to
  // session.timelineStart, and the difference converts between map and timeline.
  const double origin = timeOf(original.trimStart);
  double start = original.trimStart;
  double end = original.trimEnd;
  if (isStart) {
    // Not before the previous clip's end, nor within 0.05 s of the end point.
    const double earliest = sourceOf(std::max(origin - (session.timelineStart - session.earliestStart), 0.0));
    start = std::max(earliest, std::min(source - end - shortestClipSpan, value));
  } else {
    // The next clip's start as a source time. At plain speed, with the clip at 6 s, origin 3 and
    // the next clip at 11 s, it is 3 + 11 - 6 = 8, so a 10 s source must lose at least 2 s at its
    // end.
    const double latest = std::isfinite(session.latestEnd)
                              ? sourceOf(origin + session.latestEnd - session.timelineStart)
                              : source;
    end = std::max(value, source - std::min(latest, source));
  }
  // The start is settled first and the end is bounded by it, so the shortest span stays uncut. A
  // source shorter than that span ends with both trims at 0.
  start = std::clamp(start, 0.0, std::max(source - shortestClipSpan, 0.0));
  end = std::clamp(end, 0.0, std::max(source - start - shortestClipSpan, 0.0));
  const double startTime = timeOf(start);
  // The clip's start moves by as much as its start point moved in the map, so trimming the start
  // leaves the clip's end in place on the timeline.
  session.draft = {start, end, timeOf(source - end) - startTime, session.timelineStart + startTime - origin};
  showTrimPreview(isStart);
  return session.draft;
}

void VideoEditorModel::showTrimPreview(bool isStart) {
  const auto& original = trimSession_->original;
  const auto& draft = trimSession_->draft;
  if (original.kind != VideoEditorMediaKind::video || !player_) return;
  // On the drag's first picture the clip's own file replaces the composition. Waiting rebuilds and
  // visual refreshes are cancelled and outdated by their generations, or they could put the
  // composition back mid-drag.
  if (!trimPreviewSourceTime_) {
    pause();
    ++rebuildGeneration_;
    rebuildTimer_.reset();
    ++visualGeneration_;
    visualTimer_.reset();
    assign(isRebuilding_, false, &VideoEditorModel::isRebuildingChanged);
    // Left set, it would let activateSuspendedPreview load the composition over the clip's file.
    previewIsSuspended_ = false;
    // A reversed clip's edges are times of its reversed copy.
    player_->loadSource(playbackURL(original));
  }
  // The end edge shows the last frame before the end point.
  constexpr double tick = 1.0 / 600;
  const double source = original.sourceDuration;
  // A 10 s source with 2 s cut at its end shows 8 - 1/600, about 7.998 s, though never a time
  // before the start point.
  double time = isStart ? draft.start : std::max(std::max(source - draft.end, draft.start) - tick, draft.start);
  time = std::max(std::min(time, source - tick), 0.0);
  trimPreviewSourceTime_ = time;
  // That frame is shown or on its way.
  if (trimPreviewSeekLatest_ == time) return;
  trimPreviewSeekLatest_ = time;
  if (!trimPreviewSeekActive_) startTrimPreviewSeek();
}

// One seek runs at a time. Targets arriving meanwhile only overwrite trimPreviewSeekLatest_, and
// the completion goes straight to the newest, skipping those between.
void VideoEditorModel::startTrimPreviewSeek() {
  const double target = *trimPreviewSeekLatest_;
  trimPreviewSeekActive_ = target;
  const int generation = trimPreviewSeekGeneration_;
  const QPointer<VideoEditorModel> model(this);
  player_->seeking.seek({target, 0}, [model, generation, target] {
    if (!model || model->trimPreviewSeekGeneration_ != generation) return;
    model->trimPreviewSeekActive_.reset();
    if (model->trimPreviewSeekLatest_ != target) model->startTrimPreviewSeek();
  });
}

void VideoEditorModel::endTrimPreview() {
  if (!trimPreviewSourceTime_) return;
  trimPreviewSourceTime_.reset();
  trimPreviewSeekActive_.reset();
  trimPreviewSeekLatest_.reset();
  // A completion still on its way carries the old generation and is ignored, so it cannot seek in
  // the composition loaded below.
  ++trimPreviewSeekGeneration_;
  if (!player_ || !composition_) return;
  player_->loadComposition();
  seekPlayer(std::min(currentTime_, duration()), 0);
}

// Takes the dragged edge from source to timeline time, snaps and aligns it there, and maps it
// back. At plain speed, with the clip at 6 s and trimStart 3, a value of 4 is 7 s on the timeline;
// a target at 7.05 and 25 frames a second make it 7.04, so the trim becomes 4.04.
std::optional<VideoEditorModel::TrimDraft> VideoEditorModel::updateTrim(const QUuid& clipID, bool isStart, double value,
                                                                        double pointsPerSecond) {
  if (!std::isfinite(value)) return std::nullopt;
  auto* session = trimSession(clipID);
  if (!session) return std::nullopt;
  const auto& original = session->original;
  const auto& segments = session->map.fullSegments;
  const double edge = isStart ? value : original.sourceDuration - value;
  const double e = timelineTimeAt(segments, edge, 0);
  const double p = session->timelineStart + e - timelineTimeAt(segments, original.trimStart, 0);
  double t = std::isfinite(p) ? std::max(p, 0.0) : 0.0;
  if (const auto point = snapped(t, session->snapTargets, pointsPerSecond)) t = *point;
  if (original.kind == VideoEditorMediaKind::video && !isAudioMode_) t = alignedToFrame(t);
  // Only the shift made by snapping, the grid and the clamp is added, since e counts in the full
  // map and t on the timeline.
  const double moved = sourceTimeAt(segments, e + (t - p));
  return applyTrimEdge(isStart ? moved : original.sourceDuration - moved, isStart);
}

void VideoEditorModel::endTrim() {
  if (trimSession_) {
    const TrimSession session = std::move(*trimSession_);
    // Cleared before the clips are written, so that a slot on clipsChanged calling selectedClip
    // gets the written clip rather than the draft over it.
    trimSession_.reset();
    const auto& draft = session.draft;
    const auto& original = session.original;
    // The clip may have been removed or its track locked during the drag; the draft is then
    // dropped. An unmoved edge makes no undo step either.
    const bool present = std::any_of(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == original.id; });
    if (present && !isClipLocked(original.id) &&
        (draft.start != original.trimStart || draft.end != original.trimEnd)) {
      auto before = makeUndoState();
      auto clips = *clips_;
      for (auto& clip : clips) {
        // Every clip is pinned to its position from the start of the drag, so the new length does
        // not shift the others. One without a position there is left unpinned.
        const auto found = session.positions.constFind(clip.id);
        clip.timelineStart = found == session.positions.constEnd() ? std::nullopt : std::optional<double>(*found);
        if (clip.id != original.id) continue;
        clip.trimStart = draft.start;
        clip.trimEnd = draft.end;
        clip.timeMap = buildTimeMap(clip.trimStart, clip.sourceDuration - clip.trimEnd, clip.animation);
        clip.timelineStart = draft.timelineStart;
        capFades(clip);
      }
      setClips(std::move(clips));
      pushUndo(std::move(before), std::nullopt);
    }
    emit isTrimmingChanged();
  }
  endTrimPreview();
  breakUndoCoalescing();
  updateTimelineExtent();
  editTail();
  // Asked for even when nothing was written, because showTrimPreview may have cancelled a rebuild
  // that was still waiting.
  requestTimelineRebuild();
}

// A copy of the selected clip with the open draft laid over it, so a reader follows the drag
// before anything is written. Empty when the selected id is no longer in the list.
std::optional<VideoEditorClip> VideoEditorModel::selectedClip() const {
  if (!selectedClipID_) return std::nullopt;
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == *selectedClipID_; });
  if (clip == clips_->end()) return std::nullopt;
  VideoEditorClip shown = *clip;
  if (trimSession_ && trimSession_->original.id == shown.id) {
    const auto& draft = trimSession_->draft;
    // Compared before the trims are overwritten below; the time map is rebuilt only when an edge
    // has moved.
    if (draft.start != shown.trimStart || draft.end != shown.trimEnd) {
      shown.timeMap = buildTimeMap(draft.start, shown.sourceDuration - draft.end, shown.animation);
    }
    shown.trimStart = draft.start;
    shown.trimEnd = draft.end;
    shown.timelineStart = draft.timelineStart;
  }
  return shown;
}

}  // namespace Orvanta
