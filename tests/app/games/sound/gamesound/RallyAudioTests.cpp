// The rally's sound player on a hand-driven clock, its mixer rendered by no
// one: placement, voice choice, cue names and variants, skids and reverse,
// the boost loop and its release, the sample cache and the pauses.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>

#include "app/games/sound/GameVoiceEngine.h"
#include "app/games/sound/RallyAudio.h"
#include "app/support/ManualClock.h"
#include "tests/app/games/GameTestApplication.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Rally;
using OrvantaTest::ManualClock;

// Feeds race events and car states to the rally's player and reads back what it asked of its
// mixer: gains, pans, rates, loops and the count of commands sent. Time moves only when a test
// advances the manual clock, so voice ends, skid gaps, fades and the pause after the last cue can
// be checked exactly. Cues played without advancing overlap and take successive voices. Names held
// by the bank show which cue and variant were made. The listener's right is -x here, so a source
// at negative x pans positive.
const Vec3 right{-1, 0, 0};

RallyEvent event(std::int64_t id, RallyEventKind kind, std::optional<double> intensity = std::nullopt,
                 std::optional<RallyEventMaterial> material = std::nullopt) {
  return {id, kind, 0, intensity, material};
}

RallySetup boosted(int boosters) {
  RallySetup setup;
  for (int i = 0; i < boosters; ++i) setup.modules.push_back({0, RallyModuleKind::booster, 0, 0});
  return setup;
}

struct RallyAudioTest : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RallyAudio audio{clock, GameVoiceMixer::Output::none};
};

TEST(RallyAudioPlacement, GainFallsWithDistanceAndPanFollowsTheRightHand) {
  struct Case {
    Vec3 source;
    float gain, pan;
  };
  // The pan is the distance to the right divided by the range, but by no less than 12, and it
  // stops at 0.85 either way: 6 / 12 = 0.5, while 100 / 100 = 1 is held to 0.85.
  const Case cases[] = {
      {{0, 0, 8}, 1, 0},          // full within 8 m
      {{0, 0, 32}, 0.5f, 0},      // half at 32
      {{0, 0, 140}, 0, 0},        // silent from 140
      {{-6, 0, 0}, 1, 0.5f},      // close by: the pan divides by at least 12
      {{-100, 0, 0}, 0.0637f, 0.85f},
      {{100, 0, 0}, 0.0637f, -0.85f},
  };
  for (const auto& c : cases) {
    const auto [gain, pan] = RallyAudio::gainAndPan(c.source, {0, 0, 0}, right);
    EXPECT_NEAR(gain, c.gain, 1e-3) << c.source.x << "," << c.source.z;
    EXPECT_NEAR(pan, c.pan, 1e-6) << c.source.x << "," << c.source.z;
  }
}

TEST_F(RallyAudioTest, ASixthOneShotTakesTheVoiceThatEndsFirstAndTheBoostLoopKeepsVoiceFive) {
  const RallyEventKind kinds[] = {RallyEventKind::fall, RallyEventKind::light, RallyEventKind::win,
                                  RallyEventKind::horn, RallyEventKind::salvage};
  std::int64_t id = 0;
  // With no boost loop running, all five one-shot voices are free, so these fill indices 0 to 4 in
  // order.
  for (auto kind : kinds) audio.play(event(++id, kind), 1, 0);
  const double now = clock->up;
  // The light cue lasts 2,400 frames at 24 kHz, which is 0.1 s, the shortest of the five.
  EXPECT_NEAR(audio.ends()[1], now + 0.1, 1e-9);
  // Go is 6,720 frames long against the light's 2,400, so the length found on index 1 tells which
  // sound holds the voice now.
  audio.play(event(++id, RallyEventKind::go), 1, 0);
  // The light (voice 2) ended first.
  EXPECT_EQ(audio.mixer().sound(1)->frameLength(), 6'720u);
  EXPECT_TRUE(audio.mixer().isRunning());

  audio.stop();
  EXPECT_FALSE(audio.mixer().isRunning());
  const std::vector<RallyBody> bodies(1, [] {
    RallyBody body;
    body.boostActive = true;
    return body;
  }());
  audio.updateBoost({0, 0, 0}, right, bodies, {boosted(2)});
  ASSERT_TRUE(audio.isBoostRunning());
  EXPECT_TRUE(audio.mixer().loops(RallyAudio::boostVoice));
  // Five horns for four free voices: the fifth has to replace another horn, not the loop.
  for (int i = 0; i < 5; ++i) audio.play(event(++id, RallyEventKind::horn), 1, 0);
  EXPECT_TRUE(audio.mixer().loops(RallyAudio::boostVoice));
  // Voices 1-4 share the horns; voice 5 keeps the loop.
  EXPECT_EQ(audio.ends()[RallyAudio::boostVoice], 0);
  // A horn is 10,080 frames at 24 kHz, or 0.42 s. The clock has not moved, so the end is the same
  // whichever horn holds this voice.
  EXPECT_NEAR(audio.ends()[3], clock->up + 0.42, 1e-9);
}

TEST_F(RallyAudioTest, IntensityScalesTheCueAndIdBitsPickTheVariant) {
  audio.play(event(1, RallyEventKind::horn), 0.8f, 0.3f);
  EXPECT_FLOAT_EQ(audio.mixer().gain(0), 0.8f);
  EXPECT_FLOAT_EQ(audio.mixer().pan(0), 0.3f);
  // An event without an intensity plays at the full given gain; an intensity of 0 still leaves a
  // quarter of it, 0.8 x 0.25 = 0.2.
  audio.play(event(2, RallyEventKind::horn, 0.0), 0.8f, 0);
  EXPECT_FLOAT_EQ(audio.mixer().gain(1), 0.2f);
  // A negative level from a peer counts as none.
  audio.play(event(3, RallyEventKind::horn, -4.0), 0.8f, 0);
  EXPECT_FLOAT_EQ(audio.mixer().gain(2), 0.2f);
  // Too quiet to start anything.
  audio.play(event(4, RallyEventKind::horn), 0.004f, 0);
  // The earlier cues hold indices 0 to 2, so this one would have gone to index 3, which stays
  // empty.
  EXPECT_EQ(audio.mixer().sound(3), nullptr);

  // A bump without a material is stored under the gravel name.
  audio.play(event(0, RallyEventKind::bump), 1, 0);
  audio.play(event(1, RallyEventKind::bump, std::nullopt, RallyEventMaterial::ice), 1, 0);
  audio.play(event(2, RallyEventKind::bump, std::nullopt, RallyEventMaterial::ice), 1, 0);
  // Id 5 is odd and would give variant 1 for a kind that has variants.
  audio.play(event(5, RallyEventKind::horn), 1, 0);
  EXPECT_TRUE(audio.bank().contains("bump-gravel.0"));
  EXPECT_TRUE(audio.bank().contains("bump-ice.1"));
  // Id 2 differs from 0 only in bit 1: variant 0; horns keep variant 0 always.
  EXPECT_TRUE(audio.bank().contains("bump-ice.0"));
  EXPECT_FALSE(audio.bank().contains("horn.1"));
}

TEST_F(RallyAudioTest, SkidsComeAtMostEveryQuarterSecondOnlyForAGroundedSteeringCar) {
  RallySetup setup;
  RallyBody body;
  body.velocity = {0, 0, 20};
  body.steering = 0.5;
  body.wheels = {0.7, 0.7, 0.7, 0.7};
  // Accepts either variant, since these checks concern whether a skid was made and not which one.
  const auto skids = [&] { return audio.bank().contains("skid.0") || audio.bank().contains("skid.1"); };
  audio.updateMotor(body, false, setup, false, RallyStage::desert);
  EXPECT_TRUE(audio.isMotorRunning());
  EXPECT_TRUE(skids());
  // The count rises when a sound is started or stopped, not when the running motor's level or rate
  // moves, so an equal count means that no new skid began.
  const std::uint64_t after = audio.mixer().commandsSent();
  clock->advance(0.2);
  audio.updateMotor(body, false, setup, false, RallyStage::desert);
  EXPECT_EQ(audio.mixer().commandsSent(), after);
  // Now 0.3 s after the first skid, past the quarter second, and the alpine stage selects the ice
  // sound.
  clock->advance(0.1);
  audio.updateMotor(body, false, setup, false, RallyStage::alpine);
  EXPECT_TRUE(audio.bank().contains("skid-ice.0") || audio.bank().contains("skid-ice.1"));

  struct Case {
    const char* name;
    RallyBody body;
    bool suppress;
  };
  RallyBody airborne = body;
  // Wheel values of 0.7 count as on the ground and 0.9 as off it.
  airborne.wheels = {0.9, 0.9, 0.9, 0.9};
  RallyBody overturned = body;
  // A turn of 3 radians about z is about 172 degrees, so the car lies almost on its roof.
  overturned.rotation = axisAngle({0, 0, 1}, 3.0);
  RallyBody slow = body;
  slow.velocity = {0, 0, 10};
  for (const auto& c : {Case{"airborne", airborne, false}, Case{"overturned", overturned, false},
                        Case{"slow", slow, false}, Case{"in a puddle", body, true}}) {
    // Each case first lets the quarter-second gap run out; otherwise the gap alone could explain
    // the silence and the case would prove nothing.
    clock->advance(0.3);
    const std::uint64_t before = audio.mixer().commandsSent();
    audio.updateMotor(c.body, false, setup, c.suppress, RallyStage::desert);
    EXPECT_EQ(audio.mixer().commandsSent(), before) << c.name;
  }
  RallyBody fallen = body;
  fallen.fallen = true;
  audio.updateMotor(fallen, false, setup, false, RallyStage::desert);
  EXPECT_FALSE(audio.isMotorRunning());
}

TEST_F(RallyAudioTest, EngagingReversePlaysOnceAndTheMotorToneFollowsSpeedAndLoad) {
  RallySetup setup;
  RallyBody body;
  body.reversing = true;
  audio.updateMotor(body, false, setup, false, RallyStage::desert);
  EXPECT_TRUE(audio.bank().contains("reverse.0"));
  // Reverse plays on the change into reversing, so a second update with the flag still set must
  // leave this count as it is.
  const std::uint64_t first = audio.mixer().commandsSent();
  clock->advance(1.0 / 30);
  audio.updateMotor(body, false, setup, false, RallyStage::desert);
  EXPECT_EQ(audio.mixer().commandsSent(), first);
  EXPECT_FLOAT_EQ(audio.mixer().rate(RallyAudio::motorVoice), audio.tone().rate);

  body.reversing = false;
  body.velocity = {0, 0, 30};
  // The tone eases towards its target, so 120 steps of 1/30 s give it 4 s to settle within the
  // tolerance.
  for (int i = 0; i < 120; ++i) {
    clock->advance(1.0 / 30);
    audio.updateMotor(body, true, setup, false, RallyStage::desert);
  }
  // 0.7 is the resting rate, 0.12 comes from the load flag and 0.027 from each unit of speed, 1.63
  // in all at speed 30.
  EXPECT_NEAR(audio.tone().rate, 0.7 + 0.12 + 0.027 * 30, 1e-3);
  EXPECT_NEAR(audio.tone().volume, 0.72, 1e-3);
  audio.stopMotor();
  EXPECT_FLOAT_EQ(audio.tone().rate, 0.7f);
  // The stream can stop at once: the reverse cue lasts 0.18 s and ended long ago, so no other
  // voice is sounding.
  EXPECT_FALSE(audio.mixer().isRunning());
}

TEST_F(RallyAudioTest, ABoostThatEndsPlaysItsReleaseOnceAndFadesBeforeFreeingVoiceFive) {
  RallyBody body;
  body.boostActive = true;
  body.position = {0, 0, 20};
  const std::vector<RallySetup> setups{boosted(1)};
  // One second of updates lets the loop's volume rise to its settled level before it is compared.
  for (int i = 0; i < 30; ++i) {
    clock->advance(1.0 / 30);
    audio.updateBoost({0, 0, 0}, right, {body}, setups);
  }
  const float gain = RallyAudio::gainAndPan(body.position, {0, 0, 0}, right).first * 0.68f;
  EXPECT_NEAR(audio.boostTone().volume, gain, 1e-3);
  body.boostActive = false;
  clock->advance(1.0 / 30);
  audio.updateBoost({0, 0, 0}, right, {body}, setups);
  EXPECT_TRUE(audio.bank().contains("boostRelease.0"));
  // The release takes index 0, the first free voice, because the loop still holds its own while it
  // fades.
  EXPECT_NEAR(audio.mixer().gain(0), gain * 0.65f, 1e-5);
  EXPECT_TRUE(audio.isBoostRunning());
  const std::uint64_t afterRelease = audio.mixer().commandsSent();
  int frames = 1;
  // The cap of 30 frames ends the test with a failure rather than a hang if the fade never
  // completes.
  while (audio.isBoostRunning() && frames < 30) {
    clock->advance(1.0 / 30);
    audio.updateBoost({0, 0, 0}, right, {body}, setups);
    ++frames;
  }
  // About 0.1 s of fade, and the release only once (then the stop).
  EXPECT_FALSE(audio.isBoostRunning());
  EXPECT_GE(frames, 3);
  EXPECT_LE(frames, 20);
  // The one added command is the loop's stop; a repeated release would add another.
  EXPECT_EQ(audio.mixer().commandsSent(), afterRelease + 1);
  EXPECT_EQ(audio.mixer().sound(RallyAudio::boostVoice), nullptr);
}

TEST_F(RallyAudioTest, TheLoudestBoosterWinsAndMismatchedListsHaveNone) {
  RallyBody near, far;
  near.boostActive = far.boostActive = true;
  near.position = {10, 0, 0};
  far.position = {0, 0, 60};
  // The far car comes first and has two boosters, so neither list order nor booster count decides.
  // It sits straight ahead with pan 0, while the near one is 10 to the left, so a negative pan
  // shows that the near one won.
  audio.updateBoost({0, 0, 0}, right, {far, near}, {boosted(2), boosted(1)});
  EXPECT_LT(audio.mixer().pan(RallyAudio::boostVoice), 0);
  // A fresh player is needed, as the first one already has a loop running and would not show that
  // none was started.
  RallyAudio other(clock, GameVoiceMixer::Output::none);
  other.updateBoost({0, 0, 0}, right, {near}, {boosted(1), boosted(1)});
  EXPECT_FALSE(other.isBoostRunning());
  // No booster module, no boost sound.
  other.updateBoost({0, 0, 0}, right, {near}, {RallySetup{}});
  EXPECT_FALSE(other.isBoostRunning());
}

TEST_F(RallyAudioTest, TheCacheKeepsTwentyFourSamplesOfFourSecondsOldestFirstAndRemakesAnEvictedOne) {
  std::int64_t id = 0;
  // Ids 0 and 1 give both variants of the kinds that have them.
  for (auto kind : {RallyEventKind::horn, RallyEventKind::recover, RallyEventKind::light, RallyEventKind::rustle,
                    RallyEventKind::rabbit, RallyEventKind::tumble, RallyEventKind::countdown, RallyEventKind::go,
                    RallyEventKind::salvage, RallyEventKind::boost, RallyEventKind::splash}) {
    // Each pass plays its kind twice, so the ids run 0, 1 for every kind.
    audio.play(event(id++ % 2, kind), 1, 0);
    audio.play(event(id++ % 2, kind), 1, 0);
  }
  for (auto material : {RallyEventMaterial::gravel, RallyEventMaterial::rock, RallyEventMaterial::metal}) {
    audio.play(event(0, RallyEventKind::bump, std::nullopt, material), 1, 0);
    audio.play(event(1, RallyEventKind::bump, std::nullopt, material), 1, 0);
  }
  // The 28 plays ask for more sounds than 24, even with the horn using a single variant. 96,000
  // frames are four seconds at 24 kHz.
  EXPECT_LE(audio.bank().count(), 24u);
  EXPECT_LE(audio.bank().cachedFrames(), 96'000u);
  // The horn was made first, so it is the first to be dropped, although its voice may have used it
  // only moments ago.
  EXPECT_FALSE(audio.bank().contains("horn.0"));
  EXPECT_TRUE(audio.bank().contains("bump-metal.1"));
  audio.play(event(0, RallyEventKind::horn), 1, 0);
  EXPECT_TRUE(audio.bank().contains("horn.0"));
}

TEST_F(RallyAudioTest, SilenceAfterTheLastOneShotPausesTheStreamUnlessALoopPlays) {
  audio.play(event(1, RallyEventKind::light), 1, 0);
  EXPECT_TRUE(audio.mixer().isRunning());
  // At 0.14 s the cue has been over for 0.04 s and the stream still runs; at 0.16 s it is paused.
  // The short grace keeps closely spaced cues from pausing the stream between them.
  clock->advance(0.1 + 0.04);
  EXPECT_TRUE(audio.mixer().isRunning());
  clock->advance(0.02);
  // No call is made on the player in between: advancing the clock is what triggers the pause.
  EXPECT_FALSE(audio.mixer().isRunning());
  EXPECT_FALSE(audio.isQuietPending());

  RallyBody body;
  audio.updateMotor(body, false, RallySetup{}, false, RallyStage::desert);
  audio.play(event(2, RallyEventKind::light), 1, 0);
  clock->advance(1);
  EXPECT_TRUE(audio.mixer().isRunning());
  audio.stop();
  EXPECT_FALSE(audio.mixer().isRunning());
  EXPECT_FALSE(audio.isMotorRunning());
}

TEST(RallyAudioUnavailable, AServerThatCannotBeReachedSilencesTheObjectForGood) {
  const char* previous = std::getenv("PULSE_SERVER");
  // Copied before the variable is changed, because setenv may invalidate the pointer that getenv
  // returned.
  const std::string kept = previous ? previous : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/orvanta-no-server", 1);
  auto clock = std::make_shared<ManualClock>();
  {
    // Uses the default output, unlike the other tests, so it really tries the server named above.
    // The inner scope destroys the player before the environment is restored.
    RallyAudio audio(clock);
    audio.play(event(1, RallyEventKind::horn), 1, 0);
    // The failure arrives after play has returned, so the event loop must run until the mixer
    // reports it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return audio.mixer().isUnavailable(); }, 10'000));
    const std::uint64_t sent = audio.mixer().commandsSent();
    audio.play(event(2, RallyEventKind::horn), 1, 0);
    audio.updateMotor(RallyBody{}, false, RallySetup{}, false, RallyStage::desert);
    EXPECT_TRUE(audio.isUnavailable());
    EXPECT_FALSE(audio.isMotorRunning());
    // Neither the one-shot nor the motor sent a command, so the player stays silent without trying
    // the server again.
    EXPECT_EQ(audio.mixer().commandsSent(), sent);
  }
  if (previous) {
    ::setenv("PULSE_SERVER", kept.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
}

}  // namespace
