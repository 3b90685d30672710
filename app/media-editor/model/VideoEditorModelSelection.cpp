// The selection of clips, text clips, gaps and tracks, the track switches,
// and the read-only placement questions with the two loop edits that take
// their span from the selection. Selecting records nothing and saves
// nothing; the selection notifies once per call and only when it changed.
#include <algorithm>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace Orvanta {

// Changes are announced by comparing marks: a method takes one before touching the selection,
// writes the fields in as many steps as it needs, then hands the mark to noteSelection, which
// emits only if something differs. The half-written states in between therefore go unannounced. A
// selection field left out of this list could change without a signal.
VideoEditorModel::SelectionMark VideoEditorModel::selectionMark() const {
  return {selectedClipID_,   selectedClipIDs_, selectedTextClipID_,      selectedTextClipIDs_, selectionKind_,
          selectedTrackID_, selectedTrackIDs_, selectedGapBeforeClipID_, selectedCaptionID_};
}

void VideoEditorModel::noteSelection(const SelectionMark& before) {
  if (!(selectionMark() == before)) emit selectionChanged();
}

// Collapses the set to the one clip, or to nothing, so the primary id and the set agree. Callers
// that want more clips selected copy the set first and put it back afterwards. It emits no
// selectionChanged itself; that is left to the caller's mark.
void VideoEditorModel::setSelectedClipID(std::optional<QUuid> clipID) {
  selectedClipIDs_ = clipID ? QSet<QUuid>{*clipID} : QSet<QUuid>{};
  selectedClipID_ = std::move(clipID);
  selectedGapBeforeClipID_.reset();
  syncPreviewCrop();
}

void VideoEditorModel::setSelectedTextClipID(std::optional<QUuid> textClipID) {
  selectedTextClipIDs_ = textClipID ? QSet<QUuid>{*textClipID} : QSet<QUuid>{};
  selectedTextClipID_ = std::move(textClipID);
  selectedGapBeforeClipID_.reset();
}

// Collapses the track set like the clip setter does, but leaves the gap selection alone.
void VideoEditorModel::setSelectedTrackID(std::optional<QUuid> trackID) {
  selectedTrackIDs_ = trackID ? QSet<QUuid>{*trackID} : QSet<QUuid>{};
  selectedTrackID_ = std::move(trackID);
}

// Plain selecting drops the selected titles and leaves this clip and its track alone selected;
// extending keeps titles, clips and tracks and makes this clip the primary one. An unknown id
// still clears the selected caption, which is why that path notifies too.
void VideoEditorModel::selectClip(const QUuid& clipID, VideoEditorSelecting selecting) {
  const auto before = selectionMark();
  selectedCaptionID_.reset();
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips_->end()) {
    noteSelection(before);
    return;
  }
  // Copied out before commitCropGesture runs; nothing below reads the iterator again, so it
  // doesn't matter if that call replaces the clips.
  const std::optional<QUuid> trackID = clip->trackID;
  commitCropGesture();
  clearKeyframeSelection();
  const bool extending = selecting == VideoEditorSelecting::extending;
  if (!extending) setSelectedTextClipID(std::nullopt);
  // With A selected and B being added, the setter leaves {B}; uniting with the kept set gives {A,
  // B} with B as primary.
  const QSet<QUuid> keptClips = selectedClipIDs_;
  setSelectedClipID(clipID);
  if (extending) selectedClipIDs_.unite(keptClips);
  selectionKind_ = VideoEditorSelectionKind::media;
  const QSet<QUuid> keptTracks = selectedTrackIDs_;
  setSelectedTrackID(trackID);
  if (extending) selectedTrackIDs_.unite(keptTracks);
  noteSelection(before);
}

// Works like selectClip for titles, but leaves the track selection as it is. An unknown id only
// clears the caption.
void VideoEditorModel::selectTextClip(const QUuid& textClipID, VideoEditorSelecting selecting) {
  const auto before = selectionMark();
  selectedCaptionID_.reset();
  const bool known =
      std::any_of(textClips_->begin(), textClips_->end(), [&](const auto& t) { return t.id == textClipID; });
  if (known) {
    commitCropGesture();
    const bool extending = selecting == VideoEditorSelecting::extending;
    if (!extending) setSelectedClipID(std::nullopt);
    const QSet<QUuid> kept = selectedTextClipIDs_;
    setSelectedTextClipID(textClipID);
    if (extending) selectedTextClipIDs_.unite(kept);
    selectionKind_ = VideoEditorSelectionKind::text;
  }
  noteSelection(before);
}

// An unselected clip is added through selectClip. A selected one is taken out, and the primary
// becomes the first remaining clip in stored order, not the one picked last: with A, B, C
// selected, toggling A off leaves {B, C} with B as primary.
void VideoEditorModel::toggleClipSelection(const QUuid& clipID) {
  if (!selectedClipIDs_.contains(clipID)) {
    selectClip(clipID, VideoEditorSelecting::extending);
    return;
  }
  const auto before = selectionMark();
  commitCropGesture();
  clearKeyframeSelection();
  QSet<QUuid> rest = selectedClipIDs_;
  rest.remove(clipID);
  const auto first = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return rest.contains(c.id); });
  setSelectedClipID(first != clips_->end() ? std::optional<QUuid>(first->id) : std::nullopt);
  // Must follow the setter, which has just cut the set down to the primary clip.
  selectedClipIDs_ = rest;
  // Rebuilt from the remaining clips, because another selected clip may sit on the same track as
  // the one taken out.
  selectedTrackIDs_.clear();
  for (const auto& clip : *clips_) {
    if (rest.contains(clip.id) && clip.trackID) selectedTrackIDs_.insert(*clip.trackID);
  }
  noteSelection(before);
}

// Taking a title out writes both fields directly instead of going through the setter, so a
// selected gap is not cleared on this path.
void VideoEditorModel::toggleTextClipSelection(const QUuid& textClipID) {
  if (!selectedTextClipIDs_.contains(textClipID)) {
    selectTextClip(textClipID, VideoEditorSelecting::extending);
    return;
  }
  const auto before = selectionMark();
  QSet<QUuid> rest = selectedTextClipIDs_;
  rest.remove(textClipID);
  const auto first =
      std::find_if(textClips_->begin(), textClips_->end(), [&](const auto& t) { return rest.contains(t.id); });
  selectedTextClipID_ = first != textClips_->end() ? std::optional<QUuid>(first->id) : std::nullopt;
  selectedTextClipIDs_ = rest;
  noteSelection(before);
}

// In audio mode this takes only the clips on displayed tracks and no titles; otherwise it takes
// every clip and title. The first of each becomes the primary one.
void VideoEditorModel::selectAll() {
  const auto before = selectionMark();
  commitCropGesture();
  clearKeyframeSelection();
  selectedCaptionID_.reset();
  QSet<QUuid> laneIDs;
  for (const auto& track : displayedTracks()) laneIDs.insert(track.id);
  // Pointers into the model's own clips, gathered after the crop gesture is committed. The clip
  // list must not be replaced until the loop below has read them.
  std::vector<const VideoEditorClip*> media;
  for (const auto& clip : *clips_) {
    if (!isAudioMode_ || (clip.trackID && laneIDs.contains(*clip.trackID))) media.push_back(&clip);
  }
  setSelectedClipID(media.empty() ? std::nullopt : std::optional<QUuid>(media.front()->id));
  selectedTrackIDs_.clear();
  for (const auto* clip : media) {
    selectedClipIDs_.insert(clip->id);
    if (clip->trackID) selectedTrackIDs_.insert(*clip->trackID);
  }
  const auto& texts = *textClips_;
  setSelectedTextClipID(isAudioMode_ || texts.empty() ? std::nullopt : std::optional<QUuid>(texts.front().id));
  if (!isAudioMode_) {
    for (const auto& text : texts) selectedTextClipIDs_.insert(text.id);
  }
  // The kind is text only outside audio mode when there are no clips, even if there are no titles
  // either.
  selectionKind_ = !isAudioMode_ && media.empty() ? VideoEditorSelectionKind::text : VideoEditorSelectionKind::media;
  noteSelection(before);
}

// Distance from the end of the preceding clip on the same track to this clip's start. If the
// preceding clip runs from 0 to 4 and this one starts at 6, the gap is 2; for the first clip on a
// track it is the start itself. An unknown clip or one without a track gives 0.
double VideoEditorModel::gapBefore(const QUuid& clipID) const {
  const auto& clips = *clips_;
  const auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips.end() || !clip->trackID) return 0;
  const auto& placed = layout();
  double previousEnd = 0;
  // The last match wins, so this relies on a track's clips being stored in timeline order.
  for (auto it = clips.begin(); it != clip; ++it) {
    if (it->trackID == clip->trackID) previousEnd = placed.positions.value(it->id) + timelineLength(it->timeMap);
  }
  return placed.positions.value(clip->id) - previousEnd;
}

// A gap is named by the clip that follows it. Without a positive gap the whole selection stays
// untouched, the caption included.
void VideoEditorModel::selectGap(const QUuid& beforeClipID) {
  if (!(gapBefore(beforeClipID) > 0)) return;
  const auto before = selectionMark();
  commitCropGesture();
  clearKeyframeSelection();
  setSelectedClipID(std::nullopt);
  setSelectedTextClipID(std::nullopt);
  selectedCaptionID_.reset();
  selectionKind_ = VideoEditorSelectionKind::media;
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == beforeClipID; });
  setSelectedTrackID(clip != clips_->end() ? clip->trackID : std::nullopt);
  // Last: writing either primary id clears the gap.
  selectedGapBeforeClipID_ = beforeClipID;
  noteSelection(before);
}

// Selecting a track deselects clips and titles even when extending. Extending toggles: with T1 and
// T2 selected, naming T1 leaves T2 as the primary, and naming the only selected track leaves none.
void VideoEditorModel::selectTrack(const QUuid& trackID, VideoEditorSelecting selecting) {
  if (std::none_of(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == trackID; })) return;
  const auto before = selectionMark();
  commitCropGesture();
  setSelectedTextClipID(std::nullopt);
  setSelectedClipID(std::nullopt);
  clearKeyframeSelection();
  setKeyframeDraft(std::nullopt);
  QSet<QUuid> chosen{trackID};
  if (selecting == VideoEditorSelecting::extending) {
    chosen = selectedTrackIDs_;
    // remove reports whether the track was there, so one call both tests for it and takes it out.
    if (!chosen.remove(trackID)) chosen.insert(trackID);
  }
  // The named track is primary if it stayed in; otherwise the first chosen one in track order
  // takes over.
  std::optional<QUuid> primary;
  if (chosen.contains(trackID)) {
    primary = trackID;
  } else {
    const auto first = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return chosen.contains(t.id); });
    if (first != tracks_.end()) primary = first->id;
  }
  setSelectedTrackID(primary);
  selectedTrackIDs_ = chosen;
  selectionKind_ = VideoEditorSelectionKind::media;
  noteSelection(before);
}

// An unknown track or flag name returns before any undo state is made. An unset flag counts as
// off, so the first toggle stores true and the next stores false, not unset.
void VideoEditorModel::toggleTrackFlag(const QUuid& trackID, const QString& flag) {
  const auto at = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == trackID; });
  if (at == tracks_.end()) return;
  std::optional<bool> VideoEditorTrack::*field = nullptr;
  if (flag == QLatin1String("mute")) field = &VideoEditorTrack::muted;
  if (flag == QLatin1String("solo")) field = &VideoEditorTrack::solo;
  if (flag == QLatin1String("lock")) field = &VideoEditorTrack::locked;
  if (field == nullptr) return;
  commitCropGesture();
  auto before = makeUndoState();
  std::vector<VideoEditorTrack> tracks = tracks_;
  // The index comes from an iterator into tracks_, which holds only until the assign below
  // replaces that list.
  auto& track = tracks[static_cast<std::size_t>(at - tracks_.begin())];
  track.*field = !(track.*field).value_or(false);
  assign(tracks_, std::move(tracks), &VideoEditorModel::tracksChanged);
  // Toggles never join each other: each is its own step.
  pushUndo(std::move(before), std::nullopt);
  editTail();
  // Locking doesn't change what is heard, so only mute and solo refresh the mix.
  if (field != &VideoEditorTrack::locked) refreshAudioMix();
}

// Finds the soloed tracks that audio mode doesn't display. Outside audio mode the list is empty.
std::vector<VideoEditorTrack> VideoEditorModel::hiddenSoloTracks() const {
  if (!isAudioMode_) return {};
  QSet<QUuid> shown;
  for (const auto& track : displayedTracks()) shown.insert(track.id);
  std::vector<VideoEditorTrack> hidden;
  for (const auto& track : tracks_) {
    if (track.solo.value_or(false) && !shown.contains(track.id)) hidden.push_back(track);
  }
  return hidden;
}

// Returns copies in lane order, so a caller may replace the model's clips while using them. An
// unknown track gives an empty list.
std::vector<VideoEditorClip> VideoEditorModel::clipsOnTrack(const QUuid& trackID) const {
  std::vector<VideoEditorClip> lane;
  for (int place : layout().laneIndices.value(trackID)) lane.push_back((*clips_)[static_cast<std::size_t>(place)]);
  return lane;
}

// An empty result tells a clip without a place from one placed at 0; detachAudio stops on the
// former.
std::optional<double> VideoEditorModel::timelinePosition(const QUuid& clipID) const {
  const auto& positions = layout().positions;
  const auto found = positions.constFind(clipID);
  if (found == positions.constEnd()) return std::nullopt;
  return *found;
}

// The smallest span covering all selected clips and titles, with any space between them: a clip at
// 2 to 5 and a title at 7 to 9 give 2 to 9. With none selected it is 0 to the content's end.
std::pair<double, double> VideoEditorModel::selectionRange() const {
  std::optional<double> lower;
  std::optional<double> upper;
  const auto widen = [&](double start, double end) {
    lower = lower ? std::min(*lower, start) : start;
    upper = upper ? std::max(*upper, end) : end;
  };
  const auto& positions = layout().positions;
  for (const auto& clip : *clips_) {
    if (!selectedClipIDs_.contains(clip.id)) continue;
    const double start = positions.value(clip.id, 0);
    widen(start, start + timelineLength(clip.timeMap));
  }
  for (const auto& text : *textClips_) {
    if (selectedTextClipIDs_.contains(text.id)) widen(text.timelineStart, text.timelineStart + text.duration);
  }
  return {lower.value_or(0), upper ? *upper : contentDuration()};
}

std::optional<QUuid> VideoEditorModel::linkedGroupID(const QUuid& clipID) const {
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  return clip != clips_->end() ? clip->linkedGroupID : std::nullopt;
}

// Offers 0 and both ends of each video clip, unsorted and with repeats: clips at 0 to 4 and 4 to 9
// give 0, 0, 4, 4, 9. Excluding the linked clip also excludes the other clips in its group.
std::vector<double> VideoEditorModel::textSnapTargets(const QUuid& textClipID, bool excludingLinked) const {
  std::optional<QUuid> linked;
  if (excludingLinked) {
    const auto text =
        std::find_if(textClips_->begin(), textClips_->end(), [&](const auto& t) { return t.id == textClipID; });
    if (text != textClips_->end()) linked = text->linkedClipID;
  }
  const std::optional<QUuid> group = linked ? linkedGroupID(*linked) : std::nullopt;
  std::vector<double> targets{0};
  const auto& positions = layout().positions;
  for (const auto& clip : *clips_) {
    if (clip.kind != VideoEditorMediaKind::video || clip.id == linked) continue;
    // The group is tested first because two empty optionals compare equal; without that test, a
    // title with no group to exclude would lose every ungrouped clip as a target.
    if (group && clip.linkedGroupID == group) continue;
    const double start = positions.value(clip.id, 0);
    targets.push_back(start);
    targets.push_back(start + timelineLength(clip.timeMap));
  }
  return targets;
}

void VideoEditorModel::loopSelection() {
  const auto [lower, upper] = selectionRange();
  // hasSelection is needed because selectionRange falls back to the whole content when no clip or
  // title is selected. The second test turns away an empty span.
  if (!hasSelection() || !(lower < upper)) return;
  // Also over the loop it already is: each call is a step and a save.
  auto before = makeUndoState();
  // Observers hear of it from the edit tail, only when it differs.
  loopRange_ = VideoEditorLoopRange{lower, upper, true};
  pushUndo(std::move(before), std::nullopt);
  editTail();
}

// Without a loop this makes one from the selection, which may do nothing. With one it flips only
// the switch and keeps the span, so the same loop can be turned on again.
void VideoEditorModel::toggleLoop() {
  if (!loopRange_) {
    loopSelection();
    return;
  }
  auto before = makeUndoState();
  loopRange_->enabled = !loopRange_->enabled;
  pushUndo(std::move(before), std::nullopt);
  editTail();
}

}  // namespace Orvanta
