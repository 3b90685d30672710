#pragma once
// A game sound: mono float samples at 24 kHz, made in code (the games have
// no sound files). Immutable once made; shared between the main thread that
// caches it and the render thread that plays it.
#include <memory>
#include <vector>

namespace Orvanta {

inline constexpr int gameSoundSampleRate = 24'000;

struct GameSoundBuffer {
  std::vector<float> samples;
  std::size_t frameLength() const { return samples.size(); }
  double seconds() const { return static_cast<double>(samples.size()) / gameSoundSampleRate; }
};

using GameSound = std::shared_ptr<const GameSoundBuffer>;

inline GameSound makeGameSound(std::vector<float> samples) {
  return std::make_shared<const GameSoundBuffer>(GameSoundBuffer{std::move(samples)});
}

}  // namespace Orvanta
