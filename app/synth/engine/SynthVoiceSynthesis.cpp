// The sound of one voice: the 22 instrument recipes, a design's procedural
// source and generic layer, the tone filter and imprint, and a designed
// voice's routes, filter and sample layer.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/synth/dsp/SynthSine.h"
#include "app/synth/engine/SynthDSPRenderer.h"

namespace Orvanta {

namespace {

constexpr double voiceTwoPi = 2 * std::numbers::pi;

// PolyBLEP sawtooth of phase p with step d.
double saw(double p, double d) {
  double value = 2 * p - 1;
  if (p < d) {
    const double x = p / d;
    value -= 2 * x - x * x - 1;
  } else if (p > 1 - d) {
    const double x = (p - 1) / d;
    value -= x * x + 2 * x + 1;
  }
  return value;
}

// Runs from 1 at p = 0 down to -1 at p = 0.5 and back up, so it has no jump at the wrap and needs
// no correction.
double tri(double p) { return 2 * std::abs(2 * p - 1) - 1; }

// Takes the floor only when the phase has reached 1, the rare case for a small step. A negative
// phase passes through unchanged; fraction() below folds those too, -0.25 becoming 0.75.
double wrapPhase(double phase) { return phase >= 1 ? phase - std::floor(phase) : phase; }

double fraction(double value) { return value - std::floor(value); }

// Called once a sample: the sine of `phase`, taken afresh when the turn
// changed, a sample was missed or 256 samples have passed since, rotated
// from the last one otherwise (the drift over 256 rotations stays near the
// last bit).
[[gnu::always_inline]] inline double runningSine(SynthRunningSine& oscillator, double phase, double turn,
                                                 std::uint64_t sample) {
  // A fresh oscillator has next = 0 while samples count from 1, so its first call lands here. An
  // anchor at sample 1 sets refresh to 257: samples 2 to 256 are rotated and 257 is taken afresh.
  if (turn != oscillator.turn || sample != oscillator.next || sample >= oscillator.refresh) [[unlikely]] {
    synthSineAndCosine(phase, oscillator.sine, oscillator.cosine);
    // After a gap or a routine refresh the turn's own sine and cosine still hold, so they are
    // worked out again just for a new turn or a first use.
    if (oscillator.next == 0 || turn != oscillator.turn) {
      synthSineAndCosine(turn, oscillator.turnSine, oscillator.turnCosine);
    }
    oscillator.turn = turn;
    oscillator.refresh = sample + 256;
    oscillator.next = sample + 1;
    return oscillator.sine;
  }
  // The angle-sum formulas. The new sine goes into a local because the cosine line below still
  // needs the old one.
  const double sine = oscillator.sine * oscillator.turnCosine + oscillator.cosine * oscillator.turnSine;
  oscillator.cosine = oscillator.cosine * oscillator.turnCosine - oscillator.sine * oscillator.turnSine;
  oscillator.sine = sine;
  oscillator.next = sample + 1;
  return sine;
}

// e^(-rate t), the same way: exact at each anchor, stepped between.
[[gnu::always_inline]] inline double runningDecay(SynthRunningDecay& decay, double rate, double t, double sampleRate,
                                                  std::uint64_t sample) {
  if (rate != decay.rate || sample != decay.next || sample >= decay.refresh) [[unlikely]] {
    // The factor for one sample depends on the rate alone, so it survives a routine refresh. The
    // value itself comes from t, which clears the rounding built up by the multiplications.
    if (decay.next == 0 || rate != decay.rate) decay.step = std::exp(-rate / sampleRate);
    decay.value = std::exp(-rate * t);
    decay.rate = rate;
    decay.refresh = sample + 256;
    decay.next = sample + 1;
    return decay.value;
  }
  decay.value *= decay.step;
  decay.next = sample + 1;
  return decay.value;
}

template <SynthInstrument I>
constexpr bool hasVibrato =
    I == SynthInstrument::warmCello || I == SynthInstrument::breathFlute || I == SynthInstrument::chamberClarinet;

// env^exponent; the exponent is the recipe's own, so the envelope alone
// says whether the last value still holds.
[[gnu::always_inline]] inline double envelopePower(SynthVoice& voice, double env, double exponent) {
  // The stored base starts as NaN, which equals nothing, so the first call computes. The exponent
  // is not compared: a recipe that called this twice with different exponents would get the first
  // one's result for both.
  if (env != voice.envelopePowerBase) {
    voice.envelopePowerBase = env;
    voice.envelopePower = std::pow(env, exponent);
  }
  return voice.envelopePower;
}

}  // namespace

// Reads one modulation source for one voice. An envelope-shaped LFO follows this voice's own
// level, while other shapes use the value held by the runtime, which the voices on it share. The
// key source is 0 at note 60 and moves by 0.2 per octave, so note 72 gives 0.2.
[[gnu::always_inline]] inline double SynthDSPRenderer::routeValue(const SynthSoundRoute& route,
                                                                  const SynthDesignRuntime& runtime, double level,
                                                                  const SynthVoice& voice, double wheel,
                                                                  double pressure) {
  const SynthSoundDesign& design = runtime.design();
  switch (route.source) {
    case SynthRouteSource::lfo1:
      return design.lfo1.shape == SynthModulationShape::envelope ? level * design.lfo1.depth : runtime.lfo1;
    case SynthRouteSource::lfo2:
      return design.lfo2.shape == SynthModulationShape::envelope ? level * design.lfo2.depth : runtime.lfo2;
    case SynthRouteSource::envelope: return level;
    case SynthRouteSource::velocity: return voice.velocity;
    case SynthRouteSource::pressure: return pressure;
    case SynthRouteSource::wheel: return wheel;
    case SynthRouteSource::key: return (voice.note - 60) / 60.0;
  }
  return 0;
}

template <SynthInstrument I>
[[gnu::always_inline]] inline void SynthDSPRenderer::advanceVoice(SynthVoice& voice, VoiceStep& step) {
  // Cleared for every sample; only the sample layer in designedVoiceSample sets it again, so
  // voices without that layer stay mono before panning.
  voice.stereoOffset = 0;
  const SynthVoiceControls& controls = controlsOf(voice);
  const double texture = controls.texture;
  const double mo = controls.motion;
  advanceEnvelope(voice);

  const std::uint8_t key = channelKey(voice);
  constexpr SynthInstrument instrument = I;
  // t is read before the counter goes up and step.elapsed after it. The first sample therefore has
  // t = 0 and elapsed = 1, which is what the running sines and decays expect.
  const double t = static_cast<double>(voice.elapsedSamples) * inverseSampleRate_;
  constexpr bool vibratoVoice = hasVibrato<I>;
  // Vibrato fades in after the note starts: with motion 1 the depth is 0 at first and about 0.285%
  // of the pitch after one second. The + 1 passes the count this sample is about to get, because
  // the counter has not moved yet.
  const double vibrato =
      vibratoVoice ? mo * (1 - runningDecay(voice.decays[6], 3, t, sampleRate_, voice.elapsedSamples + 1)) * 0.003 : 0;
  const SynthDesignRuntime* runtime = voice.designRuntime;
  const SynthSoundDesign* design = runtime != nullptr ? &runtime->design() : nullptr;
  double base = voice.phaseStep;
  if (design != nullptr && design->synthesis.mono) {
    const double glide = design->synthesis.glide;
    // Each sample closes a fraction of the gap to the new pitch: a glide of 0.1 s at 48 kHz moves
    // 1/4,800 of what remains. The floor of 1 stops a very short glide from overshooting. A
    // glideStep of 0 means there is no earlier pitch, so the voice starts on its target.
    if (glide > 0 && voice.glideStep > 0) {
      voice.glideStep += (voice.phaseStep - voice.glideStep) / std::max(glide * sampleRate_, 1.0);
    } else {
      voice.glideStep = voice.phaseStep;
    }
    base = voice.glideStep;
  }
  const double s = base * (1 + vibrato * voice.lfoValue);
  ++voice.elapsedSamples;

  double rB = 1.0006 + 0.002 * texture;
  double rC = 0.5;
  // The piano keeps both companions close to unison so that the three beat slowly. With texture 0
  // at 440 Hz they lie at about 440.17 and 439.80 Hz.
  if (instrument == SynthInstrument::concertPiano) {
    rB = 1.00038 + 0.00024 * texture;
    rC = 0.99955 - 0.00018 * texture;
  }
  voice.phaseA = wrapPhase(voice.phaseA + s);
  voice.phaseB = wrapPhase(voice.phaseB + s * rB);
  voice.phaseC = wrapPhase(voice.phaseC + s * rC);
  double lfoRate = 0.06 + 0.42 * mo;
  if (instrument == SynthInstrument::electricPiano || instrument == SynthInstrument::vibraphone) {
    lfoRate = 3.5 + 3.0 * mo;
  } else if (vibratoVoice) {
    lfoRate = 4.7 + 1.2 * mo;
  }
  const double lfoStep = lfoRate * inverseSampleRate_;
  voice.lfoPhase = wrapPhase(voice.lfoPhase + lfoStep);
  voice.lfoValue =
      runningSine(voice.lfoOscillator, voiceTwoPi * voice.lfoPhase, voiceTwoPi * lfoStep, voice.elapsedSamples);
  // Counted without wrapping, because the recipes multiply them by ratios such as 2.003. With a
  // wrapped phase such a partial would jump at every wrap; whole-number ratios alone would survive
  // it.
  voice.cycles += s;
  voice.cyclesB += s * rB;
  voice.cyclesC += s * rC;

  // The step is a copy on purpose. In a sourced run up to 32 steps are taken before the first
  // output is computed, and by then the voice holds the state of the last one.
  step.key = key;
  step.stage = voice.stage;
  step.elapsed = voice.elapsedSamples;
  step.t = t;
  step.s = s;
  step.rB = rB;
  step.rC = rC;
  step.env = voice.envelope;
  // The modulation wheel adds to texture and the sum stops at 1: texture 0.8 with the wheel at 1
  // would be 1.15 and becomes 1.
  step.T = std::min(texture + 0.35 * modulation_[key], 1.0);
  step.lfo = voice.lfoValue;
  step.pA = voice.phaseA;
  step.pB = voice.phaseB;
  step.cycles = voice.cycles;
  step.theta = voiceTwoPi * voice.cycles;
  step.thetaB = voiceTwoPi * voice.cyclesB;
  step.thetaC = voiceTwoPi * voice.cyclesC;
  // A pitch route bends the phase the next sample starts from.
  if (design != nullptr && runtime->hasPitchRoute()) {
    for (const auto& route : design->routes) {
      if (route.target != SynthRouteTarget::pitch) continue;
      // At a route value and depth of 1 this adds 6% of the step, about a semitone. It is applied
      // after the step was copied, so this sample is unaffected. cycles follows only for a
      // procedural source, which takes its angle from there.
      const double delta = s * routeValue(route, *runtime, step.env, voice, modulation_[key], pressure_[key]) *
                           route.depth * 0.06;
      voice.phaseA += delta;
      if (voice.phaseA >= 1) voice.phaseA -= std::floor(voice.phaseA);
      if (design->source) voice.cycles += delta;
    }
  }
}

template <SynthInstrument I>
[[gnu::always_inline]] inline double SynthDSPRenderer::voiceSample(SynthVoice& voice) {
  // A drum makes its own shape, so advanceVoice and its envelope are skipped. The envelope field
  // mirrors the output instead, and the stage is set by hand when the drum ends.
  if (voice.drum) {
    voice.stereoOffset = 0;
    const double x = voice.drum->nextSample(sampleRate_);
    voice.envelope = std::abs(x);
    if (voice.drum->finished) voice.stage = SynthEnvelopeStage::finished;
    return x * voice.velocity * 2.5;
  }
  VoiceStep step;
  advanceVoice<I>(voice, step);
  return voiceOutput<I>(voice, step, nullptr);
}

template <SynthInstrument I>
[[gnu::always_inline]] inline double SynthDSPRenderer::voiceOutput(SynthVoice& voice, const VoiceStep& step,
                                                                   const SourceFrame* source) {
  const SynthVoiceControls& controls = controlsOf(voice);
  const double br = controls.brightness;
  const double mo = controls.motion;
  const double vel = voice.velocity;
  constexpr SynthInstrument instrument = I;
  constexpr bool vibratoVoice = hasVibrato<I>;
  const SynthDesignRuntime* runtime = voice.designRuntime;
  const SynthSoundDesign* design = runtime != nullptr ? &runtime->design() : nullptr;
  const std::uint8_t key = step.key;
  const double t = step.t;
  const double s = step.s;
  const double rB = step.rB;
  const double rC = step.rC;
  const double env = step.env;
  const double T = step.T;
  const double lfo = step.lfo;
  const double pA = step.pA;
  const double pB = step.pB;
  const double sB = s * rB;
  const double theta = step.theta;
  const double thetaB = step.thetaB;
  const double thetaC = step.thetaC;
  // Fades a partial out near half the sample rate, where it would alias. r * s is its frequency in
  // cycles per sample: at 48 kHz it is whole up to 20,160 Hz and gone at 24,000 Hz, and one at
  // 22,000 Hz gets about 0.52.
  const auto guard = [s](double r) __attribute__((always_inline)) {
    return std::clamp((0.5 - r * s) / 0.08, 0.0, 1.0);
  };

  double x = 0;
  if (design != nullptr && design->source) {
    const auto& synthesis = design->synthesis;
    SourceFrame frame;
    // Without a prepared frame the source is run for this sample alone. renderVoiceFrames prepares
    // whole runs instead, so that the sines are computed together.
    if (source == nullptr) {
      VoiceStep own = step;
      proceduralSourceFrames(*design->source, voice, &own, 1, synthesis.fm, synthesis.sourceBlend, &frame);
      source = &frame;
    }
    x = source->value;
    x += synthesis.noise * nextNoise() * 0.1;
    x += synthesis.detune * 0.15 * source->detuneSine;
  } else if (design != nullptr && design->synthesis.enabled && design->synthesis.generic) {
    const auto& synthesis = design->synthesis;
    const double blend = synthesis.sourceBlend;
    // sourceBlend fades from a sine modulated by its own octave to an inverted sawtooth, and the
    // detuned sine is added on top whatever the blend.
    x = (1 - blend) * synthSine(theta + 4 * synthesis.fm * synthSine(2 * theta)) - 0.7 * blend * saw(pA, s) +
        0.2 * synthesis.detune * synthSine(thetaB);
    x += 0.15 * synthesis.noise * nextNoise();
  } else {
    // Partials that keep their turn run as rotations; the FM carriers and
    // the nonlinear phases take the sine afresh.
    const std::uint64_t n = step.elapsed;
    const double turnA = voiceTwoPi * s;
    const double turnB = turnA * rB;
    const double turnC = turnA * rC;
    // A vibrato changes the turn every sample: those voices take sines.
    const auto partialA = [&](std::size_t slot, double ratio, double offset = 0) __attribute__((always_inline)) {
      if (vibratoVoice) return synthSine(ratio * theta + offset);
      return runningSine(voice.partials[slot], ratio * theta + offset, ratio * turnA, n);
    };
    const auto partialB = [&](std::size_t slot, double ratio) __attribute__((always_inline)) {
      return runningSine(voice.partials[slot], ratio * thetaB, ratio * turnB, n);
    };
    const auto partialC = [&](std::size_t slot) __attribute__((always_inline)) {
      return runningSine(voice.partials[slot], thetaC, turnC, n);
    };
    const auto decayOf = [&](std::size_t slot, double rate) __attribute__((always_inline)) {
      return runningDecay(voice.decays[slot], rate, t, sampleRate_, n);
    };
    switch (instrument) {
      case SynthInstrument::aetherGlass:
        x = 0.78 * synthSine(theta + partialB(0, 2.01) * (0.55 + 2.4 * T) * env) +
            (0.06 + 0.08 * T) * partialB(1, 3.997) * envelopePower(voice, env, 1.8);
        break;
      case SynthInstrument::velvetCurrent:
        x = 0.08 * partialA(0, 1) + 0.68 * tri(pB) + (0.24 + 0.22 * T) * saw(pA, s);
        break;
      case SynthInstrument::lunarChoir:
        x = 0.62 * (partialA(0, 1) + 0.2 * partialA(1, 2.001)) + 0.1 * partialB(2, 3.002);
        x += 0.05 * T * nextNoise();
        break;
      case SynthInstrument::rainAlloy:
        x = 0.68 * synthSine(theta + decayOf(0, 4) * partialB(0, 2.71) * (0.8 + 3.2 * T)) +
            0.09 * partialB(1, 5.43) * envelopePower(voice, env, 2.4);
        x += 0.07 * env * T * nextNoise();
        break;
      case SynthInstrument::deepOrbit:
        x = 0.18 * T * T * partialA(0, 3) + 0.72 * partialA(1, 1) - (0.06 + 0.3 * T) * saw(pA, s);
        break;
      case SynthInstrument::auroraPluck:
        x = (0.74 * tri(pA) + (0.12 + 0.18 * T) * partialB(0, 2.003)) * (0.55 + 0.45 * env);
        break;
      case SynthInstrument::porcelainKeys:
        x = 0.78 * synthSine(theta + decayOf(0, 2.4) * partialB(0, 2.01) * (0.45 + 2.2 * T)) +
            0.12 * partialB(1, 3.006) * envelopePower(voice, env, 2.2);
        break;
      case SynthInstrument::solarStrings: x = 0.36 * saw(pA, s) + 0.31 * saw(pB, sB) - 0.08 * partialA(0, 1); break;
      case SynthInstrument::nebulaReed:
        x = 0.58 * partialA(0, 1) - 0.34 * saw(pA, s);
        x += (0.45 + 0.55 * env) * (0.008 + 0.022 * T) * nextNoise();
        break;
      case SynthInstrument::tidalOrgan:
        x = 0.68 * partialA(0, 1) + (0.22 + 0.12 * T) * partialA(1, 2.002) + 0.17 * partialA(2, 2.998) +
            0.08 * T * partialA(3, 5.001);
        break;
      case SynthInstrument::cometDust:
        x = 0.54 * synthSine(theta + decayOf(0, 0.8) * partialB(0, 4.73) * (0.7 + 3 * T)) +
            0.07 * env * partialB(1, 7.09);
        x += env * (0.012 + 0.035 * T) * nextNoise();
        break;
      case SynthInstrument::concertPiano: {
        // Velocity changes the tone and not just the loudness: the overtones are scaled by 0.42
        // for the softest note and 1.14 for velocity 1. They also die faster the higher they are,
        // at rates from 1.35 to 4.4 per second.
        const double V = 0.42 + 0.72 * vel;
        x = 0.76 * (partialA(0, 1) + 0.97 * partialB(1, 1) + 0.93 * partialC(2)) / 2.9 +
            V * (0.19 * decayOf(0, 1.35) * partialA(3, 2.003, 0.11) +
                 0.11 * decayOf(1, 2.15) * partialA(4, 3.011, 0.27) +
                 0.06 * decayOf(2, 3.1) * partialA(5, 4.027, 0.44)) +
            0.035 * T * decayOf(3, 4.4) * partialA(6, 5.071, 0.73);
        // A short knock at the start: its time constant is about 17 ms at brightness 0 and 23 ms
        // at brightness 1. A harder note makes it louder.
        const double hammer = (0.38 + 0.82 * vel) * decayOf(4, 58 - 14 * br);
        x += hammer * (0.1 * partialA(7, 7.13) + 0.18 * nextNoise());
        break;
      }
      case SynthInstrument::electricPiano: {
        // E falls faster on a brighter sound, at 1.3 per second for brightness 0.62. It scales the
        // modulation depth as well as the overtones, so the tone mellows as the note rings. The
        // LFO factor in front is a tremolo that peaks at 1 with full motion.
        const double E = decayOf(0, 0.9 + 0.65 * br);
        x = (0.88 + (0.03 + 0.09 * mo) * lfo) * (0.72 * synthSine(theta + E * partialB(0, 2.003) * (0.45 + 2.5 * T)) +
                                                 0.18 * E * partialA(1, 2.002) + 0.1 * E * partialA(2, 3.009));
        break;
      }
      case SynthInstrument::nylonGuitar: {
        const double E = decayOf(0, 1.15 + 0.85 * br);
        x = 0.5 * tri(pA) + 0.34 * partialA(0, 1) + 0.19 * E * partialA(1, 2.008, 0.08) +
            0.08 * E * partialA(2, 3.026, 0.19);
        x += (0.06 + 0.08 * T) * decayOf(1, 82) * nextNoise();
        break;
      }
      case SynthInstrument::vibraphone: {
        const double E = decayOf(0, 0.42 + 0.3 * br);
        x = (0.76 + (0.1 + 0.12 * mo) * lfo) *
            (0.7 * partialA(0, 1) + 0.23 * E * partialA(1, 3.996, 0.16) + 0.11 * E * partialA(2, 6.018, 0.31));
        x += (0.05 + 0.04 * T) * decayOf(1, 96) * nextNoise();
        break;
      }
      case SynthInstrument::warmCello:
        x = 0.5 * synthSine(theta + (0.012 + 0.035 * mo) * lfo) - 0.3 * saw(pA, s) - 0.23 * saw(pB, sB);
        x += (0.012 + 0.03 * T) * nextNoise();
        break;
      case SynthInstrument::brassEnsemble: {
        const double B = 0.08 + 0.12 * T + 0.08 * vel;
        x = 0.4 * partialA(0, 1) - 0.34 * saw(pA, s) - 0.23 * saw(pB, sB) + B * partialA(1, 2.006) +
            0.45 * B * partialA(2, 3.014);
        break;
      }
      case SynthInstrument::concertHarp:
        x = 0.72 * guard(1) * partialA(0, 1) + 0.24 * guard(2.001) * decayOf(0, 1.8) * partialA(1, 2.001) +
            0.14 * guard(3.004) * decayOf(1, 3) * partialA(2, 3.004);
        x += 0.04 * decayOf(2, 110) * nextNoise();
        break;
      case SynthInstrument::breathFlute:
        x = 0.86 * partialA(0, 1) + (0.06 + 0.12 * vel) * guard(2) * partialA(1, 2) +
            0.06 * T * guard(3) * partialA(2, 3);
        x += (0.015 + 0.035 * T) * nextNoise();
        break;
      case SynthInstrument::chamberClarinet:
        x = 0.72 * partialA(0, 1) + 0.24 * guard(3) * partialA(1, 3) + (0.06 + 0.1 * T) * guard(5) * partialA(2, 5) +
            0.05 * guard(7) * partialA(3, 7);
        x += 0.012 * nextNoise();
        break;
      case SynthInstrument::uprightBass:
        x = 0.8 * partialA(0, 1) + 0.28 * guard(2.002) * decayOf(0, 2.4) * partialA(1, 2.002) +
            0.12 * guard(3.008) * decayOf(1, 4) * partialA(2, 3.008);
        x += 0.12 * decayOf(2, 65) * nextNoise();
        break;
      case SynthInstrument::marimba:
        x = 0.85 * partialA(0, 1) + 0.28 * guard(4) * decayOf(0, 8) * partialA(1, 4) +
            0.1 * guard(10) * decayOf(1, 18) * partialA(2, 10);
        x += 0.055 * decayOf(2, 140) * nextNoise();
        break;
    }
  }

  // The filter opens with brightness, envelope, velocity and pressure, and the LFO moves it by up
  // to a tenth at full motion. The cap of 0.42 bounds the coefficient of each stage.
  double c =
      (br * 0.22 + 0.012) * (env * 1.8 + 0.65) * (vel * 0.28 + 0.72) * (1 + mo * lfo * 0.1) + pressure_[key] * 0.035;
  c = std::min(c, 0.42);
  // c is tuned for 48 kHz, and other rates convert it so that the filter settles in the same time.
  // At 96 kHz 0.42 becomes about 0.238, since two such steps leave the same 0.58 of the gap.
  const double k = sampleRate_ == 48'000 ? c : 1 - std::pow(1 - c, 48'000 / sampleRate_);
  voice.filterA += k * (x - voice.filterA);
  voice.filterB += k * (voice.filterA - voice.filterB);
  double y = voice.filterB;

  if (voice.imprintCount > 0 && imprint_ && imprint_->mix > 0) {
    double h = 0;
    for (std::size_t n = 0; n < voice.imprintCount; ++n) {
      // The wrapped phase is enough here because the harmonics are whole multiples, whose sines do
      // not jump at the wrap.
      h += voice.imprintHarmonics[n] * synthSine(static_cast<double>(n + 1) * voiceTwoPi * pA);
    }
    y = y * (1 - imprint_->mix) + imprint_->mix * h;
  }

  // Extra decay per second on top of the envelope, for sounds that die away while the key is held.
  // At 1.4 the marimba halves in about half a second; instruments left at 0 sustain.
  double lambda = 0;
  switch (instrument) {
    case SynthInstrument::aetherGlass: lambda = 0.32; break;
    case SynthInstrument::rainAlloy: lambda = 1.8; break;
    case SynthInstrument::auroraPluck: lambda = 1.2; break;
    case SynthInstrument::porcelainKeys: lambda = 0.5; break;
    case SynthInstrument::cometDust: lambda = 0.4; break;
    case SynthInstrument::concertPiano: lambda = voice.pianoDecayRate; break;
    case SynthInstrument::electricPiano: lambda = 0.28; break;
    case SynthInstrument::nylonGuitar: lambda = 0.65; break;
    case SynthInstrument::vibraphone: lambda = 0.25; break;
    case SynthInstrument::concertHarp: lambda = 0.45; break;
    case SynthInstrument::uprightBass: lambda = 0.7; break;
    case SynthInstrument::marimba: lambda = 1.4; break;
    default: break;
  }
  if (voice.designRuntime != nullptr) {
    return designedVoiceSample(voice, *voice.designRuntime, y, step, source, lambda, modulation_[key], pressure_[key]);
  }
  // Slot 5 is kept for this decay: the recipes use slots 0 to 4 and the vibrato uses 6.
  const double decay = lambda == 0 ? 1.0 : runningDecay(voice.decays[5], lambda, t, sampleRate_, step.elapsed);
  return env * y * voice.velocityGain * decay;
}

// One voice over frames [from, to) of the chunk: its gate, its sample, its
// place in the stereo field and its band of the meter. A design's source
// goes in runs of up to 32 frames: the voice's steps first, then every
// sine of the run at once, then the samples in order.
template <SynthInstrument I>
void SynthDSPRenderer::renderVoiceFrames(SynthVoice& voice, std::size_t from, std::size_t to, BandLevels& bands) {
  // These two stay in the middle: their pans remain 0, so both channels get the same gain of about
  // 0.707 and the pan arithmetic is compiled out.
  constexpr bool centred = I == SynthInstrument::deepOrbit || I == SynthInstrument::uprightBass;
  const double motion = controlsOf(voice).motion;
  const SynthSoundDesign* design = voice.designRuntime != nullptr ? &voice.designRuntime->design() : nullptr;
  const bool sourced = design != nullptr && design->source && !voice.drum;
  const bool journey = sourced && design->source->journey;
  RenderBus& bus = buses_[busOf(voice)];
  double& band = voice.note < 52 ? bands.bass : voice.note <= 75 ? bands.mid : bands.high;
  const auto gate = [&] { gateFrame(voice); };
  // The samples of a chunk go into the bus in a pass of their own, which
  // vectorises; only the meter's sum keeps frame order.
  std::array<double, sourceRunFrames> samples;
  std::array<double, sourceRunFrames> lfos;
  std::array<double, sourceRunFrames> orbits{};
  std::array<double, sourceRunFrames> offsets;
  const auto mix = [&](std::size_t f, std::size_t count) __attribute__((always_inline)) {
    std::array<double, sourceRunFrames> pans{};
    if constexpr (!centred) {
      // sin(p + e) from the note's own sin p and cos p while e stays small;
      // a wider motion takes the sine afresh.
      for (std::size_t j = 0; j < count; ++j) {
        const double e = lfos[j] * motion * 0.08;
        const double e2 = e * e;
        // The series of sin e up to the ninth power and, below, of cos e up to the tenth, in
        // nested form. They are plain arithmetic, so the loop vectorises, which a call per sample
        // would hinder.
        const double sineE =
            e * (1 - e2 * (1.0 / 6) * (1 - e2 * (1.0 / 20) * (1 - e2 * (1.0 / 42) * (1 - e2 * (1.0 / 72)))));
        const double cosineE =
            1 -
            e2 * 0.5 * (1 - e2 * (1.0 / 12) * (1 - e2 * (1.0 / 30) * (1 - e2 * (1.0 / 56) * (1 - e2 * (1.0 / 90)))));
        pans[j] = voice.panSine * cosineE + voice.panCosine * sineE;
      }
      for (std::size_t j = 0; j < count; ++j) {
        const double e = lfos[j] * motion * 0.08;
        // For an LFO within 1 either way this needs a motion above 1.25. The clamped note position
        // must be the one panSine and panCosine were made from, or the voice would jump sideways
        // on crossing the threshold.
        if (std::abs(e) > 0.1) [[unlikely]] {
          pans[j] = synthSine(std::clamp((voice.note - 60) / 60.0, -0.65, 0.65) + e);
        }
      }
      if (journey) {
        for (std::size_t j = 0; j < count; ++j) pans[j] = std::clamp(pans[j] + orbits[j], -0.6, 0.6);
      }
    }
    double* left = bus.left.data() + f;
    double* right = bus.right.data() + f;
    for (std::size_t j = 0; j < count; ++j) {
      // Equal-power panning: the squares of the two gains add up to 1. A pan of 0 gives 0.707
      // each, and 0.6 gives about 0.447 left and 0.894 right. The offset is taken from the left
      // and added to the right, which brings back a sample's stereo width.
      left[j] += std::sqrt(std::max(0.0, (1 - pans[j]) / 2)) * (samples[j] - offsets[j]);
      right[j] += std::sqrt(std::max(0.0, (1 + pans[j]) / 2)) * (samples[j] + offsets[j]);
    }
    for (std::size_t j = 0; j < count; ++j) band += std::abs(samples[j]);
  };
  if (!sourced) {
    for (std::size_t f = from; f < to; f += sourceRunFrames) {
      const std::size_t count = std::min(sourceRunFrames, to - f);
      for (std::size_t j = 0; j < count; ++j) {
        gate();
        // Each value is read right after its sample, because the next call overwrites the voice's
        // LFO value and offset.
        samples[j] = voiceSample<I>(voice);
        lfos[j] = voice.lfoValue;
        offsets[j] = voice.stereoOffset;
      }
      mix(f, count);
    }
    return;
  }
  const auto& synthesis = design->synthesis;
  const SynthSoundRoute* fmRoute = voice.designRuntime->firstFMRoute();
  std::array<VoiceStep, sourceRunFrames> steps;
  std::array<SourceFrame, sourceRunFrames> frames;
  for (std::size_t f = from; f < to; f += sourceRunFrames) {
    const std::size_t count = std::min(sourceRunFrames, to - f);
    // All steps of the run come first, each after its gate, so pitch and envelope move in the same
    // order as on the path above. Only then can the sines be computed in bulk.
    for (std::size_t j = 0; j < count; ++j) {
      gate();
      advanceVoice<I>(voice, steps[j]);
    }
    proceduralSourceFrames(*design->source, voice, steps.data(), count, synthesis.fm, synthesis.sourceBlend,
                           frames.data());
    if (fmRoute != nullptr) fmRouteSines(*fmRoute, voice, steps.data(), count, frames.data());
    for (std::size_t j = 0; j < count; ++j) {
      samples[j] = voiceOutput<I>(voice, steps[j], &frames[j]);
      // Taken from the step: voice.lfoValue already holds the run's last value here.
      lfos[j] = steps[j].lfo;
      orbits[j] = frames[j].orbit;
      offsets[j] = voice.stereoOffset;
    }
    mix(f, count);
  }
}

// The FM route's two sines for a run's frames at once; the route's value
// holds within a run but for the envelope's.
__attribute__((target_clones("avx2", "default"))) void SynthDSPRenderer::fmRouteSines(
    const SynthSoundRoute& route, const SynthVoice& voice, const VoiceStep* steps, std::size_t count,
    SourceFrame* frames) {
  // Two passes, because the outer sine needs the inner one: sin(theta + 4 v d sin(2 theta)). The
  // formula must stay equal to the one in designedVoiceSample, which uses it for FM routes not
  // prepared here.
  std::array<double, sourceRunFrames> arguments;
  std::array<double, sourceRunFrames> sines;
  for (std::size_t j = 0; j < count; ++j) arguments[j] = 2 * steps[j].theta;
  synthSines(arguments.data(), sines.data(), count);
  const double d = route.depth;
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t key = steps[j].key;
    const double v = routeValue(route, *voice.designRuntime, steps[j].env, voice, modulation_[key], pressure_[key]);
    arguments[j] = steps[j].theta + 4 * v * d * sines[j];
  }
  synthSines(arguments.data(), sines.data(), count);
  for (std::size_t j = 0; j < count; ++j) {
    frames[j].fmSine = sines[j];
    frames[j].fmTaken = true;
  }
}

// Chooses the loop once per call, so that each instrument's recipe is compiled into its own loop
// with no test per sample. A microphone texture takes precedence over the instrument.
void SynthDSPRenderer::renderVoice(SynthVoice& voice, std::size_t from, std::size_t to, BandLevels& bands) {
  using Render = void (SynthDSPRenderer::*)(SynthVoice&, std::size_t, std::size_t, BandLevels&);
  // Built at compile time and indexed by the enum's number, so the instruments must be numbered
  // from 0 without gaps.
  static constexpr auto table = []<std::size_t... index>(std::index_sequence<index...>) {
    return std::array<Render, sizeof...(index)>{
        &SynthDSPRenderer::renderVoiceFrames<static_cast<SynthInstrument>(index)>...};
  }(std::make_index_sequence<RawValues<SynthInstrument>::values.size()>());
  if (voice.texture != nullptr) {
    renderTextureFrames(voice, from, to, bands);
    return;
  }
  (this->*table[static_cast<std::size_t>(voice.instrument)])(voice, from, to, bands);
}

void SynthDSPRenderer::renderTextureFrames(SynthVoice& voice, std::size_t from, std::size_t to, BandLevels& bands) {
  RenderBus& bus = buses_[busOf(voice)];
  double& band = voice.note < 52 ? bands.bass : voice.note <= 75 ? bands.mid : bands.high;
  const SynthMicTexture& texture = *voice.texture;
  const double step = voice.phaseStep * texture.playbackRatio();
  for (std::size_t f = from; f < to; ++f) {
    gateFrame(voice);
    // Called directly because this path does not go through advanceVoice; without it the texture
    // would never fade in or out. The recipes, the tone filter and the designs play no part here.
    advanceEnvelope(voice);
    const double value = texture.crossfadedSample(voice.texturePosition) * voice.envelope * voice.velocity * 3.0;
    voice.texturePosition = texture.advance(voice.texturePosition, step);
    // Half the square root of 2, about 0.707, is the gain of a centred voice in the equal-power
    // panning of the other paths.
    bus.left[f] += value * std::numbers::sqrt2 / 2;
    bus.right[f] += value * std::numbers::sqrt2 / 2;
    band += std::abs(value);
  }
}

// Wider vectors where the processor has them; no fused multiply-add in
// either, so both give the same bits.
__attribute__((target_clones("avx2", "default"))) void SynthDSPRenderer::proceduralSourceFrames(
    const SynthProceduralSource& source, SynthVoice& voice,
                                              const VoiceStep* steps, std::size_t count, double fm, double blend,
                                              SourceFrame* frames) {
  using Structure = SynthProceduralSource::Structure;
  constexpr std::size_t partialSlots = SynthVoice::sourcePartialCapacity;
  const auto& articulation = source.articulation;
  const auto& journey = source.journey;
  // Without articulation the drift is 0 and so is the wobble, so the terms built on them below
  // drop out and need no test of their own.
  const double drift = articulation ? articulation->drift : 0;
  const double firstPhase = source.partials.empty() ? 0 : source.partials.front().phase;
  const bool analog = source.structure == Structure::analog;
  // The analog structure makes its tone from sawtooths and has no partials. The others are cut to
  // 8, the capacity of the weights held in the voice.
  const std::size_t partialCount = analog ? 0 : std::min(source.partials.size(), partialSlots);
  // The FM and swarm structures scale each partial's modulation by the
  // inverse square root of its ratio; the others take it whole (x / 1 is x).
  const bool rootScaled =
      source.structure == Structure::frequencyModulation || source.structure == Structure::resonantSwarm;
  std::array<double, partialSlots> ratios{};
  std::array<double, partialSlots> phases{};
  std::array<double, partialSlots> divisors{};
  for (std::size_t k = 0; k < partialCount; ++k) {
    ratios[k] = source.partials[k].ratio;
    phases[k] = source.partials[k].phase;
    // Under root scaling a partial at ratio 4 is divided by 2 and so gets half the modulation.
    divisors[k] = rootScaled ? std::sqrt(ratios[k]) : 1.0;
  }

  // The sines that depend on the phase alone: modulator, strike, body and
  // the detuned layer.
  std::array<double, sourceRunFrames * 4> arguments;
  std::array<double, sourceRunFrames * 4> phaseSines;
  for (std::size_t j = 0; j < count; ++j) {
    const double theta = steps[j].theta;
    // Four slots per frame, read back below by the same offsets: 0 modulator, 1 strike, 2 body an
    // octave under the note, 3 detuned layer.
    arguments[j * 4] = theta * source.modulatorRatio;
    arguments[j * 4 + 1] = articulation ? theta * articulation->strikeRatio : 0;
    arguments[j * 4 + 2] = theta / 2;
    arguments[j * 4 + 3] = steps[j].thetaB;
  }
  synthSines(arguments.data(), phaseSines.data(), count * 4);

  // Per frame, in order: the slow motion, the index and each partial's
  // argument and weight.
  std::array<double, sourceRunFrames> indices;
  std::array<double, sourceRunFrames> strikes;
  std::array<double, sourceRunFrames> wobbles;
  std::array<double, sourceRunFrames * (partialSlots + 1)> partialArguments;
  std::array<double, sourceRunFrames * (partialSlots + 1)> partialSines;
  std::array<double, sourceRunFrames * partialSlots> weights;
  // Each frame's partials, then its strike.
  const std::size_t stride = partialCount + 1;
  for (std::size_t j = 0; j < count; ++j) {
    const VoiceStep& frame = steps[j];
    const double t = frame.t;
    const double step = frame.s;
    // Falls to half after `evolution` seconds and to a quarter after three times that, so it never
    // quite reaches 0.
    double E = 1 / (t / source.evolution + 1);
    double wobble = 0;
    double strikeEnv = 0;
    // An articulated source moves slowly and holds its weights for 32
    // samples; the others take them at every sample.
    const bool slowSample = articulation && frame.elapsed % 32 == 1;
    const bool controlSample = !articulation || slowSample;
    if (articulation) {
      if (slowSample) {
        const double w = synthSine(t * (2 * drift + 0.3) + firstPhase);
        const double strike = 1 / (t / articulation->strikeDecay + 1);
        const double orbit =
            journey ? journey->width * synthSine(t * journey->orbitRate * 4.587 + voice.note * 0.37) * 0.38 : 0.0;
        voice.sourceMotion = {static_cast<float>(E), static_cast<float>(w), static_cast<float>(strike),
                              static_cast<float>(orbit)};
      }
      // Read back through the stored floats even on a slow sample, so the 32 samples that share a
      // value use exactly the same rounding.
      E = voice.sourceMotion[0];
      wobble = voice.sourceMotion[1];
      strikeEnv = voice.sourceMotion[2];
    }
    frames[j].orbit = voice.sourceMotion[3];
    // A journey keeps the modulation alive: E now settles towards 0.35 instead of 0.
    if (journey) E = 0.65 * E + 0.35;
    // Takes modulation away as the pitch rises, before its sidebands can alias. With a
    // modulatorRatio of 2 it is 1 - 56 * step: about 0.49 at 440 Hz and 0 from about 857 Hz at 48
    // kHz.
    const double G = std::max(0.0, 1 - 2 * step * (4 * source.modulatorRatio + 20));
    const double m = phaseSines[j * 4];
    const double I = E * (0.5 * fm + source.depth) * G;
    indices[j] = I;
    strikes[j] = strikeEnv;
    wobbles[j] = wobble;
    // The arguments in one straight pass over the partials, which
    // vectorises; a partial above the guard's band gets argument 0 and
    // weight 0, so it adds nothing.
    double modulation = 0;
    switch (source.structure) {
      case Structure::spectrum:
      case Structure::ring: modulation = fm * G * m; break;
      case Structure::frequencyModulation: modulation = 4 * I * m; break;
      case Structure::resonantSwarm: modulation = I * m * (1.2 + 0.6 * wobble * drift); break;
      default: break;
    }
    double* arguments = partialArguments.data() + j * stride;
    for (std::size_t k = 0; k < partialCount; ++k) {
      const double x = frame.theta * ratios[k] + phases[k] + modulation / divisors[k];
      arguments[k] = 0.5 - step * ratios[k] > 0 ? x : 0;
    }
    double* frameWeights = weights.data() + j * partialSlots;
    if (!controlSample) {
      for (std::size_t k = 0; k < partialCount; ++k) {
        // The weight may be up to 31 samples old while the pitch moves at each sample, so the
        // limit of half the sample rate is tested again with the current step.
        frameWeights[k] = 0.5 - step * ratios[k] > 0 ? voice.sourceWeights[k] : 0;
      }
    }
    for (std::size_t k = 0; controlSample && k < partialCount; ++k) {
      const auto& partial = source.partials[k];
      const double r = partial.ratio;
      // The same fade near half the sample rate as the recipes' guard. At 0 or below the partial
      // is dropped, and the held weight is cleared too so that it cannot come back on the samples
      // in between.
      const double q = (0.5 - step * r) / 0.08;
      if (q <= 0) {
        voice.sourceWeights[k] = 0;
        frameWeights[k] = 0;
        continue;
      }
      double S = 1;
      const auto kd = static_cast<double>(k);
      switch (source.structure) {
        // Higher partials die sooner: after one second ratio 1 still has 0.89 of its level and
        // ratio 8 about 0.51.
        case Structure::modal: S = 1 / (t * r * 0.12 + 1); break;
        case Structure::formant: {
          // A peak over the ratios, moved by the wobble and widened by blend. With depth 0.5 and
          // no drift it sits on ratio 3, which gets 2.15, and far partials fall towards 0.15.
          const double centre = (r - (3 * source.depth + 1.5 + wobble * drift)) / (blend + 0.55);
          S = 2 / (centre * centre + 1) + 0.15;
          break;
        }
        case Structure::spectralMorph: {
          // M moves the weight from even to odd partials: at 0 they get 1.5 and 0.35, at 1 they
          // get 0.2 and 1.65. Ratios are rounded first, so 2.998 counts as odd.
          double M = std::min(source.depth * E + (wobble + 1) * drift * 0.25, 1.0);
          if (M < 0) M = 0;
          const double rounded = std::round(r);
          const bool odd = rounded > 0 && std::fmod(rounded, 2.0) == 1.0;
          S = odd ? M * 1.3 + 0.35 : 1.5 - M * 1.3;
          break;
        }
        case Structure::spectralCloud: {
          const double centre = (r - (5 * source.depth + 1.5 + 2 * wobble * drift)) / (2 * blend + 1.2);
          S = 1.1 / (centre * centre + 1) + 0.22;
          break;
        }
        case Structure::harmonicCascade: {
          const double Q = journey ? journey->ripple : drift;
          const double R = journey ? journey->rippleRate : drift + 0.2;
          // Each partial lags its neighbour by 1.618 radians, so the swell runs through them one
          // after another. At full ripple the weight moves between 0.18 and 1.38.
          const double u = 0.5 + 0.5 * synthSine(voiceTwoPi * t * R - 1.618 * kd + partial.phase);
          S = (1 - Q) + Q * (u * u * 1.2 + 0.18);
          break;
        }
        case Structure::resonantSwarm:
          // Every partial swells at a slightly different speed, so they drift in and out of step.
          S = 1 + 0.35 * drift * synthSine(t * (0.17 + 0.07 * kd) + partial.phase);
          break;
        default: break;
      }
      if (journey) {
        // Grows from 0 and reaches half of bloom after bloomTime seconds. It shifts weight
        // upwards: at B = 1 the first partial falls to 0.8 while the one at k = 3 rises to 1.48.
        const double B = journey->bloom * t / (t + journey->bloomTime);
        const double orbit =
            synthSine(2.39996 * kd + partial.phase + voiceTwoPi * t * journey->orbitRate * (1 + 0.173 * kd));
        const double u = 0.5 + 0.5 * synthSine(voiceTwoPi * t * journey->rippleRate - 1.618 * kd + partial.phase);
        const double J = k == 0 ? -0.2 * B : 0.16 * kd * B;
        S *= ((1 - journey->ripple) + journey->ripple * u * u) * (1 + 0.42 * journey->orbitDepth * orbit) * (1 + J);
      }
      // A partial at exactly ratio 1 keeps its weight whatever the blend, so the note's pitch
      // stays present while blend scales the rest from 0.3 to 1.7.
      const double F = r == 1 ? 1.0 : 1.4 * blend + 0.3;
      const double weight = F * partial.amplitude * std::min(q, 1.0) * S / (t * partial.decay / source.evolution + 1);
      voice.sourceWeights[k] = static_cast<float>(weight);
      frameWeights[k] = weight;
    }
    // The strike's tone, in the slot after the partials.
    double strikeArgument = 0;
    if (articulation) {
      // The strike is a modulated sine whose modulation fades out by the note's pitch, reaching 0
      // when 1 + 3 * strikeRatio times the step gets to 0.5.
      const double h = std::clamp((0.5 - step * (1 + 3 * articulation->strikeRatio)) / 0.12, 0.0, 1.0);
      strikeArgument = frame.theta + 2 * h * strikeEnv * phaseSines[j * 4 + 1];
    }
    partialArguments[j * stride + partialCount] = strikeArgument;
  }
  // Phase warp bends each partial by its own sine, so it needs a first pass of sines before the
  // common one below overwrites them. The strike's slot is left alone.
  if (source.structure == Structure::phaseWarp) {
    synthSines(partialArguments.data(), partialSines.data(), count * stride);
    for (std::size_t j = 0; j < count; ++j) {
      // A silent partial's argument stays 0, as sin 0 is 0.
      for (std::size_t k = 0; k < partialCount; ++k) {
        partialArguments[j * stride + k] += 1.8 * indices[j] * partialSines[j * stride + k];
      }
    }
  }
  synthSines(partialArguments.data(), partialSines.data(), count * stride);

  for (std::size_t j = 0; j < count; ++j) {
    const VoiceStep& frame = steps[j];
    const double step = frame.s;
    const double I = indices[j];
    const double m = phaseSines[j * 4];
    double out = 0;
    if (analog) {
      const double wobble = wobbles[j];
      const double c = frame.cycles;
      const double a1 = saw(fraction(c), step);
      // The same sawtooth shifted in phase; subtracting it from the first gives a pulse whose
      // width follows the shift, which drift slowly moves. blend fades from the plain sawtooth to
      // that pulse.
      const double a2 = saw(fraction(fraction(c) + 0.6 * source.depth + 0.18 + 0.12 * wobble * drift), step);
      const double q = 1 + 0.004 * drift;
      // Folded from the unwrapped count, since q is not a whole number and a wrapped phase would
      // jump. The third sawtooth is both detuned and faded in by drift.
      const double a3 = saw(fraction(c * q), step * q);
      out = 0.65 * (0.3 * drift * a3 + (1 - blend) * a1 + blend * 0.5 * (a1 - a2));
    } else {
      for (std::size_t k = 0; k < partialCount; ++k) {
        out += weights[j * partialSlots + k] * partialSines[j * stride + k];
      }
    }
    if (source.structure == Structure::ring) out *= (1 - I) + I * m;
    if (articulation) {
      const double strikeEnv = strikes[j];
      const double tone = partialSines[j * stride + partialCount];
      // Dividing by the added shares keeps body and strike from raising the overall level. The
      // strike's envelope is squared so that it fades sooner than its modulation: 0.5 becomes
      // 0.25.
      out = (out + articulation->strike * strikeEnv * strikeEnv * tone + articulation->body * phaseSines[j * 4 + 2]) /
            (1 + articulation->body + 0.5 * articulation->strike);
    }
    frames[j].value = out;
    frames[j].detuneSine = phaseSines[j * 4 + 3];
  }
}

// Finishes a voice that has a design: routes first, then the design's filter or the recipe's
// decay, then the sample layer. Envelope, angle and stage come from the frame and not from the
// voice, which may already be further on within a run.
double SynthDSPRenderer::designedVoiceSample(SynthVoice& voice, SynthDesignRuntime& runtime, double base,
                                             const VoiceStep& frame, const SourceFrame* source, double decayRate,
                                             double wheel, double pressure) {
  const SynthSoundDesign& design = runtime.design();
  const auto& synthesis = design.synthesis;
  const auto& sample = design.sample;
  const double level = frame.env;
  const double theta = frame.theta;
  const double step = frame.s;
  double cutoff = synthesis.cutoff + synthesis.filterEnvelope * level;
  double blend = sample.blend;
  double amplitude = 1;
  double out = base;
  // Pitch routes were taken with the voice's step.
  for (const auto& route : design.routes) {
    if (route.target == SynthRouteTarget::pitch) continue;
    const double v = routeValue(route, runtime, level, voice, wheel, pressure);
    const double d = route.depth;
    switch (route.target) {
      case SynthRouteTarget::cutoff: cutoff += v * d; break;
      case SynthRouteTarget::fm: {
        const double k = std::abs(d);
        // Only the first FM route has a prepared sine, and it is recognised by its address;
        // further FM routes work theirs out here. A depth of 1 mixes in a quarter of the sine,
        // leaving three quarters of the tone.
        const bool taken = source != nullptr && source->fmTaken && &route == runtime.firstFMRoute();
        const double sine = taken ? source->fmSine : synthSine(theta + 4 * v * d * synthSine(2 * theta));
        out = out * (1 - k / 4) + (k / 4) * sine;
        break;
      }
      case SynthRouteTarget::blend: blend += v * d; break;
      case SynthRouteTarget::pitch: break;
      // Amplitude routes multiply each other and stop at 0, so a strong negative route silences
      // the voice instead of inverting it.
      case SynthRouteTarget::amplitude: amplitude *= std::max(0.0, 1 + v * d); break;
    }
  }
  double decay = 1;
  if (synthesis.enabled) {
    cutoff = std::clamp(cutoff, 0.0, 1.0);
    // Closes 0.2% of the gap per sample, about 10 ms at 48 kHz, so a jump in a route is not heard
    // as a click. The costly coefficients follow every 32 samples.
    voice.smoothedCutoff += (cutoff - voice.smoothedCutoff) * 0.002;
    if (frame.elapsed % 32 == 0) {
      const double c = std::clamp(voice.smoothedCutoff, 0.0, 1.0);
      // The cutoff is exponential: 30 at c = 0, about 735 at 0.5 and 18,000 at 1, so equal moves
      // of the control change it by equal factors.
      voice.designCoefficients =
          SynthFilterCoefficients::lowpass(30 * std::pow(600.0, c), 0.5 + 11.5 * synthesis.resonance);
    }
    out = voice.designFilter.process(out, voice.designCoefficients);
  } else {
    // The recipe's own decay counts only while the design's synthesis is off; otherwise decay
    // stays 1 and the envelope alone shapes the note.
    decay = decayRate == 0 ? 1.0 : std::exp(-frame.t * decayRate);
  }
  const double gain = level * voice.velocityGain;
  const double voiced = amplitude * out * decay * gain;
  const SynthSampleAsset* asset = runtime.asset();
  if (asset == nullptr) {
    voice.fusionEnvelope = 0;
    return voiced;
  }
  // Looks at the blend asked for, not the smoothed one. When a route brings the sample back, its
  // attack starts again from 0.
  if (sample.mode == SynthFusionMode::imprint || blend <= 0) voice.fusionEnvelope = 0;
  voice.smoothedBlend += (std::clamp(blend, 0.0, 1.0) - voice.smoothedBlend) * 0.002;
  const double b = voice.smoothedBlend;
  const auto& imprint = runtime.imprint();
  if (sample.mode == SynthFusionMode::imprint && !imprint.empty()) {
    double h = 0;
    // The table has a row of 24 harmonics per note, so note 60 starts at 1,440. The clamp keeps a
    // note outside 0 to 127 inside the table.
    const auto row = static_cast<std::size_t>(std::clamp(voice.note, 0, 127)) * 24;
    for (int k = 1; k <= 24; ++k) {
      h += synthSine(k * theta) * std::clamp((0.5 - k * step) / 0.08, 0.0, 1.0) *
           imprint[row + static_cast<std::size_t>(k - 1)];
    }
    return voiced * (1 - b) + b * decay * gain * h;
  }
  // Returns before the position moves, so the sample waits where it is while it cannot be heard.
  if (b <= 0) return voiced;
  // The layer has its own straight-line envelope: an attack of 0.01 s at 48 kHz rises in 480
  // steps. The frame's stage is used because the voice may already be in release later in the run.
  if (frame.stage == SynthEnvelopeStage::release || frame.stage == SynthEnvelopeStage::finished) {
    voice.fusionEnvelope = std::max(0.0, voice.fusionEnvelope - 1 / (sample.release * sampleRate_));
  } else {
    voice.fusionEnvelope = std::min(1.0, voice.fusionEnvelope + 1 / (sample.attack * sampleRate_));
  }
  const double left = asset->playbackValue(sample, 0, voice.fusionPosition);
  const double right = asset->playbackValue(sample, 1, voice.fusionPosition);
  // Moved after both channels were read, so left and right come from the same place.
  voice.fusionPosition += voice.fusionStep;
  if (sample.loop) {
    const auto frames = static_cast<double>(asset->frames());
    const double length = std::max(std::trunc(sample.end * frames) - std::trunc(sample.start * (frames - 1)), 1.0);
    if (voice.fusionPosition >= length) {
      // The loop goes back to the end of the crossfade and not to 0. With a length of 48,000 and a
      // crossfade of 0.01 s, fade is 480 and position 48,000.5 becomes 480.5. The cap at a quarter
      // of the length keeps short loops from being all fade, and fmod copes with a step longer
      // than the loop.
      const double fade = std::min(sample.crossfade * 48'000, length / 4);
      voice.fusionPosition = fade + std::fmod(voice.fusionPosition - length, std::max(length - fade, 1.0));
    }
  }
  const double mono = (left + right) / 2;
  // Ring mode multiplies the voice by the sample, so the sample is silent whenever the voice is.
  // It returns before an offset is set and so stays mono.
  if (sample.mode == SynthFusionMode::ring) return voiced * ((1 - b) + b * mono);
  const double g = voice.fusionEnvelope * voice.velocity;
  // Half the channel difference, which the panning takes from the left and adds to the right. With
  // left 0.2 and right 0.6, mono is 0.4 and the offset 0.2, which gives back 0.2 and 0.6 before
  // the gains.
  voice.stereoOffset = b * (right - left) / 2 * g;
  return voiced * (1 - b) + b * mono * g;
}

}  // namespace Orvanta
