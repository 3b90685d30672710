#pragma once
// The running form of one effect: its settings and all its signal state,
// turning one stereo sample into one. Knobs glide to new settings, a new or
// bypassed effect fades, and a bypassed delay keeps draining its line so
// its tail rings on.
//
// Owner: an effect chain. Thread: one at a time (the render thread, or an
// offline render). process() never allocates or frees: delay lines are
// made on the main thread (delayLine()) and go in and out whole.
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/dsp/SynthFilterCoefficients.h"

namespace Orvanta {

struct SynthEffectReadout {
  double phase = 0;
  double amount = 0;
  double character = 0;
  double envelope = 0;
  double gain = 1;
  double processorPhase = 0;
  friend bool operator==(const SynthEffectReadout&, const SynthEffectReadout&) = default;
};

class SynthPedalDSP final {
 public:
  static constexpr double sampleRate = 48'000;

  // Floats of the interleaved stereo line a kind needs; 0 for none.
  static std::size_t delayFloats(SynthPedalKind kind);
  // A silent line for `kind` (empty for kinds without one). Main thread.
  static std::vector<float> delayLine(SynthPedalKind kind);

  // Without `allocateDelay` a delay kind passes its input dry until
  // adoptDelay() gives it a line.
  explicit SynthPedalDSP(const SynthPedalSettings& settings, bool allocateDelay = true);

  const SynthPedalSettings& settings() const { return settings_; }
  // A record of the same kind; the knobs glide to it.
  void setSettings(const SynthPedalSettings& settings);
  bool hasDelay() const { return !delay_.empty(); }
  // Takes a line of delayFloats(kind) floats; returns the one it held.
  std::vector<float> adoptDelay(std::vector<float> line);

  std::pair<double, double> process(double left, double right, double bpm, double sidechain, bool selfSidechain);

  // Silences the processor; its delay line comes back for the caller to
  // free off the render thread.
  [[nodiscard]] std::vector<float> reset();
  bool isRinging() const;
  // Once nothing rings any more: the delay line comes out (for the caller
  // to free off the render thread) and the allpass stages are cleared, so
  // the effect passes its input dry until adoptDelay(). Empty while it
  // rings or holds no line.
  [[nodiscard]] std::vector<float> releaseIdleDelay();
  SynthEffectReadout readout() const;

  // d frames back on `channel`, interpolated, held within 1...n - 2.
  double read(int channel, double delay) const;

 private:
  void write(double left, double right);
  void advanceCursor();
  std::pair<double, double> render(double xL, double xR, double level, bool selfSidechain);

  SynthPedalSettings settings_;
  std::vector<float> delay_;
  std::size_t cursor_ = 0;
  double phase_ = 0;
  double toneL_ = 0;
  double toneR_ = 0;
  std::array<double, 12> allpassL_{};
  std::array<double, 12> allpassR_{};
  double grainPhase_ = 0;
  double wet_ = 0;
  double amount_ = 0;
  double character_ = 0;
  double modulation_ = 0;
  int controlCounter_ = 0;
  SynthHarmonicState harmonic_;
  SynthBiquadState eqLowL_;
  SynthBiquadState eqLowR_;
  SynthBiquadState eqHighL_;
  SynthBiquadState eqHighR_;
  SynthFilterCoefficients eqLow_;
  SynthFilterCoefficients eqHigh_;
  double heldL_ = 0;
  double heldR_ = 0;
  int crushClock_ = 0;
  double modPhase_ = 0;
  double modEnvelope_ = 0;
  double modPeak_ = 0;
  double modValue_ = 0;
  double effectiveAmount_ = 0;
};

}  // namespace Orvanta
