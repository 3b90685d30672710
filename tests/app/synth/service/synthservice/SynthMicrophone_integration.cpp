// The microphone on a private PulseAudio server: `mic` (made the default
// input) hears a 440 Hz tone played into the sink behind it, and the last
// second captured becomes the selected track's texture, which the keys then
// play, heard on the null sink's monitor at the tone's pitch for C4.
#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/support/DominantFrequency.h"
#include "app/synth/service/SynthesizerService.h"
#include "tests/app/synth/service/synthservice/SynthSoundFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::SynthServiceOnPrivateSoundServer;

// A mono 16-bit wave of `seconds` of a sine at 48 kHz.
void writeTone(const QString& path, double frequency, double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * 48'000);
  QByteArray data;
  const auto put32 = [&](std::uint32_t value) { data.append(reinterpret_cast<const char*>(&value), 4); };
  const auto put16 = [&](std::uint16_t value) { data.append(reinterpret_cast<const char*>(&value), 2); };
  data.append("RIFF");
  put32(36 + frames * 2);
  data.append("WAVEfmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(48'000);
  put32(96'000);
  put16(2);
  put16(16);
  data.append("data");
  put32(frames * 2);
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    put16(static_cast<std::uint16_t>(
        static_cast<std::int16_t>(std::lround(12'000 * std::sin(2 * std::numbers::pi * frequency * frame / 48'000)))));
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(data), data.size());
}

TEST_F(SynthServiceOnPrivateSoundServer, ATextureCapturedFromTheMicWhileAToneIsPlayedIntoItPlaysFromTheKeys) {
  ASSERT_TRUE(pactl({"set-default-source", "mic"}));
  const QString wave = runtime_.filePath("tone.wav");
  writeTone(wave, 440, 20);
  OrvantaTest::ChildProcess speaker;
  playIntoMic(speaker, wave);

  SynthesizerService synth(*defaults_, false, false);
  synth.setActive(true);
  ASSERT_FALSE(synth.audioError()) << synth.audioError()->toStdString();
  synth.enableMicrophone();
  ASSERT_TRUE(QTest::qWaitFor([&] { return synth.microphoneEnabled(); }, 10'000))
      << synth.studioMessage().value_or(QString()).toStdString();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        synth.refreshStatus();
        return synth.microphoneFrames() == 24'000 && synth.microphoneLevel() > 0.05;
      },
      15'000))
      << "frames " << synth.microphoneFrames() << ", level " << synth.microphoneLevel();
  auto capturing = synth.captureMicTexture();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !synth.studioBusy() && synth.trackTexture(0); }, 20'000))
      << synth.studioMessage().value_or(QString()).toStdString();
  EXPECT_FALSE(synth.microphoneEnabled());
  EXPECT_TRUE(synth.selectedTrackIsMicrophoneSample());
  // The last second is the tone, resampled to 24 kHz and normalised.
  const auto samples = synth.trackTexture(0)->samples();
  ASSERT_EQ(samples.size(), 24'000u);
  const std::vector<float> window(samples.begin() + 4'000, samples.begin() + 4'000 + 16'384);
  EXPECT_NEAR(OrvantaTest::dominantFrequency(window, 24'000), 440.0, 4.4);
  EXPECT_NEAR(*std::ranges::max_element(window), 0.8, 0.05);
  const std::size_t before = recording().size();
  synth.pressPreviewNote(60, 110);
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, before, 0.005F, 4'800, 16'384);
  ASSERT_TRUE(heard) << "the texture was not heard";
  float peak = 0;
  for (float value : *heard) peak = std::max(peak, std::abs(value));
  EXPECT_GT(peak, 0.01);
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*heard, 48'000), 440.0, 8.8);
}

}  // namespace
