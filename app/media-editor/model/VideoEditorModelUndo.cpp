// The edit cycle: snapshots, the undo rule, write-backs, undo and redo, the
// edit tail, the timeline extent and the rebuild request.
#include <QCoreApplication>

#include <algorithm>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/media-editor/projects/VideoEditorTimelineLayout.h"

namespace Orvanta {

namespace {

// Snapshots often share one list, so equal pointers settle it without comparing elements. Two null
// lists are equal; a null and an empty one are not.
template <typename T>
bool sameSharedList(const std::shared_ptr<const std::vector<T>>& a, const std::shared_ptr<const std::vector<T>>& b) {
  return a == b || (a && b && *a == *b);
}

}  // namespace

// pushUndo and performBatch rely on this to tell whether anything changed. A field of the state
// left out here would let a batch that changes only that field end without an undo step, a save or
// a rebuild.
bool operator==(const VideoEditorUndoState& a, const VideoEditorUndoState& b) {
  return sameSharedList(a.clips, b.clips) && sameSharedList(a.textClips, b.textClips) && a.tracks == b.tracks &&
         a.selectedClipID == b.selectedClipID && a.selectedClipIDs == b.selectedClipIDs &&
         a.selectedTextClipID == b.selectedTextClipID && a.selectedTextClipIDs == b.selectedTextClipIDs &&
         a.selectionKind == b.selectionKind && a.selectedTrackID == b.selectedTrackID &&
         a.selectedTrackIDs == b.selectedTrackIDs && a.timelineExtent == b.timelineExtent &&
         a.previewScale == b.previewScale && a.previewOffset == b.previewOffset && a.cropAspect == b.cropAspect &&
         a.frameRate == b.frameRate && a.captions == b.captions && a.burnsCaptions == b.burnsCaptions &&
         a.markers == b.markers && a.loopRange == b.loopRange;
}

// The clip and title lists are shared, not copied. That holds because they are const and the
// setters replace them whole, so an older snapshot keeps its content. The values are positional
// and must follow the order of the state's fields.
VideoEditorUndoState VideoEditorModel::makeUndoState() const {
  return {clips_,         textClips_,     tracks_,          selectedClipID_, selectedClipIDs_, selectedTextClipID_,
          selectedTextClipIDs_, selectionKind_, selectedTrackID_, selectedTrackIDs_, timelineExtent_, previewScale_,
          previewOffset_, cropAspect_,    frameRate_,       captions_,       burnsCaptions_,   markers_,
          loopRange_};
}

double VideoEditorModel::nowForUndo() const { return clock_->uptime(); }

// Takes the state from before the edit. Calls during a project's restoring or a batch are ignored;
// performBatch pushes one step for the whole batch instead.
void VideoEditorModel::pushUndo(VideoEditorUndoState before, std::optional<QString> key) {
  if (isRestoringProject_ || batchIsActive_) return;
  // Even an edit that merges into the last step ends the redo branch, as the undone states no
  // longer follow from the current one.
  redoStack_.clear();
  setCanRedo(false);
  const double now = nowForUndo();
  // Edits with the same key merge, and the step keeps the state from before the first. Each one
  // renews the time, so a long run stays a single step while its gaps are shorter than the window.
  // An edit without a key never merges.
  if (key && lastUndoKey_ == key && now - lastUndoTime_ < undoMergeWindowSeconds) {
    lastUndoTime_ = now;
    return;
  }
  // A state equal to the top one is not stacked again, as undoing it would change nothing.
  if (undoStack_.empty() || !(undoStack_.back() == before)) {
    undoStack_.push_back(std::move(before));
    if (undoStack_.size() > undoLimit) {
      // Past the limit the oldest steps are dropped.
      undoStack_.erase(undoStack_.begin(), undoStack_.begin() + static_cast<std::ptrdiff_t>(undoStack_.size() - undoLimit));
    }
  }
  lastUndoKey_ = std::move(key);
  lastUndoTime_ = now;
  setCanUndo(!undoStack_.empty());
}

// The next push starts a step of its own, even with the same key and within the window.
void VideoEditorModel::breakUndoCoalescing() {
  lastUndoKey_.reset();
  lastUndoTime_ = 0;
}

void VideoEditorModel::applyUndoState(const VideoEditorUndoState& state) {
  pause();
  breakUndoCoalescing();
  // Compares pointers, not contents: a list still shared with the snapshot keeps its layout caches
  // and sends no signal.
  if (clips_ != state.clips) {
    clips_ = state.clips;
    cachedLayout_.reset();
    cachedLaneLayouts_.clear();
    emit clipsChanged();
  }
  if (textClips_ != state.textClips) {
    textClips_ = state.textClips;
    cachedPreviewTitles_.reset();
    emit textClipsChanged();
  }
  assign(tracks_, state.tracks, &VideoEditorModel::tracksChanged);
  // Through the setters, so their follow-ups run; the sets come after them.
  const auto marked = selectionMark();
  setSelectedClipID(state.selectedClipID);
  selectedClipIDs_ = state.selectedClipIDs;
  setSelectedTextClipID(state.selectedTextClipID);
  selectedTextClipIDs_ = state.selectedTextClipIDs;
  selectionKind_ = state.selectionKind;
  setSelectedTrackID(state.selectedTrackID);
  selectedTrackIDs_ = state.selectedTrackIDs;
  noteSelection(marked);
  assign(timelineExtent_, state.timelineExtent, &VideoEditorModel::timelineExtentChanged);
  assign(previewScale_, state.previewScale, &VideoEditorModel::previewScaleChanged);
  assign(previewOffset_, state.previewOffset, &VideoEditorModel::previewOffsetChanged);
  assign(cropAspect_, state.cropAspect, &VideoEditorModel::cropAspectChanged);
  assign(frameRate_, state.frameRate, &VideoEditorModel::frameRateChanged);
  assign(captions_, state.captions, &VideoEditorModel::captionsChanged);
  assign(burnsCaptions_, state.burnsCaptions, &VideoEditorModel::burnsCaptionsChanged);
  markers_ = state.markers;
  loopRange_ = state.loopRange;
  publishMarkersAndLoop();
  // undo() and redo() have moved their entries between the stacks by now, so both flags match what
  // is left.
  setCanUndo(!undoStack_.empty());
  setCanRedo(!redoStack_.empty());
  constrainSelectionToAudioMode();
  editTail();
  requestTimelineRebuild();
}

void VideoEditorModel::undo() {
  // An open drag becomes its own step first, so it is what gets undone.
  endDrags();
  if (undoStack_.empty()) return;
  auto state = std::move(undoStack_.back());
  undoStack_.pop_back();
  // The current state goes to the other stack before the old one is applied, so that redo can
  // return to it.
  redoStack_.push_back(makeUndoState());
  applyUndoState(state);
}

void VideoEditorModel::redo() {
  // Committed later, an open drag would pin clips where they were before the
  // redo and take part of it back.
  endDrags();
  if (redoStack_.empty()) return;
  auto state = std::move(redoStack_.back());
  redoStack_.pop_back();
  undoStack_.push_back(makeUndoState());
  applyUndoState(state);
}

// Compares with the last published copies, so markers and loop may be changed several times and
// still give one signal each, or none if they end as they were.
void VideoEditorModel::publishMarkersAndLoop() {
  if (publishedMarkers_ != markers_) {
    publishedMarkers_ = markers_;
    emit markersChanged();
  }
  if (publishedLoopRange_ != loopRange_) {
    publishedLoopRange_ = loopRange_;
    emit loopRangeChanged();
  }
}

// The shared end of an edit: it publishes markers and loop, drops a selected gap and schedules the
// save. Inside a batch it does nothing, because performBatch calls it once at the end.
void VideoEditorModel::editTail() {
  if (batchIsActive_) return;
  publishMarkersAndLoop();
  if (selectedGapBeforeClipID_) {
    selectedGapBeforeClipID_.reset();
    emit selectionChanged();
  }
  if (!isRestoringProject_ && !hasShutDown_) scheduleProjectSave();
}

// The latest end among laid-out clips and titles. Captions do not count, so one running past the
// last clip does not lengthen the content.
double VideoEditorModel::contentDuration() const {
  // Clips whose track is not in the project do not count.
  const auto& layout = this->layout();
  double end = 0;
  for (const auto& track : tracks_) {
    for (int place : layout.laneIndices.value(track.id)) {
      const auto& clip = (*clips_)[static_cast<std::size_t>(place)];
      end = std::max(end, layout.positions.value(clip.id) + timelineLength(clip.timeMap));
    }
  }
  for (const auto& text : *textClips_) end = std::max(end, text.timelineStart + text.duration);
  return end;
}

// With content of 8 s and an extent of 12 s, the extent stays 12 unless it may shrink, and then
// becomes 8. Longer content always extends it.
void VideoEditorModel::updateTimelineExtent(bool mayShrink) {
  const double content = contentDuration();
  assign(timelineExtent_, mayShrink ? content : std::max(content, timelineExtent_),
         &VideoEditorModel::timelineExtentChanged);
}

void VideoEditorModel::stopRebuildWork() {
  rebuildStop_.request_stop();
  // A stop request cannot be taken back, so the next build needs a fresh source or it would begin
  // already stopped.
  rebuildStop_ = std::stop_source();
}

// Each request outdates the one before and restarts the delay, so a quick run of edits ends in one
// rebuild. Playback stops, and play() refuses to start while isRebuilding_ is set.
void VideoEditorModel::requestTimelineRebuild() {
  if (batchIsActive_) return;
  const int generation = ++rebuildGeneration_;
  // The running build's decodes would only hold working space the new one needs.
  stopRebuildWork();
  if (rebuildFailed_) {
    setFeedback(std::nullopt);
    rebuildFailed_ = false;
  }
  setPreparationStatus(QCoreApplication::translate("VideoEditor", "Rebuilding timeline\u2026"));
  assign(isRebuilding_, true, &VideoEditorModel::isRebuildingChanged);
  pause();
  // The composition is built by the media pipeline once it lands; until then
  // a rebuild ends without one, so export readiness stays false.
  rebuildTimer_ = clock_->startTimer(rebuildDelaySeconds, [this, generation] {
    // A newer request or a trim preview raises the generation, and this rebuild then has nothing
    // left to do.
    if (generation != rebuildGeneration_) return;
    [[maybe_unused]] auto run = finishRebuild(QPointer<VideoEditorModel>(this), generation);
  });
}

// A clip that is unknown, has no track or names a missing one counts as unlocked.
bool VideoEditorModel::isClipLocked(const QUuid& clipID) const {
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips_->end() || !clip->trackID) return false;
  const auto track = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == *clip->trackID; });
  return track != tracks_.end() && track->locked.value_or(false);
}

// An edit on a selected clip applies to the whole selection, on any other clip to that one alone.
// Clips on locked tracks drop out, so the result can be empty.
QSet<QUuid> VideoEditorModel::targetClipIDs(const QUuid& clipID) const {
  const QSet<QUuid> base = selectedClipIDs_.contains(clipID) ? selectedClipIDs_ : QSet<QUuid>{clipID};
  QSet<QUuid> lockedTracks;
  for (const auto& track : tracks_) {
    if (track.locked.value_or(false)) lockedTracks.insert(track.id);
  }
  QSet<QUuid> targets;
  for (const auto& clip : *clips_) {
    if (base.contains(clip.id) && !(clip.trackID && lockedTracks.contains(*clip.trackID))) targets.insert(clip.id);
  }
  return targets;
}

// Runs several edits as one undo step with one save and one rebuild. A nested batch joins the
// outer one, and a batch that leaves the state as it was has no follow-ups.
void VideoEditorModel::performBatch(const std::function<void()>& work) {
  if (batchIsActive_) {
    work();
    return;
  }
  auto before = makeUndoState();
  batchIsActive_ = true;
  work();
  // Lowered before the calls below, since pushUndo, editTail and requestTimelineRebuild all return
  // early while it is set.
  batchIsActive_ = false;
  if (makeUndoState() == before) return;
  pushUndo(std::move(before), std::nullopt);
  breakUndoCoalescing();
  updateTimelineExtent();
  editTail();
  requestTimelineRebuild();
}

// Computed on first use and kept until the clips are replaced. The reference dies with the cache,
// so it must not be held across setClips or applyUndoState.
const VideoEditorTimelineLayout& VideoEditorModel::layout() const {
  if (!cachedLayout_) cachedLayout_ = layOutTimeline(*clips_);
  return *cachedLayout_;
}

// An equal list still clears the caches but tells no view.
void VideoEditorModel::setClips(std::vector<VideoEditorClip> clips, VideoEditorObservedWrite write) {
  // Compared before the old list is replaced. With any other write mode the signal goes out even
  // for an equal list.
  const bool same = write == VideoEditorObservedWrite::whenChanged && clips_ && *clips_ == clips;
  clips_ = std::make_shared<const std::vector<VideoEditorClip>>(std::move(clips));
  cachedLayout_.reset();
  cachedLaneLayouts_.clear();
  if (!same) emit clipsChanged();
}

// Works like setClips, but the cache to drop is that of the preview titles; the layout is made
// from clips alone and stays.
void VideoEditorModel::setTextClips(std::vector<VideoEditorTextClip> textClips, VideoEditorObservedWrite write) {
  const bool same = write == VideoEditorObservedWrite::whenChanged && textClips_ && *textClips_ == textClips;
  textClips_ = std::make_shared<const std::vector<VideoEditorTextClip>>(std::move(textClips));
  cachedPreviewTitles_.reset();
  if (!same) emit textClipsChanged();
}

}  // namespace Orvanta
