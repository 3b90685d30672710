// The lanes' taps: buffers cut at clip boundaries with each frame processed
// once, the filters' responses where their designs pin them, the sound of a
// band measured through the tap, and the meter's peaks and RMS across the
// ring's wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "app/media-editor/pipeline/VideoEditorEqualizerTap.h"

namespace {

using namespace Orvanta;

// Frames per second for most of these tests; one frame lasts 1/48000 s, so 0.005 s is 240 frames.
constexpr int rate = 48'000;

// One call of processSlice: where it began in the buffer, counted in frames, how many frames it
// had, and the clip active then, or nothing between clips.
struct Slice {
  std::size_t offset, frames;
  std::optional<std::size_t> segment;
};

// Records how process() cuts a buffer in place of filtering it. The override never calls the base
// version, so the samples stay as they were.
class RecordingTap : public VideoEditorEqualizerTap {
 public:
  using VideoEditorEqualizerTap::VideoEditorEqualizerTap;
  std::vector<Slice> slices;
  // Start of the first channel's buffer. It must be set before process(), since each slice's
  // offset is the distance of its channel pointer from here.
  const float* origin = nullptr;

 protected:
  void processSlice(std::span<float* const> channels, std::size_t frames, double) override {
    slices.push_back({static_cast<std::size_t>(channels[0] - origin), frames, activeSegment()});
  }
};

VideoEditorEqualizerSegment segment(double start, double end) {
  VideoEditorEqualizerSegment made;
  made.start = start;
  made.end = end;
  made.compression = VideoEditorCompression::gentle;
  return made;
}

// RMS of a one-second, full-scale sine after the filter. Only the second half is summed, which
// leaves out the filter's settling from its initial state; at 1000 Hz that half holds 500 whole
// cycles. The section is taken by value, so the caller's filter state does not move.
double sineRMS(VideoEditorBiquad section, double frequency) {
  double sum = 0;
  const int frames = rate;
  for (int i = 0; i < frames; ++i) {
    const float y = section.run(float(std::sin(2 * std::numbers::pi * frequency * i / rate)));
    if (i >= frames / 2) sum += double(y) * y;
  }
  return std::sqrt(sum / (frames / 2));
}

TEST(VideoEditorEqualizerTap, ABufferIsCutAtEachClipBoundaryAndEveryFrameSeenOnce) {
  // Clip A ends 0.005 s (240 frames) after the buffer's start, clip B runs
  // on: the frame on A's end is a slice of its own under A.
  RecordingTap tap({segment(0, 0.005), segment(0.005, 10)}, nullptr);
  tap.prepare(1024, rate, 2);
  std::vector<float> left(1024), right(1024);
  tap.origin = left.data();
  float* channels[] = {left.data(), right.data()};
  tap.process(channels, 1024, MediaTime::fromSeconds(0, rate), true);
  struct Cut {
    std::size_t frames;
    std::size_t segment;
  };
  // 239 + 1 + 784 = 1024: the slices must add up to the buffer, with frame 240, at 0.005 s, the
  // first one under clip B.
  const Cut expected[] = {{239, 0}, {1, 0}, {784, 1}};
  ASSERT_EQ(tap.slices.size(), std::size(expected));
  std::size_t offset = 0;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(tap.slices[i].frames, expected[i].frames) << i;
    EXPECT_EQ(tap.slices[i].offset, offset) << "back to back, no frame twice";
    EXPECT_EQ(tap.slices[i].segment, expected[i].segment) << i;
    offset += tap.slices[i].frames;
  }

  // Between clips the slice runs to the next clip's start, without a segment.
  tap.slices.clear();
  RecordingTap gap({segment(2, 3)}, nullptr);
  gap.prepare(1024, rate, 2);
  gap.origin = left.data();
  // The buffer starts 100 frames before the clip at 2 s, so 1024 - 100 = 924 frames belong to the
  // clip.
  gap.process(channels, 1024, MediaTime::fromSeconds(2 - 100.0 / rate, rate), true);
  ASSERT_GE(gap.slices.size(), 2u);
  std::size_t between = 0;
  // Sums all slices but the last. How many pieces the gap is cut into is left open; only their
  // total and their lack of a segment count.
  for (std::size_t i = 0; i + 1 < gap.slices.size(); ++i) {
    EXPECT_FALSE(gap.slices[i].segment.has_value()) << i;
    between += gap.slices[i].frames;
  }
  EXPECT_EQ(between, 100u);
  EXPECT_EQ(gap.slices.back().frames, 924u);
  EXPECT_EQ(gap.slices.back().segment, 0u);
}

// Gains of 0.0005 on all 31 bands still count as neutral, so make() returns null. A meter, or a
// pan on its own, is enough to get a tap.
TEST(VideoEditorEqualizerTap, NoTapForNeutralLanesUnlessTheMeterWatches) {
  VideoEditorEqualizerSegment flat;
  flat.end = 1;
  flat.equalizer.gains = std::vector<double>(31, 0.0005);
  EXPECT_EQ(VideoEditorEqualizerTap::make({flat}, nullptr), nullptr);
  EXPECT_NE(VideoEditorEqualizerTap::make({flat}, std::make_shared<VideoEditorOutputMeter>()), nullptr);
  flat.sound.pan = 0.5;
  EXPECT_NE(VideoEditorEqualizerTap::make({flat}, nullptr), nullptr);
}

TEST(VideoEditorSoundFilters, ResponsesWhereTheDesignsPinThem) {
  struct Case {
    const char* name;
    VideoEditorBiquad section;
    double frequency, expectedDB, tolerance;
  };
  // At the corner a high-pass is down to half power, -3.01 dB; a second-order one then falls about
  // 12 dB an octave, so 100 Hz, two octaves under 400, sits near -24 dB.
  const Case cases[] = {
      {"+12 dB band at its centre", peakingSection(1000, 12, rate), 1000, 12, 0.01},
      {"-12 dB band at its centre", peakingSection(63, -12, rate), 63, -12, 0.01},
      {"band an octave away", peakingSection(1000, 12, rate), 4000, 0, 1},
      {"high-pass at its corner", highPassSection(400, rate), 400, -3.01, 0.02},
      {"high-pass two octaves below", highPassSection(400, rate), 100, -24, 0.6},
      {"hum notch at 60 Hz", notchSection(60, 44'100), 60, -60, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double sr = c.name == std::string("hum notch at 60 Hz") ? 44'100 : rate;
    // At its centre a notch lets next to nothing through, so its level in dB has no useful exact
    // value. That row takes the other branch, which checks an upper bound and ignores the
    // tolerance.
    if (c.expectedDB > -40) {
      EXPECT_NEAR(c.section.magnitudeDB(c.frequency, sr), c.expectedDB, c.tolerance);
    } else {
      EXPECT_LT(c.section.magnitudeDB(c.frequency, sr), -60);
    }
  }
  // The design limit: 0.45 of the rate.
  const auto limited = highPassSection(400, 600);
  // 0.45 × 600 = 270, so a corner asked for at 400 Hz must give the same coefficients as one at
  // 270 Hz.
  const auto at270 = highPassSection(270, 600);
  EXPECT_DOUBLE_EQ(limited.b0, at270.b0);
  EXPECT_DOUBLE_EQ(limited.a1, at270.a1);
  // A filtered sine agrees with the response.
  const double level = 20 * std::log10(sineRMS(peakingSection(1000, 12, rate), 1000) / std::sqrt(0.5));
  EXPECT_NEAR(level, 12, 0.05);
}

TEST(VideoEditorSoundFilters, TheDSPRunsHighPassThenNotchesAndPansOneSide) {
  VideoEditorSoundDSP dsp;
  dsp.prepare(2, 44'100);
  VideoEditorSound sound;
  sound.highPass = 80;
  sound.humHz = 60;
  sound.pan = 1;
  dsp.configure(sound);
  // One high-pass and four notches, at 60, 120, 180 and 240 Hz, with the high-pass at index 0.
  ASSERT_EQ(dsp.activeFilterCount(), 5);
  EXPECT_DOUBLE_EQ(dsp.section(0, 0).b0, highPassSection(80, 44'100).b0);
  for (int h = 1; h <= 4; ++h) EXPECT_DOUBLE_EQ(dsp.section(1, h).a2, notchSection(60.0 * h, 44'100).a2);

  VideoEditorSound plain;
  plain.pan = 1;
  // Configuring again replaces the earlier filters: had the high-pass or a notch stayed, the
  // constant 0.5 on the right would not come through exactly.
  dsp.configure(plain);
  std::vector<float> left(64, 0.5f), right(64, 0.5f);
  float* channels[] = {left.data(), right.data()};
  dsp.process(channels, 64, 0, 0, nullptr);
  EXPECT_NEAR(left[10], 0, 1e-7) << "a full right pan silences the left";
  EXPECT_EQ(right[10], 0.5f) << "and leaves the right as it was";
}

TEST(VideoEditorOutputMeter, PeakAndRMSOfWhatTheTapPlayedPastTheRingsWrap) {
  auto meter = std::make_shared<VideoEditorOutputMeter>();
  VideoEditorEqualizerSegment clip;
  clip.start = 0;
  clip.end = 10;
  clip.volume = 0.5;
  auto tap = VideoEditorEqualizerTap::make({clip}, meter);
  tap->prepare(1024, rate, 2);
  // Two seconds of a full-scale 1 kHz sine: the ring has wrapped.
  std::vector<float> left(1024), right(1024);
  float* channels[] = {left.data(), right.data()};
  const std::size_t total = 2 * rate;
  // 96000 frames are not a multiple of 1024, so the loop makes 94 calls and plays 96256 frames.
  // The sound thus runs slightly past 2 s, and the reading there is covered.
  for (std::size_t done = 0; done < total; done += 1024) {
    for (std::size_t i = 0; i < 1024; ++i) {
      // The phase counts from the first buffer, which keeps the sine continuous across calls. Both
      // channels are refilled each time, so nothing the tap did to the last buffer carries over.
      left[i] = right[i] = float(std::sin(2 * std::numbers::pi * 1000 * double(done + i) / rate));
    }
    tap->process(channels, 1024, MediaTime::fromSeconds(double(done) / rate, rate), done == 0);
  }
  // At volume 0.5 the sine peaks at 0.5 and has an RMS of 0.5 / √2, about 0.354.
  const auto reading = meter->reading(2.0);
  EXPECT_NEAR(reading.left, 0.5, 0.005) << "the clip's level scales the metered copy";
  EXPECT_NEAR(reading.leftRMS, 0.5 / std::sqrt(2), 0.005);
  EXPECT_NEAR(reading.rightRMS, reading.leftRMS, 1e-6);
  EXPECT_EQ(meter->reading(0.5), (VideoEditorMeterReading{})) << "overwritten since";
  // A time that is not a number gives the empty reading, the same as one no longer held.
  EXPECT_EQ(meter->reading(std::nan("")), (VideoEditorMeterReading{}));
  meter->removeAll();
  EXPECT_EQ(meter->reading(2.0), (VideoEditorMeterReading{}));
}

}  // namespace
