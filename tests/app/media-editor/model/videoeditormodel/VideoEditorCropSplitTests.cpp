// The crop of the selected clip and the viewer's gestures, the crop table a
// render thread reads while edits swap it, splits at a fraction and at the
// playhead, and the selection's notifications and spans.
#include <QDir>
#include <QSignalSpy>

#include <atomic>
#include <cmath>
#include <thread>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class CropSplitTest : public OrvantaTest::ClipEditFixture {};

TEST_F(CropSplitTest, CropScaleAndOffsetStayWithinTheZoom) {
  auto model = start();
  model->selectClip(id(*model, 0));
  struct Step {
    double scale;
    VideoEditorPoint offset;
    double wantScale;
    VideoEditorPoint wantOffset;
  };
  // Each offset is bounded by (min(scale, 4) - 1) / 2; zooming out pulls it in.
  const Step steps[] = {{10, {2, -2}, 4, {1.5, -1.5}}, {2, {0.8, -0.9}, 2, {0.5, -0.5}}, {1.5, {9, 9}, 1.5, {0.25, 0.25}}};
  model->setCropScale(0.5);
  model->setCropOffset(0.3, 0.3);
  EXPECT_EQ(clip(*model, 0).cropOffset, VideoEditorPoint{}) << "no pan at scale 1";
  EXPECT_EQ(model->undoDepth(), 0u);
  for (const auto& s : steps) {
    model->setCropScale(s.scale);
    model->setCropOffset(s.offset.x, s.offset.y);
    EXPECT_EQ(clip(*model, 0).cropScale, s.wantScale);
    EXPECT_EQ(clip(*model, 0).cropOffset, s.wantOffset);
    EXPECT_EQ(model->previewScale(), s.wantScale);
    EXPECT_EQ(model->previewOffset(), s.wantOffset);
    EXPECT_EQ(model->previewCropState()->crop(id(*model, 0))->offset, s.wantOffset);
  }
  // "cropScale" and "cropOffset" carry no id: quick edits join per key. The
  // second offset was already in place, so the next zoom joins the one before.
  EXPECT_EQ(model->undoDepth(), 4u);
  clock->advance(1);
  const auto depth = model->undoDepth();
  model->setCropScale(3);
  clock->advance(0.5);
  model->setCropScale(2);
  EXPECT_EQ(model->undoDepth(), depth + 1);
  model->setCropScale(std::nan(""));
  model->setCropOffset(0.1, std::numeric_limits<double>::infinity());
  EXPECT_EQ(model->undoDepth(), depth + 1);

  model->resetCrop();
  EXPECT_EQ(clip(*model, 0).cropScale, 1);
  model->resetCrop();
  EXPECT_EQ(model->undoDepth(), depth + 2) << "an uncropped clip's reset records nothing";

  // An audio clip, a locked clip, or none: nothing changes.
  for (std::size_t index : {3u, 4u}) {
    model->selectClip(id(*model, index));
    model->setCropScale(2);
    model->updatePreviewCropScale(2);
    EXPECT_EQ(clip(*model, index).cropScale, 1);
    EXPECT_FALSE(model->hasPendingCropGesture());
  }
  EXPECT_EQ(model->undoDepth(), depth + 2);

  // The aspect is one step and redraws the picture without a rebuild.
  clock->advance(1);
  model->setCropAspect(VideoEditorCropAspect::widescreen);
  EXPECT_EQ(model->undoDepth(), depth + 2);
  model->setCropAspect(VideoEditorCropAspect::vertical);
  EXPECT_EQ(model->undoDepth(), depth + 3);
  EXPECT_FALSE(model->isRebuilding());
}

TEST_F(CropSplitTest, APinchAndPanIsOneStepOrDropped) {
  auto model = start();
  model->selectClip(id(*model, 0));
  for (double scale : {1.5, 2.0, 3.0}) model->updatePreviewCropScale(scale);
  model->updatePreviewCropOffset(2, -0.5);
  EXPECT_EQ(model->previewScale(), 3);
  EXPECT_EQ(model->previewOffset(), (VideoEditorPoint{1, -0.5}));
  EXPECT_EQ(model->previewCropState()->crop(id(*model, 0))->scale, 3);
  EXPECT_EQ(clip(*model, 0).cropScale, 1);
  EXPECT_EQ(model->undoDepth(), 0u);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
  // Selecting another clip commits the gesture to the first one.
  model->selectClip(id(*model, 1));
  EXPECT_EQ(clip(*model, 0).cropScale, 3);
  EXPECT_EQ(clip(*model, 0).cropOffset, (VideoEditorPoint{1, -0.5}));
  EXPECT_EQ(model->undoDepth(), 1u);
  EXPECT_EQ(model->previewScale(), 1) << "the preview follows the new selection";
  model->undo();
  EXPECT_EQ(clip(*model, 0).cropScale, 1);
  EXPECT_EQ(model->status().selectedClipID, id(*model, 0));

  // Back where it started: no step.
  model->updatePreviewCropScale(2);
  model->updatePreviewCropScale(1);
  model->commitCropGesture();
  EXPECT_EQ(model->undoDepth(), 0u);

  // Its track locked meanwhile (an undo brings the lock back): dropped, and
  // the stored crop shown again.
  model->selectClip(id(*model, 1));
  model->toggleTrackFlag(v1, QStringLiteral("lock"));
  model->toggleTrackFlag(v1, QStringLiteral("lock"));
  model->updatePreviewCropScale(2.5);
  EXPECT_EQ(model->previewCropState()->crop(id(*model, 1))->scale, 2.5);
  model->undo();
  ASSERT_TRUE(model->isClipLocked(id(*model, 1)));
  model->commitCropGesture();
  EXPECT_EQ(clip(*model, 1).cropScale, 1);
  EXPECT_EQ(model->previewCropState()->crop(id(*model, 1))->scale, 1);
  EXPECT_EQ(model->previewScale(), 1);
  EXPECT_EQ(model->undoDepth(), 1u) << "only the first lock";
}

// A seek while the viewer is pinched or panned (a loop wrap, the end of
// playback, an arrow key, the assistant's seek) leaves the gesture's picture,
// and its end stores it.
TEST_F(CropSplitTest, ASeekDuringAPinchOrAKeyframeDragKeepsThePreview) {
  auto model = start();
  model->selectClip(id(*model, 0));
  model->updatePreviewCropScale(2.5);
  model->updatePreviewCropOffset(0.5, -0.25);
  for (double time : {1.0, 3.5, 0.0}) {
    model->seek(time);
    EXPECT_EQ(model->previewScale(), 2.5) << time;
    EXPECT_EQ(model->previewOffset(), (VideoEditorPoint{0.5, -0.25})) << time;
  }
  model->commitCropGesture();
  EXPECT_EQ(clip(*model, 0).cropScale, 2.5);
  EXPECT_EQ(clip(*model, 0).cropOffset, (VideoEditorPoint{0.5, -0.25}));
  EXPECT_EQ(model->undoDepth(), 1u);

  // A pan keyframe being dragged in the viewer: a seek leaves it too.
  const auto key = *model->addKeyframe(VideoEditorKeyframeProperty::cropPan, id(*model, 0), 0.5, 0, 0,
                                       defaultKeyframeCurve());
  model->selectKeyframe(key, VideoEditorKeyframeProperty::cropPan, id(*model, 0));
  model->seek(0.5);
  model->updatePreviewCropOffset(0.75, 0.5);
  const auto dragged = model->previewOffset();
  model->seek(2);
  EXPECT_EQ(model->previewOffset(), dragged);
  model->commitKeyframeEdit();
  EXPECT_EQ(clip(*model, 0).animation.pan.front().value, 0.75);
}

TEST_F(CropSplitTest, ARenderThreadReadsWholeCropsWhileEditsSwapTheTable) {
  auto model = start();
  model->selectClip(id(*model, 0));
  const QUuid first = id(*model, 0);
  const auto table = model->previewCropState();
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!done.load()) {
      if (const auto crop = table->crop(first)) {
        const double limit = (std::min(crop->scale, 4.0) - 1) / 2;
        if (std::abs(crop->offset.x) > limit + 1e-12 || std::abs(crop->offset.y) > limit + 1e-12) ++torn;
      }
      ++reads;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const double scale = 1 + (i % 30) / 10.0;
    model->setCropScale(scale);
    model->setCropOffset(2, -2);
    if (i % 100 == 0) table->update(model->clips());
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return reads.load() > 100; }, 5000));
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST_F(CropSplitTest, ASplitKeepsTheLeftIDAndSelectsTheRight) {
  auto model = start();
  const QUuid first = id(*model, 0);
  for (double fraction : {0.01, 0.0, 1.0, 1.5, std::nan("")}) model->splitClip(first, fraction);
  model->splitClip(id(*model, 3), 0.5);
  EXPECT_EQ(model->clips().size(), 5u);
  EXPECT_EQ(model->undoDepth(), 0u);

  model->splitClip(first, 0.5);
  ASSERT_EQ(model->clips().size(), 6u);
  EXPECT_EQ(id(*model, 0), first);
  EXPECT_DOUBLE_EQ(timelineLength(clip(*model, 0).timeMap), 2);
  EXPECT_DOUBLE_EQ(timelineLength(clip(*model, 1).timeMap), 2);
  EXPECT_EQ(clip(*model, 1).trackID, v1);
  EXPECT_EQ(model->status().selectedClipID, id(*model, 1));
  EXPECT_EQ(model->timelinePosition(id(*model, 2)), std::optional<double>(4)) << "later clips keep their place";
  EXPECT_TRUE(model->isRebuilding());
  model->undo();
  EXPECT_EQ(model->clips().size(), 5u);
  EXPECT_EQ(model->status().selectedClipID, first);
}

TEST_F(CropSplitTest, AtThePlayheadSplitsWhatTheSelectionDesignates) {
  auto seed = project();
  const QUuid title = QUuid::createUuid();
  VideoEditorTextClip text;
  text.id = title;
  text.text = QStringLiteral("T");
  text.duration = 2;
  seed.textClips = std::vector<VideoEditorTextClip>{text};
  auto model = start(seed);
  // One clip selected: every clip under the time on its track is cut.
  model->selectClip(id(*model, 0));
  EXPECT_FALSE(model->hasSplittableClips(4.04));
  EXPECT_FALSE(model->hasSplittableClips(7.96));
  EXPECT_TRUE(model->hasSplittableClips(4.06));
  EXPECT_TRUE(model->hasSplittableClips(7.94));
  const QUuid middle = id(*model, 1);
  model->splitClips(6);
  ASSERT_EQ(model->clips().size(), 6u);
  EXPECT_EQ(id(*model, 1), middle);
  EXPECT_DOUBLE_EQ(timelineLength(clip(*model, 1).timeMap), 2);
  EXPECT_EQ(model->status().selectedClipID, id(*model, 2));
  EXPECT_EQ(model->status().selectedClipIDs, (std::vector<QUuid>{id(*model, 0), id(*model, 2)}));

  // Everything selected: the locked track is never cut.
  model->selectAll();
  auto candidates = model->splittableClips(1);
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].clip.id, id(*model, 0));
  EXPECT_DOUBLE_EQ(candidates[0].fraction, 0.25);
  EXPECT_EQ(candidates[1].clip.id, id(*model, 5));
  // Two selected: an unselected clip under the time is left whole.
  model->selectClip(id(*model, 2));
  model->selectClip(id(*model, 5), VideoEditorSelecting::extending);
  candidates = model->splittableClips(1);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].clip.id, id(*model, 5));
  // Text selected: nothing.
  model->selectTextClip(title);
  EXPECT_TRUE(model->splittableClips(1).empty());
  EXPECT_EQ(model->undoDepth(), 1u);
}

// A project just opened (as at start, or after a switch) has its first
// clip's track selected as a set too: the split at the playhead cuts there
// before anything is clicked, and the track's header shows it selected.
TEST_F(CropSplitTest, AProjectJustOpenedSplitsOnItsFirstClipsTrack) {
  auto model = start();
  EXPECT_EQ(model->selectedTrackIDs(), QSet<QUuid>{v1});
  buildEmptyTimeline(*model, 20);
  model->seek(2);
  ASSERT_TRUE(model->canSplitAtPlayhead());
  model->splitAtPlayhead();
  ASSERT_EQ(model->clips().size(), 6u);
  EXPECT_DOUBLE_EQ(timelineLength(clip(*model, 0).timeMap), 2);
}

TEST_F(CropSplitTest, AnExportStartThatFindsNoNewMissingFileTellsNoClipView) {
  auto model = start();
  model->exportMovie(QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("unwritten.mp4"))),
                     VideoEditorExportResolution::fullHD);
  QSignalSpy clips(model.get(), &VideoEditorModel::clipsChanged);
  const auto before = model->clips();
  model->exportMovie(QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("unwritten.mp4"))),
                     VideoEditorExportResolution::fullHD);
  EXPECT_EQ(model->clips(), before);
  EXPECT_EQ(clips.count(), 0);
}

TEST_F(CropSplitTest, TheSelectionNotifiesOnlyOnARealChange) {
  auto model = start();
  QSignalSpy selection(model.get(), &VideoEditorModel::selectionChanged);
  QSignalSpy clips(model.get(), &VideoEditorModel::clipsChanged);
  model->selectClip(id(*model, 1));
  EXPECT_EQ(selection.count(), 1);
  model->selectClip(id(*model, 1));
  model->selectClip(QUuid::createUuid());
  EXPECT_EQ(selection.count(), 1);
  EXPECT_EQ(model->status().selectedTrackID, v1);

  model->selectClip(id(*model, 4), VideoEditorSelecting::extending);
  EXPECT_EQ(model->status().selectedClipIDs.size(), 2u);
  model->toggleClipSelection(id(*model, 1));
  EXPECT_EQ(model->status().selectedClipID, id(*model, 4));
  model->toggleClipSelection(id(*model, 4));
  EXPECT_FALSE(model->status().selectedClipID.has_value());
  EXPECT_EQ(model->status().selectedTrackID, a1) << "the primary track stays";
  EXPECT_EQ(clips.count(), 0);

  // Extending away the primary of three tracks picks the first left in track order.
  model->selectTrack(a1);
  model->selectTrack(v2, VideoEditorSelecting::extending);
  model->selectTrack(v1, VideoEditorSelecting::extending);
  model->selectTrack(v1, VideoEditorSelecting::extending);
  EXPECT_EQ(model->status().selectedTrackID, v2);

  // A gap only where there is one; an edit clears it.
  model->selectGap(id(*model, 1));
  EXPECT_FALSE(model->selectedGapBeforeClipID().has_value());
  auto seed = project();
  seed.clips[1].timelineStart = 6;
  model = start(seed);
  EXPECT_DOUBLE_EQ(model->gapBefore(id(*model, 1)), 2);
  model->selectGap(id(*model, 1));
  EXPECT_EQ(model->selectedGapBeforeClipID(), id(*model, 1));
  QSignalSpy gap(model.get(), &VideoEditorModel::selectionChanged);
  model->setClipVolume(id(*model, 0), 0.5);
  EXPECT_FALSE(model->selectedGapBeforeClipID().has_value());
  EXPECT_EQ(gap.count(), 1);
  // Naming the project (a recording opened in the editor) clears it too.
  model->selectGap(id(*model, 1));
  model->setProjectName(QStringLiteral("Take — Microphone"));
  EXPECT_FALSE(model->selectedGapBeforeClipID().has_value());
  EXPECT_EQ(gap.count(), 3);

  // The selection's span and the loop over it.
  EXPECT_EQ(model->selectionRange(), (std::pair<double, double>{0, 14}));
  model->loopSelection();
  EXPECT_FALSE(model->loopRange().has_value());
  model->selectClip(id(*model, 1));
  model->toggleClipSelection(id(*model, 2));
  EXPECT_EQ(model->selectionRange(), (std::pair<double, double>{6, 14}));
  model->toggleLoop();
  EXPECT_EQ(model->loopRange(), (VideoEditorLoopRange{6, 14, true}));
  model->toggleLoop();
  EXPECT_FALSE(model->loopRange()->enabled);
  // Over the selection again, and once more over the loop it now is: each a
  // step and a save, the loop's observers told only of the change.
  letSaveFinish(*model);
  QSignalSpy loop(model.get(), &VideoEditorModel::loopRangeChanged);
  const auto depth = model->undoDepth();
  model->loopSelection();
  EXPECT_EQ(model->loopRange(), (VideoEditorLoopRange{6, 14, true}));
  EXPECT_EQ(loop.count(), 1);
  letSaveFinish(*model);
  model->loopSelection();
  EXPECT_EQ(loop.count(), 1);
  EXPECT_EQ(model->undoDepth(), depth + 2);
  clock->advance(0.1);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saving\u2026"));
  EXPECT_EQ(model->clipsOnTrack(v1).size(), 3u);
  EXPECT_EQ(model->textSnapTargets(QUuid::createUuid(), true).size(), 9u);
}

}  // namespace
