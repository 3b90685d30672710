// The save queue's ordering, and the shared value rules: the time map, the
// keyframe cleaning, the equaliser's coarse bands, sound, colour, captions
// and trims.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <mutex>
#include <vector>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorSaveQueue.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"

namespace {

using namespace Orvanta;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

TEST(SaveQueue, ABurstCollapsesToTheNewestAndOlderRequestsNeverWrite) {
  VideoEditorSaveQueue queue;
  std::mutex lock;
  std::vector<int> written;
  // Two promises fix the timing: the first reports that write 1 is running, the second keeps it
  // there until the test lets go. Without them the burst might not meet a busy queue.
  std::promise<void> firstStarted;
  std::promise<void> releaseFirst;
  auto releaseFuture = releaseFirst.get_future().share();
  auto writer = [&](int revision) {
    // The revision is captured by value because the parameter is gone once the outer lambda
    // returns, while the returned one runs later on the queue. The rest is captured by reference
    // and outlives the writes.
    return [&, revision]() -> VideoEditorSaveQueue::Result {
      if (revision == 1) {
        firstStarted.set_value();
        releaseFuture.wait();
      }
      std::lock_guard guard(lock);
      written.push_back(revision);
      return {};
    };
  };
  // Four slots let the revision number serve as the index; slot 0 stays unused.
  std::vector<std::promise<VideoEditorSaveQueue::Result>> done(4);
  const int r1 = queue.nextRevision();
  const int r2 = queue.nextRevision();
  const int r3 = queue.nextRevision();
  EXPECT_EQ(r3, 3);
  queue.save(r1, writer(r1), [&](auto result) { done[1].set_value(result); });
  // Revision 1 must be running before the next is queued, or it could still be waiting and be
  // replaced itself.
  firstStarted.get_future().wait();
  queue.save(r2, writer(r2), [&](auto result) { done[2].set_value(result); });
  queue.save(r3, writer(r3), [&](auto result) { done[3].set_value(result); });
  // Revision 2 was replaced before it ran: told it succeeded, never written.
  EXPECT_TRUE(done[2].get_future().get().has_value());
  // Write 1 is still blocked here, so the replaced request has had its answer without waiting for
  // the running write.
  releaseFirst.set_value();
  EXPECT_TRUE(done[1].get_future().get().has_value());
  EXPECT_TRUE(done[3].get_future().get().has_value());
  // Reading the list without the lock works because the third completion has arrived, and no
  // writer runs after it.
  EXPECT_EQ(written, (std::vector<int>{1, 3}));
  // Not newer than the last write: nothing happens.
  bool ran = false;
  // Revision 3 has been written, so 2 is stale. The caller gets success and its writer is not
  // called, which keeps an old state from overwriting a newer one.
  EXPECT_TRUE(queue.saveNow(2, [&]() -> VideoEditorSaveQueue::Result {
    ran = true;
    return {};
  }).has_value());
  EXPECT_FALSE(ran);
}

TEST(SaveQueue, AFailedWriteReachesItsCallerAndLaterRequestsStillWrite) {
  VideoEditorSaveQueue queue;
  const int failing = queue.nextRevision();
  std::promise<VideoEditorSaveQueue::Result> first;
  queue.save(
      failing,
      []() -> VideoEditorSaveQueue::Result {
        return std::unexpected(VideoEditorArchiveError{VideoEditorArchiveError::Code::fileSystem, "disk full"});
      },
      [&](auto result) { first.set_value(result); });
  const auto result = first.get_future().get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().description, QStringLiteral("disk full"));
  bool ran = false;
  // A failed write must not leave the queue stuck or count as the end of saving: the next revision
  // runs its writer as usual.
  EXPECT_TRUE(queue.saveNow(queue.nextRevision(), [&]() -> VideoEditorSaveQueue::Result {
    ran = true;
    return {};
  }).has_value());
  EXPECT_TRUE(ran);
}

TEST(TimeMap, ABaseRateMapsTheTrimmedSpanEvenly) {
  // The trim runs from 1 to 11 in the source at rate 2. The full segments begin at source 0, so
  // they last 11 / 2 = 5.5, while the trimmed part lasts 10 / 2 = 5. The origin is where the trim
  // begins on the full line, 1 / 2 = 0.5.
  const auto map = buildTimeMap(1, 11, {{}, {}, 2, true});
  ASSERT_EQ(map.fullSegments.size(), 1u);
  EXPECT_DOUBLE_EQ(map.fullSegments[0].sourceDuration, 11);
  EXPECT_DOUBLE_EQ(map.fullSegments[0].duration, 5.5);
  EXPECT_DOUBLE_EQ(map.origin, 0.5);
  ASSERT_EQ(map.segments.size(), 1u);
  EXPECT_DOUBLE_EQ(map.segments[0].sourceStart, 1);
  EXPECT_DOUBLE_EQ(timelineLength(map), 5);
  EXPECT_DOUBLE_EQ(rateAt(map.segments, 2), 2);
  // Times outside the clip are held at its ends: 100 gives the trim's end at 11, and -1 gives its
  // start at 1.
  EXPECT_DOUBLE_EQ(sourceTimeAt(map.segments, 100), 11);
  EXPECT_DOUBLE_EQ(sourceTimeAt(map.segments, -1), 1);
  // Source time 0 lies before the trim, so measured from the origin it falls at 0 - 0.5 on the
  // timeline.
  EXPECT_DOUBLE_EQ(timelineTimeAt(map.fullSegments, 0, map.origin), -0.5);

  // The rate is brought into range before use. Rate 0 gives 10 / 0.1 = 100, so it is raised to
  // 0.1; rate 10 gives 10 / 4 = 2.5, so it is lowered to 4; and one that is not a number counts as
  // 1.
  for (const auto& [rate, length] : {std::pair{0.0, 100.0}, {notANumber, 10.0}, {10.0, 2.5}}) {
    EXPECT_NEAR(timelineLength(buildTimeMap(0, 10, {{}, {}, rate, true})), length, 1e-9) << rate;
  }
  EXPECT_TRUE(buildTimeMap(0, 0, {}).segments.size() == 1);
  // Past the square root of the largest double, where a product of two spans overflows.
  for (const double span : {1e154, 1e200, 1e300}) {
    EXPECT_DOUBLE_EQ(timelineLength(buildTimeMap(0, span, {})), span) << span;
  }
  // Without any segment the lookups fall back to source time 0 and the normal rate 1.
  EXPECT_EQ(sourceTimeAt({}, 3), 0);
  EXPECT_EQ(rateAt({}, 3), 1);
}

TEST(TimeMap, ALinearSpeedRampIsCutIntoSubStepsAndSpeedsUp) {
  VideoEditorClipAnimation animation;
  animation.speed = {{QUuid::createUuid(), 0, 1, 0, defaultKeyframeCurve()},
                     {QUuid::createUuid(), 10, 2, 0, defaultKeyframeCurve()}};
  const auto map = buildTimeMap(0, 10, animation);
  EXPECT_EQ(map.fullSegments.size(), 67u);
  // The speed rises evenly over timeline time, so its mean is 1.5 and ten source seconds take 10 /
  // 1.5, about 6.67. Were it even over source time, the length would be 10 times the natural
  // logarithm of 2, about 6.93.
  EXPECT_NEAR(timelineLength(map), 10 / 1.5, 1e-6);
  // Both samples lie just inside the clip, so they compare the first and the last sub-step and not
  // the values held beyond the ends.
  EXPECT_LT(rateAt(map.segments, 0.01), rateAt(map.segments, timelineLength(map) - 0.01));
}

TEST(Keyframes, CleaningDropsRepeatsAndNonFiniteAndClampsPerProperty) {
  const QUuid repeated = QUuid::createUuid();
  // Two entries share an id, at times 3 and 1, and one has no usable time. The one at 1 is kept
  // although it comes later in the list, and its speed of 0 is raised to 0.1.
  std::vector<VideoEditorKeyframe> keyframes{
      {repeated, 3, 9, 0, {true, 0.8, 0.5, 0.2, 0.1}},
      {QUuid::createUuid(), notANumber, 1, 0, defaultKeyframeCurve()},
      {repeated, 1, 0, 0, defaultKeyframeCurve()},
  };
  // These 70 together with the one kept from above make 71 usable keyframes, more than the 64 that
  // may stay. Their times start at 10, which is why the second entry is expected there.
  for (int i = 0; i < 70; ++i) keyframes.push_back({QUuid::createUuid(), 10.0 + i, 1, 0, defaultKeyframeCurve()});
  const auto speed = sanitizedKeyframes(keyframes, VideoEditorKeyframeProperty::speed);
  ASSERT_EQ(speed.size(), 64u);
  EXPECT_EQ(speed[0].id, repeated);
  EXPECT_EQ(speed[0].time, 1);
  EXPECT_EQ(speed[0].value, 0.1);
  EXPECT_EQ(speed[1].time, 10);
  // For a pan both axes are held within 1.5 either way, so 2 becomes 1.5 and -3 becomes -1.5, and
  // the time -1 moves to 0. The curve's second control point, given as 0.2 and 0.1, comes out as
  // 0.8 and 0.5.
  const auto pan = sanitizedKeyframes({{QUuid::createUuid(), -1, 2, -3, {true, 0.8, 0.5, 0.2, 0.1}}},
                                      VideoEditorKeyframeProperty::cropPan);
  EXPECT_EQ(pan[0].time, 0);
  EXPECT_EQ(pan[0].value, 1.5);
  EXPECT_EQ(pan[0].y, -1.5);
  EXPECT_EQ(pan[0].curve.x2, 0.8);
  EXPECT_EQ(pan[0].curve.y2, 0.5);
  // No keyframes means no value, so the caller has to supply its own. A single keyframe holds
  // beyond its own time, here from 0 on to 5.
  EXPECT_FALSE(interpolatedValue({}, 1, nullptr).has_value());
  EXPECT_EQ(interpolatedValue(pan, 5, nullptr)->x, 1.5);
}

TEST(ClipValues, EqualizerBandsSoundAndColourStayInRange) {
  VideoEditorEqualizer equalizer = normalizedEqualizer({});
  // One coarse band lifts a group of fine gains around its centre. The 6 at gain 17 has fallen to
  // half three steps away, at 14 and 20, and to nothing six steps away, at 11 and 23.
  setEqualizerBand(equalizer, 2, 6);
  EXPECT_EQ(equalizer.gains[17], 6);
  EXPECT_EQ(equalizer.gains[14], 3);
  EXPECT_EQ(equalizer.gains[20], 3);
  EXPECT_EQ(equalizer.gains[11], 0);
  EXPECT_EQ(equalizer.gains[23], 0);
  setEqualizerBand(equalizer, 5, 6);
  EXPECT_EQ(equalizer.gains[29], 0);

  // Finite values beyond a limit are moved to it, such as the pan from 1.7 to 1 and the attack
  // from 0.1 to 0.5. The hum value 55 is not moved to a neighbour but set to 0, and the threshold
  // that is not a number becomes -45.
  VideoEditorSound sound{1.7, 1000, 55, false, notANumber, 0.1, infinite, -5, {}};
  normalize(sound);
  EXPECT_EQ(sound.pan, 1);
  EXPECT_EQ(sound.highPass, 400);
  EXPECT_EQ(sound.humHz, 0);
  EXPECT_EQ(sound.gateThreshold, -45);
  EXPECT_EQ(sound.gateAttack, 0.5);
  EXPECT_EQ(sound.gateRelease, 120);
  EXPECT_EQ(sound.gateReduction, 0);
  EXPECT_FALSE(isAudible(defaultSound()));

  VideoEditorColor color = neutralColor();
  color.contrast = notANumber;
  color.curves = {{0, 2}};
  normalize(color);
  // Comparing the whole value shows both that the two broken fields went back to neutral and that
  // normalizing changed no other field.
  EXPECT_EQ(color, neutralColor());
}

TEST(ClipValues, CaptionTimingAndLimits) {
  struct Case {
    double start;
    double end;
    bool valid;
  };
  // Times are rounded to milliseconds before the check. 1.0004 and 1.0006 become 1.000 and 1.001,
  // which leaves a length, while 1.0001 and 1.0004 both become 1.000. In the same way 3599999.9995
  // rounds up to 3600000, just past the latest end.
  const Case cases[] = {{1, 2, true},           {1.0004, 1.0006, true}, {1.0001, 1.0004, false},
                        {-0.001, 1, false},     {0, 3599999.999, true}, {0, 3599999.9995, false},
                        {notANumber, 1, false}, {0, infinite, false},   {2, 2, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(isValid({QUuid::createUuid(), c.start, c.end, QString()}), c.valid) << c.start << "..." << c.end;
  }
  // The first caption ends at 2 where the second begins, and touching is no overlap. Moving the
  // second start to 1.5 makes one.
  std::vector<VideoEditorCaption> captions{{QUuid::createUuid(), 1, 2, "a"}, {QUuid::createUuid(), 2, 3, "b"}};
  EXPECT_FALSE(captionFailure(captions).has_value());
  captions[1].start = 1.5;
  EXPECT_EQ(captionFailure(captions), VideoEditorCaptionFailure::overlap);
  // The overlap is taken back first, so that the length of the text is the only thing left to
  // report.
  captions[1].start = 2;
  captions[0].text = QString(2001, u'a');
  EXPECT_EQ(captionFailure(captions), VideoEditorCaptionFailure::tooLarge);
  // Two code units, one character: the limit counts what the user sees.
  captions[0].text = QString(2000, u'a').replace(0, 1, QStringLiteral("\U0001F600"));
  EXPECT_FALSE(captionFailure(captions).has_value());
}

TEST(ClipValues, TrimsClampInsideTheSourceAndFadesWithinTheLength) {
  struct Case {
    double start;
    double end;
    double wantStart;
    double wantEnd;
  };
  // Both trims are amounts cut from their own end of a ten-second source. Neither may take more
  // than 9.95, which leaves at least 0.05 seconds of the clip, and one that is not a number counts
  // as no trim.
  for (const auto& c : {Case{12, 0, 9.95, 0}, Case{-1, 20, 0, 9.95}, Case{notANumber, 0, 0, 0}}) {
    VideoEditorClip clip;
    clip.sourceDuration = 10;
    clip.trimStart = c.start;
    clip.trimEnd = c.end;
    clampTrims(clip);
    EXPECT_NEAR(clip.trimStart, c.wantStart, 1e-9);
    EXPECT_NEAR(clip.trimEnd, c.wantEnd, 1e-9);
  }
  VideoEditorClip clip;
  clip.sourceDuration = 6;
  clip.timeMap = buildTimeMap(0, 6, {});
  clip.fadeIn = 4;
  clip.fadeOut = 4;
  // The fade in has first claim on the six seconds. It keeps its 4, and the fade out gets the 2
  // that remain.
  capFades(clip);
  EXPECT_EQ(clip.fadeIn, 4);
  EXPECT_EQ(clip.fadeOut, 2);
}

TEST(ClipValues, TimecodesLevelsAndPlacement) {
  struct Timecode {
    VideoEditorFrameRate rate;
    double seconds;
    const char* text;
  };
  // The frame count is rounded: 3725.5 seconds at 25 leave 12.5 frames, shown as 13. At 29.97, 60
  // seconds hold about 1798 frames, and counting 30 to the second makes that 59 seconds and 28
  // frames. Negative and infinite times show as zero.
  for (const auto& c : {Timecode{VideoEditorFrameRate::fps25, 3725.5, "01:02:05:13"},
                        Timecode{VideoEditorFrameRate::fps2997, 60, "00:00:59:28"},
                        Timecode{VideoEditorFrameRate::fps24, 36000, "10:00:00:00"},
                        Timecode{VideoEditorFrameRate::fps30, -4, "00:00:00:00"},
                        Timecode{VideoEditorFrameRate::fps30, infinite, "00:00:00:00"}}) {
    EXPECT_EQ(timecode(c.rate, c.seconds), QString::fromLatin1(c.text)) << c.seconds;
  }

  VideoEditorSound sound = defaultSound();
  EXPECT_EQ(gainAt(sound, 2), 1);
  sound.volumePoints = {{QUuid::createUuid(), 1, 0.5}, {QUuid::createUuid(), 3, 1.5}};
  // Before the first point and after the last the nearest one holds. Between them the gain follows
  // a straight line, so time 2, midway from 0.5 to 1.5, gives 1.0.
  EXPECT_EQ(gainAt(sound, 0), 0.5);
  EXPECT_EQ(gainAt(sound, 2), 1.0);
  EXPECT_EQ(gainAt(sound, 10), 1.5);

  // The taken spans are start and length, given out of order: 2 to 5 and 10 to 11. A clip of
  // length 4 does not fit before 2, can start from 5 to 6 in the gap, and anywhere from 11 on.
  const auto ranges = allowedStartRanges({{10, 1}, {2, 3}}, 4);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].lower, 5);
  EXPECT_EQ(ranges[0].upper, 6);
  EXPECT_EQ(ranges[1].lower, 11);
  // Length 6 is more than the five seconds of the gap, so only the open range after 11 is left.
  EXPECT_EQ(allowedStartRanges({{10, 1}, {2, 3}}, 6).size(), 1u);
  // 8.5 lies 2.5 from both 6 and 11, and the tie goes to the earlier start.
  EXPECT_EQ(nearestAllowedStart(ranges, 8.5), 6);
  EXPECT_EQ(nearestAllowedStart({}, -3), 0);

  EXPECT_EQ(fittedPreviewSize(800, 600, 16.0 / 9.0, 1).x, 800);
  // The full width of 800 at 16:9 needs a height of 450, which fits within 600, so the width
  // decides.
  EXPECT_EQ(fittedPreviewSize(800, 600, 16.0 / 9.0, 1).y, 450);
  // The scale 0.2 is raised to 0.4, so the preview cannot shrink to less than 180 high here.
  EXPECT_EQ(fittedPreviewSize(800, 600, 16.0 / 9.0, 0.2).y, 450 * 0.4);
  EXPECT_EQ(fittedPreviewSize(800, 600, 0, 1).x, 0);
}

TEST(ClipValues, TracksAndNames) {
  const auto tracks = defaultTracks();
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].name, QStringLiteral("VIDEO 1"));
  EXPECT_EQ(tracks[1].kind, VideoEditorMediaKind::audio);
  EXPECT_EQ(restoredTracks(std::nullopt).size(), 2u);
  // Six saved tracks are cut to the four allowed, while three stay three and are not filled up.
  // Only a project saved without any track list gets the two defaults.
  EXPECT_EQ(restoredTracks(std::vector<VideoEditorTrack>(6)).size(), 4u);
  EXPECT_EQ(restoredTracks(std::vector<VideoEditorTrack>(3)).size(), 3u);
  // Space is removed at the ends only; the double space inside the name is the user's own and
  // stays.
  EXPECT_EQ(displayProjectName(QStringLiteral("  My  cut \n")), QStringLiteral("My  cut"));
  EXPECT_EQ(displayProjectName(QStringLiteral(" \n ")), QStringLiteral("Untitled Project"));
}

}  // namespace
