#pragma once
// Tracks made in memory for the deck's suites: sines of a given frequency.
#include <cmath>
#include <memory>
#include <numbers>

#include "app/audio/dj-deck/DJDeckPCM.h"

namespace OrvantaTest {

inline std::shared_ptr<const Orvanta::DJDeckPCM> sineTrack(double frequency, double seconds, int rate = 48'000,
                                                           int channels = 1, float amplitude = 0.5F) {
  auto pcm = std::make_shared<Orvanta::DJDeckPCM>();
  pcm->sampleRate = rate;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  pcm->channels.assign(static_cast<std::size_t>(channels), std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    const auto value = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
    for (auto& channel : pcm->channels) channel[i] = value;
  }
  return pcm;
}

}  // namespace OrvantaTest
