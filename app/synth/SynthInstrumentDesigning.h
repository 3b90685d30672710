#pragma once
// The synthesizer's sound designer as the wallpaper's seed shuffle reaches
// it, with the two studio flags that decide whether the shuffle goes to the
// designer instead of the wallpaper. The synthesizer service implements it;
// until it exists the model holds none and the shuffle changes the
// wallpaper.
//
// Owner: the synthesizer service; the model keeps a pointer it does not own.
// Thread: main thread only. No call fails.
#include <cstdint>

namespace Orvanta {

class SynthInstrumentDesigning {
 public:
  virtual ~SynthInstrumentDesigning() = default;

  virtual bool expandedFeaturesActive() const = 0;
  virtual bool showsTracks() const = 0;
  // A new procedural sound from `seed` (1...2,000,000,000), every other
  // option at its default; it replaces the current sound.
  virtual void generateSound(std::int64_t seed) = 0;
};

}  // namespace Orvanta
