// The mixer's two-deck operations and the AI mix over two decks whose
// playheads run on a manual clock.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

#include "app/model/djmix/DJFakeDeck.h"

namespace OrvantaTest {
namespace {

using Orvanta::AIAppControlError;
using Orvanta::DJAIMixState;
using Orvanta::DJDeckRoleAssignment;
using Phase = Orvanta::DJAIMixState::Phase;

// Puts two fake decks and the model on one manual clock, so a mix moves on when a test advances
// it. The decks hold a reference to the clock, which is declared before model_ and so outlives
// them.
class DJMixTest : public ::testing::Test {
 protected:
  DJMixTest() {
    auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path());
    store_ = std::move(*suite);
    Orvanta::AppModelServices services;
    auto main = std::make_unique<FakeDeck>(*clock_);
    auto second = std::make_unique<FakeDeck>(*clock_);
    main_ = main.get();
    second_ = second.get();
    services.workServices.djDeck = std::move(main);
    services.workServices.djScratchDeck = std::move(second);
    model_ = std::make_unique<Orvanta::AppModel>(*store_, std::move(services));
    model_->installClock(clock_);
    // Stores a state per signal, repeats included, which lets tests count the steps of a blend.
    QObject::connect(model_.get(), &Orvanta::AppModel::djAIMixStateChanged,
                     [this] { phases_.push_back(model_->djAIMixState()); });
  }

  // Two loaded tracks at 120 BPM with snares every half second.
  void loadMixableTracks() {
    for (FakeDeck* deck : {main_, second_}) {
      deck->bpm = 120.0;
      deck->snares.clear();
      // 0.5 is exact in binary, so the times carry no rounding error: 399 snares, the last at
      // 199.5.
      for (double t = 0.5; t < 200; t += 0.5) deck->snares.push_back(t);
    }
  }

  std::vector<Phase> phaseNames() const {
    std::vector<Phase> names;
    for (const auto& state : phases_) {
      // Drops a phase equal to the one before it, so a blend of 31 states appears once; a phase
      // that returns later appears again.
      if (names.empty() || names.back() != state.phase) names.push_back(state.phase);
    }
    return names;
  }

  TemporaryConfigHome home_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::unique_ptr<Orvanta::UserDefaults> store_;
  FakeDeck* main_ = nullptr;
  FakeDeck* second_ = nullptr;
  std::unique_ptr<Orvanta::AppModel> model_;
  std::vector<DJAIMixState> phases_;
};

// Track 1's gain is its volume times cos(p * pi/2), Track 2's is its volume times sin(p * pi/2),
// with p limited to 0 to 1. At 0.5 and a Track 2 volume of 0.5 that is about 0.707 and 0.354. NaN
// leaves the position as it was.
TEST_F(DJMixTest, CrossfaderFollowsAnEqualPowerCurveOverTheChannelVolumes) {
  struct Case {
    double position;
    double stored;
    double track1Gain;
    double track2Gain;
  };
  model_->setDJChannelVolume(1, 0.5);
  for (const Case& c : {Case{-0.3, 0.0, 1.0, 0.0}, Case{0.5, 0.5, std::cos(M_PI / 4), 0.5 * std::sin(M_PI / 4)},
                        Case{1.4, 1.0, std::cos(M_PI / 2), 0.5}}) {
    model_->setDJCrossfader(c.position);
    EXPECT_EQ(model_->djCrossfaderPosition(), c.stored) << c.position;
    EXPECT_NEAR(main_->gain, c.track1Gain, 1e-12) << c.position;
    EXPECT_NEAR(second_->gain, c.track2Gain, 1e-12) << c.position;
  }
  model_->setDJCrossfader(std::nan(""));
  EXPECT_EQ(model_->djCrossfaderPosition(), 1.0);

  // Swapped roles: the second deck is Track 1 and gets channel 0.
  model_->setDJDeckRoleAssignment(DJDeckRoleAssignment::swapped);
  model_->setDJCrossfader(0.0);
  EXPECT_EQ(second_->gain, 1.0);
  EXPECT_EQ(main_->gain, 0.0);
}

TEST_F(DJMixTest, ChannelVolumeIgnoresBadInputAndReappliesTheGains) {
  // At 0 the curve gives Track 1 a factor of 1, so its gain equals its channel volume.
  model_->setDJCrossfader(0.0);
  model_->setDJChannelVolume(2, 0.3);
  model_->setDJChannelVolume(0, std::nan(""));
  EXPECT_EQ(model_->djChannelVolumes(), (Orvanta::DJChannelVolumes{1.0, 1.0}));
  // Out-of-range numbers are limited, unlike NaN or an unknown channel, which change nothing.
  model_->setDJChannelVolume(0, 1.7);
  EXPECT_EQ(model_->djChannelVolumes()[0], 1.0);
  model_->setDJChannelVolume(0, 0.25);
  EXPECT_EQ(main_->gain, 0.25);
}

TEST_F(DJMixTest, TempoMatchTakesTheOctaveClosestToOne) {
  // Reading 64 BPM as 128 gives 1.0, closer than the plain ratio of 2. A BPM of 0 gives the
  // neutral rate.
  EXPECT_EQ(Orvanta::djTempoMatchRate(128, 64), 1.0);
  EXPECT_EQ(Orvanta::djTempoMatchRate(0, 64), 1.0);
  EXPECT_NEAR(Orvanta::djTempoMatchRate(126, 120), 1.05, 1e-12);
  // Both 100/75 and 100/150 are a third from 1: the first in order wins.
  EXPECT_NEAR(Orvanta::djTempoMatchRate(100, 150), 100.0 / 75.0, 1e-12);

  main_->bpm = 128;
  second_->bpm = 64;
  model_->matchDJTempo();
  EXPECT_EQ(second_->playbackRate(), 1.0);
  // A rate other than 1 makes the reset visible: without a BPM the match falls back to 1.0.
  second_->setPlaybackRate(1.3);
  second_->bpm.reset();
  model_->matchDJTempo();
  EXPECT_EQ(second_->playbackRate(), 1.0);
}

// Track 1 stands at 10, 2 s past its snare at 8. Track 2 is matched on its snare at 4 and so moves
// to 4 + 2 = 6. Without snares on Track 2 there is no result and its playhead stays.
TEST_F(DJMixTest, SnareAlignmentPutsTrack2AsFarAfterItsSnareAsTrack1Is) {
  main_->snares = {8.0, 12.0};
  main_->place(10.0, false);
  second_->snares = {2.0, 4.0};
  second_->place(3.0, false);
  const auto alignment = model_->alignDJSnares();
  ASSERT_TRUE(alignment);
  EXPECT_EQ(*alignment, (Orvanta::DJDeckSnareAlignment{8.0, 4.0, 6.0}));
  EXPECT_EQ(second_->livePlaybackTime(), 6.0);
  EXPECT_EQ(model_->djLastSnareAlignment(), alignment);

  second_->snares.clear();
  second_->place(1.0, false);
  EXPECT_FALSE(model_->alignDJSnares());
  EXPECT_EQ(second_->livePlaybackTime(), 1.0);
}

// Each case spoils one thing in a start that would otherwise succeed. A refusal must not touch the
// running mix: same generation, state and task afterwards.
TEST_F(DJMixTest, StartRefusalsComeInOrderAndLeaveARunningMixAlone) {
  struct Case {
    std::function<void()> prepare;
    double beats;
    AIAppControlError error;
  };
  const std::vector<Case> cases{
      {[this] { second_->loaded = false; }, 16, AIAppControlError::unavailable("Load both DJ tracks before starting an AI mix.")},
      {[this] { main_->bpm.reset(); }, 16,
       AIAppControlError::unavailable("A stable BPM could not be detected on both DJ tracks.")},
      {[this] { second_->snares.clear(); }, 16,
       AIAppControlError::unavailable("A reliable snare transient could not be identified on both DJ tracks.")},
      {[] {}, 0.5, AIAppControlError::invalid("transition_beats must be from 1 through 128")},
      {[] {}, 200, AIAppControlError::invalid("transition_beats must be from 1 through 128")},
      {[] {}, std::nan(""), AIAppControlError::invalid("transition_beats must be from 1 through 128")},
  };
  for (const auto& c : cases) {
    loadMixableTracks();
    // loadMixableTracks() restores BPM and snares but not this flag, which the first case clears.
    main_->loaded = second_->loaded = true;
    // The clock is not advanced, so this mix stays in its first phase while the refused start is
    // tried.
    ASSERT_TRUE(model_->startDJAIMix(16, false));
    const auto generation = model_->djAIMixGeneration();
    c.prepare();
    const auto refused = model_->startDJAIMix(c.beats, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_EQ(model_->djAIMixGeneration(), generation);
    EXPECT_EQ(model_->djAIMixState(), DJAIMixState::matchingTempo());
    EXPECT_TRUE(model_->hasDJAIMixTask());
  }
  EXPECT_EQ(Orvanta::message(AIAppControlError::invalid("x")), QStringLiteral("Invalid app action: x"));
  model_->cancelDJAIMix(true);
  // Gives the cancelled mix's pending wake its turn while the test still runs.
  clock_->advance(0);
}

// Seconds are beats * 60 / Track 1's BPM: 16 * 60 / 128 = 7.5 and 9 * 60 / 100 = 5.4. Each later
// start replaces the mix before it, without a cancel in between.
TEST_F(DJMixTest, ConfirmationGivesBeatsAndSeconds) {
  loadMixableTracks();
  main_->bpm = 128;
  EXPECT_EQ(*model_->startDJAIMix(16, false), QStringLiteral("AI mix started: snare-aligned, 16 beats (7.5 seconds)."));
  main_->bpm = 100;
  EXPECT_EQ(*model_->startDJAIMix(9, true),
            QStringLiteral("AI mix started: snare-aligned, 9 beats (5.4 seconds), with scratch cue."));
  EXPECT_EQ(*model_->startDJAIMix(2.5, false), QStringLiteral("AI mix started: snare-aligned, 2.5 beats (1.5 seconds)."));
  model_->cancelDJAIMix(true);
  clock_->advance(0);
}

TEST_F(DJMixTest, MixEntersOnTheNextSnareThenBlendsToTrack2) {
  loadMixableTracks();
  main_->place(10.2, true);
  second_->place(3.3, true);
  // One beat at 120 BPM: half a second, the shortest blend of 30 steps.
  ASSERT_TRUE(model_->startDJAIMix(1, false));
  EXPECT_EQ(model_->djAIMixState(), DJAIMixState::matchingTempo());
  // A zero advance runs the work already due: Track 2 is paused, cued to its next snare (from 3.3
  // to 3.5) and its high-pass filter turned up in full.
  clock_->advance(0);
  EXPECT_EQ(model_->djAIMixState(), DJAIMixState::aligningSnares());
  EXPECT_FALSE(second_->isPlaying());
  EXPECT_EQ(second_->livePlaybackTime(), 3.5);
  EXPECT_EQ(second_->highPass, 1.0);

  // Track 1 reaches its snare at 10.5 after 0.3 s, so these two advances stop just short of the
  // entry and just past it.
  clock_->advance(0.29);
  EXPECT_FALSE(second_->isPlaying());
  clock_->advance(0.02);
  EXPECT_TRUE(second_->isPlaying());
  EXPECT_EQ(model_->djLastSnareAlignment(), (Orvanta::DJDeckSnareAlignment{10.5, 3.5, 3.5}));

  clock_->advance(1.0);
  EXPECT_EQ(phaseNames(), (std::vector<Phase>{Phase::matchingTempo, Phase::aligningSnares, Phase::blending,
                                              Phase::completed}));
  // 30 steps give 31 states, as the start of the blend counts too. Counted in phases_, because
  // phaseNames() merges repeats.
  const auto blends = std::count_if(phases_.begin(), phases_.end(),
                                    [](const DJAIMixState& s) { return s.phase == Phase::blending; });
  EXPECT_EQ(blends, 31);
  EXPECT_EQ(model_->djCrossfaderPosition(), 1.0);
  EXPECT_EQ(second_->highPass, 0.0);
  EXPECT_FALSE(main_->isPlaying());
  EXPECT_TRUE(second_->isPlaying());
  EXPECT_FALSE(model_->hasDJAIMixTask());
}

TEST_F(DJMixTest, BassReturnsFullyAtEightyTwoPercentOfTheBlend) {
  loadMixableTracks();
  // The snare at 10.5 is too near, so the entry is at 11.0: 0.55 s of waiting plus 2 s of blend
  // fit in the 3 s below.
  main_->place(10.45, true);
  ASSERT_TRUE(model_->startDJAIMix(4, false));  // 2 s: 60 steps
  std::vector<std::pair<double, double>> sweep;
  // Captures locals by reference, so the mix has to finish before the test returns.
  QObject::connect(model_.get(), &Orvanta::AppModel::djAIMixStateChanged, [&] {
    if (model_->djAIMixState().phase == Phase::blending) sweep.emplace_back(model_->djAIMixState().progress, second_->highPass);
  });
  clock_->advance(3.0);
  ASSERT_EQ(sweep.size(), 61u);
  for (const auto& [progress, highPass] : sweep) {
    // Of 60 steps, step 50 (about 0.833) is the first that must have its bass back. Progress from
    // 0.8 up to 0.82, such as 49/60, is left unchecked.
    if (progress >= 0.82) {
      EXPECT_EQ(highPass, 0.0) << progress;
    } else if (progress < 0.8) {
      EXPECT_GT(highPass, 0.0) << progress;
    }
  }
}

TEST_F(DJMixTest, SnareTooCloseAheadIsSkipped) {
  loadMixableTracks();
  main_->snares = {10.5, 11.0};
  main_->place(10.45, true);  // 50 ms before 10.5
  ASSERT_TRUE(model_->startDJAIMix(1, false));
  // At 10.65 the near snare has passed without an entry; 0.4 s more brings Track 1 to 11.05, past
  // the second.
  clock_->advance(0.2);
  EXPECT_FALSE(second_->isPlaying());
  clock_->advance(0.4);
  EXPECT_TRUE(second_->isPlaying());
  EXPECT_EQ(model_->djLastSnareAlignment()->track1Snare, 11.0);
  model_->cancelDJAIMix(true);
  clock_->advance(0.1);
}

TEST_F(DJMixTest, Track2CuedBackToItsFirstSnareWhenAllLieBehind) {
  loadMixableTracks();
  second_->snares = {1.0, 2.0};
  second_->place(3.0, false);
  main_->place(10.2, true);
  ASSERT_TRUE(model_->startDJAIMix(1, false));
  clock_->advance(0);
  EXPECT_EQ(second_->livePlaybackTime(), 1.0);
  model_->cancelDJAIMix(true);
  clock_->advance(0.1);
}

TEST_F(DJMixTest, Track1PausedDuringTheAlignmentFailsTheMix) {
  loadMixableTracks();
  main_->place(10.2, true);
  ASSERT_TRUE(model_->startDJAIMix(1, false));
  clock_->advance(0.1);
  // The entry is still 0.2 s away; the next 10 ms are enough for the mix to notice, so it doesn't
  // sit out the wait.
  main_->pause();
  clock_->advance(0.01);
  EXPECT_EQ(model_->djAIMixState(), DJAIMixState::failed("Track 1 stopped before the aligned snare entry."));
  EXPECT_FALSE(second_->isPlaying());
  EXPECT_FALSE(model_->hasDJAIMixTask());
}

TEST_F(DJMixTest, NoUpcomingSnareFailsTheMix) {
  loadMixableTracks();
  // The one snare lies 9 s behind the playhead, so the mix fails on its first step.
  main_->snares = {1.0};
  main_->place(10.0, true);
  ASSERT_TRUE(model_->startDJAIMix(1, false));
  clock_->advance(0);
  EXPECT_EQ(model_->djAIMixState(),
            DJAIMixState::failed("No upcoming snare is available before one of the tracks ends."));
}

TEST_F(DJMixTest, ScratchCueMovesTrack2ThenHandsBackTheCrossfader) {
  loadMixableTracks();
  main_->place(10.2, true);
  std::vector<double> crossfader;
  QObject::connect(model_.get(), &Orvanta::AppModel::djCrossfaderPositionChanged,
                   [&] { crossfader.push_back(model_->djCrossfaderPosition()); });
  ASSERT_TRUE(model_->startDJAIMix(1, true));
  clock_->advance(0);
  EXPECT_EQ(model_->djAIMixState(), DJAIMixState::scratching());
  EXPECT_TRUE(second_->isScratching());
  EXPECT_NEAR(second_->livePlaybackTime(), 0.6, 1e-12);
  clock_->advance(0.5);
  EXPECT_EQ(second_->scratchMoves, (std::vector<double>{-6.0, 3.0, -4.0, 1.5, 0.0}));
  EXPECT_FALSE(second_->isScratching());
  ASSERT_GE(crossfader.size(), 3u);
  EXPECT_EQ(crossfader[0], 0.0);
  EXPECT_EQ(crossfader[1], 0.12);
  EXPECT_EQ(crossfader[2], 0.0);
  // Index 0 is the tempo match, so the scratch comes straight after it.
  EXPECT_EQ(phaseNames()[1], Phase::scratching);
  model_->cancelDJAIMix(true);
  clock_->advance(0.1);
}

TEST_F(DJMixTest, CancelDuringTheScratchEndsItAndAStaleTaskWritesNothing) {
  loadMixableTracks();
  main_->place(10.2, true);
  ASSERT_TRUE(model_->startDJAIMix(1, true));
  clock_->advance(0.1);
  ASSERT_TRUE(second_->isScratching());
  // Stands in for a cue cut off halfway: the cancel has to bring the crossfader back to 0.
  model_->setDJCrossfader(0.12);
  model_->cancelDJAIMix(true);
  EXPECT_FALSE(second_->isScratching());
  EXPECT_EQ(model_->djCrossfaderPosition(), 0.0);
  EXPECT_EQ(model_->djAIMixState(), DJAIMixState::idle());
  EXPECT_FALSE(model_->hasDJAIMixTask());
  // Cleared so that whatever the old task still reported in the next 2 s would show.
  phases_.clear();
  clock_->advance(2.0);
  EXPECT_TRUE(phases_.empty());
  EXPECT_EQ(model_->djCrossfaderPosition(), 0.0);
}

TEST_F(DJMixTest, ASecondMixLeavesTheFirstOnesEndWithoutEffect) {
  loadMixableTracks();
  main_->place(10.2, true);
  ASSERT_TRUE(model_->startDJAIMix(1, false));
  clock_->advance(0.4);  // the first mix is blending
  ASSERT_EQ(model_->djAIMixState().phase, Phase::blending);
  // Starting over a blending mix replaces it. The second generation is kept to show that the first
  // mix's late wake doesn't change it.
  ASSERT_TRUE(model_->startDJAIMix(4, false));
  const auto second = model_->djAIMixGeneration();
  clock_->advance(0.001);
  // The first mix's wake finds itself cancelled and stale: no idle.
  EXPECT_NE(model_->djAIMixState(), DJAIMixState::idle());
  clock_->advance(4.0);
  EXPECT_EQ(model_->djAIMixGeneration(), second);
  EXPECT_EQ(model_->djAIMixState(), DJAIMixState::completed());
}

TEST_F(DJMixTest, PromotionUnloadsTrack1AndFlipsTheRoles) {
  second_->loaded = false;
  model_->setDJCrossfader(0.7);
  EXPECT_FALSE(model_->promoteDJTrack2());
  EXPECT_EQ(model_->djAIMixState(), DJAIMixState::idle());
  // The refusal comes before Track 1 is unloaded, so a failed promotion leaves that deck's track
  // in place.
  EXPECT_EQ(main_->calls, std::vector<std::string>{});

  second_->loaded = true;
  EXPECT_TRUE(model_->promoteDJTrack2());
  EXPECT_FALSE(main_->hasTrack());
  EXPECT_EQ(model_->djDeckRoleAssignment(), DJDeckRoleAssignment::swapped);
  EXPECT_EQ(model_->djTrack1(), second_);
  EXPECT_EQ(model_->djCrossfaderPosition(), 0.0);
  EXPECT_EQ(second_->gain, 1.0);
}

TEST_F(DJMixTest, NudgeMovesTrack2OrAnEmptyTrack1Itself) {
  main_->bpm = 100;
  second_->bpm = 100;
  // On 100 BPM a nudge of 5 gives a rate of 1.05. With Track 1 loaded, Track 2 takes it and Track
  // 1 stays put.
  EXPECT_TRUE(model_->nudgeDJTempo(5));
  EXPECT_NEAR(second_->playbackRate(), 1.05, 1e-12);
  EXPECT_EQ(main_->playbackRate(), 1.0);

  // Clears the flag but keeps the BPM, unlike unload(), so the nudge still has a tempo to work
  // from.
  main_->loaded = false;
  EXPECT_TRUE(model_->nudgeDJTempo(-10));
  EXPECT_NEAR(main_->playbackRate(), 0.9, 1e-12);
  // Track 1 without a track: Track 2 is not re-matched.
  EXPECT_NEAR(second_->playbackRate(), 1.05, 1e-12);
  EXPECT_FALSE(model_->nudgeDJTempo(std::nan("")));
  main_->bpm.reset();
  EXPECT_FALSE(model_->nudgeDJTempo(1));
}

TEST_F(DJMixTest, TerminationCancelsARunningMix) {
  loadMixableTracks();
  main_->place(10.2, true);
  ASSERT_TRUE(model_->startDJAIMix(1, false));
  const auto generation = model_->djAIMixGeneration();
  model_->prepareForTermination();
  // The cancel shows as a raised generation and no task; Track 1's last logged call is its stop,
  // so no other logged call followed it.
  EXPECT_GT(model_->djAIMixGeneration(), generation);
  EXPECT_FALSE(model_->hasDJAIMixTask());
  EXPECT_EQ(main_->calls.back(), "stop");
  clock_->advance(0.1);
}

}  // namespace
}  // namespace OrvantaTest
