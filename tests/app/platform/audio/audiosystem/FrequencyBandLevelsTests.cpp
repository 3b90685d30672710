// The meter bars: inputs that give flat or no bars, the bins each bar sums,
// and every bar checked against an independent numpy computation.
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

#include "app/platform/audio/FrequencyBandLevels.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

// The same count, rate and seed give the same samples, so tests can compare two calls. Amplitudes
// of 0.5, 0.2 and 0.2 keep each sample within about 0.9, below full scale.
std::vector<float> toneWithNoise(std::size_t count, double rate, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> noise(-0.2F, 0.2F);
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t) +
                                    0.2 * std::sin(2 * std::numbers::pi * 3000 * t)) +
                 noise(generator);
  }
  return samples;
}

TEST(SpectrumBandLevels, DegenerateAndShortInputsGiveFlatOrNoBars) {
  const std::vector<float> some(300, 0.3F);
  EXPECT_TRUE(spectrumBandLevels(some, 0, 48'000).empty());
  EXPECT_TRUE(spectrumBandLevels(some, -3, 48'000).empty());
  // A rate that is zero, negative or NaN still gives one bar per requested band, all at 0, while a
  // band count of zero or less gives an empty result.
  for (const double rate : {0.0, -1.0, std::nan("")}) {
    EXPECT_EQ(spectrumBandLevels(some, 28, rate), std::vector<double>(28, 0.0)) << rate;
  }
  EXPECT_EQ(spectrumBandLevels({}, 28, 48'000), std::vector<double>(28, 0.0));

  const auto flat = spectrumBandLevels(std::vector<float>(10, 0.1F), 28, 48'000);
  ASSERT_EQ(flat.size(), 28U);
  for (const double level : flat) EXPECT_NEAR(level, 0.6046, 1e-4);
  // 15 and 16 samples lie on either side of the switch: below it all bars are equal, from it on
  // they differ. The noise makes it practically impossible for transformed bars to come out equal.
  const auto fifteen = spectrumBandLevels(toneWithNoise(15, 48'000, 1), 28, 48'000);
  EXPECT_EQ(fifteen, std::vector<double>(28, fifteen.front())) << "under 16 samples every bar shows the overall loudness";
  const auto sixteen = spectrumBandLevels(toneWithNoise(16, 48'000, 1), 28, 48'000);
  EXPECT_NE(sixteen, std::vector<double>(28, sixteen.front())) << "from 16 samples on the bars come from the transform";

  EXPECT_EQ(spectrumBandLevels(std::vector<float>(400, 0.0F), 28, 48'000), std::vector<double>(28, 0.0));
  // Only the last 256 samples count, so the 744 older ones must not change a single bar, not even
  // in the last digit.
  auto long_ = toneWithNoise(1000, 48'000, 2);
  const std::vector<float> newest(long_.end() - 256, long_.end());
  EXPECT_EQ(spectrumBandLevels(long_, 28, 48'000), spectrumBandLevels(newest, 28, 48'000));
  for (const double level : spectrumBandLevels(std::vector<float>(256, 1.0F), 28, 48'000)) EXPECT_LE(level, 1.0);
  // Four samples up and four down give a full-scale 6 kHz square wave at 48 kHz, a loud input that
  // has to stay within the 1.0 cap.
  std::vector<float> square(256);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 4) % 2 == 0 ? 1.0F : -1.0F;
  for (const double level : spectrumBandLevels(square, 28, 48'000)) EXPECT_LE(level, 1.0);
}

TEST(SpectrumBandLevels, RatesTooLowForTheBarsShowTheOverallLoudness) {
  const auto samples = toneWithNoise(256, 48'000, 3);
  // The numpy script below shows the limit: its lowest bin is int(14080 / rate). At 55.2 Hz that
  // is 255, the top bin becomes 256 and the range would end at 257, past the 256 points. At 1e-300
  // the quotient is beyond the range of any integer type.
  for (const double rate : {55.2, 55.0, 40.0, 1.0, 1e-300}) {
    const auto levels = spectrumBandLevels(samples, 28, rate);
    EXPECT_EQ(levels, std::vector<double>(28, levels.front())) << rate << " Hz";
    EXPECT_GT(levels.front(), 0.0);
    EXPECT_TRUE(spectrumBandBins(28, rate).empty());
  }
  // Just above that rate every bar's bins fit inside the 256 points.
  for (const double rate : {55.3, 56.0, 100.0}) {
    // At 55.3 Hz the lowest bin is 254 and the top one 255, so the end of the last range is
    // exactly 256 and still fits.
    const auto bins = spectrumBandBins(28, rate);
    ASSERT_EQ(bins.size(), 28U) << rate;
    for (const auto& bin : bins) EXPECT_LE(bin.second, 256) << rate;
  }
}

TEST(SpectrumBandLevels, BarEdgesAt48And24kHz) {
  // Each pair is the first bin and one past the last. At 48 kHz the bins run from 1 to 12000 * 256
  // / 48000 = 64, spaced logarithmically. Bar 4 spans about 1.8 to 2.1, which rounds outward to
  // {1, 3}, so neighbouring bars may share bins.
  const std::vector<std::pair<int, int>> expected{
      {1, 2},   {1, 2},   {1, 2},   {1, 2},   {1, 3},   {2, 3},   {2, 3},   {2, 4},   {3, 4},   {3, 5},
      {4, 6},   {5, 6},   {5, 7},   {6, 9},   {8, 10},  {9, 11},  {10, 13}, {12, 15}, {14, 17}, {16, 20},
      {19, 23}, {22, 27}, {26, 31}, {30, 36}, {35, 42}, {41, 49}, {48, 56}, {55, 65}};
  EXPECT_EQ(spectrumBandBins(28, 48'000), expected);
  // Here 0.46 of the rate, 11,040 Hz, is below 12,000 and sets the top: 11040 * 256 / 24000 is
  // 117.76, so bin 117 is the last and 118 the end.
  EXPECT_EQ(spectrumBandBins(28, 24'000).back(), std::make_pair(99, 118));

  // At 48 kHz the lowest four bars all sum one and the same bin: their
  // heights differ by the treble gain alone.
  const auto levels = spectrumBandLevels(toneWithNoise(256, 48'000, 4), 28, 48'000);
  // Bar 0 has a gain of 1, so dividing by it leaves the gain of the other bar. This holds only
  // while neither level reaches the cap of 1.0.
  for (int band = 1; band < 4; ++band) {
    EXPECT_NEAR(levels[band] / levels[0], std::pow(1 + 1.35 * band / 28.0, 0.56), 1e-12);
  }
}

// The bars worked out independently over numpy's FFT; one line per bar:
// first bin, one past the last, level.
constexpr auto numpyReference = R"(
import sys, math
import numpy as np
lines = sys.stdin.read().split('\n')
rate = float(lines[0]); bands = int(lines[1])
x = np.array([float(v) for v in lines[2].split()], dtype=np.float32).astype(np.float64)
n = min(len(x), 256)
x = x[len(x) - n:]
buf = np.zeros(256)
buf[:n] = (0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / (n - 1))) * x
spectrum = np.fft.fft(buf)
power = spectrum.real ** 2 + spectrum.imag ** 2
bottom = max(int(14080 / rate), 1)
top = max(min(int(min(rate * 0.46, 12000) * 256 / rate), 127), bottom + 1)
a = math.log(bottom); width = math.log(top + 1) - a
for bar in range(bands):
    frac = bar / bands
    first = max(int(math.floor(math.exp(a + width * frac))), bottom)
    past = max(min(int(math.ceil(math.exp(a + width * (bar + 1) / bands))), top + 1), first + 1)
    amp = math.sqrt(power[first:past].sum() / max(past - first, 1)) / 256 * 13
    print(first, past, repr(min(((1 + 1.35 * frac) * amp) ** 0.56, 1.0)))
)";

TEST(SpectrumBandLevels, MatchesNumpy) {
  QProcess probe;
  probe.start("/usr/bin/python3", {"-c", "import numpy"});
  // Tries the import first, so that a missing numpy is told apart from a wrong result. Under CI it
  // is a failure, because a skip there would hide that the comparison never ran.
  if (!probe.waitForFinished(20'000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
    if (OrvantaTest::runsInCI()) FAIL() << "python3-numpy is needed under CI";
    GTEST_SKIP() << "numpy is not installed for /usr/bin/python3; scripts/setup installs python3-numpy";
  }
  struct Case {
    double rate;
    int bands;
    std::size_t samples;
  };
  // 1,000 and 300 samples test the cut to the newest 256, while 100 and 40 test a shorter window
  // padded with zeros. 56 Hz lies just above the lowest usable rate, and 40 bars at 192 kHz have
  // to share only 16 bins.
  for (const auto [rate, bands, count] : {Case{48'000, 28, 256}, Case{24'000, 28, 256}, Case{44'100, 28, 1000},
                                          Case{8'000, 28, 100}, Case{48'000, 7, 40}, Case{56, 28, 256},
                                          Case{192'000, 40, 300}}) {
    const auto samples = toneWithNoise(count, rate, static_cast<unsigned>(count));
    std::ostringstream input;
    // Nine significant digits are enough to restore a float exactly, so Python computes from the
    // very same samples.
    input.precision(9);
    input << rate << '\n' << bands << '\n';
    for (const float sample : samples) input << sample << ' ';
    QProcess python;
    python.start("/usr/bin/python3", {"-c", numpyReference});
    ASSERT_TRUE(python.waitForStarted(10'000));
    python.write(QByteArray::fromStdString(input.str()));
    // The script reads standard input to its end before it computes, so without this it would wait
    // until the timeout below.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const auto bins = spectrumBandBins(bands, rate);
    const auto levels = spectrumBandLevels(samples, bands, rate);
    // The counts are asserted first because the loop below indexes all three lists by band.
    ASSERT_EQ(lines.size(), bands);
    ASSERT_EQ(bins.size(), static_cast<std::size_t>(bands));
    for (int band = 0; band < bands; ++band) {
      const QStringList fields = lines[band].split(' ');
      ASSERT_EQ(fields.size(), 3);
      // Bin edges must match exactly; levels get a tolerance, since two FFT implementations may
      // round differently.
      EXPECT_EQ(bins[band], std::make_pair(fields[0].toInt(), fields[1].toInt())) << rate << " Hz, band " << band;
      EXPECT_NEAR(levels[band], fields[2].toDouble(), 1e-9) << rate << " Hz, band " << band;
    }
  }
}

}  // namespace
