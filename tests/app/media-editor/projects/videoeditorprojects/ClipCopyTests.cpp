// Duplicates, splits and detached sound: fresh ids and every value in range.
#include <gtest/gtest.h>

#include <limits>

#include "app/media-editor/projects/VideoEditorClipCopies.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace {

using namespace Orvanta;

// The time map is a plain field built here once, so a test that later changes the length or the
// rate holds the old map until it builds another. The kind stays at its default, which
// detachedAudio accepts.
VideoEditorClip tenSecondClip() {
  VideoEditorClip clip;
  clip.id = QUuid::createUuid();
  clip.title = QStringLiteral("Beach");
  clip.sourceDuration = 10;
  clip.hasAudio = true;
  clip.includesAudio = true;
  clip.equalizer = normalizedEqualizer({});
  clip.sound = defaultSound();
  clip.color = neutralColor();
  clip.trackID = QUuid::createUuid();
  clip.timeMap = buildTimeMap(0, 10, clip.animation);
  return clip;
}

TEST(ClipCopies, ADuplicateIsBroughtBackIntoRange) {
  auto clip = tenSecondClip();
  clip.volume = 5;
  // A scale below 1 is raised to 1, and the offset given with it comes back as zero.
  clip.cropScale = 0.5;
  clip.cropOffset = {0.3, -0.3};
  clip.saturation = -1;
  clip.timelineStart = -2;
  clip.linkedGroupID = QUuid::createUuid();
  // The copy is fitted to this length, not to the 10 s still in the time map. The fade-in keeps
  // its 4 s and the fade-out gets the 2 s that remain. Of the 300 peaks 180 are kept, 30 for each
  // second, and their value of 2 is lowered to 1.
  clip.sourceDuration = 6;
  clip.fadeIn = 4;
  clip.fadeOut = 4;
  clip.waveformPeaks.assign(300, 2.0f);
  const auto copy = duplicated(clip);
  EXPECT_NE(copy.id, clip.id);
  EXPECT_EQ(copy.volume, 3);
  EXPECT_EQ(copy.cropScale, 1);
  EXPECT_EQ(copy.cropOffset, VideoEditorPoint{});
  EXPECT_EQ(copy.saturation, 0);
  EXPECT_EQ(copy.timelineStart, 0.0);
  EXPECT_EQ(copy.trackID, clip.trackID);
  EXPECT_FALSE(copy.linkedGroupID.has_value());
  EXPECT_EQ(copy.fadeIn, 4);
  EXPECT_EQ(copy.fadeOut, 2);
  ASSERT_EQ(copy.waveformPeaks.size(), 180u);
  EXPECT_EQ(copy.waveformPeaks[0], 1.0f);

  // A length that is not a number becomes 0.05 s, which leaves no room for the 3 s trim, so both
  // trims return to zero.
  clip.sourceDuration = std::numeric_limits<double>::quiet_NaN();
  clip.trimStart = 3;
  const auto tiny = duplicated(clip);
  EXPECT_EQ(tiny.sourceDuration, 0.05);
  EXPECT_EQ(tiny.trimStart, 0);
  EXPECT_EQ(tiny.trimEnd, 0);
}

TEST(ClipCopies, SplitsNeedBothPartsAtLeastAFiftiethOfASecondLong) {
  auto clip = tenSecondClip();
  clip.fadeIn = 1;
  clip.fadeOut = 2;
  clip.timelineStart = 3;
  // Each half keeps only the fade at its outer end, since a fade at the cut would be heard or seen
  // in the middle. The left half keeps the id and the start; the right one has no start until it
  // is placed.
  const auto halves = split(clip, 0.5);
  ASSERT_TRUE(halves.has_value());
  const auto& [left, right] = *halves;
  EXPECT_EQ(left.id, clip.id);
  EXPECT_NEAR(timelineLength(left.timeMap), 5, 1e-9);
  EXPECT_EQ(left.fadeOut, 0);
  EXPECT_EQ(left.fadeIn, 1);
  EXPECT_EQ(left.timelineStart, 3.0);
  EXPECT_NEAR(timelineLength(right.timeMap), 5, 1e-9);
  EXPECT_EQ(right.fadeIn, 0);
  EXPECT_EQ(right.fadeOut, 2);
  EXPECT_FALSE(right.timelineStart.has_value());
  // On 10 s, 0.004 leaves a left part of 0.04 s and 0.996 a right part just as short.
  for (double fraction : {0.004, 0.996, 0.0, 1.2, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(split(clip, fraction).has_value()) << fraction;
  }
  // At rate 2 the 10 s of source last 5 s, so the middle is 2.5 s into the timeline but 5 s into
  // the source. The trim counts source seconds, hence 5 and not 7.5.
  clip.animation.rate = 2;
  clip.timeMap = buildTimeMap(0, 10, clip.animation);
  const auto fast = split(clip, 0.5);
  ASSERT_TRUE(fast.has_value());
  EXPECT_NEAR(fast->first.trimEnd, 5, 1e-9);
}

TEST(ClipCopies, OnlyAVideoClipWithItsOwnSoundGivesDetachedAudio) {
  auto clip = tenSecondClip();
  clip.opacity = 0.2;
  clip.cropScale = 2;
  clip.orientation = {1, true};
  clip.animation.pan = {{QUuid::createUuid(), 1, 0.5, 0, defaultKeyframeCurve()}};
  const auto audio = detachedAudio(clip);
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->title, QStringLiteral("Beach Audio"));
  EXPECT_EQ(audio->kind, VideoEditorMediaKind::audio);
  EXPECT_FALSE(audio->trackID.has_value());
  EXPECT_FALSE(audio->timelineStart.has_value());
  EXPECT_EQ(audio->opacity, 1);
  EXPECT_EQ(audio->cropScale, 1);
  EXPECT_EQ(audio->orientation, VideoEditorOrientation{});
  EXPECT_TRUE(audio->animation.pan.empty());

  // Each copy breaks one condition and leaves the others met, so a refusal can be traced to that
  // condition.
  auto noSound = clip;
  noSound.hasAudio = false;
  auto detached = clip;
  detached.includesAudio = false;
  auto sound = clip;
  sound.kind = VideoEditorMediaKind::audio;
  for (const auto& refused : {noSound, detached, sound}) EXPECT_FALSE(detachedAudio(refused).has_value());
}

}  // namespace
