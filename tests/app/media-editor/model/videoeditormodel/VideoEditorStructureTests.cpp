// Structure edits on a seeded project: the clipboard's placement and ids,
// removal, closing gaps, and the ripple delete's pieces, ids, titles,
// captions, markers and loop range.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::clipEditSavedClip;
using OrvantaTest::clipEditTitle;

// Runs structure edits on a seeded model and checks the resulting clips, titles, selection and
// undo depth. A test seeds either the fixture's project or its bare tracks with clips placed at
// chosen starts, performs the edit through the model's public calls, then reads positions from the
// timeline index. Selection is part of the input: copy, duplicate, delete and ripple delete act on
// what was selected before them. Undo depth shows whether an edit was recorded, and refused edits
// must leave it unchanged.
class StructureTest : public OrvantaTest::ClipEditFixture {
 protected:
  // A clip with its own start on the track.
  static VideoEditorSavedClip placed(const QUuid& track, VideoEditorMediaKind kind, double start, double seconds) {
    auto clip = clipEditSavedClip(track, kind, seconds);
    clip.timelineStart = start;
    return clip;
  }
  // Keeps the fixture's tracks, so v1, v2 and a1 stay valid ids, and drops its clips so that a
  // test controls each start itself.
  VideoEditorSavedProject tracksOnly() const {
    auto seed = project();
    seed.clips.clear();
    return seed;
  }
  // The pointer leads into the model's own list, so look the clip up again after an edit instead
  // of keeping it.
  static const VideoEditorClip* find(const VideoEditorModel& model, const QUuid& clipID) {
    const auto& clips = model.clips();
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == clipID; });
    return it != clips.end() ? &*it : nullptr;
  }
  static QSet<QUuid> selectedIDs(const VideoEditorModel& model) {
    // Held in a local so that begin and end come from one and the same list.
    const auto ids = model.status().selectedClipIDs;
    return QSet<QUuid>(ids.begin(), ids.end());
  }
  static double at(const VideoEditorModel& model, const QUuid& clipID) {
    // A clip missing from the index gives -1, which matches none of the expected starts, since
    // those are 0 or later.
    return model.timelineIndex().positions.value(clipID, -1);
  }
};

TEST_F(StructureTest, CopyingNothingEmptiesTheClipboardAndPasteRefuses) {
  auto model = start();
  model->selectClip(id(*model, 0));
  model->copySelection();
  ASSERT_TRUE(model->copiedClip());
  model->selectGap(id(*model, 0));  // no gap: selection unchanged
  // Takes the sole selected clip out of the selection, so the next copy has nothing to take and
  // must clear the earlier copy instead of keeping it.
  model->toggleClipSelection(id(*model, 0));
  model->copySelection();
  EXPECT_FALSE(model->copiedClip());
  const auto depth = model->undoDepth();
  EXPECT_FALSE(model->pasteClips());
  EXPECT_EQ(model->clips().size(), 5u);
  EXPECT_EQ(model->undoDepth(), depth);
}

TEST_F(StructureTest, OneClipPastesAfterTheSelectedClipOfItsKindElseAtTheEndOfItsTrack) {
  auto model = start();
  const QUuid first = id(*model, 0), third = id(*model, 2), audio = id(*model, 4);
  model->selectClip(first);
  model->copySelection();
  EXPECT_EQ(model->feedback(), QStringLiteral("Clip copied."));

  model->selectClip(id(*model, 1));
  ASSERT_TRUE(model->pasteClips());
  // The copy enters the list directly behind the selected clip at index 1, which makes it index 2.
  const QUuid pasted = id(*model, 2);
  EXPECT_NE(pasted, first);
  EXPECT_EQ(clip(*model, 2).trackID, v1);
  // The second clip ends at 8, so the copy takes 8 to 12 and the third clip is pushed from 8 to
  // 12.
  EXPECT_DOUBLE_EQ(at(*model, pasted), 8);
  EXPECT_DOUBLE_EQ(at(*model, third), 12);
  EXPECT_EQ(selectedIDs(*model), QSet<QUuid>{pasted});

  // With a clip of the other kind selected the copy goes after the last clip
  // of the first unlocked video track; each paste has fresh ids.
  model->selectClip(audio);
  ASSERT_TRUE(model->pasteClips());
  EXPECT_EQ(model->clips().size(), 7u);
  const auto& last = *std::find_if(model->clips().begin(), model->clips().end(),
                                   [&](const auto& c) { return model->status().selectedClipID == c.id; });
  EXPECT_EQ(last.trackID, v1);
  EXPECT_NE(last.id, pasted);
  // The first paste left four clips of 4 s on the track, so its end is at 16.
  EXPECT_DOUBLE_EQ(at(*model, last.id), 16);

  // Two pastes are two steps, so two undos bring back the five seeded clips.
  model->undo();
  model->undo();
  EXPECT_EQ(model->clips().size(), 5u);
}

// Onto a track with no clip left, the copy joins the end of the clip list,
// never its front.
TEST_F(StructureTest, OneClipPastedOntoAnEmptyTrackGoesAfterEveryClip) {
  auto seed = project();
  // One video and one audio clip, so that removing the video clip empties its track while the list
  // still has an entry.
  seed.clips = {seed.clips[0], seed.clips[4]};
  auto model = start(seed);
  const QUuid video = id(*model, 0), audio = id(*model, 1);
  model->copyClip(video);
  // The clipboard has to outlive its source: the paste below works although the copied clip is
  // gone.
  model->removeClip(video);
  ASSERT_EQ(model->clips().size(), 1u);
  model->selectClip(audio);
  ASSERT_TRUE(model->pasteClips());
  ASSERT_EQ(model->clips().size(), 2u);
  EXPECT_EQ(model->clips()[0].id, audio);
  EXPECT_EQ(model->clips()[1].trackID, v1);
  EXPECT_EQ(model->status().selectedClipID, model->clips()[1].id);
  // The end of a track without clips is 0.
  EXPECT_DOUBLE_EQ(at(*model, model->clips()[1].id), 0);
}

TEST_F(StructureTest, PasteWithEveryTrackOfTheKindLockedChangesNothing) {
  auto model = start();
  model->copyClip(id(*model, 0));
  model->toggleTrackFlag(v1, QStringLiteral("lock"));
  const auto depth = model->undoDepth();
  // A copy taken before the paste, so the comparison covers the clips' values and not just their
  // number.
  const auto clips = model->clips();
  EXPECT_FALSE(model->pasteClips());
  EXPECT_EQ(model->clips(), clips);
  EXPECT_EQ(model->undoDepth(), depth);

  // A group of that kind is refused whole, its titles too.
  model->toggleTrackFlag(v1, QStringLiteral("lock"));
  model->selectAll();
  model->copySelection();
  // The lock is lifted for selecting and copying and set again here, so that the refusal comes
  // from the locked track and not from an empty clipboard.
  model->toggleTrackFlag(v1, QStringLiteral("lock"));
  const auto texts = model->textClips();
  EXPECT_FALSE(model->pasteCopiedItems(3));
  EXPECT_EQ(model->clips().size(), 5u);
  EXPECT_EQ(model->textClips(), texts);
}

TEST_F(StructureTest, GroupPasteTakesTheNearestStartThatKeepsEveryClipClear) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> copied;  // start, length on V1
    std::vector<std::pair<double, double>> others;  // further clips on V1
    double desired;
    std::vector<double> expected;
  };
  // A group moves as one and keeps its inner distances: starts 2 and 5 pasted at 10 become 10 and
  // 13. With 9 to 12 occupied, a 2 s clip may start at 7 or earlier, or at 12 or later. For 10 the
  // nearer choice is 12 (2 s away against 3); for 9.5 both are 2.5 s away and 7 wins. For -4 the
  // original still fills 0 to 2, so 2 is the nearest free start.
  const Case cases[] = {
      {"open interval after the originals", {{2, 2}, {5, 2}}, {}, 10, {10, 13}},
      {"pushed past an occupied span", {{0, 2}}, {{9, 3}}, 10, {12}},
      {"a tie goes to the earlier interval", {{0, 2}}, {{9, 3}}, 9.5, {7}},
      {"never before 0", {{0, 2}}, {}, -4, {2}},
  };
  for (const auto& c : cases) {
    auto seed = tracksOnly();
    // The copied clips are seeded first, because the loop below selects them by index.
    for (const auto& [start, length] : c.copied) seed.clips.push_back(placed(v1, VideoEditorMediaKind::video, start, length));
    for (const auto& [start, length] : c.others) seed.clips.push_back(placed(v1, VideoEditorMediaKind::video, start, length));
    auto model = start(seed);
    QSet<QUuid> originals;
    for (std::size_t i = 0; i < c.copied.size(); ++i) {
      originals.insert(id(*model, i));
      model->selectClip(id(*model, i), VideoEditorSelecting::extending);
    }
    model->copySelection();
    ASSERT_TRUE(model->pasteCopiedItems(c.desired)) << c.name;
    std::vector<double> starts;
    for (const auto& clip : model->clips()) {
      if (selectedIDs(*model).contains(clip.id)) starts.push_back(at(*model, clip.id));
    }
    // Sorted because the expected starts are in time order, while the loop above follows the order
    // of the clip list.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, c.expected) << c.name;
    EXPECT_EQ(selectedIDs(*model).size(), static_cast<qsizetype>(c.copied.size())) << c.name;
    // The selection must have moved to the copies; had the originals stayed selected, the starts
    // collected above would include theirs.
    EXPECT_FALSE(selectedIDs(*model).intersects(originals)) << c.name;
  }
}

TEST_F(StructureTest, GroupPasteKeepsLinksAmongTheCopiesAndSelectsTheFirstTitle) {
  auto seed = tracksOnly();
  const QUuid group = QUuid::createUuid();
  auto video = placed(v1, VideoEditorMediaKind::video, 0, 4);
  auto sound = placed(a1, VideoEditorMediaKind::audio, 0, 4);
  video.linkedGroupID = group;
  sound.linkedGroupID = group;
  auto other = placed(v1, VideoEditorMediaKind::video, 4, 4);
  seed.clips = {video, sound, other};
  // The first title is linked to a clip that is copied, the second to one that is not. The second
  // also starts earlier, which shows that list order and not time decides which title is primary
  // after the paste.
  seed.textClips = std::vector<VideoEditorTextClip>{clipEditTitle(1, 2, video.id), clipEditTitle(0.5, 2, other.id)};
  auto model = start(seed);
  model->selectClip(video.id);
  model->selectClip(sound.id, VideoEditorSelecting::extending);
  // Extending keeps the two clips selected beside the titles, so that one copy takes both kinds.
  for (const auto& text : model->textClips()) model->selectTextClip(text.id, VideoEditorSelecting::extending);
  model->copySelection();

  const auto linkedGroups = [&] {
    QSet<QUuid> groups;
    for (const auto& clip : model->clips()) {
      if (selectedIDs(*model).contains(clip.id) && clip.linkedGroupID) groups.insert(*clip.linkedGroupID);
    }
    return groups;
  };
  std::vector<QSet<QUuid>> pastedGroups;
  // The second round meets the first: 16 and 24 are equally near, the
  // earlier wins.
  for (const double expectedStart : {20.0, 16.0}) {
    // The group starts at 0, so the first paste at 20 fills 20 to 24. The next 4 s copy then fits
    // no later than 16 or no earlier than 24, both 4 s from the wanted 20.
    ASSERT_TRUE(model->pasteCopiedItems(20));
    const auto groups = linkedGroups();
    ASSERT_EQ(groups.size(), 1);
    // Copies are linked to one another under a new group id; sharing the old id would tie them to
    // their originals.
    EXPECT_FALSE(groups.contains(group));
    pastedGroups.push_back(groups);
    // The first title in paste order, and the links mapped to the copies.
    const auto& texts = model->textClips();
    // Each round appends two titles, so the first of them is second from the end.
    const auto& firstPasted = texts[texts.size() - 2];
    EXPECT_EQ(model->status().selectedTextClipID, firstPasted.id);
    ASSERT_TRUE(firstPasted.linkedClipID);
    EXPECT_TRUE(selectedIDs(*model).contains(*firstPasted.linkedClipID));
    // Its linked clip was not copied, so the pasted title has no link at all rather than one back
    // to the original clip.
    EXPECT_FALSE(texts.back().linkedClipID);
    EXPECT_DOUBLE_EQ(firstPasted.timelineStart, expectedStart + 1);
    EXPECT_DOUBLE_EQ(texts.back().timelineStart, expectedStart + 0.5);
  }
  // A new group id is made for each paste, so the two pasted groups are not linked to each other.
  EXPECT_NE(pastedGroups[0], pastedGroups[1]);
  model->undo();
  model->undo();
  EXPECT_EQ(model->clips().size(), 3u);
  EXPECT_EQ(model->textClips().size(), 2u);
}

TEST_F(StructureTest, DuplicatesLandBehindTheirSourceAndKeepTheClipboard) {
  auto model = start();
  const QUuid first = id(*model, 0), second = id(*model, 1), locked = id(*model, 3);
  // Puts the second clip on the clipboard, so that the check further down can tell whether
  // duplicating the first one replaced it.
  model->copyClip(second);
  model->duplicateClip(first);
  ASSERT_EQ(model->clips().size(), 6u);
  const QUuid copy = id(*model, 1);
  // The source ends at 4, so the copy takes 4 to 8 and the second clip moves from 4 to 8.
  EXPECT_DOUBLE_EQ(at(*model, copy), 4);
  EXPECT_DOUBLE_EQ(at(*model, second), 8);
  EXPECT_EQ(model->status().selectedClipID, copy);

  model->selectClip(first);
  model->duplicateSelection();
  EXPECT_EQ(model->clips().size(), 7u);
  ASSERT_TRUE(model->copiedClip());
  EXPECT_EQ(model->copiedClip()->id, second);
  EXPECT_TRUE(model->copiedMedia().empty());

  // Only locked clips selected: nothing pasted, the copy message shown.
  model->selectClip(locked);
  model->duplicateClip(locked);
  model->duplicateSelection();
  EXPECT_EQ(model->clips().size(), 7u);
  EXPECT_EQ(model->feedback(), QStringLiteral("Clip copied."));
}

TEST_F(StructureTest, RemovingAClipMovesThePrimarySelectionAndUnlinksItsTitles) {
  auto seed = project();
  seed.textClips = std::vector<VideoEditorTextClip>{clipEditTitle(1, 2, seed.clips[1].id)};
  auto model = start(seed);
  const QUuid first = id(*model, 0), second = id(*model, 1), locked = id(*model, 3);

  // A clip on a locked track cannot be removed, so the count stays at five.
  model->removeClip(locked);
  EXPECT_EQ(model->clips().size(), 5u);

  model->selectClip(first);
  // Removing a clip that is not the primary one leaves the primary selection where it was.
  model->removeClip(second);
  EXPECT_EQ(model->status().selectedClipID, first);
  EXPECT_FALSE(model->textClips().front().linkedClipID);
  // The title loses its link but neither its place nor its existence when its clip goes.
  EXPECT_DOUBLE_EQ(model->textClips().front().timelineStart, 1);

  model->removeClip(first);
  // With the primary clip gone, the first clip left in the list takes over, and the selected track
  // follows it.
  EXPECT_EQ(model->status().selectedClipID, id(*model, 0));
  EXPECT_EQ(model->status().selectedTrackID, clip(*model, 0).trackID);
}

TEST_F(StructureTest, ClosingAGapMovesTheRestOfTheTrackAndDeleteSelectionPrefersTheGap) {
  auto seed = tracksOnly();
  seed.clips = {placed(v1, VideoEditorMediaKind::video, 5, 2), placed(v1, VideoEditorMediaKind::video, 9, 2),
                placed(a1, VideoEditorMediaKind::audio, 5, 2)};
  auto model = start(seed);
  const QUuid first = id(*model, 0), second = id(*model, 1), audio = id(*model, 2);
  EXPECT_DOUBLE_EQ(model->gapBefore(first), 5);
  model->selectClip(audio);
  model->selectGap(first);
  // The audio clip was selected before the gap, yet the gap is what gets deleted and all three
  // clips remain.
  model->deleteSelection();
  EXPECT_DOUBLE_EQ(at(*model, first), 0);
  // The gap of 5 s is taken from the whole track: 9 becomes 4, and the 2 s gap between the two
  // clips stays. The audio track does not move.
  EXPECT_DOUBLE_EQ(at(*model, second), 4);
  EXPECT_DOUBLE_EQ(at(*model, audio), 5);
  EXPECT_EQ(model->clips().size(), 3u);

  const auto depth = model->undoDepth();
  model->closeGap(first);
  // The clip already starts at 0, so there is no gap to close and no step is recorded.
  EXPECT_EQ(model->undoDepth(), depth);

  model->selectClip(first);
  model->selectClip(audio, VideoEditorSelecting::extending);
  model->deleteSelection();
  EXPECT_EQ(model->clips().size(), 1u);
  // Two clips on two tracks are deleted in one step, so a single undo restores both.
  EXPECT_EQ(model->undoDepth(), depth + 1);
  model->undo();
  EXPECT_EQ(model->clips().size(), 3u);
}

TEST_F(StructureTest, RippleDeleteCutsEveryUnlockedTrackAndShiftsWhatFollows) {
  auto seed = tracksOnly();
  // The removed span is 10 to 14, so whatever lies behind it on unlocked tracks moves 4 s earlier.
  auto removed = placed(v1, VideoEditorMediaKind::video, 10, 4);
  auto follower = placed(v1, VideoEditorMediaKind::video, 14, 2);
  auto locked = placed(v2, VideoEditorMediaKind::video, 20, 2);
  // Runs from 8 to 20 across the removed span, so it must be cut in two: 8 to 10 and 14 to 20.
  auto across = placed(a1, VideoEditorMediaKind::audio, 8, 12);
  across.fadeIn = 1;
  across.fadeOut = 1;
  across.linkedGroupID = QUuid::createUuid();
  seed.clips = {removed, follower, locked, across};
  const auto title = [](double start, double duration, std::optional<QUuid> link) {
    auto text = clipEditTitle(start, duration, link);
    text.fadeIn = 1;
    return text;
  };
  seed.textClips = std::vector<VideoEditorTextClip>{title(11, 2, std::nullopt), title(13, 3, across.id),
                                                    title(15, 1, removed.id)};
  seed.captions = std::vector<VideoEditorCaption>{{QUuid::createUuid(), 10.5, 11.5, "inside"},
                                                  {QUuid::createUuid(), 12, 16, "across"},
                                                  {QUuid::createUuid(), 16, 17, "after"}};
  seed.markers = std::vector<VideoEditorMarker>{{QUuid::createUuid(), 10, "start"},
                                                {QUuid::createUuid(), 12, "inside"},
                                                {QUuid::createUuid(), 14, "end"},
                                                {QUuid::createUuid(), 18, "after"}};
  seed.loopRange = VideoEditorLoopRange{15, 30, true};
  auto model = start(seed);
  model->selectClip(removed.id);
  model->rippleDeleteSelection();

  EXPECT_FALSE(find(*model, removed.id));
  EXPECT_DOUBLE_EQ(at(*model, follower.id), 10);
  // Its track is locked, so it keeps its start although it lies behind the span.
  EXPECT_DOUBLE_EQ(at(*model, locked.id), 20);

  std::vector<const VideoEditorClip*> pieces;
  for (const auto& clip : model->clips()) {
    if (clip.trackID == a1) pieces.push_back(&clip);
  }
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0]->id, across.id);
  EXPECT_NE(pieces[1]->id, across.id);
  EXPECT_EQ(pieces[0]->linkedGroupID, across.linkedGroupID);
  EXPECT_EQ(pieces[1]->linkedGroupID, across.linkedGroupID);
  EXPECT_DOUBLE_EQ(at(*model, pieces[0]->id), 8);
  EXPECT_DOUBLE_EQ(timelineLength(pieces[0]->timeMap), 2);
  // The trims hide what each piece no longer plays: the first keeps 2 of 12 s and trims 10 at its
  // end, the second begins 14 - 8 = 6 s into the clip.
  EXPECT_DOUBLE_EQ(pieces[0]->trimEnd, 10);
  EXPECT_DOUBLE_EQ(pieces[0]->fadeIn, 1);
  // A fade stays at the clip's outer edge; at the cut there is none.
  EXPECT_DOUBLE_EQ(pieces[0]->fadeOut, 0);
  EXPECT_DOUBLE_EQ(at(*model, pieces[1]->id), 10);
  EXPECT_DOUBLE_EQ(pieces[1]->trimStart, 6);
  EXPECT_DOUBLE_EQ(timelineLength(pieces[1]->timeMap), 6);
  EXPECT_DOUBLE_EQ(pieces[1]->fadeIn, 0);
  EXPECT_DOUBLE_EQ(pieces[1]->fadeOut, 1);

  // The title inside is gone; the one across is shortened and keeps its link
  // to the first piece; the one after moves and loses its removed clip.
  const auto& texts = model->textClips();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_DOUBLE_EQ(texts[0].timelineStart, 10);
  // The title ran from 13 to 16 and loses the second inside the span, so it now runs from 10 to
  // 12.
  EXPECT_DOUBLE_EQ(texts[0].duration, 2);
  EXPECT_EQ(texts[0].linkedClipID, across.id);
  EXPECT_DOUBLE_EQ(texts[1].timelineStart, 11);
  EXPECT_FALSE(texts[1].linkedClipID);
  EXPECT_DOUBLE_EQ(texts[1].fadeIn, 1);

  ASSERT_EQ(model->captions().size(), 2u);
  EXPECT_EQ(model->captions()[0].text, QStringLiteral("across"));
  EXPECT_DOUBLE_EQ(model->captions()[0].start, 10);
  // This caption ran from 12 to 16: its part up to 14 is cut away and the remaining 2 s start at
  // the span's start.
  EXPECT_DOUBLE_EQ(model->captions()[0].end, 12);
  EXPECT_DOUBLE_EQ(model->captions()[1].start, 12);

  // Half-open: the marker at the span's start goes, the one at its end stays.
  std::vector<std::pair<QString, double>> markers;
  for (const auto& marker : model->status().markers) markers.emplace_back(marker.name, marker.time);
  EXPECT_EQ(markers, (std::vector<std::pair<QString, double>>{{"end", 10}, {"after", 14}}));
  ASSERT_TRUE(model->loopRange());
  EXPECT_DOUBLE_EQ(model->loopRange()->start, 11);
  // Shifted by 4 s the end would be 26, but the range is cut at 22, where the locked clip ends.
  EXPECT_DOUBLE_EQ(model->loopRange()->end, 22);
  EXPECT_FALSE(model->status().selectedClipID);

  // Clips, titles, captions and markers were changed in one step, so one undo brings all of them
  // back.
  model->undo();
  EXPECT_TRUE(find(*model, removed.id));
  EXPECT_EQ(model->textClips().size(), 3u);
  EXPECT_EQ(model->captions().size(), 3u);
  EXPECT_EQ(model->status().markers.size(), 4u);
}

TEST_F(StructureTest, RippleDropsSliversAndJoinsTouchingSpans) {
  auto seed = tracksOnly();
  auto a = placed(v1, VideoEditorMediaKind::video, 0.02, 3.98);
  auto b = placed(v1, VideoEditorMediaKind::video, 4, 2);
  // Starts 0.02 s before the removed span: its first piece is too short.
  auto sliver = placed(a1, VideoEditorMediaKind::audio, 0, 8);
  // The two video clips touch at 4, so their spans join into 0.02 to 6, which the audio clip from
  // 0 to 8 crosses.
  seed.clips = {a, b, sliver};
  auto model = start(seed);
  // Nothing selected but locked clips: nothing happens.
  model->toggleTrackFlag(v1, QStringLiteral("lock"));
  model->selectClip(a.id);
  const auto depth = model->undoDepth();
  model->rippleDeleteSelection();
  EXPECT_EQ(model->undoDepth(), depth);
  model->toggleTrackFlag(v1, QStringLiteral("lock"));

  model->selectClip(a.id);
  model->selectClip(b.id, VideoEditorSelecting::extending);
  model->rippleDeleteSelection();
  // 0.02...6 is one span: only the audio's last 2 s are left, under a new id.
  ASSERT_EQ(model->clips().size(), 1u);
  EXPECT_NE(id(*model, 0), sliver.id);
  // The audio from 6 to 8 moves back by 5.98 s to the start of the span; the dropped piece of 0.02
  // s leaves its place empty.
  EXPECT_NEAR(at(*model, id(*model, 0)), 0.02, 1e-9);
  EXPECT_DOUBLE_EQ(timelineLength(clip(*model, 0).timeMap), 2);
  EXPECT_FALSE(clip(*model, 0).linkedGroupID);
}

}  // namespace
