// Record streams on the private server's named microphone and monitors.
#include <QByteArray>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "app/platform/audio/PulseAudioCapture.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using Orvanta::PulseAudioCapture;

// One second of a full-scale 440 Hz tone, 16-bit mono at 48 kHz.
QByteArray toneWave() {
  constexpr int rate = 48'000;
  QByteArray data(rate * 2, Qt::Uninitialized);
  for (int i = 0; i < rate; ++i) {
    // Peaks at 30,000, about 0.92 once converted to float, which leaves ample room above the 0.5
    // the test waits for.
    const auto sample = static_cast<std::int16_t>(std::lround(30'000 * std::sin(2 * M_PI * 440 * i / rate)));
    std::memcpy(data.data() + 2 * i, &sample, 2);
  }
  auto little32 = [](std::uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto little16 = [](std::uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  // The size field is 36 header bytes plus 96,000 bytes of samples; the byte rate is 96,000
  // because each frame is 2 bytes.
  return "RIFF" + little32(36 + data.size()) + "WAVEfmt " + little32(16) + little16(1) + little16(1) + little32(rate) +
         little32(rate * 2) + little16(2) + little16(16) + "data" + little32(data.size()) + data;
}

class CaptureOnTheRig : public OrvantaTest::PrivateSoundServerTest {
 protected:
  QString writeTone() {
    const QString path = runtime_.filePath("tone.wav");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toneWave());
    return path;
  }

  // Polls until the captured samples' peak passes `level` (bounded).
  static bool waitForLevel(const std::atomic<float>& peak, float level) {
    // 200 tries 25 ms apart limit the wait to about five seconds.
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (peak.load() > level) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
};

TEST_F(CaptureOnTheRig, MicOpenedByNameHearsWhatIsPlayedIntoItsSink) {
  // Written by the capture's handler while the test polls, hence atomic. Both values are declared
  // before the capture, so they outlive it and the references its handler holds.
  std::atomic<float> peak{0};
  std::atomic<std::size_t> largestChunk{0};
  PulseAudioCapture::Options options;
  options.streamName = QStringLiteral("Input test");
  options.device = QStringLiteral("mic");
  options.sampleFormat = PulseAudioCapture::SampleFormat::float32;
  auto capture = PulseAudioCapture::start(options, [&](std::span<const std::byte> bytes) {
    const std::size_t frames = bytes.size() / sizeof(float);
    // Separate load and store are enough as long as the handler runs on one thread at a time,
    // because nothing else writes these values.
    largestChunk.store(std::max(largestChunk.load(), frames));
    for (std::size_t i = 0; i < frames; ++i) {
      float sample = 0;
      // The bytes carry no promise of float alignment, so each sample is copied out and not read
      // through a cast pointer.
      std::memcpy(&sample, bytes.data() + i * sizeof(float), sizeof(float));
      if (std::abs(sample) > peak.load()) peak.store(std::abs(sample));
    }
  });
  ASSERT_TRUE(capture.has_value()) << capture.error().toStdString();
  OrvantaTest::ChildProcess player;
  playIntoMic(player, writeTone());
  EXPECT_TRUE(waitForLevel(peak, 0.5F)) << "peak " << peak.load();
  EXPECT_LE(largestChunk.load(), 1'024U);
}

}  // namespace
