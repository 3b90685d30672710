/*
 * Checks how a list of band levels is reduced to a few numbers, and what is derived from those.
 * The signal clamps the levels and yields amplitude, the three band means and the centroid, from
 * which the halo motion follows. Separate tests cover the smoothing of levels between frames and
 * the beat tracker, which carries its baseline, previous energy and last beat time from one update
 * to the next, so the order and times of the calls matter there. The last test ties preset titles
 * and redraw classes to the enum order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/audio/visualizer/AudioVisualizerSignal.h"
#include "app/model/settings-store/AudioVisualizerTypes.h"

using namespace Orvanta;

namespace {

// Input levels with the summary expected from them; the name becomes the suffix of the test's
// name, so it must be unique and alphanumeric.
struct SignalCase {
  const char* name;
  std::vector<double> levels;
  double amplitude, bass, mid, treble, centroid;
};

class AudioVisualizerSignalTable : public ::testing::TestWithParam<SignalCase> {};

TEST_P(AudioVisualizerSignalTable, SummarisesLevels) {
  const auto& c = GetParam();
  const AudioVisualizerSignal signal(c.levels);
  // Holds for the empty input too, so code that reads the values can rely on at least one being
  // there.
  EXPECT_FALSE(signal.values.empty());
  EXPECT_NEAR(signal.amplitude, c.amplitude, 1e-12);
  EXPECT_NEAR(signal.bass, c.bass, 1e-12);
  EXPECT_NEAR(signal.mid, c.mid, 1e-12);
  EXPECT_NEAR(signal.treble, c.treble, 1e-12);
  EXPECT_NEAR(signal.centroid, c.centroid, 1e-12);
}

// Puts all energy at the upper end: treble is the mean of ten bands and so 0.1, amplitude is 1/28
// and the centroid is 1.
std::vector<double> lastBandOnly() {
  std::vector<double> levels(28, 0.0);
  levels.back() = 1.0;
  return levels;
}

// 28 does not divide by three, so the treble part has ten bands and the others nine. Levels are
// constant within a part, so each mean is simply that level, and a border off by one would show.
std::vector<double> thirds() {
  // Bands 0-8, 9-17 and 18-27 at 0.3, 0.6 and 0.9.
  std::vector<double> levels;
  for (int i = 0; i < 28; ++i) levels.push_back(i < 9 ? 0.3 : i < 18 ? 0.6 : 0.9);
  return levels;
}

// The centroid is the mean band position, from 0 for the first to 1 for the last, weighted by
// level: {0.2, 0.6} gives 0.6 / 0.8 = 0.75. Without energy there is no weight to divide by and it
// is 0.5. In "clamped" the levels count as 0, 1 and 0.5, so amplitude is 1.5 / 3.
INSTANTIATE_TEST_SUITE_P(
    Edges, AudioVisualizerSignalTable,
    ::testing::Values(SignalCase{"empty", {}, 0, 0, 0, 0, 0.5}, SignalCase{"single", {0.4}, 0.4, 0.4, 0, 0, 0},
                      SignalCase{"two", {0.2, 0.6}, 0.4, 0.2, 0.6, 0, 0.6 / 0.8},
                      SignalCase{"clamped", {-1.0, 2.0, 0.5}, 0.5, 0, 1, 0.5, (0.5 * 1 + 1 * 0.5) / 1.5},
                      SignalCase{"silence", std::vector<double>(28, 0.0), 0, 0, 0, 0, 0.5},
                      SignalCase{"lastBand", lastBandOnly(), 1.0 / 28, 0, 0, 0.1, 1},
                      SignalCase{"thirds", thirds(), (9 * 0.3 + 9 * 0.6 + 10 * 0.9) / 28, 0.3, 0.6, 0.9,
                                 [] {
                                   const auto v = thirds();
                                   double sum = 0, weighted = 0;
                                   for (int i = 0; i < 28; ++i) {
                                     sum += v[i];
                                     // Band i stands at i / 27, so band 27 is at exactly 1.
                                     weighted += i / 27.0 * v[i];
                                   }
                                   return weighted / sum;
                                 }()}),
    [](const auto& info) { return std::string(info.param.name); });

// The end is exclusive and the mean is taken over the bands that exist: -4 to 2 becomes 0 to 2 and
// gives (1 + 2) / 2. A reversed range or one past the end gives 0 instead of dividing by zero.
TEST(AudioVisualizerSignal, BandMeanClampsItsRange) {
  const std::vector<double> values{1, 2, 3};
  EXPECT_DOUBLE_EQ(AudioVisualizerSignal::bandMean(values, -4, 2), 1.5);
  EXPECT_DOUBLE_EQ(AudioVisualizerSignal::bandMean(values, 2, 9), 3);
  EXPECT_DOUBLE_EQ(AudioVisualizerSignal::bandMean(values, 2, 1), 0);
  EXPECT_DOUBLE_EQ(AudioVisualizerSignal::bandMean(values, 5, 9), 0);
}

TEST(AudioVisualizerSignal, StabilizedLevelsAttackFastAndReleaseSlowly) {
  // A change of band count restarts from the clamped target.
  EXPECT_EQ(stabilizedLevels(std::vector<double>{}, std::vector<double>{0.5, 1.5, -1}),
            (std::vector<double>{0.5, 1, 0}));
  // A rise covers 0.18 of the distance per step.
  const auto rising = stabilizedLevels(std::vector<double>{0}, std::vector<double>{1});
  EXPECT_DOUBLE_EQ(rising[0], 0.18);
  // A fall covers only 0.08 of it, so 1 goes to 0.92.
  const auto falling = stabilizedLevels(std::vector<double>{1}, std::vector<double>{0});
  EXPECT_DOUBLE_EQ(falling[0], 0.92);
  // The target 7 is clamped to 1 before the step, so the result is 0.59 and not a jump towards 7.
  EXPECT_DOUBLE_EQ(stabilizedLevels(std::vector<double>{0.5}, std::vector<double>{7})[0], 0.5 + 0.18 * 0.5);
}

TEST(AudioVisualizerSignal, HaloMotion) {
  // Bass is 0.9, amplitude 0.3, and mid, treble and centroid are 0.
  AudioVisualizerSignal signal(std::vector<double>{0.9, 0.0, 0.0});
  // All energy in the first band turns the halo backwards.
  const auto low = signal.haloMotion(130);
  // Time 130 folds to 10 as it would at 120 seconds, and the low centroid makes the sign negative:
  // -10 × 0.24 = -2.4.
  EXPECT_NEAR(low.spin, -10 * (0.24 + 0.42 * 0 + 0.32 * 0), 1e-12);
  EXPECT_NEAR(low.glowScale, 0.11 + 0.13 * 0.9 + 0.035 * 0.3, 1e-12);
  EXPECT_NEAR(low.waveGain, 0.1, 1e-12);
  EXPECT_NEAR(low.ringTilt, 0.28, 1e-12);
  EXPECT_NEAR(low.sparkThreshold, 0.7, 1e-12);
  // Here treble and centroid are both 1, so the halo turns forwards and all three speed terms
  // count: 10 × 0.98 = 9.8.
  const auto high = AudioVisualizerSignal(std::vector<double>{0, 0, 1}).haloMotion(10);
  EXPECT_NEAR(high.spin, 10 * (0.24 + 0.42 + 0.32), 1e-12);
  EXPECT_NEAR(high.sparkThreshold, 0.38, 1e-12);
  // Treble is 1 in both signals, and the threshold falls from 0.7 to 0.38 in both, though their
  // amplitudes differ.
  EXPECT_NEAR(AudioVisualizerSignal(std::vector<double>(28, 1.0)).haloMotion(0).sparkThreshold, 0.38, 1e-12);
}

TEST(AudioVisualizerBeatTracker, NeedsABaselineAndSpacing) {
  AudioVisualizerBeatTracker tracker;
  // Minus infinity makes the time since the last beat infinite, so spacing cannot hold back the
  // first onset.
  EXPECT_EQ(tracker.mostRecentBeatTime, -std::numeric_limits<double>::infinity());
  // The first energy only sets the baseline.
  tracker.update(0.5, 0.5, 10);
  EXPECT_EQ(tracker.sequence, 0);
  EXPECT_DOUBLE_EQ(tracker.baseline, 0.5);
  // Quiet: the baseline falls faster than it rises.
  tracker.update(0.1, 0.1, 10.05);
  // The fall takes 0.12 of the distance: 0.5 - 0.048 = 0.452.
  EXPECT_DOUBLE_EQ(tracker.baseline, 0.5 + (0.1 - 0.5) * 0.12);
  EXPECT_EQ(tracker.sequence, 0);
  // A strong onset is a beat at once: no beat came before.
  const double base = tracker.baseline;
  tracker.update(1, 1, 10.1);
  EXPECT_EQ(tracker.sequence, 1);
  EXPECT_DOUBLE_EQ(tracker.mostRecentBeatTime, 10.1);
  // The rise takes only 0.035 of it, so a loud onset barely moves the baseline it is measured
  // against: 0.452 becomes about 0.471.
  EXPECT_DOUBLE_EQ(tracker.baseline, base + (1 - base) * 0.035);
  // Another onset 0.1 s later is too soon.
  tracker.update(0.05, 0.05, 10.15);
  tracker.update(1, 1, 10.2);
  EXPECT_EQ(tracker.sequence, 1);
  // The quiet updates bring the previous energy down again, so that 10.5 is a new rise. It comes
  // 0.4 seconds after the beat at 10.1, which is enough.
  tracker.update(0.05, 0.05, 10.3);
  tracker.update(0.05, 0.05, 10.4);
  tracker.update(1, 1, 10.5);
  EXPECT_EQ(tracker.sequence, 2);
}

// The first four cases sit close to the limits: rises of 0.10 and 0.12 against 0.11, then 0.04 and
// 0.05 against 0.045. The last one rises by 0.08, which would do, but its energy is not above
// 0.13.
TEST(AudioVisualizerBeatTracker, RiseThresholdsAndTheEnergyFloor) {
  struct Case {
    double baseline, previous, energy;
    bool beat;
  };
  // With a baseline of 0.5 the rise must pass 0.11, with 0.1 it must pass
  // 0.045; energy of 0.13 or less never beats.
  const Case cases[] = {{0.5, 0.1, 0.6, false}, {0.5, 0.1, 0.62, true}, {0.1, 0.05, 0.14, false},
                        {0.1, 0.05, 0.15, true}, {0.05, 0.01, 0.13, false}};
  for (const auto& c : cases) {
    AudioVisualizerBeatTracker tracker;
    // Setting both fields puts the tracker in mid-stream, so this update is judged as an onset and
    // not used up as the first baseline.
    tracker.baseline = c.baseline;
    tracker.previousEnergy = c.previous;
    tracker.update(c.energy, c.energy, 100);
    EXPECT_EQ(tracker.sequence == 1, c.beat) << "baseline " << c.baseline << " energy " << c.energy;
  }
}

TEST(AudioVisualizerTypes, TitlesAndRedrawClasses) {
  EXPECT_EQ(title(AudioVisualizerPreset::wireframe), QStringLiteral("3D Torus"));
  EXPECT_EQ(title(AudioVisualizerPreset::fractalTerrain), QStringLiteral("Fractal Terrain"));
  EXPECT_EQ(title(AudioVisualizerPreset::julia), QStringLiteral("Julia Set"));
  EXPECT_EQ(title(AudioVisualizerColorMode::colors), QStringLiteral("Frequency colors"));
  EXPECT_EQ(title(AudioVisualizerColorMode::monochrome), QStringLiteral("Theme color"));
  // The cast works only while the enum counts up from 0 in the order of the raw values. Presets
  // from index 12 on redraw with time, so inserting one before them shifts this border.
  for (std::size_t index = 0; index < RawValues<AudioVisualizerPreset>::values.size(); ++index) {
    const auto preset = static_cast<AudioVisualizerPreset>(index);
    EXPECT_FALSE(title(preset).isEmpty());
    EXPECT_EQ(redraw(preset), index >= 12 ? AudioVisualizerRedraw::timeline : AudioVisualizerRedraw::onLevelChange)
        << rawValue(preset);
  }
}

}  // namespace
