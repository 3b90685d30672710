// Before another project is put in place: every piece of work that could
// still write into the model is stopped or made stale, and everything the
// open project filled goes back to its first value, so nothing of it leaks
// into the next one. The mode, the view settings, the clipboard and the
// project list are the user's, not the project's, and stay.
#include <utility>

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

void VideoEditorModel::resetForProjectSwitch() {
  const auto selection = selectionMark();
  // The player, its timer and the end observer stop before anything is cleared.
  pause();
  previewReleaseTimer_.reset();
  previewIsSuspended_ = false;

  // Export, waveforms and imports go stale; the old project's derived files
  // go with their last holder.
  cancelBackgroundWork();
  isExporting_ = false;
  exportProgress_ = 0;
  exportResultMessage_.reset();

  // The rebuild in flight finds its generation moved on.
  rebuildTimer_.reset();
  visualTimer_.reset();
  ++visualGeneration_;
  audioMixRefreshTimer_.reset();

  if (player_) player_->releaseItem();
  composition_.reset();
  compositionSources_.clear();
  audioMix_ = {};
  videoComposition_.reset();

  previewCropState_->removeAll();
  previewColorState_->removeAll();
  colorPreviewTimer_.reset();

  cropGestureUndoState_.reset();
  clearKeyframeSelection();
  setKeyframeDraft(std::nullopt);
  keyframeEditUndoState_.reset();

  audioLanes_.clear();
  preMuteVolumes_.clear();

  setClips({});
  markers_.clear();
  loopRange_.reset();
  publishMarkersAndLoop();
  setPreparationStatus(std::nullopt);
  setPreparationProgress(std::nullopt);
  rebuildFailed_ = false;
  builtGeneration_ = -1;
  ++rebuildGeneration_;

  // A seek of the old item completes into a new generation of the seeker.
  playbackSeekPending_ = false;
  assign(isScrubbing_, false, &VideoEditorModel::isScrubbingChanged);
  playsAfterSeeking_ = false;

  setTextClips({});
  captions_.clear();
  emit captionsChanged();

  if (std::exchange(trimSession_, std::nullopt)) emit isTrimmingChanged();
  if (std::exchange(moveSession_, std::nullopt)) emit isMovingChanged();
  setLinkedMoveOffsets({});
  setGroupMoveTrackOffset(0);

  selectedCaptionID_.reset();
  assign(burnsCaptions_, true, &VideoEditorModel::burnsCaptionsChanged);
  assign(frameRate_, VideoEditorFrameRate::fps30, &VideoEditorModel::frameRateChanged);

  outputMeter_->removeAll();

  tracks_.clear();
  emit tracksChanged();

  setSelectedClipID(std::nullopt);
  setSelectedTextClipID(std::nullopt);
  selectionKind_ = VideoEditorSelectionKind::media;
  setSelectedTrackID(std::nullopt);
  noteSelection(selection);

  emit durationChanged();
  assign(timelineExtent_, 0.0, &VideoEditorModel::timelineExtentChanged);
  setCurrentTime(0);

  trimPreviewSourceTime_.reset();
  ++trimPreviewSeekGeneration_;
  trimPreviewSeekActive_.reset();
  trimPreviewSeekLatest_.reset();

  assign(previewScale_, 1.0, &VideoEditorModel::previewScaleChanged);
  assign(previewOffset_, VideoEditorPoint{}, &VideoEditorModel::previewOffsetChanged);
  assign(cropAspect_, VideoEditorCropAspect::widescreen, &VideoEditorModel::cropAspectChanged);
  setFeedback(std::nullopt);
  assign(isImporting_, false, &VideoEditorModel::isImportingChanged);
  assign(isRebuilding_, false, &VideoEditorModel::isRebuildingChanged);

  // Linux grants file access without security scopes; only the bookmark
  // bytes carried from the archive are the project's.
  bookmarkDataByURL_.clear();
}

void VideoEditorModel::clearUndoHistory() {
  undoStack_.clear();
  redoStack_.clear();
  setCanUndo(false);
  setCanRedo(false);
  breakUndoCoalescing();
}

}  // namespace Orvanta
