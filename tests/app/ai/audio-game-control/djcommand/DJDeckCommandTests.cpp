// The assistant's DJ deck commands over two real decks off the sound
// server: the status line, each command's change and the refusals' texts.
#include <gtest/gtest.h>

#include <memory>

#include "app/ai/audio-game-control/AIDJDeckControl.h"
#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "tests/app/audio/djdeck/DJDeckModelFixture.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

// Noise bursts of 15 ms on every beat: a track whose tempo is found.
std::shared_ptr<const DJDeckPCM> beatTrack(double bpm, double seconds) {
  // At 120 BPM the period is 60 / 120 * 22,050 = 11,025 frames, so 8 seconds (176,400 frames) hold
  // 16 bursts. bpm must be positive and leave a period of at least one frame, or the loop would
  // not advance.
  auto pcm = std::make_shared<DJDeckPCM>();
  pcm->sampleRate = 22'050;
  const auto frames = static_cast<std::size_t>(seconds * pcm->sampleRate);
  pcm->channels.assign(1, std::vector<float>(frames, 0.0F));
  // A fixed seed gives the same samples on every run, which the exact BPM and marker counts in the
  // tests rely on. The unsigned arithmetic wraps by definition.
  unsigned seed = 3;
  const auto period = static_cast<std::size_t>(60.0 / bpm * pcm->sampleRate);
  // A burst fills 330 frames, about 15 ms. Asking for 400 free frames keeps the last one inside
  // the buffer.
  for (std::size_t beat = 0; beat + 400 < frames; beat += period) {
    for (std::size_t i = 0; i < 330; ++i) {
      seed = seed * 1'103'515'245U + 12'345U;
      // Takes 15 bits of the seed, 0 to 32,767, and maps them to -0.6 up to just under 0.6. The
      // first step gives 17,747, and 0.6 * (17,747 / 16,384 - 1) is about 0.05.
      pcm->channels[0][beat + i] = 0.6F * (static_cast<float>(seed >> 16 & 0x7FFF) / 16'384 - 1);
    }
  }
  return pcm;
}



class DJDeckCommandTest : public OrvantaTest::DJDeckModelFixture {
 protected:
  // Calls model() before it touches the decks. Both tracks last 8 seconds and differ in tempo, so
  // a reply shows which deck it is about.
  void loadBoth() {
    model();
    ASSERT_TRUE(mainDeck->install(QUrl::fromLocalFile(QStringLiteral("/music/Night Drive.wav")), beatTrack(120, 8)));
    ASSERT_TRUE(secondDeck->install(QUrl::fromLocalFile(QStringLiteral("/music/Dawn.wav")), beatTrack(125, 8)));
  }
  // Calls the control function directly and returns its reply, answer or error. Commands that need
  // no arguments get an empty object.
  AIControlReply run(const char* command, const AIJSONValue& arguments = AIJSONValue::object()) {
    return controlDJDeck(model(), QString::fromLatin1(command), arguments);
  }

};

TEST_F(DJDeckCommandTest, CommandsChangeTheSelectedTrackAndAnswerItsStatus) {
  loadBoth();
  // The texts below are built on this exact value. For the second deck it is enough that a tempo
  // was found: the track is made at 125 BPM but is reported as 124.50.
  ASSERT_EQ(mainDeck->detectedBPM(), 120.0);
  ASSERT_TRUE(secondDeck->detectedBPM());
  struct Case {
    const char* command;
    AIJSONValue arguments;
    const char* reply;
  };
  // The rows share the decks and build on one another, so their order matters. Skipping -10 from
  // 2.50 stops at 0.00, a delta of 2 turns 120 into 122, and a rate of 5 is held at 2, which gives
  // 120 * 2 = 240. Rows without a track act on track 1, and pausing track 2 answers with that
  // track's status.
  const Case cases[] = {
      {"status", AIJSONValue::object(),
       "DJ track 1: Night Drive, paused, 0.00/8.00 seconds; BPM 120.00; 8 snare markers; AI mix idle."},
      {"seek", {{"seconds", 2.5}}, "DJ track 1: Night Drive, paused, 2.50/8.00 seconds; BPM 120.00; 8 snare markers; AI mix idle."},
      {"skip", {{"seconds", -10}}, "DJ track 1: Night Drive, paused, 0.00/8.00 seconds; BPM 120.00; 8 snare markers; AI mix idle."},
      {"adjust_bpm", {{"delta", 2}}, "DJ track 1: Night Drive, paused, 0.00/8.00 seconds; BPM 122.00; 8 snare markers; AI mix idle."},
      {"rate", {{"value", 5}}, "DJ track 1: Night Drive, paused, 0.00/8.00 seconds; BPM 240.00; 8 snare markers; AI mix idle."},
      {"play", AIJSONValue::object(),
       "DJ track 1: Night Drive, playing, 0.00/8.00 seconds; BPM 240.00; 8 snare markers; AI mix idle."},
      {"pause", {{"track", 2}}, "DJ track 2: Dawn, paused, 0.00/8.00 seconds; BPM 124.50; 6 snare markers; AI mix idle."},
      {"cancel_mix", AIJSONValue::object(),
       "The AI DJ transition was cancelled; the current deck and fader positions were preserved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto reply = run(c.command, c.arguments);
    ASSERT_TRUE(reply) << message(reply.error()).toStdString();
    EXPECT_EQ(*reply, QString::fromUtf8(c.reply));
  }
  EXPECT_EQ(mainDeck->playbackRate(), 2.0);

  // Switching the filter on sets its full amount of 1, while high_pass_amount below sets a value
  // in between.
  ASSERT_TRUE(run("high_pass", {{"enabled", true}}));
  EXPECT_EQ(mainDeck->highPassFilterAmount(), 1);
  ASSERT_TRUE(run("high_pass_amount", {{"value", 0.25}, {"track", 2}}));
  EXPECT_EQ(secondDeck->highPassFilterAmount(), 0.25);
  ASSERT_TRUE(run("low_pass", {{"enabled", true}}));
  // Sent twice on purpose: the second call must leave the filter on, so the command sets the state
  // and does not toggle it.
  ASSERT_TRUE(run("low_pass", {{"enabled", true}}));
  EXPECT_TRUE(mainDeck->isLowPassEnabled());
  // A negative gain is held at 0 and not refused.
  ASSERT_TRUE(run("gain", {{"value", -1}, {"track", 2}}));
  EXPECT_EQ(secondDeck->outputGain(), 0);
  ASSERT_TRUE(run("crossfader", {{"value", 0.75}}));
  EXPECT_EQ(model().djCrossfaderPosition(), 0.75);
  ASSERT_TRUE(run("match_tempo"));
  // 240 is track 1's tempo at its present rate, 120 * 2. The second deck is matched to that and
  // not to the 120 that was detected.
  EXPECT_EQ(secondDeck->playbackRate(), djTempoMatchRate(240, *secondDeck->detectedBPM()));

  EXPECT_EQ(run("promote_track_2"),
            QStringLiteral("DJ Track 2 was promoted to Track 1 and the crossfader was reset left."));
  // Promotion is recorded as a swap of roles, so from here on track 1 is the deck object called
  // secondDeck.
  EXPECT_EQ(model().djDeckRoleAssignment(), DJDeckRoleAssignment::swapped);
  // Stop unloads the track instead of just pausing it: the length falls from 8.00 to 0.00 and
  // neither deck holds a track afterwards.
  EXPECT_EQ(run("stop"), QStringLiteral("DJ track 1: empty, paused, 0.00/0.00 seconds; BPM unknown; 0 snare "
                                        "markers; AI mix idle."));
  EXPECT_FALSE(secondDeck->hasTrack());
  EXPECT_FALSE(mainDeck->hasTrack());
}

// No track is loaded here, which is what the refusals about BPM, promotion, snares and the mix
// depend on.
TEST_F(DJDeckCommandTest, RefusalsSayWhy) {
  model();
  struct Case {
    const char* command;
    AIJSONValue arguments;
    AIAppControlError error;
  };
  // Errors are of three kinds: a bad value, a missing argument, and a command the decks are not
  // ready for. Arguments come before deck state: adjust_bpm without a delta reports the missing
  // delta, and with one it reports the unknown BPM.
  const Case cases[] = {
      {"status", {{"track", 3}}, AIAppControlError::invalid(QStringLiteral("track must be 1 or 2"))},
      {"dance", AIJSONValue::object(), AIAppControlError::invalid(QStringLiteral("unsupported DJ command 'dance'"))},
      {"seek", AIJSONValue::object(), AIAppControlError::missing(QStringLiteral("seconds"))},
      {"adjust_bpm", AIJSONValue::object(), AIAppControlError::missing(QStringLiteral("delta"))},
      {"adjust_bpm", {{"delta", 2}},
       AIAppControlError::unavailable(QStringLiteral("The track BPM has not been detected yet."))},
      {"gain", AIJSONValue::object(), AIAppControlError::missing(QStringLiteral("value"))},
      {"high_pass", AIJSONValue::object(), AIAppControlError::missing(QStringLiteral("enabled"))},
      {"promote_track_2", AIJSONValue::object(), AIAppControlError::unavailable(QStringLiteral("DJ Track 2 is empty."))},
      {"align_snares", AIJSONValue::object(),
       AIAppControlError::unavailable(
           QStringLiteral("A reliable snare transient could not be identified on both DJ tracks."))},
      {"auto_mix", AIJSONValue::object(),
       AIAppControlError::unavailable(QStringLiteral("Load both DJ tracks before starting an AI mix."))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto reply = run(c.command, c.arguments);
    ASSERT_FALSE(reply) << reply->toStdString();
    EXPECT_EQ(reply.error(), c.error) << message(reply.error()).toStdString();
  }
  // After all the refusals track 1 is still empty and paused.
  EXPECT_EQ(run("status"), QStringLiteral("DJ track 1: empty, paused, 0.00/0.00 seconds; BPM unknown; 0 snare markers; "
                                          "AI mix idle."));
}

}  // namespace
