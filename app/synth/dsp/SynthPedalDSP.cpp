/*
 * Runs one stereo effect sample by sample. process glides the knobs and the wet share, updates
 * modulation and derived settings every 32 samples, lets render compute the wet signal for the
 * current kind and blends it with the input. Kinds that need a delay line pass the input through
 * until they hold one. Lines change hands by swap: adoptDelay, reset and releaseIdleDelay return
 * the vector that is no longer needed, so the caller decides where its memory is freed.
 */
#include "app/synth/dsp/SynthPedalDSP.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/synth/dsp/SynthModulation.h"

namespace Orvanta {

namespace {

using PedalKind = SynthPedalKind;
constexpr double twoPi = 2 * std::numbers::pi;

// Starting values for a new effect and after reset. They hold until configure runs and replaces
// those its kind uses.
SynthHarmonicState initialHarmonic() {
  SynthHarmonicState state;
  state.release = 0.999;
  state.threshold = -24;
  return state;
}

// One first-order allpass stage: y = s - p x; s = x + p y.
double allpassStage(double& state, double coefficient, double x) {
  const double y = state - coefficient * x;
  state = x + coefficient * y;
  return y;
}

}  // namespace

// Sizes count floats, two per frame, so 96,000 is one second of stereo at 48 kHz. Zero marks a
// kind without a line, and other methods test for that. A size must cover the longest delay render
// asks for, since read shortens longer ones.
std::size_t SynthPedalDSP::delayFloats(SynthPedalKind kind) {
  switch (kind) {
    case PedalKind::analogDelay:
    case PedalKind::tapeEcho:
    case PedalKind::granulator: return 96'000;
    case PedalKind::chorus:
    case PedalKind::flanger: return 8'192;
    case PedalKind::reverb: return 32'768;
    case PedalKind::combResonator: return 4'096;
    default: return 0;
  }
}

std::vector<float> SynthPedalDSP::delayLine(SynthPedalKind kind) { return std::vector<float>(delayFloats(kind), 0.0F); }

SynthPedalDSP::SynthPedalDSP(const SynthPedalSettings& settings, bool allocateDelay)
    : settings_(normalized(settings)), harmonic_(initialHarmonic()) {
  // The glided values start at their targets, so a new effect does not sweep in from other knob
  // positions.
  amount_ = settings_.amount;
  character_ = settings_.character;
  effectiveAmount_ = settings_.amount;
  eqLow_ = SynthFilterCoefficients::lowpass(250, 0.707);
  eqHigh_ = SynthFilterCoefficients::lowpass(4'000, 0.707);
  if (allocateDelay) delay_ = delayLine(settings_.kind);
  // Gives the filters valid coefficients before the first control step.
  harmonic_.configure(settings_.kind, amount_, character_);
}

void SynthPedalDSP::setSettings(const SynthPedalSettings& settings) {
  // Settings for another kind are ignored, because the line's size and the stored state belong to
  // this one. Accepted knob changes reach the sound gradually through process.
  if (settings.kind == settings_.kind) settings_ = normalized(settings);
}

std::vector<float> SynthPedalDSP::adoptDelay(std::vector<float> line) {
  // A line of the wrong size goes straight back and nothing changes. For a kind without a line
  // only an empty vector fits.
  if (line.size() != delayFloats(settings_.kind)) return line;
  std::swap(delay_, line);
  // A fresh line starts silent, its feedback tone too.
  cursor_ = 0;
  toneL_ = toneR_ = 0;
  return line;
}

// Clears the sounding state and hands the line back, so a kind that needs one passes input through
// until adoptDelay. The wet share restarts at 0 and fades in. Modulation phase and glided knobs
// carry on.
std::vector<float> SynthPedalDSP::reset() {
  std::vector<float> line;
  std::swap(line, delay_);
  allpassL_.fill(0);
  allpassR_.fill(0);
  harmonic_ = initialHarmonic();
  eqLowL_ = eqLowR_ = eqHighL_ = eqHighR_ = SynthBiquadState{};
  toneL_ = toneR_ = heldL_ = heldR_ = 0;
  modEnvelope_ = modPeak_ = modValue_ = wet_ = 0;
  return line;
}

// An empty result means that nothing was released or that the kind has no line.
std::vector<float> SynthPedalDSP::releaseIdleDelay() {
  std::vector<float> line;
  // A kind without a line has only its allpass state to let go of.
  if ((delay_.empty() && delayFloats(settings_.kind) > 0) || isRinging()) return line;
  std::swap(line, delay_);
  allpassL_.fill(0);
  allpassR_.fill(0);
  return line;
}

bool SynthPedalDSP::isRinging() const {
  // One millionth of full scale, or -120 dB.
  constexpr double floor = 0.000001;
  const auto ringing = [](double value) { return std::abs(value) > floor; };
  if (ringing(harmonic_.left.z1) || ringing(harmonic_.left.z2) || ringing(harmonic_.right.z1) ||
      ringing(harmonic_.right.z2) || ringing(harmonic_.dcOutputL) || ringing(harmonic_.dcOutputR) ||
      ringing(toneL_) || ringing(toneR_)) {
    return true;
  }
  if (std::ranges::any_of(allpassL_, ringing) || std::ranges::any_of(allpassR_, ringing)) return true;
  // Comes last because it may scan 96,000 samples, while the checks above are short.
  return std::ranges::any_of(delay_, [&](float sample) { return ringing(sample); });
}

SynthEffectReadout SynthPedalDSP::readout() const {
  SynthEffectReadout readout;
  const auto& modulation = settings_.modulation;
  const bool phaser = settings_.kind == PedalKind::classicPhaser || settings_.kind == PedalKind::stagePhaser;
  // Shows the phase that moves the sound: the modulation's if there is one, else the phaser's own
  // sweep, else the oscillator used by tremolo and ring modulator.
  readout.phase = modulation ? modPhase_ : phaser ? phase_ : harmonic_.phase;
  readout.amount = effectiveAmount_;
  readout.character = character_;
  readout.envelope =
      modulation && modulation->shape == SynthModulationShape::envelope ? modEnvelope_ : harmonic_.detector;
  readout.gain = harmonic_.gain;
  readout.processorPhase = phase_;
  return readout;
}

// Reads between two frames by linear interpolation, counting back from the cursor. With the cursor
// at 10 and a delay of 2.25 the position is 7.75, giving a quarter of frame 7 and three quarters
// of frame 8.
double SynthPedalDSP::read(int channel, double delay) const {
  const std::size_t frames = delay_.size() / 2;
  const double n = static_cast<double>(frames);
  // The limits keep both frames clear of the write position, where the newest and oldest samples
  // meet.
  const double d = std::min(std::max(delay, 1.0), n - 2);
  double position = static_cast<double>(cursor_) - d;
  if (position < 0) position += n;
  const double whole = std::floor(position);
  const double f = position - whole;
  // The modulo matters when a tiny negative position plus n rounds up to exactly n.
  const std::size_t i = static_cast<std::size_t>(whole) % frames;
  const std::size_t next = (i + 1) % frames;
  const auto sample = [&](std::size_t frame) {
    return static_cast<double>(delay_[2 * frame + static_cast<std::size_t>(channel)]);
  };
  return (1 - f) * sample(i) + f * sample(next);
}

void SynthPedalDSP::write(double left, double right) {
  delay_[2 * cursor_] = static_cast<float>(left);
  delay_[2 * cursor_ + 1] = static_cast<float>(right);
  advanceCursor();
}

// Needs a line, since an empty one would make the divisor zero; process returns before render in
// that case.
void SynthPedalDSP::advanceCursor() { cursor_ = (cursor_ + 1) % (delay_.size() / 2); }

std::pair<double, double> SynthPedalDSP::process(double inL, double inR, double bpm, double sidechain,
                                                 bool selfSidechain) {
  const bool delayKind = delayFloats(settings_.kind) != 0;
  if (delayKind && delay_.empty()) return {inL, inR};
  const double target = settings_.bypassed ? 0 : settings_.mix;
  // Covers 0.2% of the remaining distance per sample, about 10 ms as a time constant, so bypass
  // and mix changes do not click.
  wet_ += (target - wet_) * 0.002;
  const bool silent = settings_.bypassed && wet_ < 0.00001;
  // A faded-out effect without a line can stop here. One with a line keeps running on silence so
  // that its tail dies away and isRinging can turn false.
  if (silent && !delayKind) return {inL, inR};
  const double xL = silent ? 0 : inL;
  const double xR = silent ? 0 : inR;

  amount_ += (settings_.amount - amount_) * 0.001;
  character_ += (settings_.character - character_) * 0.001;
  const double level = selfSidechain ? std::max(std::abs(xL), std::abs(xR)) : sidechain;
  // Holds the loudest level between control steps, so a short peak is not missed.
  modPeak_ = std::max(modPeak_, level);

  if (controlCounter_ == 0) {
    if (const auto& modulation = settings_.modulation) {
      // At 120 bpm a cycle of 4 beats gives 0.5 Hz. The free rate runs from 0.05 to 12 Hz.
      const double frequency =
          modulation->beats ? bpm / (*modulation->beats * 60) : 0.05 * std::pow(240.0, modulation->rate);
      const double advanced = modPhase_ + frequency * 32 / sampleRate;
      modPhase_ = advanced - std::floor(advanced);
      // The follower rises within about 5 ms and falls over roughly 170 ms.
      const double k = modEnvelope_ < modPeak_ ? 0.125 : 0.004;
      modEnvelope_ += (modPeak_ - modEnvelope_) * k;
      // The envelope only pushes the amount upward and is full at a level of 0.25; the other
      // shapes swing both ways.
      const double v = modulation->shape == SynthModulationShape::envelope ? std::min(4 * modEnvelope_, 1.0)
                                                                            : shapeValue(modulation->shape, modPhase_);
      modValue_ = v;
      effectiveAmount_ = std::clamp(amount_ + modulation->depth * v, 0.0, 1.0);
    } else {
      effectiveAmount_ = amount_;
    }
    modPeak_ = 0;
    // Must follow the modulation above, since it works from the effective amount.
    harmonic_.configure(settings_.kind, effectiveAmount_, character_);
  }

  phase_ += (3 * effectiveAmount_ + 0.05) / sampleRate;
  if (phase_ >= 1) phase_ -= 1;
  controlCounter_ = (controlCounter_ + 1) % 32;
  // Refreshed on the last sample of each block of 32 and held through the next, which saves a sine
  // per sample.
  if (controlCounter_ == 0) modulation_ = std::sin(twoPi * phase_);

  const auto [wetL, wetR] = render(xL, xR, level, selfSidechain);
  if (silent) return {inL, inR};
  return {inL * (1 - wet_) + wetL * wet_, inR * (1 - wet_) + wetR * wet_};
}

std::pair<double, double> SynthPedalDSP::render(double xL, double xR, double level, bool) {
  const double a = effectiveAmount_;
  const double c = character_;
  const double m = modulation_;
  auto& h = harmonic_;
  switch (settings_.kind) {
    case PedalKind::analogDelay:
    case PedalKind::tapeEcho: {
      const bool tape = settings_.kind == PedalKind::tapeEcho;
      // From 45 to 845 ms. Tape adds a drift of up to 30 frames, opposite in the two channels.
      const double d = (0.8 * a + 0.045) * sampleRate;
      const double o = tape ? 30 * m : 0;
      double rL = read(0, d + o);
      double rR = read(1, d - o);
      if (tape) {
        rL = 0.72 * rL + 0.28 * read(0, 0.5 * d);
        rR = 0.72 * rR + 0.28 * read(1, 0.75 * d);
      }
      const double k = tape ? 0.19 : 0.11;
      toneL_ += (rL - toneL_) * k;
      toneR_ += (rR - toneR_) * k;
      const double g = 0.82 * c;
      // The feedback is taken after the low-pass, so each repeat is duller. Its gain stays at or
      // below 0.82, so echoes decay, and tanh bounds what is stored.
      write(std::tanh(xL + g * toneL_), std::tanh(xR + g * toneR_));
      return {toneL_, toneR_};
    }
    case PedalKind::classicPhaser:
    case PedalKind::stagePhaser: {
      const std::size_t stages = settings_.kind == PedalKind::classicPhaser ? 4 : 12;
      // Sweeps from 0.25 up to at most 0.95, below the 1 at which the stages would stop being
      // stable. The notches appear only once process blends in the dry signal.
      const double p = 0.25 + (0.5 + 0.5 * m) * (0.25 + 0.45 * c);
      double yL = xL;
      double yR = xR;
      for (std::size_t i = 0; i < stages; ++i) {
        yL = allpassStage(allpassL_[i], p, yL);
        yR = allpassStage(allpassR_[i], p, yR);
      }
      return {yL, yR};
    }
    case PedalKind::distortion: {
      const double drive = 35 * a + 1;
      // Dividing by the root of the drive offsets part of the gain: at drive 36 quiet signals rise
      // 6 times and loud ones level off at 1/6.
      const double yL = std::tanh(drive * xL) / std::sqrt(drive);
      const double yR = std::tanh(drive * xR) / std::sqrt(drive);
      const double k = 0.65 * c + 0.025;
      toneL_ += (yL - toneL_) * k;
      toneR_ += (yR - toneR_) * k;
      return {2 * toneL_, 2 * toneR_};
    }
    case PedalKind::granulator: {
      // Stored before the reads, while the cursor moves only after them, so delays count back from
      // this frame.
      delay_[2 * cursor_] = static_cast<float>(xL);
      delay_[2 * cursor_ + 1] = static_cast<float>(xR);
      const double g = 12'480 * a + 960;
      grainPhase_ += 1 / g;
      if (grainPhase_ >= 1) grainPhase_ -= 1;
      const double p1 = grainPhase_;
      // The second head runs half a grain behind the first. Each jumps back when its phase wraps,
      // just where the window gives it no weight, and the two weights add up to 1.
      const double p2 = p1 < 0.5 ? p1 + 0.5 : p1 - 0.5;
      const double v = -0.65 * m * c;
      const double base = 2 * g + 100;
      const double d1 = base + g * p1 * v;
      const double d2 = base + g * p2 * v;
      const double s = 180 * c;
      const double l1 = read(0, d1);
      const double l2 = read(0, d2);
      const double r1 = read(1, s + d1);
      const double r2 = read(1, s + d2);
      const double window = 0.5 - 0.5 * std::cos(twoPi * p1);
      advanceCursor();
      return {window * l1 + (1 - window) * l2, window * r1 + (1 - window) * r2};
    }
    case PedalKind::lowpass:
    case PedalKind::highpass:
    case PedalKind::bandpass:
      return {h.left.process(xL, h.coefficients), h.right.process(xR, h.coefficients)};
    case PedalKind::combResonator: {
      // One period of the tuned pitch: 40 Hz is 1,200 frames, 1,600 Hz is 30.
      const double d = sampleRate / (40 * std::pow(40.0, a));
      const double rL = read(0, d);
      const double rR = read(1, d);
      toneL_ += (rL - toneL_) * 0.35;
      toneR_ += (rR - toneR_) * 0.35;
      write(std::tanh(xL + 0.92 * c * toneL_), std::tanh(xR + 0.92 * c * toneR_));
      return {rL, rR};
    }
    case PedalKind::wavefolder: {
      const double k = 11 * a + 1;
      const double b = 0.5 * (c - 0.5);
      const double s0 = std::sin(k * b);
      const auto fold = [&](double x, double& previous, double& dcInput, double& dcOutput) {
        // Averages the fold at the midpoint and at the sample itself, which softens aliasing.
        // Subtracting half of s0 makes silence give exactly 0 despite the bias.
        const double y = 0.25 * (std::sin(k * ((x + previous) / 2 + b)) + std::sin(k * (x + b))) - 0.5 * s0;
        previous = x;
        // A high-pass at about 20 Hz removes the offset an asymmetric fold creates.
        const double out = y - dcInput + 0.9974 * dcOutput;
        dcInput = y;
        dcOutput = out;
        return out;
      };
      const double left = fold(xL, h.previousL, h.dcInputL, h.dcOutputL);
      return {left, fold(xR, h.previousR, h.dcInputR, h.dcOutputR)};
    }
    case PedalKind::ringModulator:
    case PedalKind::tremolo: {
      h.phase += h.step;
      if (h.phase >= 1) h.phase -= 1;
      if (settings_.kind == PedalKind::tremolo) {
        const double gain = 1 - c * (0.5 * std::sin(twoPi * h.phase) + 0.5);
        return {xL * gain, xR * gain};
      }
      // The two parts' weights add up to 1, so the carrier stays within -1...1.
      const double carrier = (1 - 0.25 * c) * std::sin(twoPi * h.phase) + 0.25 * c * std::sin(3 * twoPi * h.phase);
      return {xL * carrier, xR * carrier};
    }
    case PedalKind::sidechainCompressor: {
      const double k = h.detector < level ? 0.995842 : h.release;
      h.detector = level + (h.detector - level) * k;
      // The target changes only at control steps; this glide of about 5 ms keeps the gain from
      // jumping.
      h.gain += (h.targetGain - h.gain) * 0.004158;
      return {xL * h.gain, xR * h.gain};
    }
    case PedalKind::equalizer: {
      const auto decibels = [](double db) { return std::pow(10.0, db / 20); };
      const double low = decibels(24 * (a - 0.5));
      const double mid = decibels(24 * (c - 0.5));
      const double high = settings_.extra ? decibels(24 * (*settings_.extra - 0.5)) : 1.0;
      const auto band = [&](double x, SynthBiquadState& lowState, SynthBiquadState& highState) {
        const double lowPart = lowState.process(x, eqLow_);
        const double lp = highState.process(x, eqHigh_);
        // The bands are differences of the two low-passes, so with all gains at 0 dB they add back
        // up to the input. Each knob covers -12 to +12 dB, with 0.5 as neutral.
        return lowPart * low + (lp - lowPart) * mid + (x - lp) * high;
      };
      const double left = band(xL, eqLowL_, eqHighL_);
      return {left, band(xR, eqLowR_, eqHighR_)};
    }
    case PedalKind::chorus:
    case PedalKind::flanger: {
      const bool flanger = settings_.kind == PedalKind::flanger;
      const double base = flanger ? 80 : 900;
      // The swing stays smaller than the base, so delays remain positive: 10 to 150 frames for the
      // flanger, 250 to 1,550 for the chorus.
      const double o = (flanger ? 70 * c : 650 * c) * m;
      const double rL = read(0, base + o);
      const double rR = read(1, base - o);
      if (flanger) {
        write(std::tanh(xL + 0.55 * rL), std::tanh(xR + 0.55 * rR));
      } else {
        write(std::tanh(xL), std::tanh(xR));
      }
      return {rL, rR};
    }
    case PedalKind::autoPan:
      // The gains move in opposite directions: at full depth one side is silent when the other is
      // at 1.
      return {xL * (1 - c * (0.5 + 0.5 * m)), xR * (1 - c * (0.5 - 0.5 * m))};
    case PedalKind::bitcrusher: {
      if (crushClock_ == 0) {
        // From 4 to 65,536 steps per unit. With 4, an input of 0.3 becomes 0.25.
        const double n = std::exp2(14 * a + 2);
        heldL_ = std::round(xL * n) / n;
        heldR_ = std::round(xR * n) / n;
      }
      // Holds each value for 1 to 64 samples; the minimum keeps the modulo's divisor above zero.
      const int hold = std::max(static_cast<int>(63 * c + 1), 1);
      crushClock_ = (crushClock_ + 1) % hold;
      return {heldL_, heldR_};
    }
    case PedalKind::reverb: {
      const double t1 = read(0, 1'557);
      const double t2 = read(1, 2'137);
      const double t3 = read(0, 3'541);
      const double t4 = read(1, 4'999);
      // More damping means a slower low-pass, so the tail loses its highs faster.
      const double k = 0.4 * (1 - c) + 0.03;
      toneL_ += ((t1 + t3) / 2 - toneL_) * k;
      toneR_ += ((t2 + t4) / 2 - toneR_) * k;
      const double g = 0.46 * a + 0.45;
      // Each channel is fed a mix of both, which spreads the tail across the stereo image. The
      // gain stays at or below 0.91, so the tail dies out.
      write(std::tanh(xL + g * (toneL_ + toneR_) / 2), std::tanh(xR + g * (toneR_ - toneL_) / 2));
      double uL = 0.333 * (t1 + t2 + t3);
      double uR = 0.333 * (t2 - t3 + t4);
      for (std::size_t i = 0; i < 4; ++i) {
        // Four allpass stages smear the separate taps into a denser sound without colouring it.
        uL = allpassStage(allpassL_[i], 0.5, uL);
        uR = allpassStage(allpassR_[i], 0.5, uR);
      }
      return {uL, uR};
    }
  }
  // Reached only by a kind that matches no case, which leaves the signal unchanged.
  return {xL, xR};
}

}  // namespace Orvanta
