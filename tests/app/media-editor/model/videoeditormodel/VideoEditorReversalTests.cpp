// Reversing a clip: trims swap, keyframes, level points and peaks mirror in
// source time, one step on the clip alone, and twice gives the clip back.
#include <QFile>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

class ReversalTest : public OrvantaTest::ClipEditFixture {
 protected:
  // A file that exists, so the clip is online.
  QString present(const QString& name) {
    const QString path = temporary.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
  }
};

TEST_F(ReversalTest, MirrorsSourceTimeAndTwiceGivesTheClipBack) {
  auto seed = project();
  auto& saved = seed.clips[0];
  saved.sourcePath = present(QStringLiteral("source.mov"));
  saved.sourceDuration = 10;
  saved.trimStart = 2;
  saved.trimEnd = 5;
  VideoEditorKeyframeCurve eased{true, 0.2, 0.1, 0.6, 0.9};
  VideoEditorClipAnimation animation;
  animation.pan = {{QUuid::createUuid(), 1, 0.1, 0.2, eased}, {QUuid::createUuid(), 4, 0.3, 0.4, {}}};
  saved.animation = animation;
  VideoEditorSound sound = defaultSound();
  sound.volumePoints = {{QUuid::createUuid(), 3, 0.5}, {QUuid::createUuid(), 12, 0.25}};
  saved.sound = sound;
  saved.waveformPeaks = std::vector<float>{0.1f, 0.5f, 0.9f};
  seed.clips[1].sourcePath = present(QStringLiteral("still.png"));
  auto model = start(seed);
  // Copies prepared for the clip as it plays now.
  const auto copy = std::make_shared<const VideoEditorPreparedAudio>(
      QUrl::fromLocalFile(present(QStringLiteral("copy.caf"))), false);
  auto prepared = model->clips();
  prepared[0].stereoAudio = prepared[0].reversedMedia = clipMedia(copy);
  model->setClips(std::move(prepared));
  const VideoEditorClip original = clip(*model, 0);
  const auto depth = model->undoDepth();

  model->reverseClip(original.id);
  const auto& reversed = clip(*model, 0);
  EXPECT_TRUE(reversed.isReversed);
  EXPECT_EQ(reversed.trimStart, 5);
  EXPECT_EQ(reversed.trimEnd, 2);
  ASSERT_EQ(reversed.animation.pan.size(), 2u);
  EXPECT_EQ(reversed.animation.pan[0].time, 6);
  EXPECT_EQ(reversed.animation.pan[0].value, 0.3);
  EXPECT_EQ(reversed.animation.pan[1].time, 9);
  // The segment between them eases the same way read backwards.
  const auto& curve = reversed.animation.pan[0].curve;
  EXPECT_TRUE(curve.eased);
  EXPECT_NEAR(curve.x1, 0.4, 1e-12);
  EXPECT_NEAR(curve.y1, 0.1, 1e-12);
  EXPECT_NEAR(curve.x2, 0.8, 1e-12);
  EXPECT_NEAR(curve.y2, 0.9, 1e-12);
  // The new last keyframe starts no segment: it takes the default curve.
  EXPECT_EQ(reversed.animation.pan[1].curve, defaultKeyframeCurve());
  ASSERT_EQ(reversed.sound.volumePoints.size(), 2u);
  EXPECT_EQ(reversed.sound.volumePoints[0].sourceTime, 0) << "past the source: not below 0";
  EXPECT_EQ(reversed.sound.volumePoints[1].sourceTime, 7);
  EXPECT_EQ(reversed.sound.volumePoints[1].gain, 0.5);
  EXPECT_EQ(reversed.waveformPeaks, (std::vector<float>{0.9f, 0.5f, 0.1f}));
  EXPECT_FALSE(reversed.stereoAudio);
  EXPECT_TRUE(reversed.reversedMedia == clipMedia(copy)) << "kept while the clip plays reversed";
  EXPECT_EQ(model->undoDepth(), depth + 1);
  EXPECT_TRUE(model->isRebuilding());

  // A second reversal right away is its own step, and restores the clip
  // but for the level point that was clamped.
  model->reverseClip(original.id);
  EXPECT_EQ(model->undoDepth(), depth + 2);
  const auto& back = clip(*model, 0);
  EXPECT_FALSE(back.isReversed);
  EXPECT_EQ(back.trimStart, 2);
  EXPECT_EQ(back.trimEnd, 5);
  ASSERT_EQ(back.animation.pan.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& was = original.animation.pan[i];
    const auto& is = back.animation.pan[i];
    EXPECT_EQ(is.id, was.id);
    EXPECT_EQ(is.time, was.time);
  }
  // The segment's easing comes back; the last keyframe eases nothing.
  EXPECT_NEAR(back.animation.pan[0].curve.x1, original.animation.pan[0].curve.x1, 1e-12);
  EXPECT_NEAR(back.animation.pan[0].curve.y2, original.animation.pan[0].curve.y2, 1e-12);
  EXPECT_EQ(back.sound.volumePoints[0].sourceTime, 3);
  EXPECT_EQ(back.sound.volumePoints[1].sourceTime, 10);
  EXPECT_EQ(back.waveformPeaks, original.waveformPeaks);
  EXPECT_FALSE(back.reversedMedia) << "forwards again: its own media";
  EXPECT_NEAR(timelineLength(back.timeMap), timelineLength(original.timeMap), 1e-9);

  // A still, an offline clip and a locked clip are refused.
  for (std::size_t index : {1u, 2u, 3u}) model->reverseClip(id(*model, index));
  EXPECT_EQ(model->undoDepth(), depth + 2);
  EXPECT_FALSE(clip(*model, 1).isReversed);
}

TEST_F(ReversalTest, APendingCropGestureIsItsOwnStepFirst) {
  auto seed = project();
  seed.clips[0].sourcePath = present(QStringLiteral("crop.mov"));
  auto model = start(seed);
  model->selectClip(id(*model, 0));
  model->updatePreviewCropScale(2);
  model->reverseClip(id(*model, 0));
  model->undo();
  EXPECT_FALSE(clip(*model, 0).isReversed);
  EXPECT_EQ(clip(*model, 0).cropScale, 2);
  model->undo();
  EXPECT_EQ(clip(*model, 0).cropScale, 1);
}

}  // namespace
