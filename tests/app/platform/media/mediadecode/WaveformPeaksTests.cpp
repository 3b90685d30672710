#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stop_token>
#include <vector>

#include "app/platform/media/MediaWaveformPeaks.h"
#include "app/support/MediaFixtures.h"

using namespace Orvanta;

namespace {

constexpr int peaksRate = 8000;

class WaveformPeaksTest : public OrvantaTest::MediaFixtureTest {
 protected:
  // A mono float WAV holding exactly `samples`.
  QString wave(const QString& name, const std::vector<float>& samples) {
    const QString raw = writeFile(name + QStringLiteral(".f32"),
                                  QByteArray(reinterpret_cast<const char*>(samples.data()),
                                             qsizetype(samples.size() * sizeof(float))));
    return make(name + QStringLiteral(".wav"), {"-f", "f32le", "-ar", QString::number(peaksRate), "-ac", "1", "-i", raw,
                                                "-c:a", "pcm_f32le"});
  }
};

// 4,096 frames: 0.125 over the first 1,024, silence, 0.5 over the last 257
// (exactly the window that ends at the last frame).
std::vector<float> steppedSamples() {
  std::vector<float> samples(4096, 0.0F);
  for (int frame = 0; frame < 1024; ++frame) samples[frame] = (frame % 2 ? -0.125F : 0.125F);
  for (int frame = 4096 - 257; frame < 4096; ++frame) samples[frame] = -0.5F;
  return samples;
}

TEST_F(WaveformPeaksTest, PointsReadTheirWindowsOnTheSquareRootScale) {
  const QString file = wave(QStringLiteral("stepped"), steppedSamples());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int count;
    std::optional<std::vector<double>> times;
    std::vector<float> peaks;
  };
  const Case cases[] = {
      // A quarter of the loudest peak is half the height.
      {"start, silence, past the end", 1, std::vector<double>{0.0, 0.2, 100.0}, {0.5F, 0.0F, 1.0F}},
      {"negative and not a number read the start", 1, std::vector<double>{-3.0, nan}, {1.0F, 1.0F}},
      // A window starts 256 frames before its point: frame 1,023 is in the
      // window of 1,279 and not in that of 1,280.
      {"window start", 1, std::vector<double>{1279.5 / peaksRate, 1280.5 / peaksRate, 100.0}, {0.5F, 0.0F, 1.0F}},
      // (i + 0.5) / N of the length: frames 1,024 and 3,072.
      {"even points", 2, std::nullopt, {1.0F, 0.0F}},
      {"count without times", 0, std::nullopt, {}},
      {"empty times", 5, std::vector<double>{}, {}},
  };
  for (const Case& test : cases) {
    auto peaks = audioWaveformPeaks(file, test.count, test.times);
    ASSERT_TRUE(peaks) << test.what << ": " << peaks.error().description().toStdString();
    EXPECT_EQ(*peaks, test.peaks) << test.what;
  }
}

// Dense points read forward through the file must give what a read of each
// window on its own gives: overlapping windows, a step back, a jump ahead.
TEST_F(WaveformPeaksTest, PointsInOrderReadForwardAsEachWindowAlone) {
  std::vector<float> samples(3 * peaksRate);
  for (std::size_t frame = 0; frame < samples.size(); ++frame) {
    samples[frame] = float(std::sin(double(frame) * 0.37) * (0.05 + 0.9 * double((frame * 7919) % 1000) / 1000.0));
  }
  const QString file = wave(QStringLiteral("varied"), samples);
  std::vector<double> times;
  for (int point = 0; point < 120; ++point) times.push_back(0.2 + point * 0.01);  // 80-frame steps, windows overlap
  times.push_back(0.5);   // back
  times.push_back(2.6);   // well ahead
  times.push_back(2.61);
  auto peaks = audioWaveformPeaks(file, 180, times);
  ASSERT_TRUE(peaks) << peaks.error().description().toStdString();
  std::vector<float> expected;
  for (double time : times) {
    const auto centre = std::int64_t(time * peaksRate);
    const auto start = std::clamp<std::int64_t>(centre - 256, 0, std::int64_t(samples.size()) - 1);
    float peak = 0;
    for (auto frame = start; frame < std::min<std::int64_t>(start + 512, std::int64_t(samples.size())); ++frame) {
      peak = std::max(peak, std::fabs(samples[std::size_t(frame)]));
    }
    expected.push_back(peak);
  }
  const float loudest = *std::ranges::max_element(expected);
  ASSERT_EQ(peaks->size(), expected.size());
  for (std::size_t point = 0; point < expected.size(); ++point) {
    EXPECT_NEAR((*peaks)[point], std::sqrt(expected[point] / loudest), 1e-6) << "point " << point;
  }
}

// A compressed source read forward agrees with one sought point by point
// (the same times backwards seek before every window).
TEST_F(WaveformPeaksTest, ACompressedSourceReadForwardMatchesSeekingEachPoint) {
  const QString file = make("tone.m4a", {"-f", "lavfi", "-i",
                                         "sine=frequency=220:sample_rate=44100:duration=12,volume='0.2+0.7*abs(sin(t*2))':eval=frame",
                                         "-c:a", "aac"});
  std::vector<double> forward;
  for (int point = 0; point < 900; ++point) forward.push_back(1.5 + (point + 0.5) / 100.0);
  std::vector<double> backward(forward.rbegin(), forward.rend());
  auto ahead = audioWaveformPeaks(file, 180, forward);
  auto behind = audioWaveformPeaks(file, 180, backward);
  ASSERT_TRUE(ahead && behind);
  ASSERT_EQ(ahead->size(), 900U);
  std::reverse(behind->begin(), behind->end());
  for (std::size_t point = 0; point < 900; ++point) EXPECT_NEAR((*ahead)[point], (*behind)[point], 0.02) << point;
  EXPECT_LT(*std::ranges::min_element(*ahead), 0.8F) << "the level varies along the window";
}

TEST_F(WaveformPeaksTest, TinyFileAndSilence) {
  std::vector<float> tiny = {0.1F, -0.2F, 0.3F, 0.05F, 0.0F, 0.0F, 0.2F, 0.1F, 0.0F, 0.0F};
  auto short_ = audioWaveformPeaks(wave(QStringLiteral("tiny"), tiny), 180);
  ASSERT_TRUE(short_) << short_.error().description().toStdString();
  // Every window starts at frame 0 and holds the whole file.
  EXPECT_EQ(*short_, std::vector<float>(180, 1.0F));

  auto silent = audioWaveformPeaks(wave(QStringLiteral("silent"), std::vector<float>(20000, 0.0F)), 180);
  ASSERT_TRUE(silent);
  EXPECT_EQ(*silent, std::vector<float>(180, 0.0F));
}

TEST_F(WaveformPeaksTest, FilesThatCannotBeReadFail) {
  EXPECT_FALSE(audioWaveformPeaks(media.path(QStringLiteral("missing.wav")), 180));
  const QString text = writeFile(QStringLiteral("notes.wav"), "not audio at all\n");
  EXPECT_FALSE(audioWaveformPeaks(text, 180));
  // A movie without sound has no audio to sample.
  const QString silentMovie = make("picture.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1",
                                                   "-c:v", "libx264", "-pix_fmt", "yuv420p"});
  EXPECT_FALSE(audioWaveformPeaks(silentMovie, 180));
}

TEST_F(WaveformPeaksTest, AsynchronousFormAnswersTheSame) {
  const QString file = wave(QStringLiteral("stepped"), steppedSamples());
  auto task = loadAudioWaveformPeaks(file, 2);
  auto peaks = QCoro::waitFor(task);
  ASSERT_TRUE(peaks);
  EXPECT_EQ(*peaks, (std::vector<float>{1.0F, 0.0F}));
}

// A stop ends the work at its next point and hands back no partial result;
// without the worker stopping, the million points would take far longer
// than the test's limit.
TEST_F(WaveformPeaksTest, StopEndsALongReadWithoutAResult) {
  const QString longFile = make("long.m4a", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=20",
                                             "-c:a", "aac"});
  std::stop_source before;
  before.request_stop();
  auto refused = audioWaveformPeaks(longFile, 180, std::nullopt, before.get_token());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().isCancellation());

  std::stop_source stop;
  auto task = loadAudioWaveformPeaks(longFile, 1'000'000, std::nullopt, stop.get_token());
  stop.request_stop();
  auto peaks = QCoro::waitFor(task);
  ASSERT_FALSE(peaks);
  EXPECT_TRUE(peaks.error().isCancellation());
}

}  // namespace
