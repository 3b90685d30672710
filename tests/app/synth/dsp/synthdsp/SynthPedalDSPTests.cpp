/*
 * Feeds SynthPedalDSP one stereo frame at a time and compares its output samples, its readout()
 * and direct reads of its line with values worked out from the settings. The tests build their
 * settings through pedalOf, and a process call takes left, right, the tempo, a key level and a
 * flag that picks the pedal's own input over that key. The pedal carries state from frame to
 * frame, such as fades, envelopes and delay lines, so many tests run it for thousands of frames
 * before they measure. The filter test at the end takes its reference from scipy in a child Python
 * process and works at 48,000 frames per second.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>

#include "app/synth/dsp/SynthPedalDSP.h"
#include "tests/app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

// The mix defaults to 1 so that the tests measure the effect itself and not a blend with the dry
// input.
SynthPedalSettings pedalOf(SynthPedalKind kind, double amount, double character, double mix = 1) {
  SynthPedalSettings settings;
  settings.kind = kind;
  settings.mix = mix;
  settings.amount = amount;
  settings.character = character;
  return settings;
}

TEST(SynthPedalDSP, EchoesComeBackAfterTheirDelayAtBothEndsOfTheAmount) {
  struct Case {
    double amount;
    int frames;
  };
  // At 48,000 frames per second, 2,160 frames are 45 ms and 40,560 frames are 845 ms.
  for (const auto [amount, frames] : {Case{0, 2'160}, Case{1, 40'560}}) {
    SynthPedalDSP echo(pedalOf(SynthPedalKind::analogDelay, amount, 1));
    echo.process(1, 1, 120, 0, true);
    // The impulse went in as frame 0, so this loop covers frames 1 to frames - 1, and the call
    // after it is the very frame on which the echo is due. Exact zeros before that and a positive
    // value on it pin the delay to a single frame.
    for (int frame = 1; frame < frames; ++frame) {
      const auto [left, right] = echo.process(0, 0, 120, 0, true);
      ASSERT_EQ(left, 0) << frame;
      ASSERT_EQ(right, 0) << frame;
    }
    EXPECT_GT(echo.process(0, 0, 120, 0, true).first, 0) << amount;
    // Full feedback through tanh decays: the tail dies, never runs away.
    double largest = 0;
    // Six seconds hold about 133 passes of the short delay and 7 of the long one, enough for a
    // growing feedback loop to show.
    for (int frame = 0; frame < 48'000 * 6; ++frame) largest = std::max(largest, std::abs(echo.process(0, 0, 120, 0, true).first));
    EXPECT_LT(largest, 1) << amount;
  }
}

TEST(SynthPedalDSP, AFlatEqualizerAndStillTremoloAndPanReturnTheirInput) {
  // Tremolo and pan get an amount of 0.7 but a character of 0, so their modulation has no depth
  // whatever the rate. The equalizer is flat with both controls in the middle.
  std::vector<SynthPedalSettings> neutral{pedalOf(SynthPedalKind::equalizer, 0.5, 0.5),
                                          pedalOf(SynthPedalKind::tremolo, 0.7, 0),
                                          pedalOf(SynthPedalKind::autoPan, 0.7, 0)};
  // The same flat equalizer with extra set to 0.5 explicitly, where the first entry leaves it at
  // its default; both have to be neutral.
  auto withExtra = pedalOf(SynthPedalKind::equalizer, 0.5, 0.5);
  withExtra.extra = 0.5;
  neutral.push_back(withExtra);
  for (const auto& settings : neutral) {
    SynthPedalDSP pedal(settings);
    for (int frame = 0; frame < 4'800; ++frame) {
      // The spike on every seventh frame spreads energy over the spectrum, so a band that is not
      // flat would show where a lone sine might miss it. The right channel gets the negated
      // signal, which exposes swapped or summed channels.
      const double x = std::sin(frame * 0.37) * 0.8 + (frame % 7 == 0 ? 0.15 : 0);
      const auto [left, right] = pedal.process(x, -x, 120, 0, true);
      ASSERT_NEAR(left, x, 1e-12) << static_cast<int>(settings.kind) << " frame " << frame;
      ASSERT_NEAR(right, -x, 1e-12);
    }
  }
}

TEST(SynthPedalDSP, TheCompressorReducesFourToOneAboveItsThreshold) {
  // Keyed at full scale with the threshold at -48 dB: 36 dB of reduction.
  SynthPedalDSP keyed(pedalOf(SynthPedalKind::sidechainCompressor, 0, 0));
  // The last argument, false, makes the detector follow the key of 1 (0 dB) and not the 0.5 of the
  // audio. That is 48 dB over the threshold; at four to one a quarter of it remains, so the gain
  // falls by 36 dB to about 0.0158. The long run lets the gain settle.
  for (int frame = 0; frame < 96'000; ++frame) keyed.process(0.5, 0.5, 120, 1, false);
  EXPECT_NEAR(keyed.readout().gain, std::pow(10.0, -36.0 / 20), 1e-4);
  // Its own level of about -12 dB over a threshold of -24 dB.
  SynthPedalDSP halfway(pedalOf(SynthPedalKind::sidechainCompressor, 0.5, 0));
  for (int frame = 0; frame < 96'000; ++frame) halfway.process(0.25, 0.25, 120, 0, true);
  // 0.25 is -12.04 dB, so over is 11.96 dB. Three quarters of that, 8.97 dB, is taken away, which
  // leaves a gain of about 0.356.
  const double over = 20 * std::log10(0.25) + 24;
  EXPECT_NEAR(halfway.readout().gain, std::pow(10.0, -0.75 * over / 20), 1e-4);
  // Its own quiet input below a 0 dB threshold leaves the gain at 1.
  SynthPedalDSP quiet(pedalOf(SynthPedalKind::sidechainCompressor, 1, 0));
  for (int frame = 0; frame < 48'000; ++frame) quiet.process(0.5, 0.5, 120, 0, true);
  EXPECT_EQ(quiet.readout().gain, 1);
}

TEST(SynthPedalDSP, BypassAndMissingDelayLinesPassTheInputDry) {
  auto bypassed = pedalOf(SynthPedalKind::distortion, 0.8, 0.5);
  SynthPedalDSP drive(bypassed);
  for (int frame = 0; frame < 2'000; ++frame) drive.process(0.3, 0.3, 120, 0, true);
  bypassed.bypassed = true;
  drive.setSettings(bypassed);
  // A bypass is faded in, not switched, so the comparison has to wait until the fade is over.
  // After it the output must equal the input to the last bit, hence EXPECT_EQ on values unlike the
  // ones fed before.
  for (int frame = 0; frame < 20'000; ++frame) drive.process(0.3, 0.3, 120, 0, true);
  EXPECT_EQ(drive.process(0.123456789, -0.5, 120, 0, true), std::make_pair(0.123456789, -0.5));

  // A bypassed echo still drains its line: lifting the bypass brings it back.
  auto echoSettings = pedalOf(SynthPedalKind::analogDelay, 0, 0.9);
  SynthPedalDSP echo(echoSettings);
  // A burst of 100 frames fills the line; with a delay of 2,160 frames its first echo has already
  // passed once when the bypass is set.
  for (int frame = 0; frame < 4'000; ++frame) echo.process(frame < 100 ? 0.9 : 0, 0, 120, 0, true);
  echoSettings.bypassed = true;
  echo.setSettings(echoSettings);
  for (int frame = 0; frame < 8'000; ++frame) echo.process(0.25, 0, 120, 0, true);
  // The audible output is exactly dry here although the line still holds sound, which isRinging
  // confirms next.
  for (int frame = 0; frame < 4'000; ++frame) ASSERT_EQ(echo.process(0.25, 0, 120, 0, true).first, 0.25);
  EXPECT_TRUE(echo.isRinging());
  echoSettings.bypassed = false;
  echo.setSettings(echoSettings);
  double returned = 0;
  // The input is silent now, so whatever is heard can come only from the delay line.
  for (int frame = 0; frame < 4'000; ++frame) returned = std::max(returned, std::abs(echo.process(0, 0, 120, 0, true).first));
  EXPECT_GT(returned, 1e-3);

  // The false builds the pedal without its delay line. Until one is adopted a reverb has nothing
  // to work on and hands its input through unchanged.
  SynthPedalDSP unallocated(pedalOf(SynthPedalKind::reverb, 0.5, 0.5), false);
  EXPECT_EQ(unallocated.process(0.7, 0.1, 120, 0, true), std::make_pair(0.7, 0.1));
  // adoptDelay returns the line it replaces, so the caller decides where that memory is freed. It
  // is empty here because there was none.
  EXPECT_TRUE(unallocated.adoptDelay(SynthPedalDSP::delayLine(SynthPedalKind::reverb)).empty());
  for (int frame = 0; frame < 10'000; ++frame) unallocated.process(0.7, 0.1, 120, 0, true);
  EXPECT_NE(unallocated.process(0.7, 0.1, 120, 0, true).first, 0.7);
  // reset hands the adopted line back in the same way, and the pedal is dry again from the next
  // frame.
  EXPECT_EQ(unallocated.reset().size(), 32'768u);
  EXPECT_FALSE(unallocated.isRinging());
  EXPECT_EQ(unallocated.process(0.7, 0.1, 120, 0, true), std::make_pair(0.7, 0.1));
}

TEST(SynthPedalDSP, AFreshDelayLineStartsSilent) {
  SynthPedalDSP echo(pedalOf(SynthPedalKind::analogDelay, 0, 0.9));
  // The right channel is fed throughout and the left for 100 frames, so both sides of the old line
  // hold sound when it is swapped out.
  for (int frame = 0; frame < 4'000; ++frame) echo.process(frame < 100 ? 0.9 : 0, 0.9, 120, 0, true);
  ASSERT_TRUE(echo.isRinging());
  EXPECT_EQ(echo.adoptDelay(SynthPedalDSP::delayLine(SynthPedalKind::analogDelay)).size(), 96'000u);
  // Exact zeros show that neither the old line nor a leftover of the pedal's other state reaches
  // the output after the swap.
  EXPECT_EQ(echo.process(0, 0, 120, 0, true), std::make_pair(0.0, 0.0));
}

// The modulation advances once per 32 samples: after 4,800 samples its
// phase has moved by a tenth of a second's worth of cycles.
TEST(SynthPedalDSP, TheEffectModulationFollowsItsClockOrTheGivenKey) {
  struct Case {
    const char* name;
    double rate;
    std::optional<double> beats;
    double phase;
  };
  // The 4,800 samples are 150 steps of 32, or 0.1 s. Four beats at 120 bpm last 2 s, so the phase
  // moves by 0.05, and the beats win over the rate of 0.5 beside them. At 12 Hz it moves by 1.2
  // cycles and wraps to 0.2.
  for (const Case& c : {Case{"4 beats at 120 bpm: 0.5 Hz", 0.5, 4.0, 0.05}, Case{"rate 0: 0.05 Hz", 0, {}, 0.005},
                        Case{"rate 1: 12 Hz", 1, {}, 0.2}}) {
    auto settings = pedalOf(SynthPedalKind::tremolo, 0.3, 0.5);
    settings.modulation = SynthEffectModulation{SynthModulationShape::ramp, c.rate, 0.5, c.beats};
    SynthPedalDSP tremolo(settings);
    for (int frame = 0; frame < 4'800; ++frame) tremolo.process(0.2, 0.2, 120, 0, true);
    EXPECT_NEAR(tremolo.readout().phase, c.phase, 1e-9) << c.name;
  }

  // An envelope keyed by another track: the level given, not the effect's own input.
  auto keyed = pedalOf(SynthPedalKind::tremolo, 0, 0.5);
  keyed.modulation = SynthEffectModulation{SynthModulationShape::envelope, 0.3, 1, std::nullopt};
  SynthPedalDSP byKey(keyed);
  SynthPedalDSP byOwnInput(keyed);
  for (int frame = 0; frame < 4'800; ++frame) {
    byKey.process(0, 0, 120, 0.5, false);
    // Despite the loud audio this pedal is also told to follow the key, and its key is 0, so the
    // envelope and the amount must stay at 0.
    byOwnInput.process(0.9, 0.9, 120, 0, false);
  }
  EXPECT_NEAR(byKey.readout().envelope, 0.5, 1e-3);
  EXPECT_DOUBLE_EQ(byKey.readout().amount, 1) << "min(4 x 0.5, 1) at full depth";
  EXPECT_EQ(byOwnInput.readout().envelope, 0);
  EXPECT_EQ(byOwnInput.readout().amount, 0);
}

TEST(SynthPedalDSP, ReadsAreHeldInsideTheLine) {
  SynthPedalDSP comb(pedalOf(SynthPedalKind::combResonator, 0, 0, 1));
  // An impulse written at frame 0; the cursor then stands at frame 1.
  comb.process(1, 1, 120, 0, true);
  // Delays below 1 frame read as 1 and those past the end as 2,046, so no request can reach
  // outside the line or touch the frame about to be written.
  EXPECT_EQ(comb.read(0, 0.3), comb.read(0, 1));
  EXPECT_EQ(comb.read(0, 1e9), comb.read(0, 2'046));
  EXPECT_NEAR(comb.read(0, 1), std::tanh(1.0), 1e-7);
  // A fractional delay blends its two neighbours: three quarters of the impulse one frame back,
  // tanh(1) or about 0.762, and a quarter of the silence two frames back.
  EXPECT_NEAR(comb.read(0, 1.25), 0.75 * std::tanh(1.0), 1e-7);
}

// At character 1 a held value lasts 64 frames; at 0 each frame takes a new one.
TEST(SynthPedalDSP, TheBitcrusherHoldsForItsCharacter) {
  for (const auto [character, changes] : {std::pair{1.0, 1}, std::pair{0.0, 64}}) {
    SynthPedalDSP crusher(pedalOf(SynthPedalKind::bitcrusher, 1, character));
    // Until the fade-in has reached the wet signal.
    for (int frame = 0; frame < 30'000; ++frame) crusher.process(0.5, 0.5, 120, 0, true);
    double previous = crusher.process(0.5, 0.5, 120, 0, true).first;
    int changed = 0;
    // The window is as long as the longest hold, so it contains exactly one change wherever the
    // current hold began. The input rises by 0.001 per frame, so each newly taken value differs
    // from the last.
    for (int frame = 1; frame <= 64; ++frame) {
      const double output = crusher.process(0.5 + frame * 0.001, 0, 120, 0, true).first;
      changed += std::abs(output - previous) > 1e-9;
      previous = output;
    }
    EXPECT_EQ(changed, changes) << character;
  }
}

// The three filters' measured response against scipy's freqz of the same
// cookbook design, computed there from amount and character alone.
constexpr const char* freqzReference = R"(
import sys, math
from scipy.signal import freqz
for line in sys.stdin.read().split('\n'):
    if not line.strip():
        continue
    kind, a, c, f = line.split()
    a = float(a); c = float(c); f = float(f)
    f0 = 30 * 600 ** a; q = 11.5 * c + 0.5
    w = 2 * math.pi * f0 / 48000; alpha = math.sin(w) / (2 * q); a0 = 1 + alpha
    if kind == 'lowpass':
        b = [(1 - math.cos(w)) / 2 / a0, (1 - math.cos(w)) / a0, (1 - math.cos(w)) / 2 / a0]
    elif kind == 'highpass':
        b = [(1 + math.cos(w)) / 2 / a0, -(1 + math.cos(w)) / a0, (1 + math.cos(w)) / 2 / a0]
    else:
        b = [alpha / a0, 0, -alpha / a0]
    den = [1, -2 * math.cos(w) / a0, (1 - alpha) / a0]
    _, h = freqz(b, den, worN=[f], fs=48000)
    print(repr(20 * math.log10(abs(h[0]))))
)";

TEST(SynthPedalDSP, FiltersMatchScipyWithinAHundredthOfADecibel) {
  QProcess probe;
  probe.start("/usr/bin/python3", {"-c", "import scipy.signal"});
  // A missing interpreter, a probe that hangs, a crash and a failed import all end up here. Under
  // CI that is a failure, so the comparison cannot drop out unnoticed; elsewhere the test is
  // skipped.
  if (!probe.waitForFinished(20'000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
    if (OrvantaTest::runsInCI()) FAIL() << "python3-scipy is needed under CI";
    GTEST_SKIP() << "scipy is not installed for /usr/bin/python3; scripts/setup installs python3-scipy";
  }
  struct Case {
    SynthPedalKind kind;
    const char* name;
    double amount;
    double character;
    double frequency;
  };
  // The frequencies must be whole numbers of hertz, or the one-second window below would cut a
  // cycle. An amount of 0.5 puts the corner at 30 * sqrt(600), about 734.8 Hz, so 735 measures the
  // bandpass at its peak.
  const std::vector<Case> cases{
      {SynthPedalKind::lowpass, "lowpass", 0.5, 0.2, 200},     {SynthPedalKind::lowpass, "lowpass", 0.5, 0.2, 3'000},
      {SynthPedalKind::lowpass, "lowpass", 0.3, 0.9, 200},     {SynthPedalKind::lowpass, "lowpass", 1, 0, 10'000},
      {SynthPedalKind::highpass, "highpass", 0.6, 0.4, 500},   {SynthPedalKind::highpass, "highpass", 0.6, 0.4, 5'000},
      {SynthPedalKind::highpass, "highpass", 0.2, 1, 100},     {SynthPedalKind::bandpass, "bandpass", 0.5, 0.5, 735},
      {SynthPedalKind::bandpass, "bandpass", 0.5, 0.5, 2'000}, {SynthPedalKind::bandpass, "bandpass", 0.8, 0.1, 300},
  };
  std::ostringstream input;
  // Seventeen digits carry a double through text unchanged, so Python computes from the same
  // values as the filter.
  input.precision(17);
  for (const auto& entry : cases) {
    input << entry.name << ' ' << entry.amount << ' ' << entry.character << ' ' << entry.frequency << '\n';
  }
  QProcess python;
  python.start("/usr/bin/python3", {"-c", freqzReference});
  ASSERT_TRUE(python.waitForStarted(10'000));
  python.write(QByteArray::fromStdString(input.str()));
  // The script reads until end of input, so without this it would wait forever and waitForFinished
  // would time out.
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished(60'000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // The results are matched to the cases by position, so a missing line must stop the test before
  // the indexing below.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(cases.size()));
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto& entry = cases[index];
    SynthPedalDSP filter(pedalOf(entry.kind, entry.amount, entry.character));
    const double step = 2 * std::numbers::pi * entry.frequency / 48'000;
    // Settle the fade-in and the filter, then measure one second: a whole
    // number of cycles of an integer frequency.
    for (int frame = 0; frame < 48'000; ++frame) filter.process(std::sin(step * frame), 0, 120, 0, true);
    double inPhase = 0;
    double quadrature = 0;
    for (int frame = 48'000; frame < 96'000; ++frame) {
      const double y = filter.process(std::sin(step * frame), 0, 120, 0, true).first;
      inPhase += y * std::sin(step * frame);
      quadrature += y * std::cos(step * frame);
    }
    // For an output A * sin(wt + p) the two sums come to A * N/2 times cos p and sin p. Their
    // hypotenuse times 2/N is A whatever the phase shift, and A is the gain because the input has
    // amplitude 1.
    const double gain = 2 * std::hypot(inPhase, quadrature) / 48'000;
    EXPECT_NEAR(20 * std::log10(gain), lines[static_cast<qsizetype>(index)].toDouble(), 0.01)
        << entry.name << " " << entry.amount << " " << entry.character << " at " << entry.frequency << " Hz";
  }
}

}  // namespace
