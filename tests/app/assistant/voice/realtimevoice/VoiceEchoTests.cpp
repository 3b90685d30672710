// The voice's capture path offline: what the speaker plays (24 kHz, the far
// end) comes back into the 48 kHz microphone 40 ms later at half its level,
// beside the user's voice; after the path the echo has fallen by at least
// 10 dB and the voice stays.
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "app/assistant/voice/VoiceCapturePath.h"
#include "app/support/TestProcesses.h"

using namespace Orvanta;

namespace {

constexpr int farRate = 24'000;
constexpr int nearRate = 48'000;

// A 1 kHz tone in syllables of 150 ms on, 100 ms off.
float voiceAt(std::size_t index, int rate) {
  const double time = static_cast<double>(index) / rate;
  const bool on = std::fmod(time, 0.25) < 0.15;
  return on ? static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 1'000 * time)) : 0.0F;
}

double toneEnergy(std::span<const float> samples, double hz, int rate) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
  double previous = 0, earlier = 0;
  for (float sample : samples) {
    const double current = sample + coefficient * previous - earlier;
    earlier = previous;
    previous = current;
  }
  return previous * previous + earlier * earlier - coefficient * previous * earlier;
}

double noiseBandEnergy(std::span<const float> samples, int rate) {
  double energy = 0;
  for (int hz = 2'000; hz <= 10'000; hz += 37) energy += toneEnergy(samples, hz, rate);
  return energy;
}

double decibelsOf(double after, double before) { return 10 * std::log10(after / before); }

TEST(VoiceCapturePath, CancelsThePlayedEchoAndKeepsTheVoice) {
  AudioCommandQueue<float> farEnd(farRate);
  std::vector<float> output;
  auto made = XAIRealtimeVoiceCapturePath::make(farEnd, 40, {}, [&](std::span<const std::byte> chunk) {
    for (std::size_t index = 0; index + 1 < chunk.size(); index += 2) {
      output.push_back(static_cast<float>(qFromLittleEndian<std::int16_t>(chunk.data() + index)) / 32768.0F);
    }
  });
  if (!made) {
    if (OrvantaTest::runsInCI()) FAIL() << made.error().text().toStdString();
    GTEST_SKIP() << "no voice processing module: " << made.error().text().toStdString();
  }
  auto& path = **made;
  ASSERT_TRUE(path.isEchoCancelling());

  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.3F, 0.3F);
  const int seconds = 6;
  std::vector<float> played(farRate * seconds);
  for (auto& sample : played) sample = noise(random);
  // What the microphone hears, at its own rate: the voice, and the played
  // sound (each far sample held for two near samples) 40 ms late at half.
  const std::size_t delay = 40 * nearRate / 1'000;
  std::vector<float> heard(nearRate * seconds);
  for (std::size_t index = 0; index < heard.size(); ++index) {
    const float echo = index >= delay ? 0.5F * played[(index - delay) / 2] : 0.0F;
    heard[index] = voiceAt(index, nearRate) + echo;
  }
  // Fed as the streams would: 10 ms of far end before each 10 ms of capture.
  QByteArray frame;
  for (std::size_t start = 0; start + XAIRealtimeVoiceCapturePath::frameSamples <= heard.size();
       start += XAIRealtimeVoiceCapturePath::frameSamples) {
    for (std::size_t index = start / 2; index < (start + XAIRealtimeVoiceCapturePath::frameSamples) / 2; ++index) {
      ASSERT_TRUE(farEnd.push(played[index]));
    }
    frame.resize(static_cast<qsizetype>(XAIRealtimeVoiceCapturePath::frameSamples * 2));
    for (std::size_t index = 0; index < XAIRealtimeVoiceCapturePath::frameSamples; ++index) {
      const auto sample = static_cast<std::int16_t>(std::clamp(heard[start + index] * 32767.0F, -32768.0F, 32767.0F));
      qToLittleEndian(sample, frame.data() + index * 2);
    }
    path.take(std::as_bytes(std::span(frame.constData(), static_cast<std::size_t>(frame.size()))));
  }
  ASSERT_GE(output.size(), static_cast<std::size_t>(farRate * (seconds - 1)));

  // The last second, once the canceller has converged, against the same
  // second of what the microphone heard (taken at the voice's rate).
  const std::span<const float> after = std::span(output).subspan(output.size() - farRate);
  const std::size_t firstHeard = (output.size() - farRate) * 2;
  std::vector<float> before(farRate);
  for (std::size_t index = 0; index < before.size(); ++index) before[index] = heard[firstHeard + index * 2];
  EXPECT_LT(decibelsOf(noiseBandEnergy(after, farRate), noiseBandEnergy(before, farRate)), -10.0);
  EXPECT_GT(decibelsOf(toneEnergy(after, 1'000, farRate), toneEnergy(before, 1'000, farRate)), -10.0);
}

}  // namespace
