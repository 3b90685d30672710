// Tracks and ties: the four-track limit and the audio-mode reuse of an empty
// video track, duplicates with their clips, deletion's selection and links,
// interlinking groups, and detached audio in sync.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::clipEditSavedClip;

// The tests address the seeded project by position: tracks V1, V2 and A1 at indexes 0 to 2 with V2
// locked, clips 0 to 2 on V1, clip 3 on V2 and clip 4 on A1. A change to that seed shifts the
// indexes used below.
class TrackTest : public OrvantaTest::ClipEditFixture {
 protected:
  static VideoEditorTrack track(VideoEditorMediaKind kind, const QString& name) {
    return {QUuid::createUuid(), kind, name, {}, {}, {}};
  }
  static QStringList names(const VideoEditorModel& model) {
    QStringList list;
    for (const auto& t : model.tracks()) list << t.name;
    return list;
  }
};

TEST_F(TrackTest, TheFourTrackLimitAndTheAudioModeReuseOfAnEmptyVideoTrack) {
  struct Case {
    const char* name;
    bool audioMode;
    VideoEditorMediaKind adding;
    bool emptyVideoMuted;
    bool reused;
  };
  const Case cases[] = {
      {"outside audio mode", false, VideoEditorMediaKind::audio, false, false},
      {"audio mode reuses the empty video track", true, VideoEditorMediaKind::audio, false, true},
      {"a video track is never reused", true, VideoEditorMediaKind::video, false, false},
      {"a muted video track is not reused", true, VideoEditorMediaKind::audio, true, false},
  };
  for (const auto& c : cases) {
    auto seed = project();
    auto empty = track(VideoEditorMediaKind::video, "V3");
    if (c.emptyVideoMuted) empty.muted = true;
    // Index 2 lies between V2 and A1. The insert brings the project to four tracks, so the limit
    // is already reached when addTrack runs.
    seed.tracks->insert(seed.tracks->begin() + 2, empty);
    auto model = start(seed);
    model->setAudioMode(c.audioMode);
    // Taken after the mode switch, so the comparison below covers addTrack alone.
    const auto depth = model->undoDepth();
    const auto added = model->addTrack(c.adding);
    ASSERT_EQ(model->tracks().size(), 4u) << c.name;
    EXPECT_EQ(added.has_value(), c.reused) << c.name;
    if (!c.reused) {
      EXPECT_EQ(model->feedback(), QStringLiteral("A project can have up to four tracks.")) << c.name;
      EXPECT_EQ(model->undoDepth(), depth) << c.name;
      continue;
    }
    // The empty track is converted where it stands: the count stays at four and the audio track
    // appears at the same index.
    EXPECT_EQ(model->tracks()[2].id, *added);
    EXPECT_EQ(model->tracks()[2].kind, VideoEditorMediaKind::audio);
    EXPECT_EQ(model->tracks()[2].name, QStringLiteral("AUDIO 1"));
    EXPECT_EQ(model->status().selectedTrackID, added);
    // One undo brings the video track back, so the conversion has to be a single undo step.
    model->undo();
    EXPECT_EQ(model->tracks()[2].id, empty.id);
  }
}

TEST_F(TrackTest, NewTracksTakeTheSmallestFreeNumberOfTheirKind) {
  VideoEditorModel model(std::nullopt, clock);
  EXPECT_EQ(names(model), (QStringList{"VIDEO 1", "AUDIO 1"}));
  model.addTrack(VideoEditorMediaKind::video);
  model.addTrack(VideoEditorMediaKind::audio);
  EXPECT_EQ(names(model), (QStringList{"VIDEO 1", "AUDIO 1", "VIDEO 2", "AUDIO 2"}));
  // This leaves VIDEO 2, AUDIO 1 and AUDIO 2. Numbering by count would give the next video track 1
  // + 1 = 2 and clash with VIDEO 2; the smallest free number is 1.
  model.deleteTrack(model.tracks()[0].id);
  model.addTrack(VideoEditorMediaKind::video);
  EXPECT_EQ(model.tracks().back().name, QStringLiteral("VIDEO 1"));
}

TEST_F(TrackTest, DuplicateSitsBelowWithCopiesAtTheSameStarts) {
  auto seed = project();
  // Starts of 2, 7 and 12 leave gaps between the 4 s clips, so a copy that packed them to 0, 4 and
  // 8 would be noticed.
  for (std::size_t i = 0; i < 3; ++i) seed.clips[i].timelineStart = 2.0 + 5.0 * static_cast<double>(i);
  auto model = start(seed);
  // A lock does not prevent duplication, and the copy comes out unlocked, directly below its
  // source at index 1.
  const auto copy = model->duplicateTrack(v2);  // the locked track
  ASSERT_TRUE(copy);
  EXPECT_EQ(model->tracks()[2].id, *copy);
  EXPECT_FALSE(model->tracks()[2].locked.value_or(false));
  // Back to three tracks; otherwise the next duplicate would be refused by the limit.
  model->undo();

  const auto duplicate = model->duplicateTrack(v1);
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(model->tracks()[1].id, *duplicate);
  std::vector<double> starts;
  std::optional<QUuid> first;
  for (const auto& clip : model->clips()) {
    if (clip.trackID != duplicate) continue;
    if (!first) first = clip.id;
    starts.push_back(model->timelineIndex().positions.value(clip.id));
  }
  EXPECT_EQ(starts, (std::vector<double>{2, 7, 12}));
  EXPECT_EQ(model->status().selectedClipID, first);
  EXPECT_FALSE(model->duplicateTrack(v1));
  EXPECT_EQ(model->feedback(), QStringLiteral("A project can have up to four tracks."));
}

TEST_F(TrackTest, DeletingATrackMovesTheSelectionAndUnlinksItsTitles) {
  auto seed = project();
  seed.textClips = std::vector<VideoEditorTextClip>{OrvantaTest::clipEditTitle(3, 1, seed.clips[4].id)};
  auto model = start(seed);
  const auto depth = model->undoDepth();
  model->deleteTrack(v2);  // locked
  EXPECT_EQ(model->undoDepth(), depth);

  // Selecting the clip on A1 makes the deletion remove the selected track, which forces the
  // selection to move to another one.
  model->selectClip(id(*model, 4));
  model->deleteTrack(a1);
  EXPECT_EQ(model->tracks().size(), 2u);
  EXPECT_EQ(model->status().selectedTrackID, v2);
  EXPECT_EQ(model->clips().size(), 4u);
  // The title outlives its clip: it loses the link but keeps its own start of 3.
  EXPECT_FALSE(model->textClips().front().linkedClipID);
  EXPECT_DOUBLE_EQ(model->textClips().front().timelineStart, 3);

  model->deleteTrack(v1);
  EXPECT_EQ(model->tracks().size(), 1u);
  // V2 is unlocked first, so the refusal that follows comes from it being the last track and not
  // from its lock.
  model->toggleTrackFlag(v2, QStringLiteral("lock"));
  model->deleteTrack(v2);
  EXPECT_EQ(model->tracks().size(), 1u);
  // The three undos take back the unlock, the deletion of V1 and the deletion of A1. The refused
  // deletions must not have left steps of their own, or the count would not return to three.
  model->undo();
  model->undo();
  model->undo();
  EXPECT_EQ(model->tracks().size(), 3u);
  EXPECT_EQ(model->textClips().front().linkedClipID, seed.clips[4].id);
}

TEST_F(TrackTest, InterlinkingMergesTouchedGroupsUnlessAMemberIsLocked) {
  auto seed = project();
  const QUuid group = QUuid::createUuid();
  // Clips 0 and 1 share a group but only 0 and 2 get selected, so clip 1 can reach the merged
  // group only through its old link.
  seed.clips[0].linkedGroupID = group;
  seed.clips[1].linkedGroupID = group;
  auto model = start(seed);
  model->selectClip(id(*model, 0));
  model->selectClip(id(*model, 2), VideoEditorSelecting::extending);
  ASSERT_TRUE(model->canInterlinkSelection());
  model->interlinkSelectedClips();
  EXPECT_EQ(model->feedback(), QStringLiteral("Selected clips interlinked."));
  const auto merged = clip(*model, 0).linkedGroupID;
  ASSERT_TRUE(merged);
  // Merging gives the members a fresh group id instead of extending the old one.
  EXPECT_NE(merged, group);
  EXPECT_EQ(clip(*model, 1).linkedGroupID, merged);
  EXPECT_EQ(clip(*model, 2).linkedGroupID, merged);

  const auto depth = model->undoDepth();
  model->selectClip(id(*model, 3), VideoEditorSelecting::extending);  // on the locked track
  model->interlinkSelectedClips();
  EXPECT_EQ(model->undoDepth(), depth);
  EXPECT_FALSE(clip(*model, 3).linkedGroupID);

  // Unlinking takes out just the given clip; clips 1 and 2 stay linked to each other.
  model->unlinkClip(id(*model, 0));
  EXPECT_FALSE(clip(*model, 0).linkedGroupID);
  EXPECT_EQ(clip(*model, 1).linkedGroupID, merged);
}

TEST_F(TrackTest, DetachedAudioStartsWithItsVideoOnAnEmptyAudioTrack) {
  struct Case {
    const char* name;
    bool audioTrackBelowEmpty;
    bool fourTracks;
    bool placed;
  };
  const Case cases[] = {
      {"the empty track below", true, false, true},
      {"a new track below", false, false, true},
      {"four tracks and none empty", false, true, false},
  };
  for (const auto& c : cases) {
    auto seed = project();
    // A start of 6 differs from the packed position of 4, so audio placed by packing would not
    // match its video.
    seed.clips[1].timelineStart = 6;
    seed.tracks->erase(seed.tracks->begin() + 1);  // V1, A1
    // Clip 3 goes along with its track V2. The A1 clip is then last in the list, which is why
    // pop_back empties A1 in the first case.
    seed.clips.erase(seed.clips.begin() + 3);
    if (c.audioTrackBelowEmpty) seed.clips.pop_back();
    // The tracks become V1, A1, V3 and A2. Both audio tracks hold a clip, the empty V3 is of the
    // wrong kind, and the limit rules out a new track.
    if (c.fourTracks) {
      seed.tracks->push_back(track(VideoEditorMediaKind::video, "V3"));
      seed.tracks->push_back(track(VideoEditorMediaKind::audio, "A2"));
      seed.clips.push_back(clipEditSavedClip(seed.tracks->back().id, VideoEditorMediaKind::audio));
    }
    auto model = start(seed);
    const QUuid video = id(*model, 1);
    const auto tracks = model->tracks().size();
    model->detachAudio(video);
    // Detaching selects the new audio clip, so the selection is how the test finds it.
    const auto audio = std::find_if(model->clips().begin(), model->clips().end(),
                                    [&](const auto& clip) { return model->status().selectedClipID == clip.id; });
    if (!c.placed) {
      EXPECT_EQ(model->feedback(), QStringLiteral("An empty audio track is required to keep detached audio in sync."));
      EXPECT_TRUE(clip(*model, 1).includesAudio) << c.name;
      continue;
    }
    ASSERT_NE(audio, model->clips().end()) << c.name;
    EXPECT_EQ(audio->kind, VideoEditorMediaKind::audio);
    // Index 1 holds in both placed cases: either A1 is reused there, or a new track goes in
    // directly below V1 and pushes A1 to index 2.
    EXPECT_EQ(audio->trackID, model->tracks()[1].id) << c.name;
    EXPECT_DOUBLE_EQ(model->timelineIndex().positions.value(audio->id), 6) << c.name;
    EXPECT_FALSE(clip(*model, 1).includesAudio);
    EXPECT_EQ(model->tracks().size(), tracks + (c.audioTrackBelowEmpty ? 0 : 1)) << c.name;
    const auto count = model->clips().size();
    // The video no longer includes audio, so a second detach adds nothing. It must add no undo
    // step either, since the single undo below has to restore both the audio and the track count.
    model->detachAudio(video);
    EXPECT_EQ(model->clips().size(), count);
    model->undo();
    EXPECT_TRUE(clip(*model, 1).includesAudio);
    EXPECT_EQ(model->tracks().size(), tracks);
  }
}

}  // namespace

namespace {

using namespace Orvanta;

class OrderTest : public OrvantaTest::ClipEditFixture {};

TEST_F(OrderTest, AClipMovesIntoATracksSequenceAndItsTitlesFollow) {
  auto seed = project();
  const QUuid v3 = QUuid::createUuid();
  seed.tracks->insert(seed.tracks->begin() + 2, {v3, VideoEditorMediaKind::video, "V3", {}, {}, {}});
  // Clip 2 starts at 8, so the title sits 0.5 s into it and should keep that offset when the clip
  // moves.
  seed.textClips = std::vector<VideoEditorTextClip>{OrvantaTest::clipEditTitle(8.5, 1, seed.clips[2].id)};
  auto model = start(seed);
  const QUuid c0 = id(*model, 0), c1 = id(*model, 1), c2 = id(*model, 2), locked = id(*model, 3), audio = id(*model, 4);
  // The default of -1 tells a clip missing from the index apart from one that starts at 0.
  const auto at = [&](const QUuid& clipID) { return model->timelineIndex().positions.value(clipID, -1); };

  const auto depth = model->undoDepth();
  model->moveClip(audio, std::nullopt, v1);   // another kind
  model->moveClip(c0, std::nullopt, v2);      // a locked track
  model->moveClip(locked, std::nullopt, v1);  // from a locked track
  model->moveClip(c0, c0);                    // before itself
  EXPECT_EQ(model->undoDepth(), depth);

  // Inserting clip 2 before clip 0 repacks the 4 s clips to 0, 4 and 8, and the title goes from
  // 8.5 to 0.5.
  model->moveClip(c2, c0);
  EXPECT_DOUBLE_EQ(at(c2), 0);
  EXPECT_DOUBLE_EQ(at(c0), 4);
  EXPECT_DOUBLE_EQ(at(c1), 8);
  EXPECT_DOUBLE_EQ(model->textClips().front().timelineStart, 0.5);
  EXPECT_EQ(model->status().selectedClipID, c2);

  // With no clip to go before, the clip joins the end of the given track, which is 0 on the empty
  // V3.
  model->moveClip(c0, std::nullopt, v3);
  EXPECT_DOUBLE_EQ(at(c0), 0);
  EXPECT_DOUBLE_EQ(at(c1), 4) << "the source lane closes up";
  EXPECT_EQ(model->status().selectedTrackID, v3);
  model->undo();
  model->undo();
  EXPECT_DOUBLE_EQ(at(c0), 0);
  EXPECT_DOUBLE_EQ(at(c2), 8);
}

TEST_F(OrderTest, ATitleMovesWithItsLinkedClipOnlyWhereTheClipFits) {
  auto seed = project();
  const auto linked = OrvantaTest::clipEditTitle(0, 1, seed.clips[0].id), free = OrvantaTest::clipEditTitle(5, 1);
  seed.textClips = std::vector<VideoEditorTextClip>{linked, free};
  auto model = start(seed);
  const QUuid c0 = id(*model, 0);
  const auto depth = model->undoDepth();
  // The nearest fit for the clip is where it is: nothing moves.
  model->moveTextClip(linked.id, 1);
  // At 1 the 4 s clip would span 1 to 5 and overlap clip 1. The free places are 0 and 12, and 0 is
  // nearer.
  EXPECT_EQ(model->undoDepth(), depth);
  // Spanning 10 to 14 would overlap clip 2, which ends at 12. That end is nearer to 10 than 0 is,
  // so clip and title both land on 12, not on the requested time.
  model->moveTextClip(linked.id, 10);
  EXPECT_DOUBLE_EQ(model->timelineIndex().positions.value(c0), 12);
  EXPECT_DOUBLE_EQ(model->textClips()[0].timelineStart, 12);
  EXPECT_EQ(model->status().selectedTextClipID, linked.id);

  // An unlinked title has no clip to fit, so its start is only held at 0 or above.
  model->moveTextClip(free.id, -3);
  EXPECT_DOUBLE_EQ(model->textClips()[1].timelineStart, 0);
  // NaN equals nothing, itself included, so the check below would fail if it were stored as the
  // start.
  model->moveTextClip(free.id, std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(model->textClips()[1].timelineStart, 0);
}

// A title moves its clip's whole link group and the titles linked to any
// member; a member on a locked track holds them all.
TEST_F(OrderTest, ATitleMovesItsClipsLinkGroup) {
  for (const bool lockedMember : {false, true}) {
    SCOPED_TRACE(lockedMember ? "a member on a locked track" : "members on open tracks");
    auto seed = project();
    const QUuid group = QUuid::createUuid();
    seed.clips[0].linkedGroupID = group;
    // The second member is clip 3 on locked V2 or clip 4 on open A1; the two runs differ in
    // nothing else.
    seed.clips[lockedMember ? 3 : 4].linkedGroupID = group;
    const auto title = OrvantaTest::clipEditTitle(0, 1, seed.clips[0].id);
    const auto memberTitle = OrvantaTest::clipEditTitle(1, 1, seed.clips[lockedMember ? 3 : 4].id);
    const auto otherTitle = OrvantaTest::clipEditTitle(4, 1, seed.clips[1].id);
    seed.textClips = std::vector<VideoEditorTextClip>{title, memberTitle, otherTitle};
    auto model = start(seed);
    // Ids are taken from the seed so that an index keeps meaning the same clip, whatever order the
    // model holds after the move.
    const QUuid ids[] = {seed.clips[0].id, seed.clips[1].id, seed.clips[2].id, seed.clips[3].id, seed.clips[4].id};
    const auto at = [&](std::size_t index) { return model->timelineIndex().positions.value(ids[index], -1); };
    const auto titleAt = [&](const QUuid& titleID) {
      return std::ranges::find(model->textClips(), titleID, &VideoEditorTextClip::id)->timelineStart;
    };
    model->moveTextClip(title.id, 10);
    // The request for 10 lands on 12, after clip 2, and the whole group shifts by that same 12:
    // the member's title goes from 1 to 13. With a locked member the shift is 0 for all of them.
    const double shift = lockedMember ? 0 : 12;
    EXPECT_DOUBLE_EQ(at(0), shift);
    EXPECT_DOUBLE_EQ(at(lockedMember ? 3 : 4), shift);
    // Clip 1 stays at 4 although clip 0 has left the space before it; unlike moveClip, moving by
    // title does not close the lane up.
    EXPECT_DOUBLE_EQ(at(1), 4) << "outside the group";
    EXPECT_DOUBLE_EQ(titleAt(title.id), shift);
    EXPECT_DOUBLE_EQ(titleAt(memberTitle.id), 1 + shift);
    EXPECT_DOUBLE_EQ(titleAt(otherTitle.id), 4);
  }
}

}  // namespace
