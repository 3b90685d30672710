// Offline renders of compositions made from ffmpeg's tones: timing of
// segments and empty time, volume, both pitch algorithms, taps and seeks.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <memory>
#include <vector>

#include "app/platform/media/MediaMixdownReader.h"
#include "tests/app/platform/media/mediacompose/ComposeMedia.h"

namespace {

using namespace Orvanta;

// The tone and the noise are also generated at 48,000 Hz, so a time in seconds multiplied by this
// rate gives the frame in the render and in an unstretched source alike. The ffmpeg arguments
// below spell the rate out as text and must change with it.
constexpr int mixRate = 48'000;
// lavfi's sine has an amplitude of 1/8.
constexpr double mixToneRMS = 0.125 / 1.4142135623730951;

MediaTime mixSeconds(double seconds) { return MediaTime::fromSeconds(seconds); }
// The second argument is a length, not an end: mixRange(1.5, 1) covers 1.5 s to 2.5 s.
MediaTimeRange mixRange(double start, double duration) { return {mixSeconds(start), mixSeconds(duration)}; }

// The first channel of an interleaved render.
struct MixRender {
  // The stride through samples. It must match how they were interleaved and must not be zero,
  // since frames() divides by it.
  int channels = 2;
  std::vector<float> samples;

  std::size_t frames() const { return samples.size() / std::size_t(channels); }
  // Does no range check: the caller keeps the frame below frames().
  float at(std::size_t frame) const { return samples[frame * std::size_t(channels)]; }
  // The window is half-open and its end is cut to the render's length. A window wholly past the
  // end gives 0, the same as silence, so tests of silence also need the length of the render
  // checked.
  double rms(double fromSeconds, double toSeconds) const {
    const auto from = std::size_t(fromSeconds * mixRate);
    const auto to = std::min(frames(), std::size_t(toSeconds * mixRate));
    double sum = 0;
    for (std::size_t frame = from; frame < to; ++frame) sum += double(at(frame)) * at(frame);
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
  }
  // From the rising zero crossings of a pure tone.
  double frequency(double fromSeconds, double toSeconds) const {
    const auto from = std::size_t(fromSeconds * mixRate);
    const auto to = std::min(frames(), std::size_t(toSeconds * mixRate));
    std::size_t first = 0, last = 0, crossings = 0;
    // Starts one frame in because each step looks back at the frame before it.
    for (std::size_t frame = from + 1; frame < to; ++frame) {
      // Strictly below zero, then zero or above: a sample of exactly 0 counts once, and digital
      // silence has no crossings at all.
      if (at(frame - 1) < 0 && at(frame) >= 0) {
        if (crossings == 0) first = frame;
        last = frame;
        ++crossings;
      }
    }
    // N crossings enclose N - 1 periods. Crossings at frames 100, 209 and 318 give 2 * 48,000 /
    // 218, about 440.4 Hz. Fewer than two enclose no period and give 0.
    return crossings > 1 ? double(crossings - 1) * mixRate / double(last - first) : 0;
  }
};

// Reads to the end in uneven pieces, so that reads straddle blocks and segments.
std::expected<MixRender, MediaError> mixRenderAll(MediaMixdownReader& reader, std::size_t piece = 1'500) {
  MixRender render;
  render.channels = reader.channels();
  // The piece is counted in frames, the buffer in samples. The default of 1,500 frames is no
  // multiple of the 1,024-frame blocks many tests use, so reads end inside blocks.
  std::vector<float> buffer(piece * std::size_t(render.channels));
  while (true) {
    auto read = reader.read(buffer);
    if (!read) return std::unexpected(read.error());
    // Zero frames without an error is the end of the composition.
    if (*read == 0) return render;
    // A read returns frames, hence the multiplication. Just the filled part is kept, because after
    // a short read the rest of the buffer still holds older samples.
    render.samples.insert(render.samples.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(*read * render.channels));
  }
}

struct MixTapCall {
  std::int64_t firstFrame;
  std::size_t frames;
  bool startOfStream;
};

// Records what the reader does and leaves the checking to the test. It also scales the samples, so
// the render shows whether the tap's output is what gets used.
class MixRecordingTap : public MediaAudioTap {
 public:
  void prepare(std::size_t maximumFrames, int sampleRate, int channels) override {
    ++prepares;
    preparedFrames = maximumFrames;
    preparedRate = sampleRate;
    preparedChannels = channels;
  }
  void unprepare() override { ++unprepares; }
  void process(std::span<float* const> channels, std::size_t frames, MediaTime timelineTime,
               bool startOfStream) override {
    // Stored as a frame number at the mix rate, so that continuity can be checked with whole
    // numbers.
    calls.push_back({timelineTime.convertedTo(mixRate).value, frames, startOfStream});
    largest = std::max(largest, frames);
    // The tap gets one pointer per channel and changes the samples in place, unlike the
    // interleaved buffer that read() fills.
    for (float* channel : channels) {
      for (std::size_t index = 0; index < frames; ++index) channel[index] *= gain;
    }
  }

  // A gain of 1 leaves the sound as it is; a test sets another before it starts reading.
  float gain = 1;
  int prepares = 0, unprepares = 0;
  std::size_t preparedFrames = 0, largest = 0;
  int preparedRate = 0, preparedChannels = 0;
  std::vector<MixTapCall> calls;
};

class MediaMixdownReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = std::make_unique<OrvantaTest::MediaFixtures>();
    // Without the tools both assets stay null. SetUp therefore asks for the tools first and looks
    // at the assets after that.
    if (!media_->available()) return;
    tone_ = OrvantaTest::composeMadeAsset(*media_, QStringLiteral("tone.wav"),
                                          {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4"});
    // Seeded noise: no two places of it look alike, as they do in a tone.
    noise_ = OrvantaTest::composeMadeAsset(
        *media_, QStringLiteral("noise.wav"),
        {"-f", "lavfi", "-i", "anoisesrc=duration=4:sample_rate=48000:amplitude=0.5:seed=7"});
  }
  static void TearDownTestSuite() {
    tone_.reset();
    noise_.reset();
    media_.reset();
  }
  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(*media_);
    // The tests dereference both pointers without checking them again.
    ASSERT_TRUE(tone_ && noise_);
  }

  // One audio track (id 1) holding `pieces` of the tone (or another
  // source): source range, at.
  static MediaComposition toneComposition(const std::vector<std::pair<MediaTimeRange, double>>& pieces,
                                          const MediaAsset* source = nullptr) {
    const MediaAsset& asset = source ? *source : *tone_;
    MediaComposition composition;
    // The same id 1 is written in mixWith(); if the two differed, the mix input would not refer to
    // this track.
    composition.addTrack(MediaTrackKind::audio, 1);
    const int stream = asset.firstTrack(MediaTrackKind::audio)->streamIndex;
    for (const auto& [range, at] : pieces) {
      // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
      // returns a composition. After a failure the incomplete composition is still handed back.
      EXPECT_TRUE(composition.insertTimeRange(1, asset, stream, range, mixSeconds(at)));
    }
    return composition;
  }
  static MediaAudioMix mixWith(MediaPitchAlgorithm algorithm, std::shared_ptr<MediaAudioTap> tap = nullptr) {
    MediaAudioMix mix;
    MediaAudioMixInput input;
    input.trackID = 1;
    input.pitchAlgorithm = algorithm;
    input.tap = std::move(tap);
    mix.inputs.push_back(input);
    return mix;
  }

  // Static because gtest builds a new fixture object for each test, while these files are
  // generated once for the whole suite.
  static inline std::unique_ptr<OrvantaTest::MediaFixtures> media_;
  static inline std::unique_ptr<MediaAsset> tone_, noise_;
};

TEST_F(MediaMixdownReaderTest, PlaysSegmentsOnTimeWithEmptyTimeAsSilence) {
  // 0–1 s the tone, 1–1.5 s empty, 1.5–3.5 s one second of tone at half speed.
  MediaComposition composition = toneComposition({{mixRange(0, 1), 0}, {mixRange(1, 1), 1.5}});
  // Doubles the second segment from 1 s to 2 s, which moves the composition's end from 2.5 s to
  // 3.5 s.
  composition.scaleTimeRange(mixRange(1.5, 1), mixSeconds(2));
  MediaMixdownReader reader(composition, mixWith(MediaPitchAlgorithm::varispeed), {mixRate, 2, 1'024});
  EXPECT_EQ(reader.duration(), mixSeconds(3.5));
  auto render = mixRenderAll(reader);
  ASSERT_TRUE(render) << render.error().description().toStdString();
  ASSERT_EQ(render->frames(), std::size_t(3.5 * mixRate));
  // The mono source comes out on both channels, each a little quieter.
  const double level = render->rms(0.1, 0.9);
  // The first segment's own level becomes the reference for the stretched one, so the exact loss
  // from spreading mono over two channels need not be known here.
  EXPECT_GT(level, mixToneRMS * 0.5);
  EXPECT_NEAR(render->frequency(0.1, 0.9), 440, 5);
  // The window stays 10 ms clear of both segments, so their edges do not count as sound in the
  // gap.
  EXPECT_LT(render->rms(1.01, 1.49), 1e-4);
  EXPECT_NEAR(render->rms(1.6, 3.4), level, level * 0.05);
  // Varispeed ties pitch to speed: half speed turns 440 Hz into 220 Hz.
  EXPECT_NEAR(render->frequency(1.6, 3.4), 220, 4);
  // Frame 1,000 lies in the first segment and frame 100,000, at about 2.08 s, in the stretched
  // one.
  for (std::size_t frame : {1'000u, 100'000u}) EXPECT_FLOAT_EQ(render->samples[frame * 2], render->samples[frame * 2 + 1]);

  std::vector<float> more(64);
  // Reading past the end is no error: it gives zero frames and leaves the position at the end.
  auto after = reader.read(more);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, 0u);
  EXPECT_EQ(reader.position(), mixSeconds(3.5));
}

TEST_F(MediaMixdownReaderTest, FollowsVolumePointsAndRamps) {
  MediaAudioMix mix = mixWith(MediaPitchAlgorithm::spectral);
  mix.inputs[0].volumePoints = {{mixSeconds(0.5), 0.5f}, {mixSeconds(3), 0.25f}};
  // The ramp takes over from the held 0.5 at 1 s, starting at 1.0. A quarter of the way in it is
  // at 0.75, and its final 0 holds until the point at 3 s.
  mix.inputs[0].volumeRamps = {{mixRange(1, 1), 1.0f, 0.0f}};
  MediaMixdownReader reader(toneComposition({{mixRange(0, 4), 0}}), mix, {mixRate, 1, 512});
  auto render = mixRenderAll(reader, 700);
  ASSERT_TRUE(render) << render.error().description().toStdString();
  // Windows of whole periods around each point: before any point, held
  // points, the middle of the ramp, after it, the last point.
  const std::vector<std::pair<double, double>> expected{{0.25, 1.0}, {0.75, 0.5}, {1.5, 0.5},
                                                        {1.25, 0.75}, {2.5, 0.0}, {3.5, 0.25}};
  for (const auto& [seconds, volume] : expected) {
    // Five periods on either side make ten whole periods, so the phase does not affect the level.
    // The window is about 23 ms long, in which the ramp moves by about 0.023, evenly around the
    // expected value.
    const double halfWindow = 5.0 / 440;
    EXPECT_NEAR(render->rms(seconds - halfWindow, seconds + halfWindow) / mixToneRMS, volume, 0.03) << seconds;
  }
}

TEST_F(MediaMixdownReaderTest, SumsTheTracks) {
  // The same tone on two tracks, the second at half volume and starting later.
  MediaComposition composition = toneComposition({{mixRange(0, 2), 0}});
  composition.addTrack(MediaTrackKind::audio, 2);
  // At 1 s both tracks play the source from 1 s on, so the waves are in phase and their amplitudes
  // add: 1 + 0.5 = 1.5.
  ASSERT_TRUE(composition.insertTimeRange(2, *tone_, tone_->firstTrack(MediaTrackKind::audio)->streamIndex,
                                          mixRange(1, 1), mixSeconds(1)));
  // Track 1 gets no input in the mix and is expected at full volume.
  MediaAudioMix mix;
  MediaAudioMixInput second;
  second.trackID = 2;
  second.volumePoints = {{MediaTime{}, 0.5f}};
  mix.inputs.push_back(second);
  MediaMixdownReader reader(composition, mix, {mixRate, 1, 1'024});
  auto render = mixRenderAll(reader);
  ASSERT_TRUE(render) << render.error().description().toStdString();
  EXPECT_NEAR(render->rms(0.2, 0.8) / mixToneRMS, 1.0, 0.02);
  EXPECT_NEAR(render->rms(1.2, 1.8) / mixToneRMS, 1.5, 0.03);
}

TEST_F(MediaMixdownReaderTest, DoubleSpeedRaisesThePitchWithVarispeedAndKeepsItWhenSpectral) {
  for (const auto& [algorithm, pitch] : std::vector<std::pair<MediaPitchAlgorithm, double>>{
           {MediaPitchAlgorithm::varispeed, 880}, {MediaPitchAlgorithm::spectral, 440}}) {
    SCOPED_TRACE(pitch);
    // Half a second of empty time, then two seconds of tone squeezed into one.
    MediaComposition composition = toneComposition({{mixRange(0, 2), 0.5}});
    // The segment now runs from 0.5 s to 1.5 s at double speed, so varispeed gives 880 Hz while
    // spectral stays at 440 Hz.
    composition.scaleTimeRange(mixRange(0.5, 2), mixSeconds(1));
    MediaMixdownReader reader(composition, mixWith(algorithm), {mixRate, 1, 1'024});
    auto render = mixRenderAll(reader);
    ASSERT_TRUE(render) << render.error().description().toStdString();
    ASSERT_EQ(render->frames(), std::size_t(1.5 * mixRate));
    EXPECT_NEAR(render->frequency(0.7, 1.3), pitch, pitch * 0.02);
    EXPECT_NEAR(render->rms(0.7, 1.3), mixToneRMS, mixToneRMS * 0.25);
    // On time: silent up to the segment, sounding right after its start
    // (the stretcher's own delay is not heard).
    EXPECT_LT(render->rms(0.45, 0.5), 1e-3);
    // Ten milliseconds of window: if the first half were silent, the level would fall to about
    // 0.71 of the tone's, so a start more than about 5 ms late fails.
    EXPECT_GT(render->rms(0.5, 0.51), mixToneRMS * 0.7);
  }
}

TEST_F(MediaMixdownReaderTest, TapSeesEveryFrameOnceAndStartOfStreamAfterASeek) {
  auto tap = std::make_shared<MixRecordingTap>();
  tap->gain = 0.5f;
  {
    MediaComposition composition = toneComposition({{mixRange(0, 1), 0}, {mixRange(0, 1), 1.5}});
    MediaMixdownReader reader(composition, mixWith(MediaPitchAlgorithm::spectral, tap), {mixRate, 1, 1'000});
    // Each full piece is larger than the 1,000-frame maximum, so one read has to call the tap
    // several times.
    auto render = mixRenderAll(reader, 2'345);
    ASSERT_TRUE(render) << render.error().description().toStdString();
    EXPECT_EQ(tap->prepares, 1);
    EXPECT_EQ(tap->preparedFrames, 1'000u);
    EXPECT_EQ(tap->preparedRate, mixRate);
    EXPECT_EQ(tap->preparedChannels, 1);
    EXPECT_LE(tap->largest, 1'000u);
    // Back to back from zero to the end, empty time included.
    std::int64_t next = 0;
    for (std::size_t index = 0; index < tap->calls.size(); ++index) {
      EXPECT_EQ(tap->calls[index].firstFrame, next) << index;
      EXPECT_EQ(tap->calls[index].startOfStream, index == 0) << index;
      next += std::int64_t(tap->calls[index].frames);
    }
    // 1 s of tone, 0.5 s of empty time and 1 s of tone: 120,000 frames.
    EXPECT_EQ(next, std::int64_t(2.5 * mixRate));
    // What the tap does to the samples is what is heard.
    EXPECT_NEAR(render->rms(0.1, 0.9), mixToneRMS * 0.5, 0.005);

    tap->calls.clear();
    // 1.25 s lies in the empty time, where the tap must still be called and told of the new start.
    ASSERT_TRUE(reader.seek(mixSeconds(1.25)));
    // 600 frames stay below the tap's maximum, so two reads are expected to make exactly two
    // calls.
    std::vector<float> buffer(600);
    ASSERT_TRUE(reader.read(buffer));
    ASSERT_TRUE(reader.read(buffer));
    ASSERT_EQ(tap->calls.size(), 2u);
    EXPECT_EQ(tap->calls[0].firstFrame, std::int64_t(1.25 * mixRate));
    EXPECT_TRUE(tap->calls[0].startOfStream);
    EXPECT_FALSE(tap->calls[1].startOfStream);
    EXPECT_EQ(tap->unprepares, 0);
  }
  // The reader went out of scope above, which must unprepare the tap once. The test's own shared
  // pointer keeps the tap alive to be asked.
  EXPECT_EQ(tap->unprepares, 1);
}

TEST_F(MediaMixdownReaderTest, ASeekReadsWhatAContinuousRenderHasThere) {
  // Noise from 0 s to 1 s, a gap until 1.2 s, then noise until 2.2 s. The seeks below go into the
  // second segment, back into the first, and into the gap.
  MediaComposition composition = toneComposition({{mixRange(0.5, 1), 0}, {mixRange(2, 1), 1.2}}, noise_.get());
  MediaMixdownReader continuous(composition, mixWith(MediaPitchAlgorithm::spectral), {mixRate, 2, 1'024});
  auto whole = mixRenderAll(continuous);
  ASSERT_TRUE(whole) << whole.error().description().toStdString();
  // One reader takes all three seeks, so anything left over from an earlier position would show in
  // a later comparison.
  MediaMixdownReader seeking(composition, mixWith(MediaPitchAlgorithm::spectral), {mixRate, 2, 1'024});
  for (const double at : {1.7, 0.3, 1.1}) {
    ASSERT_TRUE(seeking.seek(mixSeconds(at)));
    EXPECT_EQ(seeking.position(), mixSeconds(at));
    std::vector<float> buffer(4'800 * 2);
    auto read = seeking.read(buffer);
    ASSERT_TRUE(read);
    ASSERT_EQ(*read, 4'800u);
    const auto first = std::size_t(at * mixRate);
    double worst = 0;
    for (std::size_t index = 0; index < *read; ++index) {
      worst = std::max(worst, double(std::abs(buffer[index * 2] - whole->at(first + index))));
    }
    EXPECT_LT(worst, 1e-4) << at;
  }
}

TEST_F(MediaMixdownReaderTest, AnUnreadableSourceFailsTheRead) {
  // Works on a copy, because the tone itself is shared by the suite.
  const QString copy = media_->path(QStringLiteral("gone.wav"));
  ASSERT_TRUE(QFile::copy(tone_->path, copy));
  auto asset = MediaAsset::probe(copy);
  ASSERT_TRUE(asset);
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::audio, 1);
  ASSERT_TRUE(composition.insertTimeRange(1, *asset, asset->firstTrack(MediaTrackKind::audio)->streamIndex,
                                          mixRange(0, 1), mixSeconds(0)));
  // Removed after probing and inserting, both of which need the file; the loss is therefore met by
  // the reader.
  ASSERT_TRUE(QFile::remove(copy));
  MediaMixdownReader reader(composition, {}, {mixRate, 2, 1'024});
  std::vector<float> buffer(48'000 * 2);
  auto read = reader.read(buffer);
  EXPECT_FALSE(read);
  // The failed read must not move the position, although a whole second was asked for.
  EXPECT_EQ(reader.position(), MediaTime{});
}

}  // namespace
