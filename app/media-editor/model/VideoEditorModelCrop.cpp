// The selected clip's crop (scale, offset, reset), the viewer's live pinch
// and pan and their commit as one step, the crop and colour tables the
// preview renders from, and cutting clips in two.
#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipCopies.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

// Edits the crop of the selected video clip, feeds the crop that the preview shows, and cuts clips
// in two. A direct edit runs through applyCropScale or applyCropOffset, which write both the clip
// and the preview, and its setter then records the undo step. A gesture has three stages: a
// snapshot opens it, the updates change only the preview values and the preview's crop table, and
// the commit writes the clip once and records that first snapshot. The edits work on a copy of the
// clip list and hand it over whole through setClips.
bool VideoEditorModel::applyCropScale(double scale) {
  if (!selectedClipID_ || isClipLocked(*selectedClipID_)) return false;
  std::vector<VideoEditorClip> clips = *clips_;
  const auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == *selectedClipID_; });
  if (clip == clips.end() || clip->kind != VideoEditorMediaKind::video) return false;
  const double stored = std::clamp(scale, 1.0, 4.0);
  // Zooming out pulls the view back inside the picture.
  const VideoEditorPoint offset = cropOffsetWithin(clip->cropOffset, stored);
  if (stored == clip->cropScale && offset == clip->cropOffset) return false;
  clip->cropScale = stored;
  clip->cropOffset = offset;
  const QUuid id = clip->id;
  setClips(std::move(clips));
  assign(previewScale_, stored, &VideoEditorModel::previewScaleChanged);
  assign(previewOffset_, offset, &VideoEditorModel::previewOffsetChanged);
  updatePreviewCrop(id, stored, offset);
  return true;
}

// Returns false when nothing was written, so the caller can drop its snapshot. The offset is held
// to the room that the clip's stored scale leaves, not the scale a preview may be showing.
bool VideoEditorModel::applyCropOffset(double x, double y) {
  if (!selectedClipID_ || isClipLocked(*selectedClipID_)) return false;
  std::vector<VideoEditorClip> clips = *clips_;
  const auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == *selectedClipID_; });
  if (clip == clips.end() || clip->kind != VideoEditorMediaKind::video) return false;
  const VideoEditorPoint offset = cropOffsetWithin({x, y}, clip->cropScale);
  if (offset == clip->cropOffset) return false;
  clip->cropOffset = offset;
  // The id and scale are copied out first because the iterator points into the vector that is
  // about to be moved away.
  const QUuid id = clip->id;
  const double scale = clip->cropScale;
  setClips(std::move(clips));
  assign(previewOffset_, offset, &VideoEditorModel::previewOffsetChanged);
  updatePreviewCrop(id, scale, offset);
  return true;
}

void VideoEditorModel::setCropScale(double scale) {
  // std::clamp hands a NaN straight back, and a NaN equals nothing, so past this point it would
  // count as a change and be stored.
  if (!std::isfinite(scale)) return;
  // The snapshot must hold the crop as it was, so it is taken before the apply step. If that step
  // reports no change, the snapshot is discarded and no undo step appears.
  auto before = makeUndoState();
  if (!applyCropScale(scale)) return;
  // No clip id in the key: a zoom over several clips joins within the window.
  pushUndo(std::move(before), QStringLiteral("cropScale"));
  editTail();
}

void VideoEditorModel::setCropOffset(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  auto before = makeUndoState();
  if (!applyCropOffset(x, y)) return;
  // The key differs from the one for zooming, so a pan does not join a zoom step.
  pushUndo(std::move(before), QStringLiteral("cropOffset"));
  editTail();
}

void VideoEditorModel::resetCrop() {
  if (!selectedClipID_ || isClipLocked(*selectedClipID_)) return;
  std::vector<VideoEditorClip> clips = *clips_;
  const auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == *selectedClipID_; });
  if (clip == clips.end() || clip->kind != VideoEditorMediaKind::video) return;
  if (clip->cropScale == 1 && clip->cropOffset == VideoEditorPoint{}) return;
  auto before = makeUndoState();
  clip->cropScale = 1;
  clip->cropOffset = {};
  const QUuid id = clip->id;
  setClips(std::move(clips));
  assign(previewScale_, 1.0, &VideoEditorModel::previewScaleChanged);
  assign(previewOffset_, VideoEditorPoint{}, &VideoEditorModel::previewOffsetChanged);
  // Unlike the two setters this passes no key, so the reset has nothing by which to join earlier
  // crop edits.
  pushUndo(std::move(before), std::nullopt);
  editTail();
  updatePreviewCrop(id, 1, {});
}

// May be called on every move of a gesture: only the first call takes the snapshot, and later ones
// keep it, so undo goes back to before the whole gesture. For a locked clip, or one that is not
// video, no snapshot is made, and the preview updates take its absence as a refusal.
void VideoEditorModel::beginCropGesture() {
  if (cropGestureUndoState_ || !selectedClipID_ || isClipLocked(*selectedClipID_)) return;
  const auto clip =
      std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == *selectedClipID_; });
  if (clip == clips_->end() || clip->kind != VideoEditorMediaKind::video) return;
  cropGestureUndoState_ = makeUndoState();
}

void VideoEditorModel::updatePreviewCropScale(double scale) {
  if (!std::isfinite(scale)) return;
  beginCropGesture();
  if (!cropGestureUndoState_ || !cropGestureUndoState_->selectedClipID) return;
  // The id comes from the snapshot, not from the current selection, so a gesture stays with the
  // clip it began on even if the selection moves meanwhile.
  const QUuid id = *cropGestureUndoState_->selectedClipID;
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == id; });
  if (clip == clips_->end() || clip->kind != VideoEditorMediaKind::video) return;
  const double shown = std::clamp(scale, 1.0, 4.0);
  // Starts from the offset on screen, not the clip's, because a pan in the same gesture may have
  // moved it without writing the clip. A requested scale of 6 is shown as 4, and the offset is
  // then fitted to 4.
  const VideoEditorPoint offset = cropOffsetWithin(previewOffset_, shown);
  if (shown == previewScale_ && offset == previewOffset_) return;
  assign(previewScale_, shown, &VideoEditorModel::previewScaleChanged);
  assign(previewOffset_, offset, &VideoEditorModel::previewOffsetChanged);
  updatePreviewCrop(id, shown, offset);
}

void VideoEditorModel::updatePreviewCropOffset(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (selectedKeyframeProperty_ == VideoEditorKeyframeProperty::cropPan && selectedKeyframeID_) {
    // The drag moves the selected pan keyframe, not the clip's crop.
    beginKeyframeEdit();
    // Without a draft the drag ends here; falling through would move the clip's own crop instead.
    if (!keyframeDraft_) return;
    const VideoEditorPoint pan = cropOffsetWithin({x, y}, previewScale_);
    if (pan == VideoEditorPoint{keyframeDraft_->value, keyframeDraft_->y}) return;
    auto edited = *keyframeDraft_;
    // A pan keyframe keeps its horizontal part in value and its vertical part in y.
    edited.value = pan.x;
    edited.y = pan.y;
    updateKeyframeDraft(edited);
    return;
  }
  beginCropGesture();
  if (!cropGestureUndoState_ || !cropGestureUndoState_->selectedClipID) return;
  const QUuid id = *cropGestureUndoState_->selectedClipID;
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == id; });
  if (clip == clips_->end() || clip->kind != VideoEditorMediaKind::video) return;
  const VideoEditorPoint offset = cropOffsetWithin({x, y}, previewScale_);
  if (offset == previewOffset_) return;
  assign(previewOffset_, offset, &VideoEditorModel::previewOffsetChanged);
  updatePreviewCrop(id, previewScale_, offset);
}

void VideoEditorModel::commitCropGesture() {
  // Whatever ends a crop gesture ends a keyframe drag too, each its own step.
  commitKeyframeEdit();
  if (!cropGestureUndoState_) return;
  VideoEditorUndoState before = std::move(*cropGestureUndoState_);
  // The snapshot has to be cleared before the exits below, since syncPreviewCrop returns at once
  // while a crop gesture is open and the preview would keep the abandoned crop.
  cropGestureUndoState_.reset();
  std::vector<VideoEditorClip> clips = *clips_;
  const auto clip = before.selectedClipID ? std::find_if(clips.begin(), clips.end(),
                                                         [&](const auto& c) { return c.id == *before.selectedClipID; })
                                          : clips.end();
  // The gesture's clip is gone or no longer a picture: drop it.
  if (clip == clips.end() || clip->kind != VideoEditorMediaKind::video) {
    syncPreviewCrop();
    return;
  }
  // The clip may have been locked after the gesture began. syncPreviewCrop restores only the
  // preview scale and offset, so the stored crop is also written back to the table that the
  // updates changed.
  if (isClipLocked(clip->id)) {
    syncPreviewCrop();
    updatePreviewCrop(clip->id, clip->cropScale, clip->cropOffset);
    return;
  }
  const double scale = std::clamp(previewScale_, 1.0, 4.0);
  const VideoEditorPoint offset = cropOffsetWithin(previewOffset_, scale);
  // A gesture that ends where the clip already stands leaves no undo step.
  if (clip->cropScale == scale && clip->cropOffset == offset) return;
  clip->cropScale = scale;
  clip->cropOffset = offset;
  setClips(std::move(clips));
  pushUndo(std::move(before), std::nullopt);
  // Closes the step, so that a later edit is not folded into this gesture.
  breakUndoCoalescing();
  editTail();
}

// Replaces the clip's entry in the crop table and asks for a redraw of the paused frame. The pan
// animation and time map are read from the current clip list, so after an edit this sees what
// setClips stored. If the clip is not found, the entry carries the crop alone.
void VideoEditorModel::updatePreviewCrop(const QUuid& clipID, double scale, VideoEditorPoint offset) {
  VideoEditorPreviewCrop crop{scale, offset, {}, std::nullopt};
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip != clips_->end()) {
    crop.animation = clip->animation;
    crop.timeMap = clip->timeMap;
  }
  previewCropState_->set(clipID, std::move(crop));
  refreshPreviewFrame();
}

// Lists the clips that a cut at this timeline time would divide, on selected, unlocked tracks.
// Each candidate carries a copy of its clip and the cut as a fraction of the clip's length.
std::vector<VideoEditorSplitCandidate> VideoEditorModel::splittableClips(double time) const {
  std::vector<VideoEditorSplitCandidate> candidates;
  if (!std::isfinite(time) || selectionKind_ != VideoEditorSelectionKind::media) return candidates;
  // From two selected clips on, only those are cut. A single selected clip does not narrow the
  // cut, which then reaches every selected track.
  const bool onlySelected = selectedClipIDs_.size() >= 2;
  for (const auto& track : tracks_) {
    if (!selectedTrackIDs_.contains(track.id) || track.locked.value_or(false)) continue;
    double runningEnd = 0;
    for (const auto& clip : *clips_) {
      if (clip.trackID != track.id) continue;
      // A clip without a start follows the one before it, and a start inside the previous clip is
      // pushed to that clip's end. If the first clip ends at 4 and the next asks for 3 with length
      // 5, it runs from 4 to 9, and a cut at 6 gives (6 - 4) / 5 = 0.4.
      const double start = std::max(clip.timelineStart.value_or(runningEnd), runningEnd);
      const double length = timelineLength(clip.timeMap);
      // The end moves on before the selection test, because clips that are skipped still take up
      // room on the track.
      runningEnd = start + length;
      if (onlySelected && !selectedClipIDs_.contains(clip.id)) continue;
      // Both halves must keep at least the shortest span, so a cut on or too near an edge yields
      // no candidate.
      if (time - start >= shortestClipSpan && runningEnd - time >= shortestClipSpan) {
        candidates.push_back({clip, (time - start) / length});
      }
    }
  }
  return candidates;
}

void VideoEditorModel::splitClips(double time) {
  const auto candidates = splittableClips(time);
  if (candidates.empty()) return;
  auto before = makeUndoState();
  const auto selection = selectionMark();
  QSet<QUuid> selected = selectedClipIDs_;
  std::optional<QUuid> primary;
  std::vector<VideoEditorClip> clips = *clips_;
  for (const auto& candidate : candidates) {
    // Looked up by id each time, since every insert shifts the clips after it.
    const auto at = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == candidate.clip.id; });
    if (at == clips.end()) continue;
    auto parts = split(*at, candidate.fraction);
    if (!parts) continue;
    const QUuid right = parts->second.id;
    const std::optional<QUuid> track = parts->second.trackID;
    *at = std::move(parts->first);
    clips.insert(at + 1, std::move(parts->second));
    selected.remove(candidate.clip.id);
    selected.insert(right);
    // The right half on the primary track becomes the primary clip.
    if (track == selectedTrackID_) primary = right;
  }
  setClips(std::move(clips));
  if (primary) setSelectedClipID(primary);
  // Assigned after setSelectedClipID, so the full set of right halves and untouched clips is what
  // remains, whatever that call did to it.
  selectedClipIDs_ = selected;
  updateTimelineExtent(true);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  requestTimelineRebuild();
  noteSelection(selection);
}

void VideoEditorModel::splitClip(const QUuid& clipID, double fraction) {
  if (!std::isfinite(fraction) || isClipLocked(clipID)) return;
  const auto& current = *clips_;
  const auto clip = std::find_if(current.begin(), current.end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == current.end()) return;
  const auto position = timelinePosition(clipID);
  if (selectedClipIDs_.size() > 1 && selectedClipIDs_.contains(clipID) && position) {
    // A clip in a multiple selection turns its fraction into a timeline time, so that the whole
    // selection is cut at one moment. With position 10, length 4 and fraction 0.25, the cut falls
    // at 11.
    splitClips(*position + std::clamp(fraction, 0.0, 1.0) * timelineLength(clip->timeMap));
    return;
  }
  auto parts = split(*clip, fraction);
  // Tested before the snapshot, so a refused cut changes and records nothing.
  if (!parts) return;
  auto before = makeUndoState();
  const auto selection = selectionMark();
  const QUuid right = parts->second.id;
  std::vector<VideoEditorClip> clips = current;
  // The iterator belongs to the current list, so its distance from the start is carried over to
  // the copy.
  const auto at = clips.begin() + (clip - current.begin());
  *at = std::move(parts->first);
  clips.insert(at + 1, std::move(parts->second));
  setClips(std::move(clips));
  setSelectedClipID(right);
  updateTimelineExtent(true);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  requestTimelineRebuild();
  noteSelection(selection);
}

}  // namespace Orvanta
