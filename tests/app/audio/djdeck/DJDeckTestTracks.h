#pragma once
// Tracks made in memory for the deck's suites: sines of a given frequency,
// and beats whose tempo is found.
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

// Noise bursts of 15 ms on every beat at 22,050 Hz.
inline std::shared_ptr<const Orvanta::DJDeckPCM> beatTrack(double bpm, double seconds) {
  auto pcm = std::make_shared<Orvanta::DJDeckPCM>();
  pcm->sampleRate = 22'050;
  const auto frames = static_cast<std::size_t>(seconds * pcm->sampleRate);
  pcm->channels.assign(1, std::vector<float>(frames, 0.0F));
  unsigned seed = 3;
  const auto period = static_cast<std::size_t>(60.0 / bpm * pcm->sampleRate);
  for (std::size_t beat = 0; beat + 400 < frames; beat += period) {
    for (std::size_t i = 0; i < 330; ++i) {
      seed = seed * 1'103'515'245U + 12'345U;
      pcm->channels[0][beat + i] = 0.6F * (static_cast<float>(seed >> 16 & 0x7FFF) / 16'384 - 1);
    }
  }
  return pcm;
}

}  // namespace OrvantaTest
