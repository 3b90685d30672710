// The running states: rebuilds only on change, the cross-fades of 1.2 s
// and 1.8 s, the clamped time steps, note impulses and the smoothed energy.
#include <gtest/gtest.h>

#include "app/synth/visualizers/SynthAbstractState.h"
#include "app/synth/visualizers/SynthTerrainState.h"
#include "tests/app/synth/visualizers/synthvisualizers/VisualizerDesigns.h"

namespace {

using namespace Orvanta;
using OrvantaTest::visualizerDesign;
using Expression = SynthAbstractExpression;

// Drives the abstract and terrain states directly, with no view or timer, so each time step is an
// exact number chosen by the test. Calls to update() hand in the design and settings and decide
// whether to rebuild or fade; calls to advance() hand in a date and a frame and move phase, notes
// and energy. The first advance() after an update on a new state only records the date and the
// newest note id, which is why many tests begin with a frame that asserts little. Note ids must
// rise, since a note counts as new only against the last id seen.
SynthVisualFrame framed(std::initializer_list<std::uint64_t> ids, double energy = 0) {
  SynthVisualFrame frame;
  frame.energy = energy;
  for (auto id : ids) frame.noteEvents.push_back({id, 60, 0.8});
  return frame;
}

// A sound whose look does not depend on the brightness (its filter is shut).
SynthSoundDesign brightnessFree() {
  auto design = visualizerDesign();
  design.synthesis.cutoff = 0;
  return design;
}

// The rebuilds counter tells a new picture apart from a mere restart of the clock: one more
// generation of an unchanged sound restarts the fade yet leaves the counter at 1.
TEST(AbstractState, UpdatesRebuildOnlyWhenTheInputsOrThePictureChange) {
  SynthAbstractState state;
  const auto design = brightnessFree();
  state.update(design, Expression::ribbons, {}, std::nullopt, 0.5, 0.2);
  ASSERT_TRUE(state.profile);
  EXPECT_EQ(state.rebuilds, 1);
  EXPECT_FALSE(state.previous);
  EXPECT_EQ(state.transitionAge, 1.2);  // the first picture shows at once
  state.update(design, Expression::ribbons, {}, std::nullopt, 0.5, 0.2);
  EXPECT_EQ(state.rebuilds, 1);

  // This frame sets the date and holds no notes, so ids 1 and 2 in the next one both count as new.
  state.advance(10, framed({}));
  state.advance(10.02, framed({1, 2}));
  ASSERT_EQ(state.impulses.size(), 2u);
  // A new brightness, the same picture: nothing else happens.
  state.update(design, Expression::ribbons, {}, std::nullopt, 0.9, 0.2);
  EXPECT_EQ(state.rebuilds, 1);
  EXPECT_EQ(state.impulses.size(), 2u);
  // The same sound generated again: the clock restarts, the impulses go.
  state.update(design, Expression::ribbons, {}, qint64(1000), 0.9, 0.2);
  EXPECT_EQ(state.rebuilds, 1);
  EXPECT_EQ(state.transitionAge, 0);
  EXPECT_TRUE(state.impulses.empty());
  EXPECT_FALSE(state.lastDate);
}

// The second picture has faded in for only 0.3 s when the third arrives. Fading from it would make
// the barely visible picture jump to full strength, so the first one stays as the source.
TEST(AbstractState, ASecondChangeWithinTheFirstFadeKeepsFadingFromTheOlderPicture) {
  SynthAbstractState state;
  state.update(visualizerDesign(), Expression::ribbons, {}, std::nullopt, 0.5, 0.2);
  const auto first = state.profile;
  state.update(visualizerDesign(), Expression::contourVeil, {}, std::nullopt, 0.5, 0.2);
  EXPECT_EQ(state.previous, first);
  EXPECT_EQ(state.transitionAge, 0);
  // The first call records the date; the six after it add 0.05 s each, small enough to escape the
  // clamp.
  state.advance(1, {});
  state.advance(1.05, {});
  state.advance(1.1, {});
  state.advance(1.15, {});
  state.advance(1.2, {});
  state.advance(1.25, {});
  state.advance(1.3, {});  // 0.3 s into the fade
  state.update(visualizerDesign(), Expression::phaseKnots, {}, std::nullopt, 0.5, 0.2);
  EXPECT_EQ(state.previous, first);
  EXPECT_EQ(state.rebuilds, 3);
}

// A long gap between frames must not make the picture leap, and a frame whose date has not moved
// on must not add its notes.
TEST(AbstractState, TimeStepsAreClampedAndTheFirstFrameOnlyRecordsTheNewestNote) {
  SynthAbstractState state;
  state.update(visualizerDesign(), Expression::ribbons, {}, std::nullopt, 0.5, 0.2);
  state.advance(5, framed({7, 9}));
  EXPECT_EQ(state.phase, 0);
  EXPECT_TRUE(state.impulses.empty());
  // The highest id is remembered although no impulse was made, so note 9 stays old in the frames
  // that follow.
  EXPECT_EQ(state.lastEvent, 9u);
  state.advance(8, framed({9}));
  // Three seconds have passed, from 5 to 8, but one step counts for 0.05 s at most.
  EXPECT_DOUBLE_EQ(state.phase, 0.05);
  state.advance(8, framed({9, 10}));  // same date: nothing
  EXPECT_TRUE(state.impulses.empty());
  state.advance(7, framed({9, 10}));  // earlier: nothing
  EXPECT_TRUE(state.impulses.empty());
}

TEST(AbstractState, AtMostTwelveImpulsesTheOldestDroppedFirst) {
  SynthAbstractState state;
  state.update(visualizerDesign(), Expression::ribbons, {}, std::nullopt, 0.5, 0.2);
  state.advance(1, framed({}));
  state.advance(1.01, framed({1, 2, 3, 4, 5}));
  ASSERT_EQ(state.impulses.size(), 5u);
  SynthVisualFrame many;
  // Each note number equals its id, so the impulses that survive can be told apart below. The
  // velocity of 2.0 lies above the range on purpose.
  for (std::uint64_t id = 6; id <= 25; ++id) many.noteEvents.push_back({id, static_cast<int>(id), 2.0});
  state.advance(1.02, many);
  ASSERT_EQ(state.impulses.size(), 12u);
  // Five impulses and 20 new ones make 25; dropping the 13 oldest leaves notes 14 to 25.
  EXPECT_EQ(state.impulses.front().note, 14);
  EXPECT_EQ(state.impulses.back().note, 25);
  EXPECT_EQ(state.impulses.back().velocity, 1);
  EXPECT_EQ(state.lastEvent, 25u);
}

// The release of 0.2 s is shorter than the least lifetime of 0.6 s, so the lifetime seen here is
// that floor and not the release.
TEST(AbstractState, ImpulsesLiveAtLeast06SecondsAndEnergyRisesWithTheAttack) {
  auto design = visualizerDesign();
  design.synthesis.release = 0.2;
  SynthAbstractState state;
  state.update(design, Expression::ribbons, {}, std::nullopt, 0.5, 0.2);
  state.advance(0, framed({}));
  state.advance(0.01, framed({1}, 1.0));
  ASSERT_EQ(state.impulses.size(), 1u);
  const double tau = std::clamp(design.synthesis.attack, 0.025, 0.8);
  // Energy closes in on its target exponentially, three time constants per attack. With an attack
  // at the lower limit of 0.025 s, a step of 0.01 s gives 1 - exp(-1.2), about 0.70.
  EXPECT_NEAR(state.energy, 1 - std::exp(-3 * 0.01 / tau), 1e-12);
  // The impulse was born at 0.01 and the last step here is 0.51. The next loop ends at 0.66, when
  // it is 0.65 s old and past its floor.
  for (double t = 0.06; t < 0.53; t += 0.05) state.advance(t, framed({1}, 1.0));
  EXPECT_EQ(state.impulses.size(), 1u);  // 0.5 s old
  for (double t = 0.56; t < 0.7; t += 0.05) state.advance(t, framed({1}, 1.0));
  EXPECT_TRUE(state.impulses.empty());
  state.reset();
  EXPECT_EQ(state.energy, 0);
  // Forgetting the last id makes the next frame a first frame again; the profile stays, so nothing
  // has to be rebuilt.
  EXPECT_FALSE(state.lastEvent);
  EXPECT_TRUE(state.profile);
}

// A generation number that differs from the last one starts a morph even when the profile is the
// same, while a changed design without a generation cuts straight to the new terrain.
TEST(TerrainState, ANewGenerationMorphsOver18SecondsAndAPlainChangeReplacesAtOnce) {
  const FractalTerrainHeightMap base(synthTerrainSeed, 0.55);
  SynthTerrainState state;
  auto design = visualizerDesign();
  state.update(design, {}, std::nullopt, base, nullptr, 0.0, 0.5);
  ASSERT_TRUE(state.profile && state.terrain);
  EXPECT_EQ(state.rebuilds, 1);
  EXPECT_EQ(state.fromSaturation, 0.36);
  EXPECT_EQ(state.fromElevation, 1.0);
  // An age equal to the full length means that no morph is running.
  EXPECT_EQ(state.transitionAge, 1.8);
  EXPECT_FALSE(state.transitionFrom);

  state.update(design, {}, qint64(5), base, nullptr, 0.0, 0.5);  // same profile, new generation
  EXPECT_EQ(state.rebuilds, 1);
  EXPECT_EQ(state.transitionAge, 0);
  ASSERT_TRUE(state.transitionFrom);
  EXPECT_EQ(state.ringIntensity(0.5, 0.5, std::nullopt), 0);  // nothing at age 0
  state.update(design, {}, qint64(5), base, nullptr, 0.0, 0.5);  // told again: nothing
  EXPECT_EQ(state.transitionAge, 0);

  for (double t = 0; t <= 0.9; t += 0.05) state.advance(t, {});
  // Sampled to the right of the middle, where a ring growing by half a unit per second should be:
  // at an age of 0.9 s that is x = 0.95.
  EXPECT_GT(state.ringIntensity(0.5 + state.transitionAge / 2, 0.5, std::nullopt), 0.1);
  for (double t = 0.95; t <= 2.2; t += 0.05) state.advance(t, {});
  EXPECT_EQ(state.transitionAge, 1.8);
  // Once the age reaches its cap the old terrain is let go, so it is not held beyond the morph.
  EXPECT_FALSE(state.transitionFrom);

  // Starts another morph without a rebuild, so that the plain change after it has one to cut
  // short.
  state.update(design, {}, qint64(6), base, nullptr, 0.0, 0.5);
  design.synthesis.resonance = 0.9;  // changed without a generation: no morph
  state.update(design, {}, std::nullopt, base, nullptr, 0.0, 0.5);
  EXPECT_EQ(state.rebuilds, 2);
  EXPECT_EQ(state.transitionAge, 1.8);
  EXPECT_FALSE(state.transitionFrom);
}

// A note already present when the visualizer opens must not set off a reaction, so the age stays
// at its resting value of 100 until an unseen id comes.
TEST(TerrainState, TheFirstFrameSeenNeverCountsAsANoteAndLateFramesAdvance005) {
  const FractalTerrainHeightMap base(synthTerrainSeed, 0.55);
  SynthTerrainState state;
  state.update(visualizerDesign(), {}, std::nullopt, base, nullptr, 0.0, 0.5);
  state.advance(1, framed({4}));
  EXPECT_EQ(state.noteAge, 100);
  EXPECT_EQ(state.phase, 0);
  state.advance(3, framed({4}));
  EXPECT_DOUBLE_EQ(state.phase, 0.05);
  EXPECT_GT(state.noteAge, 100);
  // Id 5 is above the remembered 4, so the note's age starts again from zero.
  state.advance(3.02, framed({4, 5}));
  EXPECT_EQ(state.noteAge, 0);
  state.advance(2, framed({4, 5, 6}));  // earlier: ignored
  // The frame dated 2 was dropped whole: had its notes been read, the last id would be 6.
  EXPECT_EQ(state.lastEvent, 5u);
}

}  // namespace
