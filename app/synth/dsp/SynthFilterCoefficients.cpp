/*
 * Computes second-order filter coefficients, their drawn response and the slow settings an effect
 * needs, all for 48 kHz. The coefficients are divided by a0, so a filter step needs no division
 * and subtracts a1 and a2. SynthHarmonicState::configure turns knob positions into coefficients,
 * phase steps or compressor targets, which the per-sample code then reads.
 */
#include "app/synth/dsp/SynthFilterCoefficients.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace Orvanta {

namespace {

constexpr double filterRate = 48'000;

}  // namespace

SynthFilterCoefficients SynthFilterCoefficients::make(SynthPedalKind kind, double amount, double character) {
  // Equal knob steps give equal pitch steps: amount 0 is 30 Hz, 0.5 about 735 Hz, 1 is 18 kHz. The
  // clamp keeps the cutoff below half the sample rate, where sin(omega) stays positive.
  const double f0 = 30 * std::pow(600.0, std::clamp(amount, 0.0, 1.0));
  const double q = 0.5 + 11.5 * character;
  const double omega = 2 * std::numbers::pi * f0 / filterRate;
  const double alpha = std::sin(omega) / (2 * q);
  const double k = std::cos(omega);
  const double a0 = 1 + alpha;
  SynthFilterCoefficients c;
  if (kind == SynthPedalKind::lowpass) {
    c.b0 = c.b2 = (1 - k) / 2 / a0;
    c.b1 = (1 - k) / a0;
  } else if (kind == SynthPedalKind::highpass) {
    c.b0 = c.b2 = (1 + k) / 2 / a0;
    c.b1 = -(1 + k) / a0;
  } else {
    c.b0 = alpha / a0;
    c.b1 = 0;
    c.b2 = -alpha / a0;
  }
  c.a1 = -2 * k / a0;
  c.a2 = (1 - alpha) / a0;
  return c;
}

SynthFilterCoefficients SynthFilterCoefficients::lowpass(double cutoffHz, double q) {
  const double omega = 2 * std::numbers::pi * cutoffHz / filterRate;
  const double alpha = std::sin(omega) / (2 * q);
  const double k = std::cos(omega);
  const double a0 = 1 + alpha;
  SynthFilterCoefficients c;
  c.b0 = c.b2 = (1 - k) / 2 / a0;
  c.b1 = (1 - k) / a0;
  c.a1 = -2 * k / a0;
  c.a2 = (1 - alpha) / a0;
  return c;
}

double SynthFilterCoefficients::magnitude(double frequencyHz, double mix) const {
  const double omega = 2 * std::numbers::pi * frequencyHz / filterRate;
  const std::complex<double> z1 = std::polar(1.0, -omega);
  const std::complex<double> z2 = std::polar(1.0, -2 * omega);
  const std::complex<double> numerator = b0 + b1 * z1 + b2 * z2;
  std::complex<double> denominator = 1.0 + a1 * z1 + a2 * z2;
  // Near a pole the denominator is held at magnitude 1e-10 with its angle kept, so the division
  // stays finite.
  if (std::norm(denominator) < 1e-20) denominator = std::polar(1e-10, std::arg(denominator));
  const std::complex<double> h = numerator / denominator;
  // Dry and wet add as complex numbers, so phase cancellation between them shows in the curve.
  return std::abs(1 - mix + mix * h);
}

double SynthBiquadState::process(double x, const SynthFilterCoefficients& c) {
  const double y = c.b0 * x + z1;
  // Needs the old z2, so it must run before z2 is replaced.
  z1 = z2 + c.b1 * x - c.a1 * y;
  z2 = c.b2 * x - c.a2 * y;
  if (!std::isfinite(y) || std::abs(y) > 100) {
    z1 = 0;
    z2 = 0;
    return 0;
  }
  return y;
}

void SynthHarmonicState::configure(SynthPedalKind kind, double amount, double character) {
  switch (kind) {
    case SynthPedalKind::lowpass:
    case SynthPedalKind::highpass:
    case SynthPedalKind::bandpass: coefficients = SynthFilterCoefficients::make(kind, amount, character); break;
    case SynthPedalKind::tremolo: step = 0.05 * std::pow(240.0, amount) / filterRate; break;
    case SynthPedalKind::sidechainCompressor: {
      step = 0.05 * std::pow(240.0, amount) / filterRate;
      release = std::exp(-1 / ((0.03 + 0.77 * character) * filterRate));
      threshold = 48 * amount - 48;
      // The floor keeps log10 away from zero when the detector is silent.
      const double level = 20 * std::log10(std::max(detector, 1e-9));
      // Three quarters of the excess is removed, a 4:1 ratio: 12 dB over the threshold gives -9
      // dB, a gain of about 0.355.
      targetGain = std::pow(10.0, -0.75 * std::max(level - threshold, 0.0) / 20);
      break;
    }
    case SynthPedalKind::ringModulator: step = 20 * std::pow(100.0, amount) / filterRate; break;
    default: break;
  }
}

}  // namespace Orvanta
