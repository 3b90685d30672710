/*
 * Computes the rally's sounds sample by sample as mono floats. rallyEffectBuffer() builds a cue by
 * name from filtered noise and decaying sines, then shapes its edges and limits its peak; the
 * motor and boost buffers are loops whose tones fit a whole number of cycles, so the end runs into
 * the start. Noise seeds are fixed, so the same request gives the same samples every time.
 */
#include "app/games/sound/RallySoundSynthesis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "app/games/sound/GameSoundBuffer.h"

namespace Orvanta {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double rate = gameSoundSampleRate;

// Linear rise from 0 to 1 over w seconds. Given the time left instead of the time passed, it makes
// a fade-out. There is no lower clamp, so `a` must not be negative.
double ramp(double a, double w) { return std::min(a / w, 1.0); }
// Floor, not truncation, keeps the result from 0 up to 1 for negative input too: -0.25 gives 0.75.
double fraction(double value) { return value - std::floor(value); }

// A 64-bit linear congruential generator: white noise in [-1, 1].
struct Noise {
  std::uint64_t state;
  double next() {
    // Unsigned overflow is the modulus here: the product wraps at 2^64 by definition.
    state = state * 6364136223846793005ULL + 1;
    // Keeps the top 53 bits, which a double holds exactly and which are the better bits of such a
    // generator, and divides by 2^53 - 1 to reach both ends of the range.
    return 2 * (static_cast<double>(state >> 11) / 9007199254740991.0) - 1;
  }
};

// The tiny addition saves a frame when rounding leaves the product just short of a whole number:
// 6719.9999999999 still gives 6720.
std::size_t frameCount(double seconds) { return static_cast<std::size_t>(std::floor(seconds * rate + 1e-9)); }

// Whole frames of `seconds`; the mean taken out; optionally scaled down to a
// 0.25 peak.
void centre(std::vector<float>& samples, bool limitPeak) {
  double sum = 0;
  for (float sample : samples) sum += sample;
  const double mean = samples.empty() ? 0 : sum / static_cast<double>(samples.size());
  float peak = 0;
  for (float& sample : samples) {
    sample = static_cast<float>(sample - mean);
    peak = std::max(peak, std::fabs(sample));
  }
  // Scales down only; a quieter buffer keeps its level.
  if (limitPeak && peak > 0.25f) {
    const float scale = 0.25f / peak;
    for (float& sample : samples) sample *= scale;
  }
}

// The text after the first six characters as a number, if it is one.
std::optional<double> toneNumber(std::string_view name) {
  // The whole remainder must parse: a six-letter prefix with "7" gives 7, with "7x" nothing.
  // from_chars also accepts "inf" and "nan", hence the finite check.
  if (name.size() <= 6) return std::nullopt;
  const std::string_view text = name.substr(6);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// The synthesis takes its length and its release point from here, so changing a duration reshapes
// the cue as well. Names not listed, among them the bumps, "go" and numbered tones, last 0.28 s.
double rallyEffectSeconds(std::string_view name) {
  if (name == "fall") return 1.0;
  if (name == "win") return 0.8;
  if (name == "horn" || name == "recover" || name == "tumble") return 0.42;
  if (name == "boost") return 0.48;
  if (name == "boostRelease" || name == "splash" || name == "salvage") return 0.24;
  if (name == "rustle" || name == "skid" || name == "skid-ice") return 0.3;
  if (name == "light") return 0.1;
  if (name == "countdown") return 0.16;
  if (name == "reverse") return 0.18;
  return 0.28;
}

// Each sample updates the shared noise filters, lets the branch for the name mix them with tones
// into v, then removes drift and applies attack and release. The filters run for every name, so
// their state carries on smoothly through a cue's stages.
std::vector<float> rallyEffectBuffer(std::string_view name, bool variant) {
  const double T = rallyEffectSeconds(name);
  std::vector<float> samples(frameCount(T));
  Noise noise{7319ULL + (variant ? 104729ULL : 0ULL)};
  // The variant shifts the tones made with S by 3.7 percent, 440 Hz to about 456, and changes the
  // noise seed; tones made with `sine` or written out stay put.
  const double s = variant ? 1.037 : 1.0;
  double L = 0, M = 0, H = 0, C = 0, d = 0;
  const bool sharpAttack = name.starts_with("bump") || name == "light";
  const std::optional<double> tone = toneNumber(name);
  float peak = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double n = noise.next();
    // Three one-pole low-pass filters on the same noise, slowest to quickest. Their differences
    // give the bands: L the rumble, B the middle, Hp the hiss above H.
    L += (n - L) * 0.045;
    M += (n - M) * 0.2;
    H += (n - H) * 0.55;
    const double B = M - L;
    const double Hp = n - H;
    // Crackle: about 6 samples in 1000 exceed 0.988 and set C anew; in between it decays, halving
    // in some 28 samples.
    C = (n > 0.988 ? n : C) * 0.976;
    const double p = t / T;
    const auto S = [&](double f) { return std::sin(twoPi * f * s * t); };
    const auto e = [&](double k) { return std::exp(-k * t); };
    const auto sine = [&](double f) { return std::sin(twoPi * f * t); };
    double v = 0;
    if (name == "horn") {
      v = 0.066 * (S(350) + S(440)) + 0.026 * (S(700) + S(880)) + 0.014 * (S(1050) + S(1320)) + 0.018 * B;
    } else if (name == "recover") {
      // The opening thump lasts 0.06 s; the rest is added to it. In the swept sine the pitch is
      // the slope of the phase, so 125t + 45t² starts at 125 Hz and rises by 90 Hz a second. The
      // other t² terms work the same way, falling where the sign is minus.
      if (t < 0.06) v = 0.17 * S(92) * e(40) + 0.28 * B * e(55);
      v += 0.065 * e(6) * std::sin(twoPi * (125 * t + 45 * t * t)) + 0.027 * S(710) * e(14) +
           0.06 * L * std::sin(std::numbers::pi * p);
    } else if (name == "boost") {
      const double a = ramp(t, 0.012), b = ramp(t, 0.035);
      v = 0.16 * S(65) * e(18) * e(10) * a + e(5) * b * (0.045 * Hp + 0.4 * L + 0.27 * B) +
          0.028 * e(5) * b * std::sin(twoPi * (290 * t + 460 * t * t));
    } else if (name == "boostRelease") {
      const double a = ramp(t, 0.008);
      v = e(18) * a * (0.022 * std::sin(twoPi * (720 * t - 950 * t * t)) + 0.1 * L + 0.28 * B + 0.12 * Hp);
    } else if (name == "light") {
      v = e(85) * (0.3 * B + 0.14 * Hp) + 0.06 * S(1400) * e(70) + 0.07 * S(380) * e(55);
    } else if (name == "bump-metal") {
      v = 0.18 * S(62) * e(18) + 0.055 * S(430) * e(12) + 0.034 * S(970) * e(20) + 0.35 * B * e(30) +
          0.15 * C * Hp * e(12);
    } else if (name == "bump-wood") {
      v = 0.18 * S(95) * e(23) + 0.075 * S(310) * e(32) + 0.035 * S(680) * e(45) + 0.35 * B * e(32);
    } else if (name == "bump-ice") {
      v = 0.12 * S(130) * e(28) + 0.045 * (S(1660) * e(17) + S(2580) * e(23)) + e(30) * (0.32 * B + 0.13 * Hp);
    } else if (name == "bump-rock") {
      v = 0.18 * S(78) * e(23) + 0.04 * S(210) * e(38) + 0.48 * L * e(20) + 0.36 * B * e(35);
    } else if (name == "bump" || name == "bump-gravel") {
      v = 0.16 * S(85) * e(27) + 0.5 * L * e(19) + 0.24 * B * e(25) + 0.2 * C * Hp * e(10);
    } else if (name == "rustle") {
      v = (C + 0.3) * (0.28 * B + 0.07 * Hp) * std::pow(std::sin(std::numbers::pi * p), 0.6);
    } else if (name == "skid") {
      v = (0.3 * sine(47) + 0.7) * (0.035 * Hp + 0.32 * L + 0.3 * B) * std::sin(std::numbers::pi * p) + 0.1 * C * B;
    } else if (name == "skid-ice") {
      v = (0.035 * Hp + 0.05 * std::sin(twoPi * 1250 * t + 0.7 * sine(31)) + 0.14 * B) *
          std::sin(std::numbers::pi * p);
    } else if (name == "splash") {
      v = e(9) * (1 - e(100)) * (0.39 * B + 0.08 * Hp) + 0.065 * e(15) * std::sin(twoPi * (380 * t + 850 * t * t)) +
          0.024 * (S(920) * e(22) + S(1460) * e(30)) + 0.24 * L * e(12);
    } else if (name == "rabbit") {
      // Turns a 19 Hz sine into short separate bursts: the power narrows each peak, and the max
      // silences the negative halves, which an even power would turn into extra bursts. "tumble"
      // does this at 13 Hz.
      const double g = std::max(sine(19), 0.0);
      v = e(5) * (0.23 * L + 0.24 * B) * std::pow(g, 6) + 0.1 * C * Hp * std::sin(std::numbers::pi * p);
    } else if (name == "tumble") {
      const double g = std::max(sine(13), 0.0);
      v = e(4) * (0.15 * L + 0.26 * B) * std::pow(g, 4) + 0.14 * C * Hp * std::sin(std::numbers::pi * p);
    } else if (name == "countdown" || name == "reverse") {
      const double f = name == "countdown" ? 880 : 720;
      // The second ramp counts down the time left, so the beep fades over its last 25 ms.
      v = ramp(t, 0.008) * ramp(T - t, 0.025) * (0.075 * S(f) + 0.013 * S(2 * f));
    } else if (name == "salvage") {
      v = 0.12 * S(175) * e(38) + 0.06 * S(1260) * e(12) + 0.026 * S(2010) * e(17) + 0.2 * B * e(55);
    } else if (name == "go") {
      v = ramp(t, 0.008) * ramp(T - t, 0.03) * (0.085 * S(1320) + 0.012 * S(2640));
    } else if (name == "win") {
      constexpr double notes[] = {523.25, 659.25, 783.99, 1046.5};
      // Four notes of 0.2 s, with u restarting at each: t = 0.5 gives k = 2 and u = 0.1. The cap
      // keeps the index inside the table should the division round up at the very end.
      const int k = std::min(static_cast<int>(std::floor(t / 0.2)), 3);
      const double u = t - 0.2 * k;
      const double f = notes[k];
      v = std::exp(-7 * u) * ramp(u, 0.004) * ramp(0.2 - u, 0.025) *
          (0.1 * std::sin(twoPi * f * u) + 0.024 * std::sin(twoPi * 2.76 * f * u));
    } else if (name == "fall") {
      // A rush of noise swells for 0.65 s and fades out over its last 30 ms; then the impact
      // starts on its own clock u.
      if (t < 0.65) {
        v = ramp(0.65 - t, 0.03) * (0.04 * Hp + 0.22 * L + 0.18 * B) * std::pow(t / 0.65, 0.7);
      } else {
        const double u = t - 0.65;
        v = ramp(u, 0.004) * std::exp(-14 * u) *
            (0.35 * B + 0.46 * L + 0.18 * std::sin(twoPi * 67 * u) + 0.04 * std::sin(twoPi * 570 * u));
      }
    } else {
      // The fallback for every other name. A number in the name sets the pulse rate, so 5 gives
      // 110 Hz; without one it stays at 55. Each cycle is a sharp pulse that dies before the next.
      const double f = 55 + 11 * tone.value_or(0);
      const double phi = fraction(f * t);
      v = (0.045 * L + 0.025 * S(f) + 0.22 * std::sin(std::numbers::pi * phi) * std::exp(-4.5 * phi)) *
          std::sin(std::numbers::pi * p);
    }
    // d trails v as a slow average, and subtracting it takes out constant offset and drift.
    d += (v - d) * 0.003;
    // Both edges start or end at silence to avoid a click; impacts get the shorter attack to keep
    // their punch.
    const double attack = ramp(t, sharpAttack ? 0.0015 : 0.004);
    const double release = ramp(T - t, 0.012);
    samples[i] = static_cast<float>((v - d) * attack * release);
    peak = std::max(peak, std::fabs(samples[i]));
  }
  if (peak > 0.25f) {
    const float scale = 0.25f / peak;
    for (float& sample : samples) sample *= scale;
  }
  return samples;
}

std::vector<float> rallyMotorBuffer() {
  // 4,800 samples are the 0.2 s used below only at 24,000 frames a second, so length, fade and
  // gameSoundSampleRate must change together. In that time the 160, 80, 40 and 5 Hz parts make 32,
  // 16, 8 and 1 whole cycles, which closes the loop.
  std::vector<float> samples(4'800);
  Noise noise{7319};
  double N = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    N += (noise.next() - N) * 0.08;
    const double phi = fraction(80 * t);
    const double P = std::sin(std::numbers::pi * phi) * std::exp(-4.5 * phi);
    // Noise does not repeat, so it fades to nothing at both ends of the loop; the tones need no
    // fade.
    const double F = ramp(std::min(t, 0.2 - t), 0.003);
    const double W = 1 + 0.08 * std::sin(twoPi * 5 * t);
    samples[i] = static_cast<float>(
        W * (0.016 * std::sin(twoPi * 160 * t) + 0.027 * std::sin(twoPi * 40 * t) + 0.25 * P) + 0.024 * F * N);
  }
  // Removes the offset left by the pulses, which are all positive; the level is left as computed.
  centre(samples, false);
  return samples;
}

std::vector<float> rallyBoostBuffer() {
  // 0.3 s at the same rate. Every tone and modulation here completes whole cycles in it, 10 Hz
  // making 3 and 190 Hz making 57; a new frequency must do so too or the loop will click.
  std::vector<float> samples(7'200);
  Noise noise{9419};
  double A = 0, D = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double n = noise.next();
    // Two low-pass filters, A quicker than D, split the noise into hiss (n - A), middle (A - D)
    // and rumble (D) for the mix below.
    A += (n - A) * 0.24;
    D += (n - D) * 0.06;
    const double F = ramp(std::min(t, 0.3 - t), 0.006);
    const double W = 1 + 0.13 * std::sin(twoPi * 50 * t) + 0.08 * std::sin(twoPi * 10 * t);
    const double K = 0.054 * std::sin(twoPi * 100 * t) + 0.023 * std::sin(twoPi * 190 * t);
    samples[i] = static_cast<float>(W * (0.013 * std::sin(twoPi * 780 * t + 0.4 * std::sin(twoPi * 20 * t)) + K +
                                         F * (0.045 * (n - A) + 0.38 * D + 0.2 * (A - D))));
  }
  centre(samples, true);
  return samples;
}

}  // namespace Orvanta
