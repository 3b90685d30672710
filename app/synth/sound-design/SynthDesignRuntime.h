#pragma once
// What the renderer plays a sound design through: the validated design, the
// sample its layer names, the two LFOs' running state and, for the imprint
// fusion mode, 24 harmonic weights for each of the 128 notes.
//
// Owner: made on the main thread (it may read a sample file and analyse
// it), handed to the render thread whole and handed back to be freed on the
// main thread. Thread: after the hand-over only the render thread touches
// the LFO fields; design, asset and imprint never change.
// Failures: an invalid design or a sample that cannot be loaded.
#include <expected>
#include <memory>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/sound-design/SynthSampleStore.h"

namespace Orvanta {

class SynthDesignRuntime {
 public:
  static constexpr std::size_t imprintSize = 128 * 24;

  // `previous`, the runtime being replaced, lends its imprint table when
  // the sample region and mode are the same.
  static std::expected<std::unique_ptr<SynthDesignRuntime>, SynthSampleError> make(
      const SynthSoundDesign& design, const SynthDesignRuntime* previous = nullptr);
  // The same for a caller that no longer holds the replaced runtime, only its
  // sample settings and the table it had.
  static std::expected<std::unique_ptr<SynthDesignRuntime>, SynthSampleError> make(
      const SynthSoundDesign& design, const SynthFusionSettings& previousSample,
      std::shared_ptr<const std::vector<double>> previousImprint);

  const SynthSoundDesign& design() const { return design_; }
  const SynthSampleAsset* asset() const { return asset_.get(); }
  // Empty, or imprintSize weights: note n, harmonic h at n x 24 + h - 1.
  const std::vector<double>& imprint() const { return *imprint_; }
  const std::shared_ptr<const std::vector<double>>& sharedImprint() const { return imprint_; }
  // Whether a route bends the pitch: the voice's every step asks.
  bool hasPitchRoute() const { return hasPitchRoute_; }
  // The first route to the FM depth, whose sines a run takes at once.
  const SynthSoundRoute* firstFMRoute() const {
    return firstFMRoute_ < 0 ? nullptr : &design_.routes[static_cast<std::size_t>(firstFMRoute_)];
  }

  double lfo1 = 0;
  double lfo2 = 0;
  double phase1 = 0;
  double phase2 = 0;

  // One control step of 32 frames; nothing without routes.
  void advance(double sampleRate, double bpm);
  // Continues the other runtime's LFO cycle when both designs share a seed.
  void adoptPhases(const SynthDesignRuntime& other);

 private:
  SynthDesignRuntime() = default;
  SynthSoundDesign design_;
  std::shared_ptr<const SynthSampleAsset> asset_;
  std::shared_ptr<const std::vector<double>> imprint_;
  bool hasPitchRoute_ = false;
  std::ptrdiff_t firstFMRoute_ = -1;
};

}  // namespace Orvanta
