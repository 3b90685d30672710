// Crop-pan and speed keyframes: adding, deleting and selecting them, and the
// drag of the selected one, which changes only a draft until its commit.
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

namespace {

// The limit is also written out in the feedback text of addKeyframe, so the two must change
// together.
constexpr std::size_t keyframesPerProperty = 64;
// Closer than this, two keyframes are the same point; a drag keeps this apart.
constexpr double keyframeSpacing = 0.001;

}  // namespace

// Works on whichever clip it is handed: a copy about to be published with setClips, or the
// throwaway copy behind a draft. Both therefore get the same sanitizing and the same time map.
// Nothing is published here.
void VideoEditorModel::setKeyframes(VideoEditorClip& clip, std::vector<VideoEditorKeyframe> keyframes,
                                    VideoEditorKeyframeProperty property) {
  // Copied before the write below; references would compare the new values with themselves and the
  // time map would go stale.
  const auto speed = clip.animation.speed;
  const double rate = clip.animation.rate;
  keyframesOf(clip.animation, property) = sanitizedKeyframes(std::move(keyframes), property);
  if (clip.animation.speed != speed || clip.animation.rate != rate) {
    // trimEnd is an amount cut off the end, not a position: a 10 s source with trimStart 1 and
    // trimEnd 2 is mapped from 1 to 8.
    clip.timeMap = buildTimeMap(clip.trimStart, clip.sourceDuration - clip.trimEnd, clip.animation);
  }
}

// `before` has to be taken by the caller ahead of its setClips; a state made here would already
// hold the change.
void VideoEditorModel::commitRetiming(VideoEditorUndoState before, VideoEditorKeyframeProperty property) {
  pushUndo(std::move(before), std::nullopt);
  finishRetiming(property);
}

void VideoEditorModel::finishRetiming(VideoEditorKeyframeProperty property) {
  breakUndoCoalescing();
  // Only speed changes how long clips last, so the timeline work is kept to that case. A pan
  // keyframe just needs the preview crop refreshed.
  if (property == VideoEditorKeyframeProperty::speed) {
    // The lengths moved: every fade is kept within its clip.
    auto clips = *clips_;
    for (auto& clip : clips) capFades(clip);
    if (clips != *clips_) setClips(std::move(clips));
    updateTimelineExtent();
    requestTimelineRebuild();
  } else if (const auto clip = selectedClip()) {
    updatePreviewCrop(clip->id, clip->cropScale, clip->cropOffset);
  }
  editTail();
}

void VideoEditorModel::setKeyframeDraft(std::optional<VideoEditorKeyframe> draft) {
  assign(keyframeDraft_, std::move(draft), &VideoEditorModel::keyframeDraftChanged);
}

// Leaves the draft and selectedKeyframeProperty_ alone, so a caller that removes the keyframe
// itself clears the draft too.
void VideoEditorModel::clearKeyframeSelection() {
  if (!selectedKeyframeID_) return;
  selectedKeyframeID_.reset();
  emit keyframeSelectionChanged();
}

// Adds a keyframe, or overwrites the one already at that point. `time` counts from the clip's
// start on the timeline and defaults to the playhead; left-out values are taken from what the clip
// shows there now. Returns nothing, with no edit made, for a locked or unknown clip, a pan on
// anything but video, a number that isn't finite, or a full list.
std::optional<QUuid> VideoEditorModel::addKeyframe(VideoEditorKeyframeProperty property, const QUuid& clipID,
                                                   std::optional<double> time, std::optional<double> value,
                                                   std::optional<double> y, const VideoEditorKeyframeCurve& curve) {
  if (isClipLocked(clipID)) return std::nullopt;
  const auto found = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (found == clips_->end()) return std::nullopt;
  // A copy, because its values are still read after selectClip below.
  const VideoEditorClip clip = *found;
  if (property == VideoEditorKeyframeProperty::cropPan && clip.kind != VideoEditorMediaKind::video) return std::nullopt;
  const double start = layout().positions.value(clipID, 0);
  // With the playhead at 12 and the clip starting at 10, the clip time is 2.
  const double clipTime = time.value_or(currentTime_ - start);
  if (!std::isfinite(clipTime) || (value && !std::isfinite(*value)) || (y && !std::isfinite(*y))) return std::nullopt;
  // Keyframes are stored in source time, so changing the speed leaves them at the same moment of
  // the media.
  const double source = sourceTimeAt(clip.timeMap.segments, clipTime);

  auto keyframes = keyframesOf(clip, property);
  const auto same = std::find_if(keyframes.begin(), keyframes.end(),
                                 [&](const auto& k) { return std::abs(k.time - source) < keyframeSpacing; });
  // The limit stops only new points: with 64 keyframes, one of them can still be overwritten.
  if (same == keyframes.end() && keyframes.size() >= keyframesPerProperty) {
    setFeedback(QCoreApplication::translate("VideoEditor", "Maximum 64 keyframes per property."));
    return std::nullopt;
  }
  selectClip(clipID);

  const double bound = cropOffsetLimit(clip.cropScale);
  // Defaulting to the interpolated pan means a new point without values keeps the picture where it
  // was at that moment. With nothing to interpolate, the clip's fixed crop offset serves.
  const auto pan = interpolatedValue(clip.animation.pan, source, clip.timeMap);
  VideoEditorKeyframe keyframe;
  // An overwritten keyframe keeps its ID, so a selection of it still holds. Its time does change:
  // adding at 2.0004 over one at 2.0 leaves a single keyframe at 2.0004.
  keyframe.id = same != keyframes.end() ? same->id : QUuid::createUuid();
  keyframe.time = source;
  keyframe.y = y.value_or(std::clamp(pan ? pan->y : clip.cropOffset.y, -bound, bound));
  if (property == VideoEditorKeyframeProperty::cropPan) {
    keyframe.value = value.value_or(std::clamp(pan ? pan->x : clip.cropOffset.x, -bound, bound));
    // The defaults are already within bounds; this catches values passed in. With a bound of 0.25,
    // a value of 0.4 is stored as 0.25.
    keyframe.value = std::clamp(keyframe.value, -bound, bound);
    keyframe.y = std::clamp(keyframe.y, -bound, bound);
  } else {
    // rateAt is asked by timeline time, so the source time is mapped back first. The default is
    // the rate already in force there.
    const double at = timelineTimeAt(clip.timeMap.fullSegments, source, clip.timeMap.origin);
    keyframe.value = value.value_or(rateAt(clip.timeMap.segments, at));
  }
  keyframe.curve = curve;
  if (same != keyframes.end()) {
    *same = keyframe;
  } else {
    keyframes.push_back(keyframe);
  }

  // Taken once the clip is selected but before the clips change, so undo returns to this clip with
  // its old keyframes.
  auto before = makeUndoState();
  auto clips = *clips_;
  auto target = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clipID; });
  setKeyframes(*target, std::move(keyframes), property);
  setClips(std::move(clips));
  commitRetiming(std::move(before), property);
  // Comes last because selectKeyframe looks the ID up in the published clips; it also moves the
  // playhead onto the keyframe.
  selectKeyframe(keyframe.id, property, clipID);
  return keyframe.id;
}

void VideoEditorModel::deleteKeyframe(const QUuid& keyframeID, VideoEditorKeyframeProperty property,
                                      const QUuid& clipID) {
  if (isClipLocked(clipID)) return;
  auto clips = *clips_;
  const auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips.end()) return;
  auto before = makeUndoState();
  auto keyframes = keyframesOf(*clip, property);
  std::erase_if(keyframes, [&](const auto& k) { return k.id == keyframeID; });
  setKeyframes(*clip, std::move(keyframes), property);
  setClips(std::move(clips));
  // Deleting some other keyframe leaves the selection as it is. If an edit of this one was open,
  // commitKeyframeEdit later finds no draft and ends without touching the clips.
  if (selectedKeyframeID_ == keyframeID) {
    clearKeyframeSelection();
    setKeyframeDraft(std::nullopt);
  }
  commitRetiming(std::move(before), property);
}

void VideoEditorModel::selectKeyframe(const QUuid& keyframeID, VideoEditorKeyframeProperty property,
                                      const QUuid& clipID) {
  // Must run before the selection changes: the commit reads selectedKeyframeProperty_, and it
  // drops the edit if another clip is selected by then.
  commitKeyframeEdit();
  selectClip(clipID);
  const auto clip = selectedClip();
  if (!clip) return;
  const auto& keyframes = keyframesOf(*clip, property);
  const auto keyframe = std::find_if(keyframes.begin(), keyframes.end(), [&](const auto& k) { return k.id == keyframeID; });
  if (keyframe == keyframes.end()) return;
  // The signal is sent only for a real change, but the seek below runs each time, so selecting the
  // same keyframe again brings the playhead back to it.
  if (selectedKeyframeID_ != keyframeID || selectedKeyframeProperty_ != property) {
    selectedKeyframeID_ = keyframeID;
    selectedKeyframeProperty_ = property;
    emit keyframeSelectionChanged();
  }
  // The keyframe's source time is turned into time within the clip and added to the clip's start:
  // a clip at 10 with the keyframe 3 s in seeks to 13.
  seek(layout().positions.value(clip->id, 0) +
       timelineTimeAt(clip->timeMap.fullSegments, keyframe->time, clip->timeMap.origin));
  if (property == VideoEditorKeyframeProperty::cropPan) {
    assign(previewOffset_, VideoEditorPoint{keyframe->value, keyframe->y}, &VideoEditorModel::previewOffsetChanged);
  }
}

void VideoEditorModel::beginKeyframeEdit() {
  // An edit already open keeps its first undo state, so repeated calls during a drag don't move
  // the point that undo returns to.
  if (keyframeEditUndoState_ || !selectedClipID_ || !selectedKeyframeID_ || isClipLocked(*selectedClipID_)) return;
  const auto clip = selectedClip();
  if (!clip) return;
  const auto& keyframes = keyframesOf(*clip, selectedKeyframeProperty_);
  const auto keyframe =
      std::find_if(keyframes.begin(), keyframes.end(), [&](const auto& k) { return k.id == *selectedKeyframeID_; });
  if (keyframe == keyframes.end()) return;
  // Playback stops and the undo state is stored only once the keyframe is known to exist; a failed
  // start changes nothing.
  pause();
  keyframeEditUndoState_ = makeUndoState();
  setKeyframeDraft(*keyframe);
}

// Takes one step of the drag. The clips stay as they were; only the draft and, for a pan, the
// preview follow, and commitKeyframeEdit writes the result.
void VideoEditorModel::updateKeyframeDraft(const VideoEditorKeyframe& edited) {
  if (!selectedClipID_ || isClipLocked(*selectedClipID_)) return;
  beginKeyframeEdit();
  const auto clip = selectedClip();
  if (!clip || edited.id != selectedKeyframeID_) return;
  const auto property = selectedKeyframeProperty_;
  // Read from the published clip, not from the last draft, so the neighbours that limit the drag
  // stay fixed throughout.
  auto keyframes = keyframesOf(*clip, property);
  const auto place = std::find_if(keyframes.begin(), keyframes.end(), [&](const auto& k) { return k.id == edited.id; });
  if (place == keyframes.end()) return;
  const std::size_t index = static_cast<std::size_t>(place - keyframes.begin());
  VideoEditorKeyframe limited = edited;
  if (property == VideoEditorKeyframeProperty::cropPan) {
    const double bound = cropOffsetLimit(clip->cropScale);
    limited.value = std::clamp(limited.value, -bound, bound);
    limited.y = std::clamp(limited.y, -bound, bound);
  }
  // Between neighbours at 2 and 5 the keyframe may move from 2.001 to 4.999, so it can't pass
  // either. The first and last are held by the trimmed ends of the clip instead.
  const double lower = index == 0 ? clip->trimStart : keyframes[index - 1].time + keyframeSpacing;
  const double upper = index + 1 == keyframes.size() ? clip->sourceDuration - clip->trimEnd
                                                     : keyframes[index + 1].time - keyframeSpacing;
  // std::clamp would be undefined with the limits crossed, as between neighbours at 2.000 and
  // 2.001, where lower is 2.001 and upper 2.000. This form gives lower then, and for a NaN time as
  // well.
  limited.time = std::min(std::max(lower, limited.time), std::max(upper, lower));
  *place = limited;
  VideoEditorClip shown = *clip;
  setKeyframes(shown, std::move(keyframes), property);
  const auto& cleaned = keyframesOf(shown, property);
  const auto drafted = std::find_if(cleaned.begin(), cleaned.end(), [&](const auto& k) { return k.id == edited.id; });
  // Sanitizing may drop or alter the keyframe; the draft takes what is left of it, or nothing.
  setKeyframeDraft(drafted == cleaned.end() ? std::nullopt : std::optional<VideoEditorKeyframe>(*drafted));
  // A speed draft isn't played in the preview; it takes effect at the commit.
  if (property != VideoEditorKeyframeProperty::cropPan || !keyframeDraft_) return;
  assign(previewOffset_, VideoEditorPoint{limited.value, limited.y}, &VideoEditorModel::previewOffsetChanged);
  // The draft's animation goes with the published time map, which still fits because a pan changes
  // no lengths.
  previewCropState_->set(shown.id, {shown.cropScale, shown.cropOffset, shown.animation, clip->timeMap});
  seekPlayer(layout().positions.value(shown.id, 0) +
                 timelineTimeAt(clip->timeMap.fullSegments, limited.time, clip->timeMap.origin),
             0);
}

// Without an open edit this does nothing, so selectKeyframe can call it each time.
void VideoEditorModel::commitKeyframeEdit() {
  if (!keyframeEditUndoState_) return;
  VideoEditorUndoState before = std::move(*keyframeEditUndoState_);
  // Moving the state out leaves the optional engaged, so it needs this reset; otherwise the edit
  // would still count as open.
  keyframeEditUndoState_.reset();
  const auto property = selectedKeyframeProperty_;
  auto clips = *clips_;
  // Looks for the clip that was selected when the edit began, which need not be the one selected
  // now.
  const auto clip = before.selectedClipID ? std::find_if(clips.begin(), clips.end(),
                                                         [&](const auto& c) { return c.id == *before.selectedClipID; })
                                          : clips.end();
  if (clip == clips.end()) {
    setKeyframeDraft(std::nullopt);
    return;
  }
  if (selectedClipID_ != before.selectedClipID) {
    // Another clip was selected meanwhile: the edit is dropped.
    if (property == VideoEditorKeyframeProperty::cropPan) {
      // The preview was showing the draft, so the stored crop has to be put back.
      syncPreviewCrop();
      updatePreviewCrop(clip->id, clip->cropScale, clip->cropOffset);
    }
    setKeyframeDraft(std::nullopt);
    return;
  }
  // Copied first, since clearing the draft on the next line would lose it.
  const auto draft = keyframeDraft_;
  setKeyframeDraft(std::nullopt);
  if (isClipLocked(clip->id) || !draft) return;
  auto keyframes = keyframesOf(*clip, property);
  const auto place = std::find_if(keyframes.begin(), keyframes.end(), [&](const auto& k) { return k.id == draft->id; });
  // A drag that ends where it began leaves no undo step.
  if (place == keyframes.end() || *place == *draft) return;
  *place = *draft;
  setKeyframes(*clip, std::move(keyframes), property);
  setClips(std::move(clips));
  // `before` dates from the start of the edit, so the whole drag is undone in one step.
  commitRetiming(std::move(before), property);
}

}  // namespace Orvanta
