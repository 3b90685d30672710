// The blocks' strips: thumbnail slots and their sampled times, the shared
// frame cache's key and bounds, the waveform's stored peaks and bars, and
// the loads behind them with fake readers: delays, identities, pauses and
// failures.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/media-editor/timeline/VideoEditorThumbnailCache.h"
#include "app/media-editor/timeline/VideoEditorTimelineLane.h"
#include "app/media-editor/timeline/VideoEditorTimelineStrips.h"
#include "app/media-editor/timeline/VideoEditorTimelineWaveform.h"

namespace {

using namespace Orvanta;

VideoEditorTimeMap plainMap(double seconds) { return buildTimeMap(0, seconds, VideoEditorClipAnimation{}); }

TEST(VideoEditorThumbnailTest, SlotsBatchesAndTheirTimes) {
  for (double width : {0.0, -5.0, double(INFINITY), std::nan("")}) {
    EXPECT_EQ(thumbnailCount(width), 0) << width;
    EXPECT_EQ(thumbnailBatchCount(thumbnailCount(width)), 0) << width;
  }
  const auto map = plainMap(10);
  // 100 points: two slots in one batch, sampled at the slots' middles 36 and 86.
  EXPECT_EQ(thumbnailCount(100), 2);
  EXPECT_EQ(thumbnailBatchCount(2), 1);
  EXPECT_DOUBLE_EQ(thumbnailBatchSpan(100, 0).width, 100);
  const auto narrow = thumbnailBatchTimes(100, map, 0);
  ASSERT_EQ(narrow.size(), 2U);
  EXPECT_NEAR(narrow[0], 3.6, 1e-9);
  EXPECT_NEAR(narrow[1], 8.6, 1e-9);
  // 500 points: 7 slots, 6 in a 432-point batch and 1 in a 68-point one at 466.
  EXPECT_EQ(thumbnailCount(500), 7);
  EXPECT_EQ(thumbnailBatchCount(7), 2);
  EXPECT_EQ(thumbnailBatchSpan(500, 0).count, 6);
  EXPECT_DOUBLE_EQ(thumbnailBatchSpan(500, 0).width, 432);
  EXPECT_EQ(thumbnailBatchSpan(500, 1).first, 6);
  EXPECT_EQ(thumbnailBatchSpan(500, 1).count, 1);
  EXPECT_DOUBLE_EQ(thumbnailBatchSpan(500, 1).width, 68);
  const auto last = thumbnailBatchTimes(500, map, 1);
  ASSERT_EQ(last.size(), 1U);
  EXPECT_NEAR(last[0], 466.0 / 500 * 10, 1e-9);
  EXPECT_TRUE(thumbnailBatchTimes(500, map, 2).empty());
  // A twice-as-fast clip samples twice as far into its source.
  VideoEditorClipAnimation doubled;
  doubled.rate = 2;
  EXPECT_NEAR(thumbnailBatchTimes(100, buildTimeMap(0, 10, doubled), 0)[1], 8.6, 1e-9);
  // No segments: every slot samples the first frame.
  EXPECT_EQ(thumbnailBatchTimes(500, VideoEditorTimeMap{}, 0), std::vector<double>(6, 0.0));
}

TEST(VideoEditorThumbnailTest, KeysNameTheFileItsAgeAndTheTimes) {
  const double times[] = {0.5, 2};
  const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/a b.mov"));
  EXPECT_EQ(thumbnailCacheKey(url, 0, 0.0, times), QStringLiteral("file:///tmp/a%20b.mov|0|0.0|[0.5, 2.0]"));
  EXPECT_EQ(thumbnailCacheKey(url, 1234, 1700000000.25, {}), QStringLiteral("file:///tmp/a%20b.mov|1234|1700000000.25|[]"));
}

QImage frameOf(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  return image;
}

TEST(VideoEditorThumbnailTest, AFailedFrameFailsTheStripAndStoresNothing) {
  int made = 0;
  VideoEditorThumbnailCache cache([&](const QString&, double seconds) -> std::expected<QImage, MediaError> {
    ++made;
    if (seconds == 3) return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}, 0});
    return frameOf(160, 90);
  });
  // The file does not exist: its key carries 0 and 0.0 and still finds the strip.
  const QUrl url = QUrl::fromLocalFile(QStringLiteral("/nonexistent/clip.mov"));
  const std::vector<double> bad{1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(cache.frames(url, bad).has_value());
  EXPECT_EQ(made, 3);
  EXPECT_EQ(cache.count(), 0);
  const std::vector<double> good{1, 2, 4, 5, 6, 7, 8};
  auto strip = cache.frames(url, good);
  ASSERT_TRUE(strip.has_value());
  EXPECT_EQ(strip->size(), 6U);
  EXPECT_TRUE(cache.find(thumbnailCacheKey(url, 0, 0.0, good)).has_value());
  EXPECT_EQ(cache.cost(), 6LL * 160 * 4 * 90);
  made = 0;
  EXPECT_TRUE(cache.frames(url, good).has_value());
  EXPECT_EQ(made, 0);
  // A stop before the work makes nothing.
  std::stop_source stop;
  stop.request_stop();
  const auto stopped = cache.frames(url, std::vector<double>{9}, stop.get_token());
  ASSERT_FALSE(stopped.has_value());
  EXPECT_TRUE(stopped.error().isCancellation());
  EXPECT_EQ(made, 0);
}

TEST(VideoEditorThumbnailTest, TheStoreDropsTheLeastRecentlyUsedByCountAndByCost) {
  VideoEditorThumbnailCache cache;
  for (int i = 0; i < 33; ++i) {
    cache.insert(QString::number(i), {frameOf(10, 10)});
    // Kept fresh by use, the first strip outlives the second.
    if (i == 5) cache.find(QStringLiteral("0"));
  }
  EXPECT_EQ(cache.count(), 32);
  EXPECT_TRUE(cache.find(QStringLiteral("0")).has_value());
  EXPECT_FALSE(cache.find(QStringLiteral("1")).has_value());
  // 1 MiB strips: the ninth pushes the total past 8 MiB.
  VideoEditorThumbnailCache large;
  for (int i = 0; i < 9; ++i) large.insert(QString::number(i), {frameOf(512, 512)});
  EXPECT_EQ(large.count(), 8);
  EXPECT_EQ(large.cost(), VideoEditorThumbnailCache::costLimit);
  EXPECT_FALSE(large.find(QStringLiteral("0")).has_value());
  large.insert(QStringLiteral("8"), {frameOf(10, 10)});
  EXPECT_EQ(large.count(), 8);
  EXPECT_EQ(large.cost(), 7LL * 512 * 512 * 4 + 400);
}

TEST(VideoEditorTimelineWaveformTest, StoredPeaksFollowTheTrimAndTheMap) {
  std::vector<float> peaks(100);
  for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = float(i);
  const auto trimmed = storedWaveformPeaks(peaks, 10, 20, 100, buildTimeMap(10, 80, VideoEditorClipAnimation{}));
  ASSERT_EQ(trimmed.size(), 70U);
  EXPECT_EQ(trimmed.front(), 10);
  EXPECT_EQ(trimmed.back(), 79);
  EXPECT_TRUE(storedWaveformPeaks({}, 0, 0, 100, plainMap(100)).empty());
  EXPECT_TRUE(storedWaveformPeaks(peaks, 0, 0, 0, plainMap(100)).empty());
  // Trimmed past its end, the clip still shows one value.
  EXPECT_EQ(storedWaveformPeaks(peaks, 100, 50, 100, plainMap(0)).size(), 1U);
  // A map of two segments resamples the whole source through it.
  VideoEditorTimeMap split;
  split.segments = {{0, 50, 0, 50}, {50, 50, 50, 25}};
  const auto resampled = storedWaveformPeaks(peaks, 0, 0, 100, split);
  ASSERT_EQ(resampled.size(), 100U);
  EXPECT_EQ(resampled.front(), 0);
  EXPECT_EQ(resampled.back(), 99);
}

TEST(VideoEditorTimelineWaveformTest, BarsAndTheirSourceTimes) {
  const std::vector<float> one{0.5F};
  EXPECT_EQ(waveformBarRects(one, 1, 1, 20).size(), 1U);
  EXPECT_TRUE(waveformBarRects(one, 1, 0, 20).empty());
  EXPECT_TRUE(waveformBarRects({}, 10, 20, 20).empty());
  // 100 stored values in 200 bars: each value drawn as two equal bars.
  std::vector<float> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 100;
  const auto doubled = waveformBarRects(ramp, 200, 400, 25);
  ASSERT_EQ(doubled.size(), 200U);
  EXPECT_DOUBLE_EQ(doubled[10].height(), doubled[11].height());
  EXPECT_NE(doubled[11].height(), doubled[12].height());
  // A wide strip: 16384 bars about 2.44 points apart and 1.04 wide.
  const auto wide = waveformBarRects(ramp, 16384, 40000, 25);
  ASSERT_EQ(wide.size(), 16384U);
  EXPECT_NEAR(wide[1].x() - wide[0].x(), 2.44, 0.01);
  EXPECT_NEAR(wide[0].width(), 1.04, 0.01);
  // Gain doubles bars within the strip; silence stays one point tall, centred.
  const std::vector<float> levels{0.25F, 0.75F, 0, std::nanf("")};
  const auto gained = waveformBarRects(levels, 4, 40, 20, 2);
  EXPECT_DOUBLE_EQ(gained[0].height(), 10);
  EXPECT_DOUBLE_EQ(gained[1].height(), 20);
  EXPECT_DOUBLE_EQ(gained[2].height(), 1);
  EXPECT_DOUBLE_EQ(gained[2].y(), 9.5);
  EXPECT_DOUBLE_EQ(gained[3].height(), 1);
  // Bars sample their middles through the map; no segments sample 0.
  VideoEditorClipAnimation fast;
  fast.rate = 2;
  const auto times = waveformBarSourceTimes(buildTimeMap(2, 10, fast), 4);
  ASSERT_EQ(times.size(), 4U);
  EXPECT_NEAR(times[0], 3, 1e-9);
  EXPECT_NEAR(times[3], 9, 1e-9);
  EXPECT_EQ(waveformBarSourceTimes(VideoEditorTimeMap{}, 3), std::vector<double>(3, 0.0));
}

class StripsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strips.setThumbnailLoader([this](QUrl url, std::vector<double> times, std::stop_token)
                                  -> QCoro::Task<VideoEditorThumbnailCache::StripResult> {
      asked.push_back(times);
      (void)url;
      if (failThumbnails) co_return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}, 0});
      co_return VideoEditorThumbnailCache::Strip(times.size(), frameOf(16, 9));
    });
    strips.setPeakLoader([this](QString, std::vector<double> times, std::stop_token)
                             -> QCoro::Task<VideoEditorTimelineStrips::PeaksResult> {
      ++peakReads;
      if (failPeaks) co_return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}, 0});
      co_return std::vector<float>(times.size(), 0.5F);
    });
  }
  const std::vector<QImage>& show(const VideoEditorThumbnailRequest& request, bool paused = false) {
    strips.beginPass();
    const auto& frames = strips.thumbnails(clip, 0, request, paused);
    strips.endPass();
    return frames;
  }

  VideoEditorTimelineStrips strips;
  QUuid clip = QUuid::createUuid();
  QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mov"));
  std::vector<std::vector<double>> asked;
  bool failThumbnails = false;
  bool failPeaks = false;
  int peakReads = 0;
};

TEST_F(StripsTest, BatchesLoadOncePerRequestAndHoldStillWhilePaused) {
  const VideoEditorThumbnailRequest first{url, {1, 2}};
  EXPECT_TRUE(show(first).empty());
  QTRY_COMPARE_WITH_TIMEOUT(show(first).size(), std::size_t(2), 5000);
  EXPECT_EQ(strips.thumbnailLoadsStarted(), 1);
  // A request differing in one time loads anew, and the old frames stay meanwhile.
  const VideoEditorThumbnailRequest second{url, {1, 3}};
  EXPECT_EQ(show(second).size(), 2U);
  EXPECT_EQ(strips.thumbnailLoadsStarted(), 2);
  QTRY_COMPARE_WITH_TIMEOUT(asked.size(), std::size_t(2), 5000);
  // Paused, a new request neither loads nor clears; unpaused, the current one loads.
  const VideoEditorThumbnailRequest third{url, {4, 5}};
  EXPECT_EQ(show(third, true).size(), 2U);
  EXPECT_EQ(show(third, true).size(), 2U);
  EXPECT_EQ(strips.thumbnailLoadsStarted(), 2);
  failThumbnails = true;
  show(third);
  EXPECT_EQ(strips.thumbnailLoadsStarted(), 3);
  // The failed load empties the batch.
  QTRY_VERIFY_WITH_TIMEOUT(show(third).empty(), 5000);
  EXPECT_EQ(asked.back(), third.times);
  // A batch the pass no longer asks for is dropped with its frames.
  strips.beginPass();
  strips.endPass();
  failThumbnails = false;
  show(first);
  EXPECT_EQ(strips.thumbnailLoadsStarted(), 4);
}

TEST_F(StripsTest, DetailedPeaksAnswerOnlyTheirOwnRequest) {
  const VideoEditorWaveformRequest wide{url, 100, plainMap(4), true};
  EXPECT_EQ(strips.detailedPeaks(clip, wide), nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(strips.detailedPeaks(clip, wide) != nullptr, 5000);
  EXPECT_EQ(strips.detailedPeaks(clip, wide)->size(), 100U);
  EXPECT_EQ(peakReads, 1);
  // A zoom changes the count: the stored peaks stand in until the new read.
  const VideoEditorWaveformRequest narrow{url, 50, plainMap(4), true};
  EXPECT_EQ(strips.detailedPeaks(clip, narrow), nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(strips.detailedPeaks(clip, narrow) != nullptr, 5000);
  // A read that fails keeps the stored peaks; an inactive request reads nothing.
  failPeaks = true;
  const VideoEditorWaveformRequest retimed{url, 50, plainMap(3), true};
  strips.detailedPeaks(clip, retimed);
  QTRY_COMPARE_WITH_TIMEOUT(peakReads, 3, 5000);
  EXPECT_EQ(strips.detailedPeaks(clip, retimed), nullptr);
  strips.detailedPeaks(clip, VideoEditorWaveformRequest{url, 50, plainMap(3), false});
  EXPECT_EQ(strips.peakLoadsStarted(), 3);
}

TEST_F(StripsTest, ALaneLoadsTheFramesOfItsVideoBlocksAndPausesWhileDragged) {
  VideoEditorTrack track{QUuid::createUuid(), VideoEditorMediaKind::video, QStringLiteral("V1"), {}, {}, {}};
  VideoEditorClip video;
  video.id = clip;
  video.trackID = track.id;
  video.kind = VideoEditorMediaKind::video;
  video.sourceDuration = 10;
  video.timeMap = plainMap(10);
  video.url = url;
  VideoEditorTimelineLane lane(VideoEditorTimelineLane::Callbacks{});
  std::vector<std::vector<double>> laneAsked;
  lane.strips().setThumbnailLoader([&](QUrl, std::vector<double> times, std::stop_token)
                                       -> QCoro::Task<VideoEditorThumbnailCache::StripResult> {
    laneAsked.push_back(times);
    co_return VideoEditorThumbnailCache::Strip(times.size(), frameOf(16, 9));
  });
  VideoEditorTimelineLane::Contents contents;
  contents.track = track;
  contents.layout = VideoEditorLaneLayout({video}, 100);
  contents.clips = {video};
  contents.trackWidth = 1200;
  contents.pointsPerSecond = 100;
  lane.setContents(contents);
  lane.show();
  // 1000 points less two 18-point grips: 964 points, 14 slots in 3 batches.
  QTRY_COMPARE_WITH_TIMEOUT(laneAsked.size(), std::size_t(3), 5000);
  EXPECT_EQ(laneAsked[0].size(), 6U);
  EXPECT_EQ(laneAsked[2].size(), 2U);
  const int loads = lane.strips().thumbnailLoadsStarted();
  // While a clip is dragged a new scale starts nothing; afterwards it loads.
  contents.thumbnailsPaused = true;
  contents.pointsPerSecond = 50;
  contents.layout = VideoEditorLaneLayout({video}, 50);
  lane.setContents(contents);
  lane.grab();
  EXPECT_EQ(lane.strips().thumbnailLoadsStarted(), loads);
  contents.thumbnailsPaused = false;
  lane.setContents(contents);
  lane.grab();
  EXPECT_GT(lane.strips().thumbnailLoadsStarted(), loads);
  lane.hide();
  EXPECT_EQ(lane.strips().peakLoadsStarted(), 0);
}

}  // namespace
