// Which tracks a project has (at most four: adding, duplicating with their
// clips, deleting), and the ties between clips: link groups, titles linked
// to a clip, and a video's sound detached onto an empty audio track in sync.
#include <QCoreApplication>

#include <algorithm>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorClipCopies.h"

namespace Orvanta {

namespace {

QString trackText(const char* text) { return QCoreApplication::translate("VideoEditor", text); }

// The number is spelled out in the text, while the checks use maximumTracks; the two have to
// change together.
QString trackLimitMessage() { return trackText("A project can have up to four tracks."); }

bool isEmptyTrack(const std::vector<VideoEditorClip>& clips, const QUuid& trackID) {
  return std::none_of(clips.begin(), clips.end(), [&](const auto& clip) { return clip.trackID == trackID; });
}

}  // namespace

// Takes the lowest number free among tracks of this kind, so gaps are filled: beside VIDEO 1 and
// VIDEO 3 the next is VIDEO 2. The loop ends because the tracks are finite.
QString VideoEditorModel::nextTrackName(VideoEditorMediaKind kind) const {
  const QString word = kind == VideoEditorMediaKind::audio ? trackText("AUDIO") : trackText("VIDEO");
  for (int number = 1;; ++number) {
    const QString name = trackText("%1 %2").arg(word).arg(number);
    const bool taken = std::any_of(tracks_.begin(), tracks_.end(),
                                   [&](const auto& track) { return track.kind == kind && track.name == name; });
    if (!taken) return name;
  }
}

// At the limit, a new audio track may still take the place of a video track that
// reusableVideoTrackIndex offers; a new video track may not. When there is no room the user gets a
// message and the caller an empty result.
std::optional<QUuid> VideoEditorModel::addTrack(VideoEditorMediaKind kind) {
  std::optional<std::size_t> reclaimed;
  if (tracks_.size() >= maximumTracks && kind == VideoEditorMediaKind::audio) reclaimed = reusableVideoTrackIndex();
  if (tracks_.size() >= maximumTracks && !reclaimed) {
    setFeedback(trackLimitMessage());
    return std::nullopt;
  }
  const VideoEditorTrack track{QUuid::createUuid(), kind, nextTrackName(kind), {}, {}, {}};
  auto before = makeUndoState();
  auto tracks = tracks_;
  if (reclaimed) {
    // The new track takes over the slot under its own id, so the number of tracks stays at the
    // limit.
    tracks[*reclaimed] = track;
  } else {
    tracks.push_back(track);
  }
  assign(tracks_, std::move(tracks), &VideoEditorModel::tracksChanged);
  // Has to follow the assign, because selectTrack ignores an id that is not in tracks_.
  selectTrack(track.id);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  return track.id;
}

// The copy goes right after its source with the same kind, a name of its own and its switches
// unset. The limit is checked before anything is made, and no track is reclaimed here.
std::optional<QUuid> VideoEditorModel::duplicateTrack(QUuid trackID) {
  const auto source = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == trackID; });
  if (source == tracks_.end()) return std::nullopt;
  if (tracks_.size() >= maximumTracks) {
    setFeedback(trackLimitMessage());
    return std::nullopt;
  }
  const VideoEditorTrack track{QUuid::createUuid(), source->kind, nextTrackName(source->kind), {}, {}, {}};
  auto before = makeUndoState();
  auto tracks = tracks_;
  // The source iterator belongs to tracks_ and is last used here, before the assign replaces that
  // list.
  tracks.insert(tracks.begin() + (source - tracks_.begin()) + 1, track);
  assign(tracks_, std::move(tracks), &VideoEditorModel::tracksChanged);

  auto clips = *clips_;
  std::optional<QUuid> firstCopy;
  // The copies are added at the end of the clip list in lane order, which keeps their order within
  // the new track.
  for (const auto& clip : clipsOnTrack(trackID)) {
    auto copy = duplicated(clip);
    copy.trackID = track.id;
    if (!firstCopy) firstCopy = copy.id;
    clips.push_back(std::move(copy));
  }
  // An empty track yields no copies, so the clips aren't written and no rebuild is requested. The
  // clip selection is then simply cleared.
  if (firstCopy) setClips(std::move(clips));
  const auto selection = selectionMark();
  setSelectedTrackID(track.id);
  setSelectedClipID(firstCopy);
  noteSelection(selection);
  updateTimelineExtent(true);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  if (firstCopy) requestTimelineRebuild();
  return track.id;
}

// Refuses an unknown track, a locked one and the last one left. The track's clips go with it,
// while titles linked to them stay and only lose the link.
void VideoEditorModel::deleteTrack(QUuid trackID) {
  const auto found = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == trackID; });
  if (found == tracks_.end() || found->locked.value_or(false) || tracks_.size() < 2) return;
  const auto index = static_cast<std::size_t>(found - tracks_.begin());
  auto before = makeUndoState();
  QSet<QUuid> removed;
  auto clips = *clips_;
  // The predicate also collects the removed ids, which the titles, the kept volumes and the
  // selection need below.
  std::erase_if(clips, [&](const auto& clip) {
    if (clip.trackID != trackID) return false;
    removed.insert(clip.id);
    return true;
  });
  if (!removed.isEmpty()) setClips(std::move(clips));
  auto texts = *textClips_;
  bool unlinked = false;
  for (auto& text : texts) {
    if (text.linkedClipID && removed.contains(*text.linkedClipID)) {
      text.linkedClipID.reset();
      unlinked = true;
    }
  }
  if (unlinked) setTextClips(std::move(texts));
  for (const auto& id : removed) preMuteVolumes_.remove(id);
  auto tracks = tracks_;
  tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(index));
  assign(tracks_, std::move(tracks), &VideoEditorModel::tracksChanged);

  const auto selection = selectionMark();
  // Selects the track that moved into the freed slot, or the last one: of three tracks, deleting
  // index 0 selects the old index 1, and deleting index 2 selects index 1. The check for at least
  // two tracks above keeps size minus one from wrapping around.
  if (selectedTrackID_ == trackID) setSelectedTrackID(tracks_[std::min(index, tracks_.size() - 1)].id);
  if (selectedClipID_ && removed.contains(*selectedClipID_)) {
    const auto& rest = *clips_;
    // Depends on the track selection just made: the first clip on that track is preferred, then
    // the first clip anywhere, then none.
    auto next = std::find_if(rest.begin(), rest.end(), [&](const auto& c) { return c.trackID == selectedTrackID_; });
    if (next == rest.end()) next = rest.begin();
    setSelectedClipID(next != rest.end() ? std::optional<QUuid>(next->id) : std::nullopt);
  }
  // Still needed when the primary clip survived, since other selected clips may have been on the
  // deleted track.
  selectedClipIDs_.subtract(removed);
  selectedTrackIDs_.remove(trackID);
  noteSelection(selection);
  constrainSelectionToAudioMode();
  updateTimelineExtent(true);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  requestTimelineRebuild();
}

// True for two or more selected clips, or for a primary video clip together with a primary title;
// an audio clip and a title are not enough. Clips are counted in the model, so an id without a
// clip doesn't count.
bool VideoEditorModel::canInterlinkSelection() const {
  const auto& clips = *clips_;
  const auto selected = std::count_if(clips.begin(), clips.end(), [&](const auto& c) { return selectedClipIDs_.contains(c.id); });
  if (selected >= 2) return true;
  if (!selectedClipID_ || !selectedTextClipID_) return false;
  const bool video = std::any_of(clips.begin(), clips.end(), [&](const auto& c) {
    return c.id == *selectedClipID_ && c.kind == VideoEditorMediaKind::video;
  });
  return video && std::any_of(textClips_->begin(), textClips_->end(), [&](const auto& t) { return t.id == *selectedTextClipID_; });
}

// Existing groups are joined whole: if A is linked with B, selecting A and C puts A, B and C in
// one new group. A single locked member cancels the whole action.
void VideoEditorModel::interlinkSelectedClips() {
  if (!canInterlinkSelection()) return;
  auto before = makeUndoState();
  QSet<QUuid> groups;
  for (const auto& clip : *clips_) {
    if (selectedClipIDs_.contains(clip.id) && clip.linkedGroupID) groups.insert(*clip.linkedGroupID);
  }
  const auto isMember = [&](const VideoEditorClip& clip) {
    return selectedClipIDs_.contains(clip.id) || (clip.linkedGroupID && groups.contains(*clip.linkedGroupID));
  };
  // This pass runs before any write, so returning at a locked clip leaves the model as it was.
  int members = 0;
  for (const auto& clip : *clips_) {
    if (!isMember(clip)) continue;
    if (isClipLocked(clip.id)) return;
    ++members;
  }
  // A lone ungrouped clip selected with a title gets no group; only the title's link below is
  // made.
  if (members >= 2) {
    const QUuid group = QUuid::createUuid();
    auto clips = *clips_;
    for (auto& clip : clips) {
      if (isMember(clip)) clip.linkedGroupID = group;
    }
    setClips(std::move(clips));
  }
  if (selectedClipID_ && selectedTextClipID_) {
    auto texts = *textClips_;
    const auto text = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.id == *selectedTextClipID_; });
    if (text != texts.end()) {
      // The title is tied to the primary clip alone, even when several clips were just grouped.
      text->linkedClipID = selectedClipID_;
      setTextClips(std::move(texts));
    }
  }
  pushUndo(std::move(before), std::nullopt);
  editTail();
  setFeedback(trackText("Selected clips interlinked."));
}

// Only this clip leaves; the others keep their group id.
void VideoEditorModel::unlinkClip(QUuid clipID) {
  const auto clip = std::find_if(clips_->begin(), clips_->end(), [&](const auto& c) { return c.id == clipID; });
  if (clip == clips_->end() || !clip->linkedGroupID || isClipLocked(clipID)) return;
  auto before = makeUndoState();
  auto clips = *clips_;
  clips[static_cast<std::size_t>(clip - clips_->begin())].linkedGroupID.reset();
  setClips(std::move(clips));
  pushUndo(std::move(before), std::nullopt);
  editTail();
}

// Goes through updateTextClip, so the whole selection is unlinked if it holds this title. Titles
// without a link come out unchanged and record no undo step.
void VideoEditorModel::unlinkTextClip(QUuid textClipID) {
  updateTextClip(
      textClipID, std::nullopt, [](auto& title) { title.linkedClipID.reset(); }, VideoEditorTitleSelection::edited);
}

// Looks for a track in order: the one directly below the video if it is an empty, unlocked audio
// track; at the track limit, the first such track anywhere; otherwise a new one inserted below. If
// none can be had, it only shows a message and neither tracks nor clips have been changed.
void VideoEditorModel::detachAudio(QUuid clipID) {
  if (isClipLocked(clipID)) return;
  const auto& clips = *clips_;
  const auto video = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clipID; });
  if (video == clips.end()) return;
  auto audio = detachedAudio(*video);
  if (!audio) return;
  const auto track = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return video->trackID == t.id; });
  const auto position = timelinePosition(clipID);
  if (track == tracks_.end() || !position) return;
  const auto usable = [&](const VideoEditorTrack& t) {
    return t.kind == VideoEditorMediaKind::audio && !t.locked.value_or(false) && isEmptyTrack(clips, t.id);
  };
  // Taken before a track may be inserted, so one undo step covers both the new track and the
  // detached clip.
  auto before = makeUndoState();
  const auto below = static_cast<std::size_t>(track - tracks_.begin()) + 1;
  std::optional<QUuid> destination;
  if (below < tracks_.size() && usable(tracks_[below])) {
    destination = tracks_[below].id;
  } else if (tracks_.size() >= maximumTracks) {
    const auto free = std::find_if(tracks_.begin(), tracks_.end(), usable);
    if (free == tracks_.end()) {
      setFeedback(trackText("An empty audio track is required to keep detached audio in sync."));
      return;
    }
    destination = free->id;
  } else {
    const VideoEditorTrack added{QUuid::createUuid(), VideoEditorMediaKind::audio,
                                 nextTrackName(VideoEditorMediaKind::audio), {}, {}, {}};
    auto tracks = tracks_;
    tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(below), added);
    assign(tracks_, std::move(tracks), &VideoEditorModel::tracksChanged);
    destination = added.id;
  }
  audio->trackID = destination;
  // Uses the video's place in the layout, so the sound starts exactly with its picture; the
  // destination holds no other clip that could be in the way.
  audio->timelineStart = *position;
  auto updated = *clips_;
  // Without this the sound would play twice, from the video and from the new clip.
  updated[static_cast<std::size_t>(video - clips.begin())].includesAudio = false;
  // Read before the clip is moved into the list, for the selection below.
  const QUuid audioID = audio->id;
  updated.push_back(std::move(*audio));
  setClips(std::move(updated));
  const auto selection = selectionMark();
  setSelectedClipID(audioID);
  setSelectedTrackID(destination);
  noteSelection(selection);
  updateTimelineExtent(true);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  requestTimelineRebuild();
}

}  // namespace Orvanta
