// Edits of the open project that land here: the crop aspect, the project's name, the captions and the clip selection. Every
// number is tested for finiteness before any clamp, so a NaN never reaches
// the project (nor blocks its save).
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorSubtitles.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

// Applies project edits to the crop aspect, name, captions, clip order and audio-mode selection,
// and keeps the preview crop in step with the playhead. Undoable edits follow one order: refuse or
// ignore the input, take a snapshot, assign the new value, push the snapshot, then run editTail.
// Caption edits build a changed copy and assign it only once its timing has passed, relying on a
// list sorted by start without overlaps. Changes that affect the picture also schedule a visual
// refresh. In audio mode the visible tracks are worked out first, and the selection is then cut
// down to them.
double levelWithin(double value, double low, double high) { return std::min(std::max(value, low), high); }

}  // namespace

void VideoEditorModel::setCropAspect(VideoEditorCropAspect aspect) {
  if (aspect == cropAspect_) return;
  // Taken before the assignment, so that undo brings back the old aspect.
  auto before = makeUndoState();
  assign(cropAspect_, aspect, &VideoEditorModel::cropAspectChanged);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  // The frame changes, the timeline does not.
  scheduleVisualRefresh();
}

// A rename takes no snapshot and so is not an undo step; it only schedules a save. None is
// scheduled while a project is being restored or after shutdown.
void VideoEditorModel::setProjectName(const QString& name) {
  assign(projectName_, name, &VideoEditorModel::projectNameChanged);
  // A batch saves once at its end.
  if (batchIsActive_) return;
  if (selectedGapBeforeClipID_) {
    selectedGapBeforeClipID_.reset();
    emit selectionChanged();
  }
  if (!isRestoringProject_ && !hasShutDown_) scheduleProjectSave();
}

void VideoEditorModel::syncPreviewCrop() {
  // A pinch, pan or keyframe drag under way owns the preview until it ends;
  // a seek meanwhile (a loop wrap, the end of playback) must not undo it.
  if (cropGestureUndoState_ || keyframeEditUndoState_) return;
  // During a trim the clip as trimmed so far: its pan is read through the
  // draft's time map.
  const std::optional<VideoEditorClip> clip = selectedClip();
  // With no clip or a sound clip there is nothing to crop, so the preview returns to scale 1 and
  // no offset.
  if (!clip || clip->kind == VideoEditorMediaKind::audio) {
    assign(previewScale_, 1.0, &VideoEditorModel::previewScaleChanged);
    assign(previewOffset_, VideoEditorPoint{}, &VideoEditorModel::previewOffsetChanged);
    return;
  }
  assign(previewScale_, clip->cropScale, &VideoEditorModel::previewScaleChanged);
  // The playhead is turned into time within the clip and then, through its segments, into source
  // time, which the pan is read at. With a start of 10 and a playhead at 12, the lookup is made 2
  // seconds into the clip.
  const double start = timelineIndex().positions.value(clip->id, 0);
  const double source = sourceTimeAt(clip->timeMap.segments, currentTime_ - start);
  const auto panned = Orvanta::interpolatedValue(clip->animation.pan, source, &clip->timeMap);
  // When the animation gives no pan value, the clip's fixed offset applies.
  const VideoEditorPoint offset = panned.value_or(clip->cropOffset);
  // The picture may move by half of what the scale adds: 0.5 either way at scale 2, 1.5 at scale
  // 4, and nothing at scale 1. The limit is applied here because an interpolated pan has not been
  // fitted to this scale.
  const double limit = clip->cropScale > 1 ? (std::min(clip->cropScale, 4.0) - 1) * 0.5 : 0;
  assign(previewOffset_, VideoEditorPoint{levelWithin(offset.x, -limit, limit), levelWithin(offset.y, -limit, limit)},
         &VideoEditorModel::previewOffsetChanged);
}

void VideoEditorModel::refreshMediaAvailability() {
  // Remembers the answer for each URL, so clips cut from one file cost a single disk check.
  QHash<QUrl, bool> missing;
  for (const auto& clip : *clips_) {
    if (!missing.contains(clip.url)) missing.insert(clip.url, !QFileInfo(clip.url.toLocalFile()).isReadable());
  }
  std::vector<VideoEditorClip> clips = *clips_;
  for (auto& clip : clips) {
    // Only sets the mark; a readable file leaves the clip's flag as it was.
    if (missing.value(clip.url)) clip.isOffline = true;
  }
  setClips(std::move(clips));
}

// Finds the first empty video track that audio mode could fill. Such a track carries no sound, so
// displayedTracks leaves it out, and a locked, muted or solo one is passed over because its state
// would affect whatever was put there. An unset flag counts as off.
std::optional<std::size_t> VideoEditorModel::reusableVideoTrackIndex() const {
  if (!isAudioMode_) return std::nullopt;
  for (std::size_t index = 0; index < tracks_.size(); ++index) {
    const auto& track = tracks_[index];
    if (track.kind != VideoEditorMediaKind::video || track.locked.value_or(false) || track.muted.value_or(false) ||
        track.solo.value_or(false)) {
      continue;
    }
    const bool empty = std::none_of(clips_->begin(), clips_->end(), [&](const auto& c) { return c.trackID == track.id; });
    if (empty) return index;
  }
  return std::nullopt;
}

// Outside audio mode this is the full track list. In audio mode an audio track is shown even when
// empty, but a video track needs at least one clip that has sound and includes it.
std::vector<VideoEditorTrack> VideoEditorModel::displayedTracks() const {
  if (!isAudioMode_) return tracks_;
  std::vector<VideoEditorTrack> shown;
  for (const auto& track : tracks_) {
    const bool carriesSound =
        track.kind == VideoEditorMediaKind::audio ||
        std::any_of(clips_->begin(), clips_->end(), [&](const auto& clip) {
          return clip.trackID == track.id && clip.hasAudio && clip.includesAudio;
        });
    if (carriesSound) shown.push_back(track);
  }
  return shown;
}

void VideoEditorModel::constrainSelectionToAudioMode() {
  if (!isAudioMode_) return;
  // Marked before anything changes, because noteSelection at the end needs the earlier selection.
  const auto before = selectionMark();
  const auto shownTracks = displayedTracks();
  QSet<QUuid> trackIDs;
  for (const auto& track : shownTracks) trackIDs.insert(track.id);
  QSet<QUuid> clipIDs;
  for (const auto& clip : *clips_) {
    // A clip without a track is on no visible track, so it drops out of the selection.
    if (clip.trackID && trackIDs.contains(*clip.trackID)) clipIDs.insert(clip.id);
  }
  const QSet<QUuid> keptClips = QSet<QUuid>(selectedClipIDs_).intersect(clipIDs);
  if (selectedClipID_ && !clipIDs.contains(*selectedClipID_)) {
    // The new primary clip is the first surviving selected clip in list order; if none survives,
    // there is no primary clip.
    const auto first = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return keptClips.contains(c.id); });
    selectedClipID_ = first != clips_->end() ? std::optional<QUuid>(first->id) : std::nullopt;
    // A keyframe belongs to the clip that is no longer the primary one.
    clearKeyframeSelection();
    setKeyframeDraft(std::nullopt);
    syncPreviewCrop();
  }
  selectedClipIDs_ = keptClips;
  const QSet<QUuid> keptTracks = QSet<QUuid>(selectedTrackIDs_).intersect(trackIDs);
  if (selectedTrackID_ && !trackIDs.contains(*selectedTrackID_)) {
    const auto kept = std::find_if(shownTracks.begin(), shownTracks.end(), [&](const auto& t) { return keptTracks.contains(t.id); });
    // Prefers a track that was already selected, then the first visible one, and ends with none
    // only when no track is visible.
    if (kept != shownTracks.end()) {
      selectedTrackID_ = kept->id;
    } else if (!shownTracks.empty()) {
      selectedTrackID_ = shownTracks.front().id;
    } else {
      selectedTrackID_.reset();
    }
  }
  selectedTrackIDs_ = keptTracks;
  // Keeps the primary track inside the set of selected tracks, also when it was just picked as a
  // fallback.
  if (selectedTrackID_) selectedTrackIDs_.insert(*selectedTrackID_);
  selectedTextClipID_.reset();
  selectedTextClipIDs_.clear();
  selectedGapBeforeClipID_.reset();
  selectedCaptionID_.reset();
  selectionKind_ = VideoEditorSelectionKind::media;
  noteSelection(before);
}

void VideoEditorModel::setAudioMode(bool audioOnly) {
  if (audioOnly == isAudioMode_) return;
  // An open gesture is committed while its clip is still selected, before the mode can take that
  // clip out of the selection.
  commitCropGesture();
  const bool hadClip = selectedClipID_.has_value();
  selectedGapBeforeClipID_.reset();
  isAudioMode_ = audioOnly;
  emit isAudioModeChanged();
  if (!audioOnly) return;
  constrainSelectionToAudioMode();
  // A replacement is looked for only if a clip was selected and the mode removed it; an empty
  // selection stays empty.
  if (!hadClip || selectedClipID_) return;
  const auto& clips = *clips_;
  auto pick = std::find_if(clips.begin(), clips.end(), [](const auto& c) { return c.kind == VideoEditorMediaKind::audio; });
  if (pick == clips.end()) {
    // With no audio clip at hand, a clip of another kind will do if its sound is included.
    pick = std::find_if(clips.begin(), clips.end(), [](const auto& c) { return c.hasAudio && c.includesAudio; });
  }
  if (pick != clips.end()) selectClip(pick->id);
}

bool VideoEditorModel::isInLinkedGroup(const VideoEditorClip& clip, const VideoEditorClip& anchor) {
  if (clip.id == anchor.id) return true;
  // The anchor's group is tested first because two clips without a group would otherwise compare
  // as equal and count as linked.
  return anchor.linkedGroupID && clip.linkedGroupID == anchor.linkedGroupID;
}

void VideoEditorModel::sortClipsByTrackOrder() {
  QHash<QUuid, int> positions;
  for (int index = 0; index < static_cast<int>(tracks_.size()); ++index) {
    positions.insert(tracks_[static_cast<std::size_t>(index)].id, index);
  }
  // The track is kept beside its position because an unknown track also gets position 0, and
  // comparing positions alone would mistake it for the first track. The last field leads back to
  // the clip in the unsorted list.
  struct Ranked {
    std::optional<QUuid> track;
    int position;
    double start;
    std::size_t previous;
  };
  const auto& clips = *clips_;
  std::vector<Ranked> ranks;
  ranks.reserve(clips.size());
  for (std::size_t index = 0; index < clips.size(); ++index) {
    const auto& clip = clips[index];
    const double start = clip.timelineStart.value_or(0);
    ranks.push_back({clip.trackID, clip.trackID ? positions.value(*clip.trackID, 0) : 0,
                     std::isfinite(start) ? start : 0, index});
  }
  // Starts rank clips of one track only; a clip without a track or on an
  // unknown one ties with the first track's clips and keeps its place among
  // them. That order is not transitive, so the merge below, which takes a
  // later clip only when it goes strictly before, defines the result.
  const auto before = [](const Ranked& a, const Ranked& b) {
    return a.track == b.track ? a.start < b.start : a.position < b.position;
  };
  std::vector<Ranked> merged(ranks.size());
  // Merges runs of 1, 2, 4 and so on, swapping the buffers after each pass so that ranks holds the
  // latest result. Given B on the second track, then A2 at 5 and A1 at 2 on the first, the first
  // pass gives A2, B, A1 and the second A1, A2, B.
  for (std::size_t width = 1; width < ranks.size(); width *= 2) {
    for (std::size_t low = 0; low < ranks.size(); low += 2 * width) {
      // The list length caps both bounds, so a short or lone last run is copied through unchanged.
      const std::size_t middle = std::min(low + width, ranks.size());
      const std::size_t high = std::min(low + 2 * width, ranks.size());
      std::size_t left = low, right = middle, out = low;
      while (left < middle && right < high) merged[out++] = before(ranks[right], ranks[left]) ? ranks[right++] : ranks[left++];
      while (left < middle) merged[out++] = ranks[left++];
      while (right < high) merged[out++] = ranks[right++];
    }
    ranks.swap(merged);
  }
  std::vector<VideoEditorClip> sorted;
  sorted.reserve(clips.size());
  for (const auto& rank : ranks) sorted.push_back(clips[rank.previous]);
  setClips(std::move(sorted), VideoEditorObservedWrite::always);
}

void VideoEditorModel::refuseCaptionTiming() {
  setFeedback(QCoreApplication::translate(
      "VideoEditor", "Caption timing must stay between 0 and 999:59:59.999 and cannot overlap another caption."));
}

std::expected<void, VideoEditorCaptionFailure> VideoEditorModel::importCaptions(const QByteArray& srt) {
  // Parsing comes first, so a failed import leaves captions, selection and undo history alone.
  auto parsed = parseSubtitles(srt);
  if (!parsed) return std::unexpected(parsed.error());
  auto before = makeUndoState();
  const auto selection = selectionMark();
  // Reads the first caption before the list is moved, and relies on a successful parse holding at
  // least one. The import replaces the whole list and turns burning in on, both within one undo
  // step.
  selectedCaptionID_ = parsed->front().id;
  assign(captions_, std::move(*parsed), &VideoEditorModel::captionsChanged);
  noteSelection(selection);
  assign(burnsCaptions_, true, &VideoEditorModel::burnsCaptionsChanged);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  // Burnt-in captions are drawn by the picture pass.
  scheduleVisualRefresh();
  return {};
}

void VideoEditorModel::updateCaption(const VideoEditorCaption& caption) {
  const auto index = captionIndex(caption.id);
  if (!index || !isValid(caption)) {
    refuseCaptionTiming();
    return;
  }
  const auto at = captions_.begin() + static_cast<std::ptrdiff_t>(*index);
  VideoEditorCaption edited = caption;
  // Cut before the comparison, so typing past the limit equals the stored text and records no
  // step.
  edited.text = graphemePrefix(edited.text, maximumCaptionCharacters);
  if (*at == edited) return;
  auto before = makeUndoState();
  std::vector<VideoEditorCaption> captions = captions_;
  // With the timing unchanged the caption cannot collide or change its place, so it is replaced
  // where it stands.
  if (at->start == edited.start && at->end == edited.end) {
    captions[*index] = edited;
  } else {
    // The caption leaves the copy before the search, or it would collide with its own old timing.
    captions.erase(captions.begin() + static_cast<std::ptrdiff_t>(*index));
    const auto position = std::lower_bound(captions.begin(), captions.end(), edited.start,
                                           [](const auto& c, double start) { return c.start < start; });
    // In a sorted list without overlaps only the two neighbours can collide. Touching is allowed:
    // between captions 0 to 2 and 3 to 5, a move to 2 to 3 passes, while 1.5 to 2.5 is refused
    // because the first ends at 2.
    if (position != captions.begin() && std::prev(position)->end > edited.start) {
      refuseCaptionTiming();
      return;
    }
    if (position != captions.end() && position->start < edited.end) {
      refuseCaptionTiming();
      return;
    }
    captions.insert(position, edited);
  }
  assign(captions_, std::move(captions), &VideoEditorModel::captionsChanged);
  // The caption's id is part of the key, so edits to two different captions do not join into one
  // step.
  pushUndo(std::move(before), QStringLiteral("caption:") + videoEditorUUIDText(caption.id));
  editTail();
  redrawBurntInCaptions();
}

// The cached positions are never trusted blindly: a hit counts only if the index is in range and
// the caption there still has this id. Otherwise the table is rebuilt from the current list and
// asked once more, so an edit need not clear the cache, and an unknown id costs a rebuild.
std::optional<std::size_t> VideoEditorModel::captionIndex(const QUuid& captionID) const {
  const auto lookUp = [&]() -> std::optional<std::size_t> {
    const auto found = cachedCaptionIndices_->constFind(captionID);
    if (found == cachedCaptionIndices_->constEnd() || *found >= captions_.size() || captions_[*found].id != captionID) {
      return std::nullopt;
    }
    return *found;
  };
  if (cachedCaptionIndices_) {
    if (auto index = lookUp()) return index;
  }
  cachedCaptionIndices_.emplace();
  for (std::size_t i = 0; i < captions_.size(); ++i) cachedCaptionIndices_->insert(captions_[i].id, i);
  return lookUp();
}

void VideoEditorModel::redrawBurntInCaptions() {
  if (burnsCaptions_) scheduleVisualRefresh();
}

void VideoEditorModel::removeCaption(const QUuid& captionID) {
  // An unknown caption keeps the selection and records nothing.
  if (std::none_of(captions_.begin(), captions_.end(), [&](const auto& c) { return c.id == captionID; })) return;
  // Copied because the reference may point at the selected id or into the list, and both are
  // changed below.
  const QUuid removed = captionID;
  auto before = makeUndoState();
  std::vector<VideoEditorCaption> captions = captions_;
  std::erase_if(captions, [&](const auto& c) { return c.id == removed; });
  const auto selection = selectionMark();
  selectedCaptionID_.reset();
  assign(captions_, std::move(captions), &VideoEditorModel::captionsChanged);
  noteSelection(selection);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  redrawBurntInCaptions();
}

bool VideoEditorModel::shiftCaptions(double offset) {
  if (!std::isfinite(offset)) {
    refuseCaptionTiming();
    return false;
  }
  if (captions_.empty()) return true;
  // A shift to the left stops when the first caption reaches 0: if it starts at 2, an offset of -5
  // becomes -2. One offset for all keeps the order and the gaps.
  offset = std::max(offset, -captions_.front().start);
  // Written as a subtraction from the latest end, the test shows whether the last caption would
  // pass the limit before anything is moved.
  if (!isValid(captions_.front()) || !isValid(captions_.back()) || offset > latestCaptionEnd - captions_.back().end) {
    refuseCaptionTiming();
    return false;
  }
  // A shift that the clamp has reduced to nothing succeeds without an undo step.
  if (offset == 0) return true;
  std::vector<VideoEditorCaption> captions = captions_;
  for (auto& caption : captions) {
    caption.start += offset;
    caption.end += offset;
    // Tested on the copy, so a refusal halfway through leaves the project's captions unmoved.
    if (!isValid(caption)) {
      refuseCaptionTiming();
      return false;
    }
  }
  auto before = makeUndoState();
  assign(captions_, std::move(captions), &VideoEditorModel::captionsChanged);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  redrawBurntInCaptions();
  return true;
}

void VideoEditorModel::setBurnsCaptions(bool burns) {
  if (burns == burnsCaptions_) return;
  auto before = makeUndoState();
  assign(burnsCaptions_, burns, &VideoEditorModel::burnsCaptionsChanged);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  // Called directly because redrawBurntInCaptions does nothing once the flag is off, and turning
  // it off must also redraw the picture to remove the captions.
  scheduleVisualRefresh();
}

}  // namespace Orvanta
