// Crop-pan and speed keyframes: adding at the playhead through the time map,
// the 0.001 s same-point rule, the 64 limit, selection, and the drag of the
// selected keyframe as one step within its neighbours.
#include "app/platform/media/MediaComposition.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class KeyframeTest : public OrvantaTest::ClipEditFixture {
 protected:
  // The second clip uses source 1...4 at crop scale 3, the first carries 64
  // pan keyframes; a 20 s timeline is built so the playhead can move.
  std::unique_ptr<VideoEditorModel> startWithTimeline() {
    auto seed = project();
    seed.clips[1].trimStart = 1;
    seed.clips[1].cropScale = 3;
    seed.clips[1].cropOffset = VideoEditorPoint{0.3, -0.2};
    VideoEditorClipAnimation crowded;
    for (int i = 0; i < 64; ++i) crowded.pan.push_back({QUuid::createUuid(), 0.05 * i, 0, 0, defaultKeyframeCurve()});
    seed.clips[0].animation = crowded;
    auto model = start(seed);
    MediaComposition composition;
    composition.addTrack(MediaTrackKind::video, 1);
    composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(20)});
    model->adoptComposition(composition, {});
    return model;
  }
  static const VideoEditorClip& byID(const VideoEditorModel& model, const QUuid& clipID) {
    return *std::find_if(model.clips().begin(), model.clips().end(), [&](const auto& c) { return c.id == clipID; });
  }
};

TEST_F(KeyframeTest, AddsAtThePlayheadUpdatesNearPointsAndKeepsTheLimit) {
  auto model = startWithTimeline();
  const QUuid crowded = id(*model, 0), panned = id(*model, 1), audio = id(*model, 4);
  const auto curve = defaultKeyframeCurve();
  model->seek(6.5);
  const auto depth = model->undoDepth();
  // 2.5 s into a clip at 4 s whose source starts at 1 s; the crop's own pan.
  const auto added = model->addKeyframe(VideoEditorKeyframeProperty::cropPan, panned, {}, {}, {}, curve);
  ASSERT_TRUE(added);
  ASSERT_EQ(byID(*model, panned).animation.pan.size(), 1u);
  const auto& first = byID(*model, panned).animation.pan[0];
  EXPECT_DOUBLE_EQ(first.time, 3.5);
  EXPECT_EQ(first.value, 0.3);
  EXPECT_EQ(first.y, -0.2);
  EXPECT_EQ(model->selectedKeyframeID(), added);
  EXPECT_DOUBLE_EQ(model->currentTime(), 6.5);
  EXPECT_EQ(model->undoDepth(), depth + 1);

  // Within 0.001 s: the same point, its id kept; given values stay within
  // the pan bound (1 at scale 3).
  EXPECT_EQ(model->addKeyframe(VideoEditorKeyframeProperty::cropPan, panned, 2.5005, 7, {}, curve), added);
  ASSERT_EQ(byID(*model, panned).animation.pan.size(), 1u);
  EXPECT_EQ(byID(*model, panned).animation.pan[0].value, 1);

  // Speed keyframes take the clip's rate; pan keyframes need a picture.
  const auto speed = model->addKeyframe(VideoEditorKeyframeProperty::speed, audio, 1, {}, {}, curve);
  ASSERT_TRUE(speed);
  EXPECT_EQ(byID(*model, audio).animation.speed.at(0).value, 1);
  EXPECT_FALSE(model->addKeyframe(VideoEditorKeyframeProperty::cropPan, audio, 1, {}, {}, curve));
  EXPECT_FALSE(model->addKeyframe(VideoEditorKeyframeProperty::cropPan, id(*model, 3), 1, {}, {}, curve))
      << "a locked clip";

  const auto before = model->undoDepth();
  EXPECT_FALSE(model->addKeyframe(VideoEditorKeyframeProperty::cropPan, crowded, 3.3, {}, {}, curve));
  EXPECT_EQ(model->feedback(), QStringLiteral("Maximum 64 keyframes per property."));
  EXPECT_EQ(model->undoDepth(), before);
  EXPECT_TRUE(model->addKeyframe(VideoEditorKeyframeProperty::cropPan, crowded, 0.15, {}, {}, curve))
      << "an update is never refused for the limit";
  EXPECT_EQ(byID(*model, crowded).animation.pan.size(), 64u);

  // Deleting the selected keyframe clears the selection.
  model->selectKeyframe(*added, VideoEditorKeyframeProperty::cropPan, panned);
  model->deleteKeyframe(*added, VideoEditorKeyframeProperty::cropPan, panned);
  EXPECT_TRUE(byID(*model, panned).animation.pan.empty());
  EXPECT_FALSE(model->selectedKeyframeID());
}

TEST_F(KeyframeTest, ADragStaysBetweenNeighboursAndIsOneStep) {
  auto model = startWithTimeline();
  const QUuid panned = id(*model, 1);
  const auto curve = defaultKeyframeCurve();
  const auto a = *model->addKeyframe(VideoEditorKeyframeProperty::cropPan, panned, 0.5, 0, 0, curve);
  const auto b = *model->addKeyframe(VideoEditorKeyframeProperty::cropPan, panned, 2, 0, 0, curve);
  model->selectKeyframe(a, VideoEditorKeyframeProperty::cropPan, panned);
  const auto depth = model->undoDepth();
  auto dragged = *byID(*model, panned).animation.pan.begin();
  struct Step {
    double time;
    double want;
  };
  // Source 1...4; the neighbour sits at 3 s.
  for (const auto& step : {Step{5, 3 - 0.001}, Step{0, 1}, Step{2.25, 2.25}}) {
    dragged.time = step.time;
    model->updateKeyframeDraft(dragged);
    ASSERT_TRUE(model->keyframeDraft());
    EXPECT_DOUBLE_EQ(model->keyframeDraft()->time, step.want);
  }
  EXPECT_EQ(byID(*model, panned).animation.pan[0].time, 1.5) << "only the draft moves";
  // The viewer's drag moves the selected pan keyframe, within the bound.
  model->updatePreviewCropOffset(2, -2);
  EXPECT_EQ(model->keyframeDraft()->value, 1);
  EXPECT_EQ(model->undoDepth(), depth);
  model->commitKeyframeEdit();
  EXPECT_EQ(model->undoDepth(), depth + 1);
  const auto& stored = byID(*model, panned).animation.pan[0];
  EXPECT_DOUBLE_EQ(stored.time, 2.25);
  EXPECT_EQ(stored.value, 1);
  EXPECT_EQ(stored.y, -1);
  EXPECT_FALSE(model->keyframeDraft());

  // Selecting the other keyframe commits a pending drag first; a drag that
  // ends where it began records nothing.
  dragged = byID(*model, panned).animation.pan[0];
  model->updateKeyframeDraft(dragged);
  model->selectKeyframe(b, VideoEditorKeyframeProperty::cropPan, panned);
  EXPECT_EQ(model->undoDepth(), depth + 1);
  EXPECT_EQ(model->selectedKeyframeID(), b);
  model->undo();
  EXPECT_DOUBLE_EQ(byID(*model, panned).animation.pan[0].time, 1.5);
}

TEST_F(KeyframeTest, SelectingATrackClearsTheKeyframeAndItsDraft) {
  auto model = startWithTimeline();
  const QUuid panned = id(*model, 1);
  const auto key = *model->addKeyframe(VideoEditorKeyframeProperty::cropPan, panned, 2, 0, 0, defaultKeyframeCurve());
  model->selectKeyframe(key, VideoEditorKeyframeProperty::cropPan, panned);
  auto dragged = byID(*model, panned).animation.pan[0];
  dragged.time = 2.5;
  model->updateKeyframeDraft(dragged);
  ASSERT_TRUE(model->keyframeDraft());
  model->selectTrack(model->tracks().front().id);
  EXPECT_FALSE(model->selectedKeyframeID());
  EXPECT_FALSE(model->keyframeDraft());
}

// A selected keyframe belongs to the primary clip: whatever leaves that clip
// (select all, a gap, toggling it off, a selection audio mode cannot show)
// drops it, so a viewer drag pans the crop instead of a stale keyframe.
TEST_F(KeyframeTest, SelectingAwayFromTheClipDropsItsKeyframe) {
  auto seed = project();
  seed.clips[2].timelineStart = 12;
  for (int i = 0; i < 3; ++i) seed.clips[static_cast<std::size_t>(i)].hasAudio = false;
  const QUuid speedKey = QUuid::createUuid();
  VideoEditorClipAnimation timed;
  timed.speed.push_back({speedKey, 1, 1, 0, defaultKeyframeCurve()});
  seed.clips[4].animation = timed;
  auto model = start(seed);
  const QUuid second = id(*model, 1), audio = id(*model, 4);
  const auto panKey = model->addKeyframe(VideoEditorKeyframeProperty::cropPan, second, 1, 0, 0, defaultKeyframeCurve());
  ASSERT_TRUE(panKey);
  const auto reselect = [&] {
    model->selectKeyframe(*panKey, VideoEditorKeyframeProperty::cropPan, second);
    ASSERT_EQ(model->selectedKeyframeID(), panKey);
  };

  reselect();
  model->selectAll();
  EXPECT_FALSE(model->selectedKeyframeID()) << "select all";

  reselect();
  model->selectGap(id(*model, 2));
  ASSERT_EQ(model->selectedGapBeforeClipID(), id(*model, 2));
  EXPECT_FALSE(model->selectedKeyframeID()) << "a gap";

  reselect();
  model->toggleClipSelection(second);
  ASSERT_FALSE(model->selectedClipID());
  EXPECT_FALSE(model->selectedKeyframeID()) << "the clip toggled off";

  // An undo in audio mode that brings back a picture-only clip as the
  // primary selection: audio mode drops it and the audio clip's keyframe.
  model->selectClip(second);
  model->setClipOpacity(second, 0.5);
  model->setAudioMode(true);
  model->selectKeyframe(speedKey, VideoEditorKeyframeProperty::speed, audio);
  ASSERT_EQ(model->selectedKeyframeID(), speedKey);
  model->undo();
  EXPECT_NE(model->selectedClipID(), std::optional<QUuid>(second));
  EXPECT_FALSE(model->selectedKeyframeID()) << "audio mode's constraint";
  EXPECT_FALSE(model->keyframeDraft());
}

}  // namespace
