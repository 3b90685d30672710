// Offline renders of the deck's engine: filters, rates, the end of the track,
// scratches and the channel mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "app/audio/dj-deck/DJDeckRenderer.h"
#include "app/platform/audio/AudioOfflineDriver.h"
#include "tests/app/audio/djdeck/DJDeckTestTracks.h"
#include "tests/app/support/DominantFrequency.h"

namespace {

using namespace Orvanta;
using Kind = DJDeckRenderer::Command::Kind;
using Mode = DJDeckRenderer::Mode;

// Runs the deck's renderer without a sound device and checks both the samples and the frame, mode
// and velocity it reports. PlayingRender starts a track and pulls it through an offline driver in
// stereo at 48 kHz, so a test decides exactly how many frames go by. Most tests send commands,
// render past the glides that smooth a change, and only then measure. Where fewer or more outputs
// than two are needed, the renderer is handed blocks directly.
constexpr int testRate = 48'000;

// One channel of an interleaved stereo render.
std::vector<float> channelOf(const std::vector<float>& interleaved, int channel, std::size_t from = 0) {
  std::vector<float> samples;
  // `from` counts frames, each of two samples. From frame 24,000, channel 1 starts at index
  // 48,001.
  for (std::size_t i = from * 2 + static_cast<std::size_t>(channel); i < interleaved.size(); i += 2) {
    samples.push_back(interleaved[i]);
  }
  return samples;
}

double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float x : samples) sum += static_cast<double>(x) * x;
  // An empty list gives 0 instead of a division by zero.
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

struct PlayingRender {
  explicit PlayingRender(std::shared_ptr<const DJDeckPCM> pcm) : renderer(std::move(pcm)) {
    EXPECT_TRUE(renderer.send({Kind::play}));
  }
  std::vector<float> render(std::size_t frames) { return driver.render(frames); }

  // Must come before the driver, whose initialiser takes the renderer; members are built in the
  // order they are declared.
  DJDeckRenderer renderer;
  AudioOfflineDriver driver{renderer, {testRate, 2}};
};

TEST(DJDeckRendererTests, FiltersPassAndCutTheirBands) {
  struct Case {
    double frequency;
    bool highPass;
    bool lowPass;
    double leastRatio;
    double mostRatio;
  };
  // A one-pole high-pass at 180 Hz and a low-pass at 4 kHz.
  const Case cases[] = {
      {50, true, false, 0.0, 0.3}, {1'000, true, false, 0.95, 1.02}, {10'000, false, true, 0.25, 0.45},
      {200, false, true, 0.95, 1.02}, {1'000, false, false, 0.98, 1.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    PlayingRender play(OrvantaTest::sineTrack(c.frequency, 2));
    play.renderer.setHighPassAmount(c.highPass ? 1 : 0);
    play.renderer.setLowPassEnabled(c.lowPass);
    // Past the glides of gain, velocity and filter shares.
    const auto output = play.render(testRate);
    // Only the second half second is measured. A sine of amplitude 0.5 has an rms of 0.5 /
    // sqrt(2), about 0.354, so the ratio is the filter's gain. For one pole at 180 Hz, 50 Hz
    // passes at about 0.27; for one at 4 kHz, 10 kHz passes at about 0.37.
    const double ratio = rms(channelOf(output, 0, testRate / 2)) / (0.5 / std::sqrt(2.0));
    EXPECT_GE(ratio, c.leastRatio);
    EXPECT_LE(ratio, c.mostRatio);
  }
}

TEST(DJDeckRendererTests, RatesChangeThePitchAndThePlayheadsSpeed) {
  for (double rate : {2.0, 0.5}) {
    SCOPED_TRACE(rate);
    PlayingRender play(OrvantaTest::sineTrack(1'000, 6));
    play.renderer.setPlaybackRate(rate);
    // A quarter second lets the velocity settle at the new rate before the playhead's way is
    // measured.
    play.render(testRate / 4);
    const double before = play.renderer.publishedFrame();
    const auto output = play.render(8'192);
    // At rate 2 the 8,192 frames rendered cover 16,384 frames of the track.
    EXPECT_NEAR(play.renderer.publishedFrame() - before, 8'192 * rate, 1);
    EXPECT_NEAR(OrvantaTest::dominantFrequency(channelOf(output, 0), testRate), 1'000 * rate, 3);
  }
}

TEST(DJDeckRendererTests, APlayedTrackPausesAtItsEndAndAScratchStaysThere) {
  const auto pcm = OrvantaTest::sineTrack(440, 0.1);
  const double lastFrame = static_cast<double>(pcm->frameCount() - 1);
  PlayingRender play(pcm);
  // The track has 4,800 frames and this asks for 24,000, so the end falls inside the render.
  play.render(testRate / 2);
  EXPECT_EQ(play.renderer.publishedMode(), Mode::paused);
  EXPECT_EQ(play.renderer.publishedFrame(), lastFrame);

  ASSERT_TRUE(play.renderer.send({Kind::beginScratch}));
  // The step names a target frame and a velocity. The target lies 1,000 frames past the end, so
  // the playhead must stop at the last frame, and the mode must stay a scratch instead of turning
  // into a pause.
  ASSERT_TRUE(play.renderer.send({Kind::scratchStep, lastFrame + 1'000, 4}));
  play.render(4'096);
  EXPECT_EQ(play.renderer.publishedMode(), Mode::scratching);
  EXPECT_EQ(play.renderer.publishedFrame(), lastFrame);
  // The same at the other end: a target below 0 stops at frame 0.
  ASSERT_TRUE(play.renderer.send({Kind::scratchStep, -1'000, -4}));
  play.render(testRate / 4);
  EXPECT_EQ(play.renderer.publishedMode(), Mode::scratching);
  EXPECT_EQ(play.renderer.publishedFrame(), 0);
}

TEST(DJDeckRendererTests, AScratchLeftAloneSlowsAfterTwentyMillisecondsAndFallsSilent) {
  PlayingRender play(OrvantaTest::sineTrack(440, 10));
  play.render(1'024);
  ASSERT_TRUE(play.renderer.send({Kind::beginScratch}));
  ASSERT_TRUE(play.renderer.send({Kind::scratchStep, play.renderer.publishedFrame(), 1}));
  // 20 ms at 48 kHz is 960 frames: the velocity still follows the hand.
  play.render(900);
  // 900 frames are still inside the 960, so the velocity of the last step holds.
  EXPECT_GT(play.renderer.velocity(), 0.5);
  const auto output = play.render(testRate * 3);
  EXPECT_LT(std::abs(play.renderer.velocity()), 0.001);
  // Looks at the last 4,800 frames, 0.1 s, once the slowing is over. The 10 s track is long enough
  // that its end cannot be what makes the silence.
  EXPECT_LT(rms(channelOf(output, 0, output.size() / 2 - 4'800)), 1e-4);
}

TEST(DJDeckRendererTests, EmptyCallsAndOneFrameTracksAreSilentAndKeepTheirState) {
  auto one = std::make_shared<DJDeckPCM>();
  one->sampleRate = testRate;
  one->channels = {{0.9F}};
  PlayingRender single(one);
  const auto output = single.render(512);
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float x) { return x == 0; }));
  EXPECT_EQ(single.renderer.publishedFrame(), 0);

  PlayingRender play(OrvantaTest::sineTrack(440, 1));
  play.render(512);
  const double frame = play.renderer.publishedFrame();
  // A block of no frames must leave its planes untouched, so null pointers will do. Nor may the
  // call move the playhead.
  float* planes[2] = {nullptr, nullptr};
  EXPECT_EQ(play.renderer.process(AudioBlock::planar(planes, 2, 0)), 0U);
  EXPECT_EQ(play.renderer.publishedFrame(), frame);
}

TEST(DJDeckRendererTests, AMonoTrackFeedsEveryOutputAndExtraChannelsShareTheLastFilter) {
  PlayingRender mono(OrvantaTest::sineTrack(440, 1));
  const auto stereo = mono.render(4'096);
  EXPECT_EQ(channelOf(stereo, 0), channelOf(stereo, 1));

  // 34 outputs of a mono track under the high-pass: slots 31 to 33 share one
  // memory, so the later channels differ from the ones before them.
  DJDeckRenderer wide(OrvantaTest::sineTrack(440, 1));
  wide.setHighPassAmount(1);
  ASSERT_TRUE(wide.send({Kind::play}));
  constexpr int outputs = 34;
  std::vector<std::vector<float>> storage(outputs, std::vector<float>(2'048));
  std::vector<float*> planes;
  // These point into `storage`, which must not grow or shrink while they are in use.
  for (auto& plane : storage) planes.push_back(plane.data());
  wide.process(AudioBlock::planar(planes.data(), outputs, 2'048));
  // Outputs 0 and 30 get the same input and each has a filter memory of its own, so they agree to
  // the bit.
  EXPECT_EQ(storage[0], storage[30]);
  EXPECT_NE(storage[30], storage[31]);
  EXPECT_NE(storage[31], storage[32]);
}

TEST(DJDeckRendererTests, PauseFadesWithThePlayheadStillAndSeekClearsTheVelocity) {
  PlayingRender play(OrvantaTest::sineTrack(440, 4));
  play.render(testRate / 4);
  ASSERT_TRUE(play.renderer.send({Kind::pause}));
  const auto faded = play.render(2'048);
  const double stopped = play.renderer.publishedFrame();
  play.render(2'048);
  // The playhead is compared over a second block, after the fade, to show that it no longer moves.
  EXPECT_EQ(play.renderer.publishedFrame(), stopped);
  EXPECT_LT(std::abs(channelOf(faded, 0).back()), 1e-3);

  // Frame 96,000 is 2 s into the 4 s track, far from either end.
  ASSERT_TRUE(play.renderer.send({Kind::seek, 96'000}));
  ASSERT_TRUE(play.renderer.send({Kind::play}));
  play.render(64);
  // Spinning up from 0 with a time constant of about 286 frames.
  EXPECT_GT(play.renderer.publishedFrame(), 96'000);
  // Starting from rest, 64 frames move the playhead by about 64 * 64 / (2 * 286), roughly 7. Had
  // the old velocity been kept, it would have moved by 64.
  EXPECT_LT(play.renderer.publishedFrame(), 96'000 + 16);
}

}  // namespace
